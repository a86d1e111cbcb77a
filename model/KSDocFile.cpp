/*
 * Implements one entry of a collection tree: its kind, its attributes, its place in the tree, its
 * collection tick and status, and the icons, previews and texts shown for it. Attribute writes go
 * through setAttribute, which skips unchanged values and keeps the copied path and the folded name
 * in step with the dictionary. Children are held strongly, while parents and owners are weak
 * links, so the tree has no ownership cycles. Changes bump one process-wide generation number, by
 * which anything worked out from entries can be seen to be stale. Order matters in two places: a
 * file's path is set before its kind, because the subkind is worked out from the entry, and
 * children's status levels are settled before their parent's.
 */
#include "model/KSDocFile.h"

#include "model/KSDocFileFunctions.h"
#include "model/KSDocFileServices.h"
#include "platform/core/Localization.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "platform/files/Files.h"
#include "platform/files/HFSCode.h"
#include "platform/files/MacFile.h"

#include <QFile>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <limits>

namespace paths = kestora::platform::paths;
namespace files = kestora::platform::files;
using kestora::platform::FileSearch;
using kestora::platform::MacFile;

namespace {

// The text stored for a code of zero: the quoted form of no characters, which never equals the
// quoted form of a real code.
const QString NoCodeText = QStringLiteral("''");

// A zero code still gives a non-null text, so setAttribute stores it instead of removing the key:
// "no code" and "never looked at" stay apart.
QString quotedCode(quint32 code)
{
    return code == 0 ? NoCodeText : kestora::platform::hfscode::toText(code);
}

// Tells setAttribute when a write means removal: for an invalid variant or a null QString. An
// empty but non-null string is a value and is stored.
bool isNullValue(const QVariant &value)
{
    if (!value.isValid())
        return true;
    return value.metaType() == QMetaType::fromType<QString>() && static_cast<const QString *>(value.constData())->isNull();
}

// A text attribute read in place: names and paths are asked for everywhere, and copying the
// variant to convert it cost more than the look-up.
QString textOf(const QVariant *value)
{
    if (!value)
        return {};
    if (value->metaType() == QMetaType::fromType<QString>())
        return *static_cast<const QString *>(value->constData());
    // A value held under another type is converted, so a text key that holds, say, a number still
    // reads as text.
    return value->toString();
}

} // namespace

// --- Construction ----------------------------------------------------------------------------

namespace {

// One counter for all entries in the process, not one for each.
std::atomic<quint64> g_generation{0};

} // namespace

// Two equal answers mean that no changed() ran between the two calls. Not everything counts as a
// change: setIconImage and meetInWalk leave the number as it is.
quint64 KSDocFile::generation()
{
    return g_generation.load(std::memory_order_acquire);
}

// The increment comes before the return, so the first walk is number 1 and 0 is not handed out as
// a walk.
quint64 KSDocFile::newWalk()
{
    static std::atomic<quint64> walks{0};
    return ++walks;
}

// Answers true the first time the entry is met in the given walk and false after that, so a walk
// needs no set of visited entries. Just the latest number is kept: if walk 6 meets the entry
// between two visits of walk 5, the second visit of walk 5 answers true again. Walks over the same
// entries therefore must not interleave.
bool KSDocFile::meetInWalk(quint64 walk) const
{
    if (m_walk == walk)
        return false;
    m_walk = walk;
    return true;
}

// A change to one entry makes the number differ for all of them. The increment is atomic, so
// changes counted from several threads do not get lost.
void KSDocFile::changed()
{
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

// A new entry counts as a change too, just as the end of one does. No base state is set here; that
// is left to initBase or to the caller.
KSDocFile::KSDocFile(Token)
{
    changed();
}

// Entries below this one lose their parent with it.
KSDocFile::~KSDocFile()
{
    changed();
}

// Entries must be owned by a shared_ptr: adopt takes weak_from_this, which would be empty for an
// entry made any other way, and its children would have no parent.
KSDocFileRef KSDocFile::make()
{
    return std::make_shared<KSDocFile>(Token{});
}

// Puts the entry in the state of a new one with no kind. It wipes the attributes, so it has to run
// before a path, name or kind is set. The path and folded name are reset by hand because clearing
// the dictionary directly bypasses setAttribute, which otherwise keeps them in step.
void KSDocFile::initBase()
{
    m_attributes.clear();
    m_path = QString();
    m_foldedName = {};
    setDocType(KSDocTypeNone);
    setShouldCollect(true);
    // Set whatever the kind will be; needsScan() heeds it just for documents and EPS images.
    setNeedsScan(true);
}

KSDocFileRef KSDocFile::create()
{
    KSDocFileRef entry = make();
    entry->initBase();
    return entry;
}

KSDocFileRef KSDocFile::createWithPath(const QString &path)
{
    KSDocFileRef entry = make();
    entry->initBase();
    entry->setPath(path);
    return entry;
}

// Makes an entry of a given kind. For files the argument is a path, for fonts and groups a name.
KSDocFileRef KSDocFile::docFileWithPath(const QString &pathOrName, int32_t docType)
{
    KSDocFileRef entry;
    if (docType == KSDocTypeFont || docType == KSDocTypeGroup) {
        // A font or group is made by its name: nothing at a path of that name is looked at (a
        // "Fonts" folder in the working directory must not lend the group its icon).
        entry = create();
        entry->setName(pathOrName);
    } else {
        entry = createWithPath(pathOrName);
    }
    // Comes after the path: for documents and images setDocType works out the subkind from the
    // entry, which must know its file by then.
    entry->setDocType(docType);
    return entry;
}

// As above, but with the subkind given by the caller. It is set last because setDocType, called
// inside the two-argument form, puts its own subkind in place.
KSDocFileRef KSDocFile::docFileWithPath(const QString &pathOrName, int32_t docType, int32_t docSubType)
{
    KSDocFileRef entry = docFileWithPath(pathOrName, docType);
    entry->setDocSubType(docSubType);
    entry->setSubType(localizedDocSubTypeName(docType, docSubType));
    return entry;
}

// Leaves out initBase, so the entry has nothing but its members' initial values until the decoder
// fills it.
KSDocFileRef KSDocFile::createForDecoding()
{
    return make();
}

// The kind names are worked out afresh from the codes, so the copy's stored names follow the
// current language and not the names this entry was stored with.
KSDocFileRef KSDocFile::copy() const
{
    return copyWithTypeNames(type(), subType());
}

KSDocFileRef KSDocFile::copyWithTypeNames(const QString &type, const QString &subType) const
{
    // Made field by field rather than from the path: the kind, the subkind and the attributes
    // are this entry's, so nothing a new entry learns from its file (subkind, icon) is asked for
    // only to be replaced, a look at the file each, for every copy a rebuild makes.
    KSDocFileRef c = make();
    c->initBase();
    c->m_docType = m_docType;
    c->m_docSubType = m_docSubType;
    // Both entries share one attribute array until one of them changes. Storing the type names
    // below leaves it shared when the same names are held already.
    c->m_attributes = m_attributes; // the tree links are not attributes, so none come along
    c->m_path = m_path;
    c->m_foldedName = m_foldedName; // the same name and path
    c->setType(type);
    c->setSubType(subType);
    const QImage shown = iconImage();
    if (!shown.isNull())
        c->setIconImage(shown);
    else if (!isGroup())
        c->setIconImageFromPath(path()); // what an entry made for the path would show
    // The effective answer is stored, not the bare tick, because the copy has no parent to ask. A
    // ticked image under an unticked document answers false here, so its copy is unticked.
    c->setShouldCollect(shouldCollect());
    c->setIsExpanded(m_isExpanded);
    c->setVersionIsUnsupported(m_versionIsUnsupported);
    c->setCouldNotRead(m_couldNotRead);
    return c;
}

// A null name or path is written as "(null)", which tells it apart from an empty one.
QString KSDocFile::description() const
{
    const auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("(null)") : s; };
    return QStringLiteral("<KSDocFile: 0x%1> name: ").arg(quintptr(this), 0, 16) + text(name())
        + QStringLiteral(", path: ") + text(path());
}

