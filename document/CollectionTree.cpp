#include "document/CollectionTree.h"

#include "model/KSDocFileFunctions.h"
#include "platform/core/Localization.h"
#include "platform/core/Paths.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Files.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using kestora::platform::format;
using kestora::platform::localizedString;
namespace paths = kestora::platform::paths;
namespace files = kestora::platform::files;

namespace {

enum GroupIndex { DocumentsIndex = 0, ImagesIndex = 1, FontsIndex = 2 };


bool isCollected(const KSDocFileRef &entry)
{
    return entry && entry->shouldCollect() && !entry->path().isEmpty();
}

// The file name as a volume that ignores case compares it.
QString fileNameKey(const QString &path)
{
    // Only slashes at its end change which component lastPathComponent answers; without them the
    // name is what follows the last slash.
    if (path.endsWith(u'/'))
        return paths::lastPathComponent(path).normalized(QString::NormalizationForm_C).toCaseFolded();
    const QStringView name = QStringView(path).sliced(path.lastIndexOf(u'/') + 1);
    // Most names are ASCII, which is its own composed form and folds as it lowers: one pass and
    // one copy instead of the normalization's and the folding's.
    QString key(name.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return name.toString().normalized(QString::NormalizationForm_C).toCaseFolded();
        *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    }
    return key;
}

// One folder of the collection: file name → the path that claimed it.
class FolderNames {
public:
    // Claims the entry's names; false (and nothing claimed) when another path holds one of them.
    bool claim(const KSDocFile &entry)
    {
        const QString path = entry.path();
        const QString printer = entry.docType() == KSDocTypeFont ? collectablePrinterFontPath(entry) : QString();
        if (printer.isNull())
            return claimOne(path);
        // A Type 1 font brings its printer-font file along: both names or neither, and its own two
        // files of one name collide with each other.
        const QString key = fileNameKey(path);
        const QString printerKey = fileNameKey(printer);
        if (!isFreeFor(key, path) || !isFreeFor(printerKey, printer) || key == printerKey)
            return false;
        m_paths.insert(key, path);
        m_paths.insert(printerKey, printer);
        return true;
    }

    // Takes a name for something that is no file of the collection (a folder it makes).
    void reserve(const QString &name) { m_paths.insert(fileNameKey(name), QString()); }

private:
    // One file: nothing of its own to clash with.
    bool claimOne(const QString &path)
    {
        if (holdsText(path))
            return true;
        const QString key = fileNameKey(path);
        const auto held = m_paths.constFind(key);
        if (held == m_paths.constEnd())
            m_paths.insert(key, path);
        else if (*held != path)
            return false;
        m_heldTexts[slotOf(path)] = path;
        return true;
    }

    bool isFreeFor(const QString &key, const QString &path) const
    {
        const auto held = m_paths.constFind(key);
        return held == m_paths.constEnd() || *held == path;
    }

    // A name, once held, stays with its path, so a path met again claims it again. Thousands of
    // entries share a few fonts, whose path is often one text read once from the file: that text
    // itself is recognised (the same characters at the same place, kept alive here, so no other
    // text can be there) before its name is worked out again.
    static size_t slotOf(const QString &path) { return (quintptr(path.constData()) >> 4) % HeldTexts; }
    bool holdsText(const QString &path) const
    {
        const QString &held = m_heldTexts[slotOf(path)];
        return !path.isEmpty() && held.constData() == path.constData() && held.size() == path.size();
    }

    static constexpr size_t HeldTexts = 16;
    QHash<QString, QString> m_paths;
    QString m_heldTexts[HeldTexts];
};

} // namespace

QString collectablePrinterFontPath(const KSDocFile &font)
{
    if (font.docType() != KSDocTypeFont || font.docSubType() != KSDocSubTypeType1Font)
        return {};
    const QString printer = font.attributeForKey(KSAttrKeyPrinterFontPath).toString();
    if (printer.isEmpty() || printer == font.path())
        return {};
    // Only a file that is there can be copied: a printer-font entry for nothing would count the
    // font file's size twice and fail every collect.
    bool isDirectory = false;
    if (!files::fileExists(printer, &isDirectory) || isDirectory)
        return {};
    return printer;
}

