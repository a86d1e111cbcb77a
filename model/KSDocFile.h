#pragma once

// KSDocFile: the one item type of the system. Every row of the document window's outlines, every
// cover-flow item and every file a collection copies is an entry: a document, an image, a font or
// a group node, with kind and subkind codes, a status level, the user's collect flag, an icon and
// an attribute dictionary (name, path, file information).
//
// Ownership: entries are held by std::shared_ptr. A parent owns its children; the parent link and
// the owners (the document entries a collection-tree copy stands for) are weak, so a tree never
// keeps itself alive and a removed child no longer answers through its old parent. The tree links
// live in members, not in the attribute dictionary; they are written into (and read from) the
// archived dictionary under KSAttrKeyParent, KSAttrKeyChildren and KSAttrKeyOwners, as collection
// files hold them.
//
// Reading never changes an entry: no getter makes arrays, icons or queries, so readers on other
// threads see a stable entry. Entries have no lock; the document keeps one thread at a time
// changing a tree.
//
// Attribute values are QVariants: QString, quint64 (size), bool (internal flag), KSDate (dates).
// Values of keys this version doesn't know, read from a collection file, are kept as the
// archive's own values (kestora::platform::ArchiveValue) and written back as they came.

#include "model/KSAttributes.h"
#include "model/KSDate.h"
#include "model/KSDocFileConstants.h"
#include "platform/archive/ArchiveCoder.h"
#include "platform/files/FileSearch.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFile;
class KSDocFile;
using KSDocFileRef = std::shared_ptr<KSDocFile>;
using KSDocFileList = std::vector<KSDocFileRef>;
using KSSearchScope = kestora::platform::FileSearch::Scope;

// How a cover-flow item hands over its picture.
enum class KSImageRepresentationType {
    QuickLookPath, // imageRepresentation is the file's path
    Image,         // imageRepresentation is a QImage (or nothing)
};