// Equality goes by path and name together, not by identity, and decides what counts as a duplicate
// and what removeChild and removeOwner take out. Paths must be both null or the same text: two
// fonts without a path are equal when their names match, but a font with a path never equals one
// without.
bool KSDocFile::isEqual(const KSDocFile &other) const
{
    const QString pathA = path();
    const QString pathB = other.path();
    if (!pathA.isNull() || !pathB.isNull()) {
        if (pathA.isNull() || pathB.isNull() || pathA != pathB)
            return false;
    }
    const QString nameA = name();
    const QString nameB = other.name();
    // An absent name equals nothing, as a message to nil answers NO.
    return !nameA.isNull() && !nameB.isNull() && nameA == nameB;
}

// Uses the path, or the name when there is no path. Entries that isEqual accepts agree in both, so
// they give the same hash, as hashed containers require.
size_t KSDocFile::hash() const
{
    const QString p = path();
    return qHash(p.isNull() ? name() : p);
}

// --- Kind ------------------------------------------------------------------------------------

void KSDocFile::setDocType(int32_t docType)
{
    changed();
    // Stored before the subkind is worked out, since docSubTypeForDocFile is given this very
    // entry. Kinds other than document and image lose their subkind here, so a group's subkind
    // must be set after its kind.
    m_docType = docType;
    if (docType == KSDocTypeDocument || docType == KSDocTypeImage)
        m_docSubType = docSubTypeForDocFile(*this);
    else
        m_docSubType = KSDocSubTypeNone;
}

// Worked out from the code at each call. The text that setType stores under KSAttrKeyType is not
// read back here.
QString KSDocFile::type() const
{
    return localizedDocTypeName(m_docType);
}

QString KSDocFile::subType() const
{
    return localizedDocSubTypeName(m_docType, m_docSubType);
}

// Stores the display name alone; the kind code stays as it is. The same goes for setSubType and
// the subkind code.
void KSDocFile::setType(const QString &type)
{
    setAttribute(type, KSAttrKeyType);
}

void KSDocFile::setSubType(const QString &subType)
{
    setAttribute(subType, KSAttrKeySubType);
}

// --- Attributes ------------------------------------------------------------------------------

bool KSDocFile::isTreeKey(const QString &key) const
{
    // These three relations live in members as pointers, so the dictionary must not hold a second
    // version of them.
    return key == KSAttrKeyParent || key == KSAttrKeyChildren || key == KSAttrKeyOwners;
}

// Takes the subkind as given, without checking it against the kind. The next setDocType replaces
// it.
void KSDocFile::setDocSubType(int32_t docSubType)
{
    changed();
    m_docSubType = docSubType;
}

// Replaces the whole dictionary. The three tree keys are dropped, and the path and folded name are
// renewed because both derive from what was just replaced.
void KSDocFile::setAttributes(const KSAttributes &attributes)
{
    changed();
    m_attributes = attributes;
    m_foldedName = {};
    // Removing an absent key does not touch the array, so a dictionary without tree keys stays
    // shared with the caller's.
    m_attributes.remove(KSAttrKeyParent);
    m_attributes.remove(KSAttrKeyChildren);
    m_attributes.remove(KSAttrKeyOwners);
    takePathFromAttributes();
}

QVariant KSDocFile::attributeForKey(const QString &key) const
{
    return m_attributes.value(key);
}

// The way single attributes are written. A null value removes the key, a tree key is ignored, and
// a value that is held already ends the call before changed(), so refreshing an entry from an
// unchanged file leaves the generation as it was.
void KSDocFile::setAttribute(const QVariant &value, const QString &key)
{
    if (isTreeKey(key))
        return;
    // The value the key holds already is no change: nothing worked out from the entry goes stale.
    const bool differs = isNullValue(value) ? m_attributes.remove(key) > 0 : m_attributes.insert(key, value);
    if (!differs)
        return;
    changed();
    // m_path repeats this attribute so that path() needs no look-up; it must be renewed with every
    // write of the key.
    if (key == KSAttrKeyPath)
        takePathFromAttributes();
    // The path matters here too, since name() falls back on its last component when no name is
    // stored.
    if (key == KSAttrKeyName || key == KSAttrKeyPath)
        m_foldedName = {};
}

// A null name removes the stored one, after which name() answers the file name from the path.
void KSDocFile::setName(const QString &name)
{
    setAttribute(name, KSAttrKeyName);
}

QString KSDocFile::name() const
{
    // A stored name wins even when it is empty; just an absent one leads to the path.
    if (const QVariant *stored = m_attributes.valueIfPresent(KSAttrKeyName); stored && stored->isValid())
        return textOf(stored);
    const QString p = path();
    return p.isNull() ? QString() : paths::lastPathComponent(p);
}

// Folds the name once and keeps the result until the name or path changes. The returned reference
// points into that cache, so it should not be held across such a change. hasName separates an
// entry with no name at all from one whose name is empty, as the text is empty for both.
const QString &KSDocFile::foldedName(bool *hasName) const
{
    if (!m_foldedName.known) {
        const QString shown = name();
        m_foldedName.hasName = !shown.isNull();
        if (m_foldedName.hasName)
            m_foldedName.text = caseFoldedText(shown);
        m_foldedName.known = true;
    }
    if (hasName)
        *hasName = m_foldedName.hasName;
    return m_foldedName.text;
}