// --- Rebuild -------------------------------------------------------------------------------------

CollectionTree::CollectionTree()
    : m_documents(KSDocFile::docFileWithPath(localizedString("Documents"), KSDocTypeGroup, KSDocSubTypeDocumentsGroup))
    , m_images(KSDocFile::docFileWithPath(localizedString("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup))
    , m_fonts(KSDocFile::docFileWithPath(localizedString("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup))
    , m_collSortBy(SortByName)
{
}

CollectionTree::Update CollectionTree::rebuild(const KSDocFileList &docFiles)
{
    const kestora::platform::FileFactsPass facts;
    std::fill(std::begin(m_changed), std::end(m_changed), false);
    m_walk = KSDocFile::newWalk();
    m_keepsPairs = false;
    m_owned.clear();
    m_typeNames.clear();
    const KSDocFileRef groups[3] = {m_documents, m_images, m_fonts};
    for (int i = 0; i < 3; ++i) {
        m_byPath[i].clear();
        for (const KSDocFileRef &child : groups[i]->children()) {
            child->removeAllOwners();
            m_byPath[i].insert(child->path(), child);
        }
    }

    // One list for every document's entries, gathered afresh for each.
    KSDocFileList below;
    for (const KSDocFileRef &document : docFiles) {
        if (!isCollected(document))
            continue;
        meetOwner(*document);
        addOwner(addDocumentCopy(document), document);
        below.clear();
        document->appendAllChildren(below);
        for (const KSDocFileRef &entry : below) {
            if (!isCollected(entry))
                continue;
            if (entry->docType() == KSDocTypeImage) {
                meetOwner(*entry);
                addImage(entry);
            } else if (entry->docType() == KSDocTypeFont) {
                meetOwner(*entry);
                addFont(entry);
            }
        }
    }

    for (int i = 0; i < 3; ++i) {
        m_byPath[i].clear();
        KSDocFileList owned;
        for (const KSDocFileRef &child : groups[i]->children()) {
            if (child->hasOwners())
                owned.push_back(child);
        }
        if (owned.size() != groups[i]->children().size())
            groups[i]->setChildren(owned);
        if (m_changed[i])
            groups[i]->sortChildrenBy(m_collSortBy);
    }

    Update update;
    updateTopLevel(update);

    m_totalCollSize = 0;
    for (const KSDocFileRef &group : groups)
        m_totalCollSize += group->fileSizeOfAllChildren();

    update.footerText = footerText(m_totalCollSize, m_documents->numberOfChildren(), m_images->numberOfChildren(),
                                   m_fonts->numberOfChildren());
    update.collectEnabled = holdsCollectionFilesOfDocType(KSDocTypeDocument, 1);
    update.collectSeparatelyHidden = !holdsCollectionFilesOfDocType(KSDocTypeDocument, 2);
    return update;
}

// Owners are the document-tree entries themselves: two images of one file in two documents are
// equal entries, yet both own the copy. An entry listed once owns each of its copies once; only
// when one is met again are the pairs made remembered, so that a font thousands of documents use
// is not searched through its owners for each of them.
void CollectionTree::meetOwner(const KSDocFile &owner)
{
    if (m_keepsPairs || owner.meetInWalk(m_walk))
        return;
    m_keepsPairs = true;
    for (const KSDocFileRef &group : {m_documents, m_images, m_fonts}) {
        for (const KSDocFileRef &child : group->children()) {
            for (const KSDocFileRef &made : child->owners())
                m_owned.insert({child.get(), made.get()});
        }
    }
}

void CollectionTree::addOwner(const KSDocFileRef &child, const KSDocFileRef &owner)
{
    if (m_keepsPairs) {
        const qsizetype known = m_owned.size();
        m_owned.insert({child.get(), owner.get()});
        if (m_owned.size() == known)
            return;
    }
    child->addOwner(owner);
}

// A rebuild runs in one event of the main thread, so the string table stays as it is meanwhile;
// working the names out costs more than the rest of a copy.
KSDocFileRef CollectionTree::copyOf(const KSDocFile &entry)
{
    auto names = std::find_if(m_typeNames.begin(), m_typeNames.end(), [&](const TypeNames &n) {
        return n.docType == entry.docType() && n.docSubType == entry.docSubType();
    });
    if (names == m_typeNames.end())
        names = m_typeNames.insert(m_typeNames.end(), {entry.docType(), entry.docSubType(), entry.type(), entry.subType()});
    return entry.copyWithTypeNames(names->type, names->subType);
}

KSDocFileRef CollectionTree::addCopy(int group, const KSDocFileRef &copy)
{
    const KSDocFileRef groups[3] = {m_documents, m_images, m_fonts};
    groups[group]->addChild(copy, false); // reads the copy's file information
    // A folder placed as an image is copied with its whole tree, which the free-space check
    // must count.
    if (copy->attributeForKey(KSAttrKeyFileType).toString() == QLatin1String(kestora::platform::filetype::Directory)) {
        if (const std::optional<quint64> size = files::treeSize(copy->path()))
            copy->setAttribute(QVariant::fromValue<quint64>(*size), KSAttrKeyFileSize);
    }
    m_changed[group] = true;
    return copy;
}

KSDocFileRef CollectionTree::addDocumentCopy(const KSDocFileRef &document)
{
    KSDocFileRef &child = m_byPath[DocumentsIndex][document->path()];
    if (!child)
        child = addCopy(DocumentsIndex, copyOf(*document));
    return child;
}

void CollectionTree::addImage(const KSDocFileRef &image)
{
    KSDocFileRef &child = m_byPath[ImagesIndex][image->path()];
    if (!child)
        child = addCopy(ImagesIndex, copyOf(*image));
    addOwner(child, image);
}

void CollectionTree::addFont(const KSDocFileRef &font)
{
    // The copies keep the paths they are found by; only the printer-font copy is given another.
    KSDocFileRef &fontFile = m_byPath[FontsIndex][font->path()];
    if (!fontFile) {
        KSDocFileRef copy = copyOf(*font);
        copy->setName(QString()); // shows its file's name
        copy->setDocSubType(KSDocSubTypeFontFile);
        copy->setSubType(localizedDocSubTypeName(KSDocTypeFont, KSDocSubTypeFontFile));
        copy->setAttribute(QVariant(), KSAttrKeyPrinterFontPath);
        fontFile = addCopy(FontsIndex, copy);
    }
    addOwner(fontFile, font);

    const QString printerPath = collectablePrinterFontPath(*font);
    if (printerPath.isNull())
        return;
    KSDocFileRef &printerFile = m_byPath[FontsIndex][printerPath];
    if (!printerFile) {
        KSDocFileRef copy = copyOf(*font);
        copy->setName(QString());
        copy->setPath(printerPath);
        copy->setDocSubType(KSDocSubTypePrinterFontFile);
        copy->setSubType(localizedDocSubTypeName(KSDocTypeFont, KSDocSubTypePrinterFontFile));
        printerFile = addCopy(FontsIndex, copy);
    }
    addOwner(printerFile, font);
}

void CollectionTree::updateTopLevel(Update &update)
{
    const auto place = [&](const KSDocFileRef &group, std::ptrdiff_t index) {
        const auto at = std::find(m_collFiles.begin(), m_collFiles.end(), group);
        const bool listed = at != m_collFiles.end();
        if (group->hasChildren() && !listed) {
            index = std::min<std::ptrdiff_t>(index, std::ptrdiff_t(m_collFiles.size()));
            m_collFiles.insert(m_collFiles.begin() + index, group);
            update.groupsToExpand.push_back(group);
        } else if (!group->hasChildren() && listed) {
            m_collFiles.erase(at);
        }
    };
    place(m_documents, 0);
    place(m_images, 1);
    place(m_fonts, std::ptrdiff_t(m_collFiles.size()) + 1);
}

void CollectionTree::sortAllBy(const QString &sortKey)
{
    m_collSortBy = sortKey;
    for (const KSDocFileRef &group : {m_documents, m_images, m_fonts})
        group->sortChildrenBy(sortKey);
}

KSDocFileList CollectionTree::allCollectionFilesOfDocType(int32_t docType) const
{
    KSDocFileList result;
    // Equal entries have equal hashes: only those of one hash are compared, or a tree of many
    // thousand files would compare each with every other at every rebuild.
    QMultiHash<size_t, size_t> byHash;
    const auto take = [&](const KSDocFileRef &entry) {
        if (entry->docType() != docType)
            return;
        const size_t h = entry->hash();
        for (auto it = byHash.constFind(h); it != byHash.cend() && it.key() == h; ++it) {
            if (result[it.value()]->isEqual(*entry))
                return;
        }
        byHash.insert(h, result.size());
        result.push_back(entry);
    };
    for (const KSDocFileRef &top : m_collFiles) {
        take(top);
        for (const KSDocFileRef &entry : top->allChildren())
            take(entry);
    }
    return result;
}

bool CollectionTree::holdsCollectionFilesOfDocType(int32_t docType, size_t count) const
{
    // Counted only as far as asked, in any order: a rebuild asks whether there are one and two
    // documents, not for the list of thousands.
    std::vector<const KSDocFile *> found;
    const std::function<bool(const KSDocFile &)> reachesCount = [&](const KSDocFile &entry) {
        if (entry.docType() == docType
            && std::none_of(found.begin(), found.end(), [&](const KSDocFile *f) { return f->isEqual(entry); })) {
            found.push_back(&entry);
            if (found.size() >= count)
                return true;
        }
        for (const KSDocFileRef &child : entry.children()) {
            if (reachesCount(*child))
                return true;
        }
        return false;
    };
    if (count == 0)
        return true;
    for (const KSDocFileRef &top : m_collFiles) {
        if (reachesCount(*top))
            return true;
    }
    return false;
}

bool CollectionTree::shouldCollectSeparately(bool collectSeparatelyChecked) const
{
    return collectSeparatelyChecked && holdsCollectionFilesOfDocType(KSDocTypeDocument, 2);
}

// --- Footer --------------------------------------------------------------------------------------

QString CollectionTree::busyFooterText()
{
    return localizedString("Updating files to be collected?");
}

QString CollectionTree::countText(int documents, int images, int fonts)
{
    const QString count = documents == 0 ? localizedString("Zero") : format(QStringLiteral("%i"), documents);
    QString text = format(QStringLiteral("%@ %@"), count, localizedString("document"));
    if (images > 0)
        text += format(QStringLiteral(", %i %@"), images, localizedString("image"));
    if (fonts > 0)
        text += format(QStringLiteral(", %i %@"), fonts, localizedString("font"));
    return text;
}

QString CollectionTree::footerText(quint64 totalSize, int documents, int images, int fonts)
{
    const QString noun = documents + images + fonts == 1 ? localizedString("file") : localizedString("files");
    return format(QStringLiteral("%@ (%@ %@) %@"), fileSizeString(totalSize), countText(documents, images, fonts),
                  noun, localizedString("to be collected."));
}

// --- Duplicate file names ------------------------------------------------------------------------

namespace {

void updateLevels(const KSDocFileList &docFiles, const KSDocFileList &all)
{
    // Descendants before their ancestors, so groups and documents judge children already done.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        (*it)->updateStatusLevel();
    for (const KSDocFileRef &document : docFiles) {
        if (document)
            document->updateStatusLevel();
    }
}

// One pass over the images and fonts, the last in document order first; answers the entries it
// marked, and in claimants those that claimed their names. Entries in keptOut are marked before
// the pass and claim nothing.
KSDocFileList markDuplicateImagesAndFonts(const KSDocFileList &all, const std::vector<KSDocFile *> &keptOut,
                                          std::vector<const KSDocFile *> &claimants)
{
    for (const KSDocFileRef &entry : all) {
        if (std::find(keptOut.begin(), keptOut.end(), entry.get()) != keptOut.end())
            entry->setStatusLevel(KSStatusLevelDuplicateFilename, true);
    }
    FolderNames imageNames;
    FolderNames fontNames;
    KSDocFileList marked;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const KSDocFileRef &entry = *it;
        FolderNames *folder = entry->docType() == KSDocTypeImage ? &imageNames
            : entry->docType() == KSDocTypeFont                  ? &fontNames
                                                                 : nullptr;
        if (!folder || !isCollected(entry))
            continue;
        if (folder->claim(*entry)) {
            claimants.push_back(entry.get());
        } else {
            // The groups and the document then show that one of their files has a problem.
            entry->setStatusLevel(KSStatusLevelDuplicateFilename, true);
            marked.push_back(entry);
        }
    }
    return marked;
}

// The marked entries whose own placed files claimed names in the pass (a placed EPS image's).
std::vector<KSDocFile *> markedWithClaimingFiles(const KSDocFileList &marked,
                                                 const std::vector<const KSDocFile *> &claimants)
{
    std::vector<KSDocFile *> result;
    KSDocFileList below;
    QSet<const KSDocFile *> claimed;
    for (const KSDocFileRef &entry : marked) {
        if (!entry->hasChildren())
            continue;
        // Only a marked entry with files of its own asks, which most passes never meet.
        if (claimed.isEmpty())
            claimed = QSet<const KSDocFile *>(claimants.begin(), claimants.end());
        below.clear();
        entry->appendAllChildren(below);
        if (std::any_of(below.begin(), below.end(), [&](const KSDocFileRef &e) { return claimed.contains(e.get()); }))
            result.push_back(entry.get());
    }
    return result;
}

} // namespace

bool scanDocFilesForErrors(const KSDocFileList &docFiles, const KSCollectionFolderNames &folderNames)
{
    // Each entry's file is looked at once a pass, however many rounds and entries ask.
    const kestora::platform::FileFactsPass facts;
    KSDocFileList all;
    for (const KSDocFileRef &document : docFiles) {
        if (document)
            document->appendAllChildren(all);
    }

    // A placed EPS image is met after its own images and fonts (descendants come first), so when
    // it is marked they have already claimed their names for nothing: the pass then runs again
    // with such images kept out from the start. Each round keeps out more, so it ends.
    std::vector<KSDocFile *> keptOut;
    std::vector<const KSDocFile *> claimants;
    bool collided = false;
    for (size_t round = 0; round <= all.size(); ++round) {
        collided = !keptOut.empty();
        // Fresh levels first (an old duplicate mark goes), so every collect flag below is read
        // against this pass's levels.
        updateLevels(docFiles, all);

        // Documents first: a marked document keeps its images and fonts out of the pass below.
        FolderNames documentNames;
        // Documents lie beside the images and fonts folders.
        for (const QString &folder : {folderNames.fonts, folderNames.images})
            if (!folder.isEmpty())
                documentNames.reserve(folder);
        for (const KSDocFileRef &document : docFiles) {
            if (isCollected(document) && !documentNames.claim(*document)) {
                document->setStatusLevel(KSStatusLevelDuplicateFilename);
                collided = true;
            }
        }

        claimants.clear();
        const KSDocFileList marked = markDuplicateImagesAndFonts(all, keptOut, claimants);
        collided = collided || !marked.empty();
        const std::vector<KSDocFile *> stale = markedWithClaimingFiles(marked, claimants);
        if (stale.empty())
            break;
        keptOut.insert(keptOut.end(), stale.begin(), stale.end());
    }
    return collided;
}

bool scanDocFilesForErrors(const KSDocFileList &docFiles)
{
    return scanDocFilesForErrors(docFiles, resolvedCollectionFolderNames(QString(), QString()));
}

bool EntriesSnapshot::holds(const KSDocFileList &docFiles, const KSCollectionFolderNames &folderNames) const
{
    // An entry that went away moved the count, so an address met again is the same entry.
    if (!m_valid || m_generation != KSDocFile::generation() || !(m_folderNames == folderNames)
        || m_docFiles.size() != docFiles.size())
        return false;
    for (size_t i = 0; i < docFiles.size(); ++i) {
        if (m_docFiles[i] != docFiles[i].get())
            return false;
    }
    return true;
}

void EntriesSnapshot::record(const KSDocFileList &docFiles, const KSCollectionFolderNames &folderNames)
{
    m_valid = true;
    m_generation = KSDocFile::generation();
    m_folderNames = folderNames;
    m_docFiles.clear();
    m_docFiles.reserve(docFiles.size());
    for (const KSDocFileRef &document : docFiles)
        m_docFiles.push_back(document.get());
}