class KSDocFile : public kestora::platform::ArchiveCodable,
                  public std::enable_shared_from_this<KSDocFile> {
    struct Token {};

public:
    // --- Construction ------------------------------------------------------------------------
    // init: no kind, collect flag set, needs a scan.
    static KSDocFileRef create();
    // initWithPath: as create(), then setPath (which loads the icon when the file exists).
    static KSDocFileRef createWithPath(const QString &path);
    // docFileWithPath:docType: — for fonts and groups the string is the name (and the entry has
    // no path: nothing is looked up on disk); for every other kind it is the path. Documents and
    // images detect their subkind from the path now.
    static KSDocFileRef docFileWithPath(const QString &pathOrName, int32_t docType);
    // docFileWithPath:docType:docSubType: — then the subkind and its stored name.
    static KSDocFileRef docFileWithPath(const QString &pathOrName, int32_t docType, int32_t docSubType);
    // What a collection file's reader makes before initWithCoder: level 0, no scan needed.
    static KSDocFileRef createForDecoding();

    explicit KSDocFile(Token);
    ~KSDocFile() override;
    KSDocFile(const KSDocFile &) = delete;
    KSDocFile &operator=(const KSDocFile &) = delete;

    // A new entry for the same file, without tree links: effective collect flag, attributes less
    // parent/children/owners, the displayed icon, the version and read-failure flags, level 0,
    // needs a scan.
    KSDocFileRef copy() const;
    // The same copy with the localized kind and subkind names (type(), subType()) handed in, for
    // a pass that makes thousands of copies of a few kinds and works each name out once.
    KSDocFileRef copyWithTypeNames(const QString &type, const QString &subType) const;
    // "KSDocFile(0x...) name: NAME, path: PATH".
    QString description() const;

    // Same path and name when either has a path; else the names alone.
    bool isEqual(const KSDocFile &other) const;
    // Agrees with isEqual: the path, else the name.
    size_t hash() const;

    // --- Changes -----------------------------------------------------------------------------
    // Moves on with every change of any entry, on any thread, and with every entry's end: what
    // was worked out from entries still holds while the count is what it was then. The expanded
    // flag, the icon and the file-name query are not counted (nothing is worked out from them).
    static quint64 generation();

    // --- Walks -------------------------------------------------------------------------------
    // A walk over the trees that must take each entry once marks the entries it takes: one met
    // again is known without a table of those met. newWalk() numbers a walk; meetInWalk answers
    // whether this is the walk's first meeting with the entry.
    static quint64 newWalk();
    bool meetInWalk(quint64 walk) const;

    // --- Kind --------------------------------------------------------------------------------
    // Stores the kind, then the subkind: detected for documents and images, else 0.
    void setDocType(int32_t docType);
    int32_t docType() const { return m_docType; }
    void setDocSubType(int32_t docSubType);
    int32_t docSubType() const { return m_docSubType; }
    bool isGroup() const { return m_docType == KSDocTypeGroup; }
    // The localized names, computed from the codes.
    QString type() const;
    QString subType() const;
    // Stored names (KSAttrKeyType / KSAttrKeySubType), as copies carry them.
    void setType(const QString &type);
    void setSubType(const QString &subType);

    // --- Attributes --------------------------------------------------------------------------
    const KSAttributes &attributes() const { return m_attributes; }
    // Replaces the dictionary; tree keys in it are ignored (the tree lives in the links).
    void setAttributes(const KSAttributes &attributes);
    // Null for an absent key (and for the tree keys: use parent(), children(), owners()).
    QVariant attributeForKey(const QString &key) const;
    // A null value removes the key. The tree keys are refused (nothing is stored). The very value
    // the key holds already is no change (see KSAttributes::insert).
    void setAttribute(const QVariant &value, const QString &key);
    // A shallow copy of the attributes.
    KSAttributes extendedFileInformation() const { return m_attributes; }

    void setName(const QString &name);
    // KSAttrKeyName, else the path's last component.
    QString name() const;
    // The name as sorting compares it (caseFoldedText), with whether the entry has a name at all.
    // Worked out once and kept until the name or the path changes: every header click sorts each
    // entry of the window by it. Main thread only, like every change of an entry.
    const QString &foldedName(bool *hasName) const;
    // Stores the path (null removes it); for an existing file of a non-group, reloads the icon
    // and drops a held query.
    void setPath(const QString &path);
    QString path() const;
    bool hasPath() const { return !path().isNull(); }
    void setIsInternal(bool internal);
    bool isInternal() const;
    // "NAME (Embedded)" for embedded images and fonts, else the name.
    QString nameWithInternalStatus() const;

    // --- Tree --------------------------------------------------------------------------------
    KSDocFileRef parent() const { return m_parent.lock(); }
    void setParent(const KSDocFileRef &parent);
    // The outermost ancestor; null for an entry without a parent.
    KSDocFileRef topParent() const;

    const KSDocFileList &children() const { return m_children; }
    // Replaces the children; they are given this entry as parent (and the old ones, that are not
    // among the new, lose it).
    void setChildren(const KSDocFileList &children);
    // Unique by isEqual; sets the parent and reads the child's file information.
    void addChild(const KSDocFileRef &child, bool ifUnique = true);
    void addChildrenFromArray(const KSDocFileList &children, bool ifUnique = true);
    // Removes every child equal to the argument (and clears their parent links).
    void removeChild(const KSDocFileRef &child);
    void removeChildrenInArray(const KSDocFileList &children);
    void removeAllChildren();
    // Null when the index is out of range.
    KSDocFileRef childAtIndex(int32_t index) const;
    bool hasChildren() const { return !m_children.empty(); }

    // Counting and gathering ("all" = every descendant in allChildren order; "missing" = exists
    // is NO).
    int32_t numberOfChildren() const { return int32_t(m_children.size()); }
    int32_t numberOfChildrenOfDocType(int32_t docType) const;
    int32_t numberOfChildrenToCollect() const;
    int32_t numberOfMissingChildren() const;
    int32_t numberOfMissingChildrenOfDocType(int32_t docType) const;
    int32_t numberOfErroredChildren() const;
    int32_t numberOfAllChildren() const;
    int32_t numberOfAllChildrenOfDocType(int32_t docType) const;
    int32_t numberOfAllChildrenToCollect() const;
    int32_t numberOfAllMissingChildren() const;
    int32_t numberOfAllMissingChildrenOfDocType(int32_t docType) const;
    KSDocFileList missingChildren() const;
    KSDocFileList childrenOfDocType(int32_t docType) const;
    KSDocFileList missingChildrenOfDocType(int32_t docType) const;
    // The direct children in order, then each child's allChildren in order: walked from the end,
    // every entry comes after all of its descendants.
    KSDocFileList allChildren() const;
    // Appends allChildren to the list, for a pass over many entries that gathers into one list.
    void appendAllChildren(KSDocFileList &list) const;
    KSDocFileList allChildrenOfDocType(int32_t docType) const;
    KSDocFileList allMissingChildren() const;
    KSDocFileList allMissingChildrenOfDocType(int32_t docType) const;
    quint64 fileSizeOfChildren() const;
    quint64 fileSizeOfAllChildren() const;

    // Stable sorts with compareDocFiles; a null key sorts by name.
    void sortChildrenBy(const QString &sortKey = QString());
    void sortAllChildrenBy(const QString &sortKey = QString());

    // --- Owners (collection-tree copies only) ------------------------------------------------
    // The owners still alive, in order.
    KSDocFileList owners() const;
    // Whether one of the entries is an owner (the same entry, not an equal one). No owner is
    // listed or locked: a font's copy has one per document that uses it, and a click asks every
    // copy of the collection.
    bool isOwnedByAnyOf(const KSDocFileList &entries) const;
    void setOwners(const KSDocFileList &owners);
    // Duplicates are kept unless ifUnique.
    void addOwner(const KSDocFileRef &owner, bool ifUnique = false);
    void addOwnersFromArray(const KSDocFileList &owners, bool ifUnique = false);
    void removeOwner(const KSDocFileRef &owner);
    void removeOwnersInArray(const KSDocFileList &owners);
    void removeAllOwners();
    int32_t numberOfOwners() const;
    KSDocFileRef ownerAtIndex(int32_t index) const; // null out of range
    bool hasOwners() const { return numberOfOwners() > 0; }

    // --- Collecting --------------------------------------------------------------------------
    // Stores the flag and hands it to the whole subtree.
    void setShouldCollect(bool shouldCollect);
    // The raw flag, while the entry and its ancestors can be collected.
    bool shouldCollect() const;
    // Below the error band and the parent allows it.
    bool canCollect() const;
    // The raw flag.
    bool wantsCollect() const { return m_shouldCollect; }
    // Ticks the parent while any of its descendants is still to be collected, else unticks it.
    // Never touches this entry or its siblings' flags (the parent's flag alone changes).
    void updateParentShouldCollect();

    // --- Status ------------------------------------------------------------------------------
    // The stored flag for documents and EPS images; NO for every other entry.
    bool needsScan() const;
    void setNeedsScan(bool needsScan);
    int32_t statusLevel() const { return m_statusLevel; }
    void setStatusLevel(int32_t level) { setStatusLevel(level, false); }
    // With updateParent, every ancestor recomputes its level afterwards, nearest first.
    void setStatusLevel(int32_t level, bool updateParent);
    // Missing 33, needs scan 8, a file the last scan could not read or a non-Illustrator
    // document 7, errored children 17, else 0.
    void updateStatusLevel();
    // Every descendant (deepest first), then this entry.
    void updateStatusLevelWithChildren();
    // The texts of the level, as written (not localized).
    QString statusMessage() const;
    QString remedyMessage() const;

    // --- Flags -------------------------------------------------------------------------------
    bool isExpanded() const { return m_isExpanded; }
    void setIsExpanded(bool expanded) { m_isExpanded = expanded; }
    bool versionIsUnsupported() const { return m_versionIsUnsupported; }
    void setVersionIsUnsupported(bool unsupported);
    // The last scan could not read the file at all (not opened, or no document where the scanner
    // looks). Every scan sets or clears it; it is not archived, so a collection read back knows
    // nothing of it until its documents are scanned again.
    bool couldNotRead() const { return m_couldNotRead; }
    void setCouldNotRead(bool couldNotRead);
    const QString &creatorTool() const { return m_creatorTool; }
    void setCreatorTool(const QString &creatorTool) { m_creatorTool = creatorTool; }

    // --- File information --------------------------------------------------------------------
    // Size (data + resource fork), HFS codes, file type and dates of the file, symbolic links
    // resolved. Nothing changes without a path or when the file can't be examined.
    void updateFileInfo();
    // The same, run on the main thread (waiting for it).
    void updateFileInfoOnMainThread();
    QVariant fileSize() const; // quint64, or null
    QString fileHFSCreator() const;
    QString fileHFSType() const;
    QString fileType() const;
    QVariant dateModified() const; // KSDate, or null
    QVariant dateCreated() const;  // KSDate, or null
    // Empty when the size is absent or 0 or the file is missing.
    QString fileSizeAsString() const;
    // The modification date of the file at the path, symbolic links resolved, converted as
    // updateFileInfo stores it (so the two compare equal for an unchanged file); nullopt when the
    // file can't be examined. For the document's re-check of its files.
    static std::optional<KSDate> modificationDateOfFile(const QString &path);
    QString dateModifiedAsString() const;
    QString dateCreatedAsString() const;

    // --- Existence and actions ---------------------------------------------------------------
    // Groups always exist; other entries when something is at their path.
    bool exists() const;
    bool canBeRevealed() const;
    bool canBeOpened() const;
    bool canQuickLookPreview() const;
    // The file opened for reading; null when it can't be opened.
    std::unique_ptr<QFile> fileHandle() const;

    // --- Icons -------------------------------------------------------------------------------
    static constexpr int IconSize = 64;
    // A null image is ignored; otherwise stored at 64 by 64.
    void setIconImage(const QImage &image);
    // The desktop's icon of the file, when one exists there.
    void setIconImageFromPath(const QString &path);
    // The stored icon while the file exists, else "NotFoundSmIcon.tif".
    QImage iconImage() const;
    // The stored icon itself (what iconImage shows while the file exists).
    const QImage &storedIconImage() const { return m_iconImage; }
    // "NotFoundIcon.tif" for a missing file; null without a path; else a fresh desktop icon.
    QImage icon() const;
    QImage statusIcon() const;
    static QImage statusIconForStatusLevel(qint64 level);
    // The resource name of the status icon of a level.
    static QString statusIconNameForStatusLevel(qint64 level);
    // The status image of the level's band (0 OK, 8 needs a scan, 7 cannot be read, 16..31
    // caution, 32 and above stop); empty for the levels between the bands, which each view of
    // statuses maps by its own rule (the status icon above shows them as OK).
    static QString statusBandImageName(qint64 level);

    // --- Previews ----------------------------------------------------------------------------
    // Groups: their cover-flow picture. Others: the installed renderer's preview of the file
    // (KSPreviewRenderer::previewOfFile); null without a path.
    QImage previewImage() const;
    // Thumbnails of up to four entries with paths, arranged in one image of the size (a size
    // with a zero side means 512 by 512); null when no thumbnail was made.
    static QImage generateCompositeImageOfDocFiles(const KSDocFileList &docFiles, QSize size);

    // --- File-name query (locate sheet) ------------------------------------------------------
    bool hasQuery() const { return m_query != nullptr; }
    // The file is missing.
    bool wantsQuery() const { return !exists(); }
    // The held query, made first for a missing file that has a path; null otherwise.
    kestora::platform::FileSearch *query();
    void invalidateQuery();
    void setQuerySearchScopes(const QList<KSSearchScope> &scopes);
    // Null (empty, hasQuerySearchScopes false) when none are held.
    const QList<KSSearchScope> &querySearchScopes() const { return m_querySearchScopes; }
    bool hasQuerySearchScopes() const { return m_hasQuerySearchScopes; }

    // --- Cover-flow and Quick Look items -----------------------------------------------------
    // Unique per item: the path (the name where there is none), prefixed with the parent's
    // identifier and " - " under a parent.
    QString imageUID() const;
    KSImageRepresentationType imageRepresentationType() const;
    // A group's preview (QImage), an existing file's path (QString), else null.
    QVariant imageRepresentation() const;
    QString imageTitle() const;
    // The file URL of the path; empty without a path.
    QUrl previewItemURL() const;

    // --- Archiving ---------------------------------------------------------------------------
    static const QString ArchiveClassName; // "KSDocFile"
    static void registerArchiveClass(kestora::platform::ArchiveClassRegistry &registry);
    kestora::platform::ArchiveClassChain archiveClassChain() const override;
    void encodeWithCoder(kestora::platform::ArchiveEncoder &coder) const override;
    void initWithCoder(kestora::platform::ArchiveDecoder &coder) override;
    // Whether a decoded parent took this entry into its children (read from a file only).
    bool wasPlacedByDecoding() const { return m_placedByDecoding; }

private:
    static KSDocFileRef make();
    static void changed();
    void initBase(); // what every constructor but decoding does
    bool isTreeKey(const QString &key) const;
    void adopt(const KSDocFileRef &child);
    void disown(const KSDocFileRef &child);
    bool isSelfOrAncestor(const KSDocFile *entry) const;
    static bool containsEqual(const KSDocFileList &list, const KSDocFile &entry);
    QImage namedImage(const char *name) const;

    int32_t m_docType = KSDocTypeNone;
    int32_t m_docSubType = KSDocSubTypeNone;
    bool m_shouldCollect = false;
    bool m_isExpanded = false;
    QImage m_iconImage;
    KSAttributes m_attributes;
    // The path attribute's text, taken again whenever the attributes are written: a pass asks
    // every entry for its path several times.
    QString m_path;
    void takePathFromAttributes();
    int32_t m_statusLevel = KSStatusLevelOK;
    bool m_needsScan = false;
    bool m_versionIsUnsupported = false;
    bool m_couldNotRead = false;
    QString m_creatorTool;

    std::weak_ptr<KSDocFile> m_parent;
    KSDocFileList m_children;
    // Set when a decoded parent took this entry into its children: a file may list one entry in
    // several children lists (or twice in one), and only its first place keeps it, so that the
    // tree read back holds every entry once.
    bool m_placedByDecoding = false;
    std::vector<std::weak_ptr<KSDocFile>> m_owners;

    // What foldedName worked out; forgotten whenever the name or the path may have changed.
    struct FoldedName {
        bool known = false;
        bool hasName = false;
        QString text;
    };
    mutable FoldedName m_foldedName;
    mutable quint64 m_walk = 0; // the last walk that met the entry

    std::unique_ptr<kestora::platform::FileSearch> m_query;
    QList<KSSearchScope> m_querySearchScopes;
    bool m_hasQuerySearchScopes = false;
};

// The stable sort that every list of entries is sorted with. compareDocFiles ties groups with
// everything, so it is no strict weak ordering; this merge sort only ever asks "does b go before
// a" and keeps tied entries in their order, whatever the comparison answers.
void ksStableSortDocFiles(KSDocFileList &list, const QString &sortKey);