void KSDocFile::setPath(const QString &path)
{
    setAttribute(path, KSAttrKeyPath);
    // The icon is taken just from a file that is there; with a path that leads nowhere the entry
    // keeps the icon it had.
    if (!isGroup() && exists()) {
        setIconImageFromPath(this->path());
        // The held search was built for a file name, so it is dropped and query() makes another
        // from the new path when asked.
        if (m_query)
            invalidateQuery();
    }
}

QString KSDocFile::path() const
{
    return m_path;
}

// An absent path attribute gives a null m_path, which isEqual, hash and name read as "no path".
void KSDocFile::takePathFromAttributes()
{
    m_path = textOf(m_attributes.valueIfPresent(KSAttrKeyPath));
}

void KSDocFile::setIsInternal(bool internal)
{
    setAttribute(QVariant(internal), KSAttrKeyIsInternal);
}

bool KSDocFile::isInternal() const
{
    // An absent attribute gives an invalid variant, which converts to false: entries are external
    // unless marked.
    return m_attributes.value(KSAttrKeyIsInternal).toBool();
}

// Gives an embedded image or font a suffix, as in "photo.tif (Embedded)"; other kinds show their
// plain name even when marked internal.
QString KSDocFile::nameWithInternalStatus() const
{
    if (isInternal() && (m_docType == KSDocTypeImage || m_docType == KSDocTypeFont)) {
        // The translated word is an argument, never a format: a translation holding "%@" stays
        // as it is.
        return kestora::platform::format(QStringLiteral("%@ (%@)"), name(),
                                         kestora::platform::localizedString("Embedded"));
    }
    return name();
}

// --- Tree ------------------------------------------------------------------------------------

KSDocFileRef KSDocFile::topParent() const
{
    // Null for an entry without a parent: a root is not its own top parent.
    KSDocFileRef top = parent();
    if (!top)
        return nullptr;
    for (KSDocFileRef up = top->parent(); up; up = up->parent())
        top = up;
    return top;
}

// Compares by identity, not by isEqual, since an equal but separate entry is no danger. addChild
// and setChildren rely on it to keep the tree free of cycles, without which the upward loops and
// the recursion over children would not end. setParent makes no such check.
bool KSDocFile::isSelfOrAncestor(const KSDocFile *entry) const
{
    if (entry == this)
        return true;
    for (KSDocFileRef up = parent(); up; up = up->parent()) {
        if (up.get() == entry)
            return true;
    }
    return false;
}

// Null items in the list are passed over. Equality is isEqual, so a different object with the same
// path and name counts as contained.
bool KSDocFile::containsEqual(const KSDocFileList &list, const KSDocFile &entry)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const KSDocFileRef &e) { return e && e->isEqual(entry); });
}

// Sets the upward link alone; the parent's list of children is not touched. addChild and
// setChildren keep both directions together.
void KSDocFile::setParent(const KSDocFileRef &parent)
{
    changed();
    m_parent = parent;
}

// The link up is weak, since the parent owns the child through m_children and a strong link back
// would keep both alive for good. The child must not be null.
void KSDocFile::adopt(const KSDocFileRef &child)
{
    changed();
    child->m_parent = weak_from_this();
}

void KSDocFile::disown(const KSDocFileRef &child)
{
    changed();
    // Cleared just while the child still points here. A child added to a second parent points to
    // that one already, and being removed from the first must not cut the new link.
    if (child && child->m_parent.lock().get() == this)
        child->m_parent.reset();
}

// Replaces the list in three steps: filter the argument, disown what is dropped, adopt what stays.
// With children A and B and the argument B, C, entry A loses its parent and B and C point here.
// The argument is read fully before m_children is assigned, so it may be that same list. Unlike
// addChild, this does not read the children's file information.
void KSDocFile::setChildren(const KSDocFileList &children)
{
    KSDocFileList kept;
    kept.reserve(children.size());
    for (const KSDocFileRef &child : children) {
        if (child && !isSelfOrAncestor(child.get()))
            kept.push_back(child);
    }
    for (const KSDocFileRef &old : m_children) {
        if (std::find(kept.begin(), kept.end(), old) == kept.end())
            disown(old);
    }
    changed();
    for (const KSDocFileRef &child : kept)
        adopt(child);
    m_children = std::move(kept);
}

void KSDocFile::addChild(const KSDocFileRef &child, bool ifUnique)
{
    // An entry under itself would own itself: a tree without end.
    if (!child || isSelfOrAncestor(child.get()))
        return;
    // Checked before adopting, so a refused duplicate keeps the parent it had.
    if (ifUnique && containsEqual(m_children, *child))
        return;
    adopt(child);
    // Reads size, codes and dates from disk, so each added child with a path costs a look at its
    // file.
    child->updateFileInfo();
    changed();
    m_children.push_back(child);
}

void KSDocFile::addChildrenFromArray(const KSDocFileList &children, bool ifUnique)
{
    for (const KSDocFileRef &child : children)
        addChild(child, ifUnique);
}

// Takes out each child that equals the argument by path and name, not just the object passed.
void KSDocFile::removeChild(const KSDocFileRef &child)
{
    if (!child)
        return;
    const KSDocFileRef keepAlive = child; // the argument may be one of the children
    KSDocFileList remaining;
    remaining.reserve(m_children.size());
    for (const KSDocFileRef &c : m_children) {
        if (c->isEqual(*keepAlive))
            disown(c);
        else
            remaining.push_back(c);
    }
    changed();
    m_children = std::move(remaining);
}

void KSDocFile::removeChildrenInArray(const KSDocFileList &children)
{
    const KSDocFileList copyOfArgument = children; // may be our own children array
    for (const KSDocFileRef &child : copyOfArgument)
        removeChild(child);
}

void KSDocFile::removeAllChildren()
{
    // Children may live on through other references, so their links up are cut before the list
    // lets go of them.
    for (const KSDocFileRef &child : m_children)
        disown(child);
    changed();
    m_children.clear();
}

KSDocFileRef KSDocFile::childAtIndex(int32_t index) const
{
    // A negative or too large index gives null. The sign is tested first because a negative value
    // cast to size_t would become a huge one.
    if (index < 0 || size_t(index) >= m_children.size())
        return nullptr;
    return m_children[size_t(index)];
}

namespace {

// Entries are dereferenced unchecked, so the list must hold no nulls. m_children keeps to that:
// addChild and setChildren both refuse them.
template <typename Pred>
KSDocFileList filtered(const KSDocFileList &list, Pred pred)
{
    KSDocFileList out;
    for (const KSDocFileRef &e : list) {
        if (pred(*e))
            out.push_back(e);
    }
    return out;
}

template <typename Pred>
int32_t counted(const KSDocFileList &list, Pred pred)
{
    return int32_t(std::count_if(list.begin(), list.end(), [&](const KSDocFileRef &e) { return pred(*e); }));
}

quint64 sizeSum(const KSDocFileList &list)
{
    quint64 sum = 0;
    for (const KSDocFileRef &e : list) {
        const QVariant size = e->fileSize();
        // An entry whose size was never read, such as a group, adds nothing.
        if (size.isValid())
            sum += size.toULongLong();
    }
    return sum;
}

} // namespace

