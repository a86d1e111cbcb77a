#include "document/CollectionTree.h"

#include "model/KSDocFileFunctions.h"
#include "platform/core/Localization.h"
#include "platform/core/Paths.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Files.h"

#include <QHash>
#include <QSet>

#include <algorithm>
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
    return paths::lastPathComponent(path).normalized(QString::NormalizationForm_C).toCaseFolded();
}

// The file names an entry puts into its folder of the collection, with the path each comes from.
std::vector<std::pair<QString, QString>> collectedFiles(const KSDocFile &entry)
{
    std::vector<std::pair<QString, QString>> result{{fileNameKey(entry.path()), entry.path()}};
    if (entry.docType() == KSDocTypeFont) {
        const QString printer = collectablePrinterFontPath(entry);
        if (!printer.isNull())
            result.emplace_back(fileNameKey(printer), printer);
    }
    return result;
}

// One folder of the collection: file name → the path that claimed it.
class FolderNames {
public:
    // Claims the entry's names; false (and nothing claimed) when another path holds one of them.
    bool claim(const KSDocFile &entry)
    {
        const auto wanted = collectedFiles(entry);
        if (wanted.size() == 1) {
            // One file (all but Type 1 fonts with a printer-font file): nothing of its own to clash with.
            const auto &[key, path] = wanted.front();
            const auto held = m_paths.constFind(key);
            if (held != m_paths.constEnd())
                return *held == path;
            m_paths.insert(key, path);
            return true;
        }
        QHash<QString, QString> claimed;
        for (const auto &[key, path] : wanted) {
            const auto held = m_paths.constFind(key);
            if (held != m_paths.constEnd() && *held != path)
                return false;
            const auto own = claimed.constFind(key);
            if (own != claimed.constEnd() && *own != path)
                return false;
            claimed.insert(key, path);
        }
        for (auto it = claimed.cbegin(); it != claimed.cend(); ++it)
            m_paths.insert(it.key(), it.value());
        return true;
    }

    // Takes a name for something that is no file of the collection (a folder it makes).
    void reserve(const QString &name) { m_paths.insert(fileNameKey(name), QString()); }

private:
    QHash<QString, QString> m_paths;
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
    m_owned.clear();
    const KSDocFileRef groups[3] = {m_documents, m_images, m_fonts};
    for (int i = 0; i < 3; ++i) {
        m_byPath[i].clear();
        for (const KSDocFileRef &child : groups[i]->children()) {
            child->removeAllOwners();
            m_byPath[i].insert(child->path(), child);
        }
    }

    for (const KSDocFileRef &document : docFiles) {
        if (!isCollected(document))
            continue;
        addOwner(addDocumentCopy(document), document);
        for (const KSDocFileRef &entry : document->allChildren()) {
            if (!isCollected(entry))
                continue;
            if (entry->docType() == KSDocTypeImage)
                addImage(entry);
            else if (entry->docType() == KSDocTypeFont)
                addFont(entry);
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
    const KSDocFileList documents = allCollectionFilesOfDocType(KSDocTypeDocument);
    update.collectEnabled = !documents.empty();
    update.collectSeparatelyHidden = documents.size() < 2;
    return update;
}

KSDocFileRef CollectionTree::childWithPath(int group, const QString &path) const
{
    return m_byPath[group].value(path);
}

// Owners are the document-tree entries themselves: two images of one file in two documents are
// equal entries, yet both own the copy. The pairs met in this rebuild are remembered, so a font
// that thousands of documents use is not searched through its owners for each of them.
void CollectionTree::addOwner(const KSDocFileRef &child, const KSDocFileRef &owner)
{
    const std::pair<const KSDocFile *, const KSDocFile *> pair(child.get(), owner.get());
    if (m_owned.contains(pair))
        return;
    m_owned.insert(pair);
    child->addOwner(owner);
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
    m_byPath[group].insert(copy->path(), copy);
    m_changed[group] = true;
    return copy;
}

KSDocFileRef CollectionTree::addDocumentCopy(const KSDocFileRef &document)
{
    if (KSDocFileRef existing = childWithPath(DocumentsIndex, document->path()))
        return existing;
    return addCopy(DocumentsIndex, document->copy());
}

void CollectionTree::addImage(const KSDocFileRef &image)
{
    KSDocFileRef child = childWithPath(ImagesIndex, image->path());
    if (!child)
        child = addCopy(ImagesIndex, image->copy());
    addOwner(child, image);
}

void CollectionTree::addFont(const KSDocFileRef &font)
{
    KSDocFileRef fontFile = childWithPath(FontsIndex, font->path());
    if (!fontFile) {
        KSDocFileRef copy = font->copy();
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
    KSDocFileRef printerFile = childWithPath(FontsIndex, printerPath);
    if (!printerFile) {
        KSDocFileRef copy = font->copy();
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

bool CollectionTree::shouldCollectSeparately(bool collectSeparatelyChecked) const
{
    return collectSeparatelyChecked && allCollectionFilesOfDocType(KSDocTypeDocument).size() >= 2;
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
// marked. Entries in keptOut are marked before the pass and claim nothing.
KSDocFileList markDuplicateImagesAndFonts(const KSDocFileList &all, const std::vector<KSDocFile *> &keptOut,
                                          QSet<const KSDocFile *> &claimants)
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
        if (!isCollected(entry))
            continue;
        FolderNames *folder = entry->docType() == KSDocTypeImage ? &imageNames
            : entry->docType() == KSDocTypeFont                  ? &fontNames
                                                                 : nullptr;
        if (!folder)
            continue;
        if (folder->claim(*entry)) {
            claimants.insert(entry.get());
        } else {
            // The groups and the document then show that one of their files has a problem.
            entry->setStatusLevel(KSStatusLevelDuplicateFilename, true);
            marked.push_back(entry);
        }
    }
    return marked;
}

} // namespace

bool scanDocFilesForErrors(const KSDocFileList &docFiles, const KSCollectionFolderNames &folderNames)
{
    // Each entry's file is looked at once a pass, however many rounds and entries ask.
    const kestora::platform::FileFactsPass facts;
    KSDocFileList all;
    for (const KSDocFileRef &document : docFiles) {
        if (!document)
            continue;
        const KSDocFileList children = document->allChildren();
        all.insert(all.end(), children.begin(), children.end());
    }

    // A placed EPS image is met after its own images and fonts (descendants come first), so when
    // it is marked they have already claimed their names for nothing: the pass then runs again
    // with such images kept out from the start. Each round keeps out more, so it ends.
    std::vector<KSDocFile *> keptOut;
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

        QSet<const KSDocFile *> claimants;
        const KSDocFileList marked = markDuplicateImagesAndFonts(all, keptOut, claimants);
        collided = collided || !marked.empty();
        bool stale = false;
        for (const KSDocFileRef &entry : marked) {
            const KSDocFileList below = entry->allChildren();
            if (std::any_of(below.begin(), below.end(), [&](const KSDocFileRef &e) { return claimants.contains(e.get()); })) {
                keptOut.push_back(entry.get());
                stale = true;
            }
        }
        if (!stale)
            break;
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
