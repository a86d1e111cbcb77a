#pragma once

// The collection-wide tree of a collection document: what a collect copies, every file once.
// Three group entries (Documents, Images, Fonts) hold copies of the document-tree entries to be
// collected; each copy lists the document-tree entries it stands for as its owners. Font entries
// become one entry per font file (subkind 16) and, for Type 1 fonts whose printer-font file
// exists, one per printer-font file (subkind 17).
//
// Before every rebuild the document recomputes the entries' status levels and marks the entries
// whose file names would collide in one folder of the collection (scanDocFilesForErrors).
//
// Headless: the window shows the groups, the footer text and the button states a rebuild answers.
// Main thread only (it changes entries the window draws).

#include "document/CollectionFolderNames.h"
#include "model/KSDocFile.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

class CollectionTree {
public:
    CollectionTree();

    // What the window shows after a rebuild.
    struct Update {
        // Groups that entered the top level in this rebuild: expanded after the outline's reload.
        KSDocFileList groupsToExpand;
        // "2.4 MB (2 document, 5 image, 3 font files) to be collected."
        QString footerText;
        // The Collect button: at least one document is to be collected.
        bool collectEnabled = false;
        // The collect-separately check box is hidden while fewer than two documents are.
        bool collectSeparatelyHidden = true;
    };

    // updateCollectionFiles: rebuilds the groups from the document list (documents, then their
    // descendants; only entries to be collected, with a path, of kind document, image or font).
    // Run scanDocFilesForErrors on the list first (the document's updateUI does).
    Update rebuild(const KSDocFileList &docFiles);

    // The three groups; they live as long as the tree.
    const KSDocFileRef &documentsGroup() const { return m_documents; }
    const KSDocFileRef &imagesGroup() const { return m_images; }
    const KSDocFileRef &fontsGroup() const { return m_fonts; }

    // The top level of the collection outline: the groups that have children, in the order
    // Documents, Images, Fonts.
    const KSDocFileList &collFiles() const { return m_collFiles; }

    // The sort key of the collection outline (SortByName at first). Groups are re-sorted when they
    // gained a child; call sortAllBy when the key changes.
    const QString &collSortBy() const { return m_collSortBy; }
    void setCollSortBy(const QString &sortKey) { m_collSortBy = sortKey; }
    void sortAllBy(const QString &sortKey);

    // Bytes to be collected: the sizes of every group child (entries without a size add nothing).
    quint64 totalCollSize() const { return m_totalCollSize; }

    // The distinct entries of a kind in the tree, the groups and all their descendants in order;
    // empty when there are none.
    KSDocFileList allCollectionFilesOfDocType(int32_t docType) const;
    // Whether allCollectionFilesOfDocType would hold at least that many entries.
    bool holdsCollectionFilesOfDocType(int32_t docType, size_t count) const;

    // Two or more documents to be collected and the check box on. Nothing asks it yet.
    bool shouldCollectSeparately(bool collectSeparatelyChecked) const;

    // The footer while a rebuild runs.
    static QString busyFooterText();
    // "D document[, I image][, F font]" with D written "Zero" when 0.
    static QString countText(int documents, int images, int fonts);
    // "<size> (<count text> file|files) to be collected."
    static QString footerText(quint64 totalSize, int documents, int images, int fonts);

private:
    KSDocFileRef addDocumentCopy(const KSDocFileRef &document);
    void addImage(const KSDocFileRef &image);
    void addFont(const KSDocFileRef &font);
    // A copy of the entry, the localized names of its kind worked out once a rebuild.
    KSDocFileRef copyOf(const KSDocFile &entry);
    // Adds the copy to the group and marks the group changed.
    KSDocFileRef addCopy(int group, const KSDocFileRef &copy);
    // Each entry taken as an owner is met first: one met twice (listed in two places) makes the
    // rebuild remember its (copy, owner) pairs, so no entry owns a copy twice.
    void meetOwner(const KSDocFile &owner);
    void addOwner(const KSDocFileRef &child, const KSDocFileRef &owner);
    void updateTopLevel(Update &update);

    KSDocFileRef m_documents;
    KSDocFileRef m_images;
    KSDocFileRef m_fonts;
    KSDocFileList m_collFiles;
    QString m_collSortBy;
    quint64 m_totalCollSize = 0;
    // During a rebuild: the children of each group by path, and whether the group gained one.
    // Group children are matched by path alone: the path decides where the copy goes, so two
    // entries of one path (whatever names they show) must be one child, or the second copy would
    // find the first. Group 0 Documents, 1 Images, 2 Fonts.
    QHash<QString, KSDocFileRef> m_byPath[3];
    bool m_changed[3] = {false, false, false};
    // During a rebuild: its walk over the owners and, once an owner was met twice, the (copy,
    // owner) pairs made.
    quint64 m_walk = 0;
    bool m_keepsPairs = false;
    QSet<std::pair<const KSDocFile *, const KSDocFile *>> m_owned;
    // During a rebuild: the type and subtype names of each kind and subkind copied.
    struct TypeNames {
        int32_t docType;
        int32_t docSubType;
        QString type;
        QString subType;
    };
    std::vector<TypeNames> m_typeNames;
};

// The path of the printer-font file a Type 1 font entry brings into the collection: its
// KSAttrKeyPrinterFontPath when that names an existing file other than the font file itself;
// null otherwise (no printer-font entry is made).
QString collectablePrinterFontPath(const KSDocFile &font);

// Recomputes the status level of every entry of the documents (descendants before their
// ancestors) and marks with KSStatusLevelDuplicateFilename the entries to be collected whose file
// names collide, compared without regard to case, with another file of the same folder of the
// collection: documents with documents (the first in the list stays), images with images and font
// files and printer-font files with each other (the one met last in document order stays). Files
// of one path never collide. A document named like one of the collection's folders collides
// with it. The mark keeps the entry out of the collect without touching the user's tick: once the
// collision is gone, the next pass clears it and the entry is collected. Answers whether any
// names collided: only then does the order of the entries change what the pass marks.
bool scanDocFilesForErrors(const KSDocFileList &docFiles, const KSCollectionFolderNames &folderNames);
// The same with the folder names a collect uses when no custom names are set.
bool scanDocFilesForErrors(const KSDocFileList &docFiles);

// What a result worked out from a document list (the status pass, a rebuild, the window's reload)
// was worked out from: it still holds while no entry anywhere changed (KSDocFile::generation),
// the list holds the same entries in the same order and the folder names are the same. Files on
// disk are not looked at: forget() whenever they may have changed unseen (the application came
// back to the front), and the next pass runs in full.
class EntriesSnapshot {
public:
    bool holds(const KSDocFileList &docFiles, const KSCollectionFolderNames &folderNames = {}) const;
    // Right after the result was worked out.
    void record(const KSDocFileList &docFiles, const KSCollectionFolderNames &folderNames = {});
    void forget() { m_valid = false; }

private:
    bool m_valid = false;
    quint64 m_generation = 0;
    std::vector<const KSDocFile *> m_docFiles;
    KSCollectionFolderNames m_folderNames;
};