int32_t KSDocFile::numberOfChildrenOfDocType(int32_t docType) const
{
    return counted(m_children, [&](const KSDocFile &e) { return e.docType() == docType; });
}

int32_t KSDocFile::numberOfChildrenToCollect() const
{
    return counted(m_children, [](const KSDocFile &e) { return e.shouldCollect(); });
}

int32_t KSDocFile::numberOfMissingChildren() const
{
    return int32_t(missingChildren().size());
}

int32_t KSDocFile::numberOfMissingChildrenOfDocType(int32_t docType) const
{
    return int32_t(missingChildrenOfDocType(docType).size());
}

int32_t KSDocFile::numberOfErroredChildren() const
{
    // Goes by the levels stored in the children and does not work them out, so they must be up to
    // date before this is asked.
    return counted(m_children, [](const KSDocFile &e) { return e.statusLevel() > 0; });
}

int32_t KSDocFile::numberOfAllChildren() const
{
    return int32_t(allChildren().size());
}

int32_t KSDocFile::numberOfAllChildrenOfDocType(int32_t docType) const
{
    return int32_t(allChildrenOfDocType(docType).size());
}

int32_t KSDocFile::numberOfAllChildrenToCollect() const
{
    return counted(allChildren(), [](const KSDocFile &e) { return e.shouldCollect(); });
}

int32_t KSDocFile::numberOfAllMissingChildren() const
{
    return int32_t(allMissingChildren().size());
}

int32_t KSDocFile::numberOfAllMissingChildrenOfDocType(int32_t docType) const
{
    return int32_t(allMissingChildrenOfDocType(docType).size());
}

KSDocFileList KSDocFile::missingChildren() const
{
    // Asks the disk about each child that is not a group; groups always count as existing.
    return filtered(m_children, [](const KSDocFile &e) { return !e.exists(); });
}

KSDocFileList KSDocFile::childrenOfDocType(int32_t docType) const
{
    return filtered(m_children, [&](const KSDocFile &e) { return e.docType() == docType; });
}

KSDocFileList KSDocFile::missingChildrenOfDocType(int32_t docType) const
{
    // The kind is compared first, so the disk is asked just about entries of that kind.
    return filtered(m_children, [&](const KSDocFile &e) { return e.docType() == docType && !e.exists(); });
}

KSDocFileList KSDocFile::allChildren() const
{
    KSDocFileList all;
    appendAllChildren(all);
    return all;
}

// Lists the direct children first, then what is below each in turn. For A with child a1, and B
// with child b1, the order is A, B, a1, b1. An entry thus comes after its parent, which
// updateStatusLevelWithChildren depends on.
void KSDocFile::appendAllChildren(KSDocFileList &list) const
{
    // Into the one list: a list of its own for every entry below was made only to be copied.
    list.insert(list.end(), m_children.begin(), m_children.end());
    for (const KSDocFileRef &child : m_children)
        child->appendAllChildren(list);
}

KSDocFileList KSDocFile::allChildrenOfDocType(int32_t docType) const
{
    return filtered(allChildren(), [&](const KSDocFile &e) { return e.docType() == docType; });
}

KSDocFileList KSDocFile::allMissingChildren() const
{
    return filtered(allChildren(), [](const KSDocFile &e) { return !e.exists(); });
}

KSDocFileList KSDocFile::allMissingChildrenOfDocType(int32_t docType) const
{
    return filtered(allChildren(), [&](const KSDocFile &e) { return e.docType() == docType && !e.exists(); });
}

quint64 KSDocFile::fileSizeOfChildren() const
{
    return sizeSum(m_children);
}

quint64 KSDocFile::fileSizeOfAllChildren() const
{
    // Sums all entries below this one; its own size is not included.
    return sizeSum(allChildren());
}

// Sorts a copy and then puts it in place. A null key means SortByName.
void KSDocFile::sortChildrenBy(const QString &sortKey)
{
    if (m_children.empty())
        return;
    KSDocFileList sorted = m_children;
    ksStableSortDocFiles(sorted, sortKey.isNull() ? SortByName : sortKey);
    changed();
    m_children = std::move(sorted);
}

// Each list of children is sorted by itself, so entries stay under their parents. This entry's own
// list comes last, since reordering it during the loop would disturb the iteration.
void KSDocFile::sortAllChildrenBy(const QString &sortKey)
{
    for (const KSDocFileRef &child : m_children)
        child->sortAllChildrenBy(sortKey);
    sortChildrenBy(sortKey);
}

namespace {

// Sorts positions into the entries' keys; ties keep their order.
void mergeSort(std::vector<size_t> &order, std::vector<size_t> &scratch, size_t begin, size_t end,
               const std::vector<KSDocFileSortKey> &keys)
{
    // The range is half-open, and none or one position is sorted already. The vector order holds
    // positions and the keys stay where they are. With the keys b, a, a, the order 0, 1, 2 splits
    // into 0 and 1, 2; both a's go ahead of b, giving 1, 2, 0 with the tied positions 1 and 2
    // still in sequence.
    if (end - begin < 2)
        return;
    const size_t middle = begin + (end - begin) / 2;
    mergeSort(order, scratch, begin, middle, keys);
    mergeSort(order, scratch, middle, end, keys);
    size_t left = begin;
    size_t right = middle;
    size_t out = begin;
    while (left < middle && right < end) {
        // Take from the right only when it strictly goes first: ties keep their order.
        if (compareDocFileSortKeys(keys[order[right]], keys[order[left]]) < 0)
            scratch[out++] = order[right++];
        else
            scratch[out++] = order[left++];
    }
    // At most one of these two loops has anything to do, because the merge ended when one half ran
    // out. The bounds are tested at each step, so the indexes stay in range whatever the
    // comparison answers.
    while (left < middle)
        scratch[out++] = order[left++];
    while (right < end)
        scratch[out++] = order[right++];
    // The merged run goes back into order, where the call one level up expects to find it. Both
    // vectors must therefore be of the same size.
    std::copy(scratch.begin() + std::ptrdiff_t(begin), scratch.begin() + std::ptrdiff_t(end),
              order.begin() + std::ptrdiff_t(begin));
}

} // namespace

