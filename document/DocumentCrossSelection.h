#pragma once

// Clicking rows in one outline of the collection window selects what they stand for in the
// other: a document (or any entry of the document list) selects every collection-tree copy that
// it, or an entry under it, put into the tree (its Documents-group copy and each image and font
// it contributed); a collection-tree copy selects every document-list entry that placed it. The
// groups holding what is selected are expanded and each selected row is scrolled into view.
//
// Matching goes by identity (the same entry object), never by equal paths. Main thread only.
// Headless: the outline the selection is mirrored into is an interface.

#include "model/KSDocFile.h"

// The outline that gets the mirrored selection.
class CrossSelectionTarget {
public:
    virtual ~CrossSelectionTarget();
    virtual void deselectAll() = 0;
    // Opens the entry's row (entries without children stay as they are).
    virtual void expandItem(const KSDocFileRef &entry) = 0;
    // Adds the entry's row to the selection, keeping what is selected.
    virtual void selectItemExtendingSelection(const KSDocFileRef &entry) = 0;
    virtual void scrollItemToVisible(const KSDocFileRef &entry) = 0;
};

namespace CrossSelection {

// The rows selected in the documents outline, mirrored into the collection outline whose top
// level is collFiles.
void fromDocuments(const KSDocFileList &selected, const KSDocFileList &collFiles, CrossSelectionTarget &collection);

// The rows selected in the collection outline, mirrored into the documents outline whose top
// level is docFiles.
void fromCollection(const KSDocFileList &selected, const KSDocFileList &docFiles, CrossSelectionTarget &documents);

// The current entry after a selection: the one selected entry, none when zero or several are.
KSDocFileRef currentEntry(const KSDocFileList &selected);

} // namespace CrossSelection