void ksStableSortDocFiles(KSDocFileList &list, const QString &sortKey)
{
    // Nulls go first, even from a list too short to sort, since the entries are dereferenced
    // below.
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    if (list.size() < 2)
        return;
    const KSDocFileSortKey::Rule rule = KSDocFileSortKey::ruleFor(sortKey.isNull() ? SortByName : sortKey);
    // A key is made once for each entry and not at each comparison, so the cost of reading an
    // entry's values does not grow with the number of comparisons.
    std::vector<KSDocFileSortKey> keys;
    keys.reserve(list.size());
    for (const KSDocFileRef &entry : list)
        keys.push_back(KSDocFileSortKey::of(*entry, rule));
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<size_t> scratch(list.size());
    mergeSort(order, scratch, 0, order.size(), keys);
    KSDocFileList sorted;
    sorted.reserve(list.size());
    // Each position occurs once in order, so each reference is moved out just once.
    for (size_t i : order)
        sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

// --- Owners ----------------------------------------------------------------------------------

KSDocFileList KSDocFile::owners() const
{
    // Owners that no longer exist are left out, so the result may be shorter than m_owners and
    // holds no nulls.
    KSDocFileList live;
    live.reserve(m_owners.size());
    for (const std::weak_ptr<KSDocFile> &owner : m_owners) {
        if (KSDocFileRef o = owner.lock())
            live.push_back(std::move(o));
    }
    return live;
}

bool KSDocFile::isOwnedByAnyOf(const KSDocFileList &entries) const
{
    // An owner and an entry are the same when they share their control block; an entry held
    // here is alive, so an owner that shares its block is too.
    for (const std::weak_ptr<KSDocFile> &owner : m_owners) {
        for (const KSDocFileRef &entry : entries) {
            // The null test is needed: a null entry and an empty owner both have no control block
            // and would count as the same. Comparing blocks avoids locking each owner.
            if (entry && !owner.owner_before(entry) && !entry.owner_before(owner))
                return true;
        }
    }
    return false;
}

// Owners are kept as weak links, so being listed here does not keep an entry alive. Nulls are
// skipped and duplicates are kept.
void KSDocFile::setOwners(const KSDocFileList &owners)
{
    changed();
    m_owners.clear();
    for (const KSDocFileRef &owner : owners) {
        if (owner)
            m_owners.push_back(owner);
    }
}

void KSDocFile::addOwner(const KSDocFileRef &owner, bool ifUnique)
{
    if (!owner)
        return;
    // Compared with the living owners by path and name.
    if (ifUnique && containsEqual(owners(), *owner))
        return;
    changed();
    m_owners.push_back(owner);
}

void KSDocFile::addOwnersFromArray(const KSDocFileList &owners, bool ifUnique)
{
    for (const KSDocFileRef &owner : owners)
        addOwner(owner, ifUnique);
}

void KSDocFile::removeAllOwners()
{
    changed();
    m_owners.clear();
}

void KSDocFile::removeOwner(const KSDocFileRef &owner)
{
    if (!owner)
        return;
    const KSDocFileRef keepAlive = owner;
    changed();
    std::erase_if(m_owners, [&](const std::weak_ptr<KSDocFile> &o) {
        const KSDocFileRef live = o.lock();
        // Owners that have gone are swept out along with those equal to the argument.
        return !live || live->isEqual(*keepAlive);
    });
}

void KSDocFile::removeOwnersInArray(const KSDocFileList &owners)
{
    const KSDocFileList copyOfArgument = owners;
    for (const KSDocFileRef &owner : copyOfArgument)
        removeOwner(owner);
}

int32_t KSDocFile::numberOfOwners() const
{
    return int32_t(std::count_if(m_owners.begin(), m_owners.end(),
                                 [](const std::weak_ptr<KSDocFile> &o) { return !o.expired(); }));
}

KSDocFileRef KSDocFile::ownerAtIndex(int32_t index) const
{
    // The index counts living owners, so it may mean another entry once an owner before it is
    // gone.
    const KSDocFileList live = owners();
    if (index < 0 || size_t(index) >= live.size())
        return nullptr;
    return live[size_t(index)];
}

// --- Collecting ------------------------------------------------------------------------------

void KSDocFile::setShouldCollect(bool shouldCollect)
{
    changed();
    m_shouldCollect = shouldCollect;
    // The tick is handed down through the whole subtree, replacing whatever the entries below had.
    for (const KSDocFileRef &child : m_children)
        child->setShouldCollect(shouldCollect);
}

// Tells whether the surroundings allow collecting, whatever the entry's own tick. An error level
// forbids it, a root is free, and a group passes the question up without regard to its own tick.
// For an image in a group under a document, the image asks the group, which asks whether the
// document is itself collected; unticking the document blocks the image, while unticking the
// group's own flag alone does not.
bool KSDocFile::canCollect() const
{
    if (m_statusLevel >= KSStatusLevelError)
        return false;
    const KSDocFileRef p = parent();
    if (!p)
        return true;
    if (p->isGroup())
        return p->canCollect();
    return p->shouldCollect();
}

// The effective answer, which needs the entry's own tick as well as leave from above. Because it
// follows the parents, it can change without m_shouldCollect being touched.
bool KSDocFile::shouldCollect() const
{
    if (!m_shouldCollect || !canCollect())
        return false;
    const KSDocFileRef p = parent();
    return !p || p->canCollect();
}

void KSDocFile::updateParentShouldCollect()
{
    // Only the parent's own flag follows: handing the value down again would re-tick the very
    // entry the user just unticked.
    if (const KSDocFileRef p = parent()) {
        changed();
        // Goes up one level. For a group under a collected document the count does not depend on
        // the group's own tick, as canCollect passes through it: ticking one image in an unticked
        // group gives a count of 1, and the group is ticked again.
        p->m_shouldCollect = p->numberOfAllChildrenToCollect() > 0;
    }
}

// --- Status ----------------------------------------------------------------------------------

void KSDocFile::setNeedsScan(bool needsScan)
{
    // Sets the flag alone. The stored status level takes it up when updateStatusLevel next runs,
    // and this is also true of m_couldNotRead.
    changed();
    m_needsScan = needsScan;
}

void KSDocFile::setVersionIsUnsupported(bool unsupported)
{
    changed();
    m_versionIsUnsupported = unsupported;
}

void KSDocFile::setCouldNotRead(bool couldNotRead)
{
    changed();
    m_couldNotRead = couldNotRead;
}

bool KSDocFile::needsScan() const
{
    // Documents and EPS images are the kinds that get scanned; for others the flag initBase sets
    // has no effect.
    const bool scanned = m_docType == KSDocTypeDocument
        || (m_docType == KSDocTypeImage && m_docSubType == KSDocSubTypeEPSImage);
    return scanned && m_needsScan;
}

void KSDocFile::setStatusLevel(int32_t level, bool updateParent)
{
    changed();
    m_statusLevel = level;
    if (!updateParent)
        return;
    // Runs from the nearest ancestor upwards, because each works out its level from the levels
    // stored in its children.
    for (KSDocFileRef up = parent(); up; up = up->parent())
        up->updateStatusLevel();
}

// Works the level out again, and the first condition that holds wins: a missing file outranks a
// needed scan, which outranks a file that cannot be parsed, which outranks errors below. A missing
// document that still needs scanning is therefore shown as missing. KSStatusLevelDuplicateFilename
// and KSStatusLevelAllChildrenErrored do not result from this; once set through setStatusLevel,
// they last until the next call here.
void KSDocFile::updateStatusLevel()
{
    int32_t level = KSStatusLevelOK;
    if (!isGroup() && !exists())
        level = KSStatusLevelMissing;
    else if (needsScan())
        level = KSStatusLevelNeedsScan;
    else if (m_couldNotRead || (m_docType == KSDocTypeDocument && m_docSubType != KSDocSubTypeIllustratorDocument))
        level = KSStatusLevelCannotParse;
    else if (numberOfErroredChildren() >= 1)
        level = KSStatusLevelErroredChildren;
    setStatusLevel(level);
}

void KSDocFile::updateStatusLevelWithChildren()
{
    // The list has parents before their descendants, so walking it backwards settles the children
    // first. For A, B, a1 the order is a1, B, A and then this entry, and each finds its children's
    // levels up to date.
    const KSDocFileList all = allChildren();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        (*it)->updateStatusLevel();
    updateStatusLevel();
}

namespace {

// The kinds that have status and remedy texts of their own. Groups are handled apart, and other
// kinds get a null string.
bool hasEntryTexts(int32_t kind)
{
    return kind == KSDocTypeDocument || kind == KSDocTypeImage || kind == KSDocTypeFont;
}

} // namespace

// Picks the text by level first and then by kind. A null string means there is nothing to say, as
// for a group at a level that is not about its children.
QString KSDocFile::statusMessage() const
{
    if (m_statusLevel == KSStatusLevelOK && (hasEntryTexts(m_docType) || isGroup())) {
        if (shouldCollect())
            return QStringLiteral("Ready for collection.");
        if (canCollect())
            return QStringLiteral("Not selected for collection.");
        // The level is OK here, so the obstacle lies above: an ancestor has an error or is not
        // selected.
        return QStringLiteral("Unable to select for collection.");
    }
    if (isGroup()) {
        const bool allErrored = m_statusLevel == KSStatusLevelAllChildrenErrored;
        if (m_statusLevel != KSStatusLevelErroredChildren && !allErrored)
            return {};
        switch (m_docSubType) {
        case KSDocSubTypeImagesGroup:
            return allErrored ? QStringLiteral("All linked image files have errors.")
                              : QStringLiteral("One or more linked image files has errors.");
        case KSDocSubTypeFontsGroup:
            return allErrored ? QStringLiteral("All fonts have errors.")
                              : QStringLiteral("One or more fonts has errors.");
        default:
            return allErrored ? QStringLiteral("All linked files/fonts have errors.")
                              : QStringLiteral("One or more linked files/fonts has errors.");
        }
    }
    if (!hasEntryTexts(m_docType))
        return {};
    switch (m_statusLevel) {
    case KSStatusLevelNeedsScan:
        return QStringLiteral("File needs scanning.");
    case KSStatusLevelCannotParse:
        return QStringLiteral("Unable to reliably parse file.");
    case KSStatusLevelErroredChildren:
        return QStringLiteral("One or more linked files/fonts has errors.");
    case KSStatusLevelMissing:
        if (m_docType == KSDocTypeDocument)
            return QStringLiteral("The document file cannot be found.");
        if (m_docType == KSDocTypeFont)
            return QStringLiteral("The font is not active.");
        return QStringLiteral("The linked image file cannot be found.");
    case KSStatusLevelDuplicateFilename:
        return QStringLiteral("Duplicate filename.");
    default:
        return {};
    }
}

// The counterpart of statusMessage, with the same order of tests, so a level added to one needs
// its case in the other. A null string means there is nothing for the user to do.
QString KSDocFile::remedyMessage() const
{
    if (m_statusLevel == KSStatusLevelOK && (hasEntryTexts(m_docType) || isGroup()))
        return canCollect() ? QString() : QStringLiteral("Select enclosing document for collection.");
    if (isGroup()) {
        if (m_statusLevel != KSStatusLevelErroredChildren && m_statusLevel != KSStatusLevelAllChildrenErrored)
            return {};
        switch (m_docSubType) {
        case KSDocSubTypeImagesGroup:
            return QStringLiteral("Make sure all linked images have no errors.");
        case KSDocSubTypeFontsGroup:
            return QStringLiteral("Make sure all required fonts are active in your system.");
        default:
            return QStringLiteral("Make sure all linked images and fonts have no errors.");
        }
    }
    if (!hasEntryTexts(m_docType))
        return {};
    switch (m_statusLevel) {
    case KSStatusLevelNeedsScan:
        return QStringLiteral("Re-scan the document to ensure it is up-to-date.");
    case KSStatusLevelCannotParse:
        return QStringLiteral("Manually verify the document has all images and fonts.");
    case KSStatusLevelErroredChildren:
        return QStringLiteral("Make sure all linked images and fonts have no errors.");
    case KSStatusLevelMissing:
        if (m_docType == KSDocTypeDocument)
            return QStringLiteral("Locate the document.");
        if (m_docType == KSDocTypeFont)
            return QStringLiteral("Activate the font in your system.");
        return QStringLiteral("Locate the missing file.");
    case KSStatusLevelDuplicateFilename:
        return QStringLiteral("Make sure no two files have the same name within a collection.");
    default:
        return {};
    }
}

// --- File information ------------------------------------------------------------------------

void KSDocFile::updateFileInfo()
{
    // Without a path, or when the file's attributes cannot be read, the call ends before any write
    // and the information from the last successful look stays.
    const QString ownPath = path();
    if (ownPath.isNull())
        return;
    // Data and fork both come from the file the path leads to, so a link never mixes the size
    // of one file with the fork of another.
    const QString resolved = paths::stringByResolvingSymlinksInPath(ownPath);
    const std::optional<kestora::platform::FileAttributes> attributes = files::attributesOfItem(resolved);
    if (!attributes)
        return;

    const MacFile::Summary mac = MacFile(resolved).summary();
    quint64 size = attributes->size;
    if (const std::optional<quint64> fork = mac.resourceForkSize) {
        // The sum is held at the largest qint64. The inner min keeps the subtraction from wrapping
        // below zero when the fork size alone is above that limit. A size of 1000 with a fork of
        // 200 gives 1200, while a fork at the limit with a size of 1 gives the limit.
        const quint64 max = quint64(std::numeric_limits<qint64>::max());
        size = (size > max - std::min(*fork, max)) ? max : size + *fork;
    }
    quint32 type = attributes->hfsTypeCode;
    quint32 creator = attributes->hfsCreatorCode;
    // The Finder information is used just when both codes are zero, so type and creator come from
    // the same source.
    if (type == 0 && creator == 0 && mac.finderInfo) {
        type = mac.finderInfo->typeCode();
        creator = mac.finderInfo->creatorCode();
    }

    // The type is spelled out as quint64 because KSAttributes takes the same number under another
    // type for a change, which would bump the generation for an unchanged file.
    setAttribute(QVariant::fromValue<quint64>(size), KSAttrKeyFileSize);
    setAttribute(quotedCode(creator), KSAttrKeyFileHFSCreator);
    setAttribute(quotedCode(type), KSAttrKeyFileHFSType);
    setAttribute(attributes->fileType, KSAttrKeyFileType);
    const auto dateValue = [](const kestora::platform::FileTime &time) {
        const KSDate date = KSDate::fromFileTime(time);
        // A date that cannot be shown becomes an invalid variant, which makes setAttribute remove
        // the key instead of storing a damaged date.
        return date.isShowable() ? QVariant::fromValue(date) : QVariant();
    };
    setAttribute(dateValue(attributes->modificationDate), KSAttrKeyDateModified);
    // A file system may give no creation date; a date from an earlier look is then removed.
    setAttribute(attributes->creationDate ? dateValue(*attributes->creationDate) : QVariant(), KSAttrKeyDateCreated);
}

// Resolves links and converts the time just as updateFileInfo does, so the answer can be compared
// with a stored modification date. It changes no entry and gives nothing for an empty path, an
// unreadable file or a date that cannot be shown.
std::optional<KSDate> KSDocFile::modificationDateOfFile(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const auto attributes = files::attributesOfItem(paths::stringByResolvingSymlinksInPath(path));
    if (!attributes)
        return std::nullopt;
    const KSDate date = KSDate::fromFileTime(attributes->modificationDate);
    if (!date.isShowable())
        return std::nullopt;
    return date;
}

void KSDocFile::updateFileInfoOnMainThread()
{
    // The lambda holds a bare this, so the entry must stay alive until runAndWait returns.
    kestora::platform::MainThread::runAndWait([this] { updateFileInfo(); });
}

// Invalid until updateFileInfo has read the file, which differs from a size of zero.
QVariant KSDocFile::fileSize() const
{
    return m_attributes.value(KSAttrKeyFileSize);
}

QString KSDocFile::fileHFSCreator() const
{
    return m_attributes.value(KSAttrKeyFileHFSCreator).toString();
}

QString KSDocFile::fileHFSType() const
{
    return m_attributes.value(KSAttrKeyFileHFSType).toString();
}

QString KSDocFile::fileType() const
{
    return m_attributes.value(KSAttrKeyFileType).toString();
}

QVariant KSDocFile::dateModified() const
{
    return m_attributes.value(KSAttrKeyDateModified);
}

QVariant KSDocFile::dateCreated() const
{
    return m_attributes.value(KSAttrKeyDateCreated);
}

QString KSDocFile::fileSizeAsString() const
{
    const QVariant size = fileSize();
    // The stored size outlives the file, so the disk is asked before it is shown. Unknown and zero
    // sizes give an empty text too.
    if (!size.isValid() || size.toULongLong() == 0 || !exists())
        return QStringLiteral("");
    return fileSizeString(size.toULongLong());
}

QString KSDocFile::dateModifiedAsString() const
{
    const QVariant date = dateModified();
    return date.isValid() ? date.value<KSDate>().description() : QString();
}

QString KSDocFile::dateCreatedAsString() const
{
    const QVariant date = dateCreated();
    return date.isValid() ? date.value<KSDate>().description() : QString();
}

// --- Existence and actions -------------------------------------------------------------------

bool KSDocFile::exists() const
{
    // A group has no file of its own and so cannot be missing.
    if (isGroup())
        return true;
    const QString p = path();
    // Looks at the disk at each call and keeps no answer, so a file that comes or goes is noticed
    // at once, at the price of one look per call.
    return !p.isEmpty() && files::fileExists(p);
}

bool KSDocFile::canBeRevealed() const
{
    return !isGroup() && exists();
}

bool KSDocFile::canBeOpened() const
{
    return (m_docType == KSDocTypeDocument || m_docType == KSDocTypeImage) && exists();
}

bool KSDocFile::canQuickLookPreview() const
{
    return (m_docType == KSDocTypeDocument || m_docType == KSDocTypeImage || m_docType == KSDocTypeFont)
        && exists();
}

// The caller owns the opened file, which closes when it is destroyed. Null stands both for no path
// and for a file that cannot be opened.
std::unique_ptr<QFile> KSDocFile::fileHandle() const
{
    const QString p = path();
    if (p.isEmpty())
        return nullptr;
    auto file = std::make_unique<QFile>(p);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

// --- Icons -----------------------------------------------------------------------------------

QImage KSDocFile::namedImage(const char *name) const
{
    // The provider may be absent; the answer is then a null image, which callers must expect.
    KSImageProvider *provider = KSDocFileServices::imageProvider();
    return provider ? provider->namedImage(QString::fromLatin1(name)) : QImage();
}

void KSDocFile::setIconImage(const QImage &image)
{
    // A null image is ignored, so a failed look-up leaves the former icon in place.
    if (image.isNull())
        return;
    // A scaled copy: the image handed in (a shared named image among them) stays as it was.
    if (image.size() == QSize(IconSize, IconSize))
        m_iconImage = image;
    else
        m_iconImage = image.scaled(IconSize, IconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void KSDocFile::setIconImageFromPath(const QString &path)
{
    // Without a provider there is nothing to ask for, so the file is not looked at either.
    KSImageProvider *provider = KSDocFileServices::imageProvider();
    if (!provider || path.isEmpty() || !files::fileExists(path))
        return;
    setIconImage(provider->iconForFile(path));
}

QImage KSDocFile::iconImage() const
{
    // The kept icon is not overwritten while the file is missing, so it shows again when the file
    // returns.
    return exists() ? m_iconImage : namedImage("NotFoundSmIcon.tif");
}

QImage KSDocFile::icon() const
{
    // Asks the provider each time instead of using the small kept icon. A group exists but
    // normally has no path, and so gets a null image below.
    if (!exists())
        return namedImage("NotFoundIcon.tif");
    const QString p = path();
    if (p.isEmpty())
        return {};
    KSImageProvider *provider = KSDocFileServices::imageProvider();
    return provider ? provider->iconForFile(p) : QImage();
}

QImage KSDocFile::statusIcon() const
{
    return statusIconForStatusLevel(m_statusLevel);
}

// Single levels are tested before the ranges, and the error range before the warning range, since
// the first match wins. A level that fits nowhere gives a null string, which
// statusIconNameForStatusLevel turns into the OK icon.
QString KSDocFile::statusBandImageName(qint64 level)
{
    if (level == KSStatusLevelOK)
        return QStringLiteral("ListStatusIconOK.png");
    if (level == KSStatusLevelNeedsScan)
        return QStringLiteral("ListStatusIconScan.png");
    if (level == KSStatusLevelCannotParse)
        return QStringLiteral("ListStatusIconNoScan.png");
    if (level >= KSStatusLevelError)
        return QStringLiteral("ListStatusIconStop.png");
    if (level >= KSStatusLevelWarning)
        return QStringLiteral("ListStatusIconCaution.png");
    return QString();
}

QString KSDocFile::statusIconNameForStatusLevel(qint64 level)
{
    const QString band = statusBandImageName(level);
    return band.isEmpty() ? QStringLiteral("ListStatusIconOK.png") : band;
}

QImage KSDocFile::statusIconForStatusLevel(qint64 level)
{
    KSImageProvider *provider = KSDocFileServices::imageProvider();
    return provider ? provider->namedImage(statusIconNameForStatusLevel(level)) : QImage();
}

// --- Previews --------------------------------------------------------------------------------

QImage KSDocFile::previewImage() const
{
    // The fonts and images groups have pictures of their own; other groups show their status icon.
    if (isGroup()) {
        if (m_docSubType == KSDocSubTypeFontsGroup)
            return namedImage("CoverFlowGroup-Fonts");
        if (m_docSubType == KSDocSubTypeImagesGroup)
            return namedImage("CoverFlowGroup-Images");
        return statusIcon();
    }
    const QString p = path();
    if (p.isEmpty())
        return {}; // a font that was never found: nothing to ask the XMP reader about
    KSPreviewRenderer *renderer = KSDocFileServices::previewRenderer();
    return renderer ? renderer->previewOfFile(p) : QImage();
}

QImage KSDocFile::generateCompositeImageOfDocFiles(const KSDocFileList &docFiles, QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        size = QSize(512, 512);
    KSPreviewRenderer *renderer = KSDocFileServices::previewRenderer();
    if (!renderer)
        return {};
    QList<QImage> thumbnails;
    for (const KSDocFileRef &entry : docFiles) {
        if (!entry || !entry->hasPath())
            continue;
        const QImage thumbnail = renderer->thumbnail(entry->path(), size);
        if (!thumbnail.isNull())
            thumbnails.append(thumbnail.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Just usable thumbnails count towards the four, so entries without a path or picture do
        // not leave empty cells.
        if (thumbnails.size() >= 4)
            break;
    }
    if (thumbnails.isEmpty())
        return {};

    // One thumbnail fills the image; two stand side by side; three or four share a 2 x 2 grid.
    QImage composite(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the space around fitted thumbnails is not painted, so
    // it has to be cleared.
    composite.fill(Qt::transparent);
    const int columns = thumbnails.size() == 1 ? 1 : 2;
    const int rows = thumbnails.size() <= 2 ? 1 : 2;
    // Whole-number division: a width of 5 in two columns gives cells of 2, and the last pixel
    // column stays transparent.
    const QSize cell(size.width() / columns, size.height() / rows);
    QPainter painter(&composite);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < thumbnails.size(); ++i) {
        const QImage fitted = thumbnails[i].scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The remainder picks the column and the quotient the row, and half of the unused space
        // centres the thumbnail. In a 512 x 512 image with three thumbnails the cells are 256 x
        // 256; the third, fitted to 256 x 128, goes to x = 0 and y = 256 + 64 = 320.
        const int x = (i % columns) * cell.width() + (cell.width() - fitted.width()) / 2;
        const int y = (i / columns) * cell.height() + (cell.height() - fitted.height()) / 2;
        painter.drawImage(x, y, fitted);
    }
    // Painting must be over before the image is returned, since the painter is destroyed after the
    // return value is made.
    painter.end();
    return composite;
}

// --- File-name query -------------------------------------------------------------------------

FileSearch *KSDocFile::query()
{
    // Made on first use and then kept. The entry owns the search, so the pointer is good until
    // invalidateQuery drops it.
    if (m_query)
        return m_query.get();
    // An entry without a path (a font never found) has no file name to look for.
    const QString p = path();
    if (p.isEmpty() || !wantsQuery())
        return nullptr;
    m_query = std::make_unique<FileSearch>(paths::lastPathComponent(p));
    return m_query.get();
}

void KSDocFile::invalidateQuery()
{
    // Dropped first: with empty scopes setQuerySearchScopes does not call query(), so no new
    // search is made here.
    m_query.reset();
    setQuerySearchScopes({});
}

void KSDocFile::setQuerySearchScopes(const QList<KSSearchScope> &scopes)
{
    m_querySearchScopes.clear();
    m_hasQuerySearchScopes = false;
    if (!scopes.isEmpty()) {
        // Scopes are recorded just when there is a search to carry them. For an entry without a
        // path, or one that wants no query, they stay cleared.
        if (FileSearch *search = query()) {
            m_querySearchScopes = scopes;
            m_hasQuerySearchScopes = true;
            search->setSearchScopes(scopes);
            return;
        }
    }
    // The held query must not go on searching scopes the entry no longer holds.
    if (m_query)
        m_query->setSearchScopes({});
}

// --- Cover-flow and Quick Look items ---------------------------------------------------------

QString KSDocFile::imageUID() const
{
    // Joins the names or paths from the root down, as in "/w/a.ai - Images - /w/b.tif". The same
    // image under two documents thus gets two identifiers.
    const QString p = path();
    const QString own = (isGroup() || p.isNull()) ? name() : p;
    const KSDocFileRef up = parent();
    if (!up)
        return own;
    return up->imageUID() + QStringLiteral(" - ") + own;
}

// Must agree with imageRepresentation: a path for an existing file, an image for a group. A
// missing file is announced as an image, and its representation is an invalid variant.
KSImageRepresentationType KSDocFile::imageRepresentationType() const
{
    return (!isGroup() && exists()) ? KSImageRepresentationType::QuickLookPath : KSImageRepresentationType::Image;
}

QVariant KSDocFile::imageRepresentation() const
{
    if (isGroup())
        return QVariant::fromValue(previewImage());
    if (exists())
        return path();
    return {};
}

QString KSDocFile::imageTitle() const
{
    if (isGroup())
        return name();
    // The title is the file name from the path, even when another name is stored; an entry without
    // a path gets a null title.
    const QString p = path();
    return p.isNull() ? QString() : paths::lastPathComponent(p);
}

QUrl KSDocFile::previewItemURL() const
{
    const QString p = path();
    return p.isEmpty() ? QUrl() : QUrl::fromLocalFile(p);
}
