#pragma once

// The two outlines of a collection window as its document serves them: the documents outline
// over the document list and the collection outline over the collection tree. This is their data
// source and delegate: values and decorations come from DocumentColumns at every draw, the check
// column ticks entries (an edit of the collection), a header click sorts, a click makes the
// current entry and mirrors the selection into the other outline, the space key in the documents
// outline belongs to Quick Look, and a double click on a missing image starts locating it.
//
// Main thread only. The document owns this object and both outlines; it outlives neither.

#include "document/DocumentColumns.h"
#include "widgets/KSOutlineView.h"

#include <QPointer>

class MyDocument;
class QMenu;

class DocumentOutlines : public KSOutlineViewDataSource, public KSOutlineViewDelegate {
public:
    DocumentOutlines(MyDocument &document, KSOutlineView *docOutline, KSOutlineView *collOutline);
    ~DocumentOutlines() override;

    KSOutlineView *docOutlineView() const { return m_docOutline; }
    KSOutlineView *collOutlineView() const { return m_collOutline; }
    OutlineRole roleOf(const KSOutlineView *view) const;
    // The column set of each outline, widths fitted to the view's font.
    std::vector<KSTableColumn> tableColumns(OutlineRole role, const QFont &font) const;

    // Reloads both outlines, keeping what is selected and open; groups and entries marked
    // expanded are opened (once the window has loaded, the entries' flags follow the user).
    void reloadAll();
    void reloadDocuments();
    void reloadCollection();
    // Opens the entries whose archived flag says they were open, after the first reload.
    void restoreExpandedEntries();

    // The entries of an outline's selected rows, in row order.
    static KSDocFileList selectedEntries(const KSOutlineView *view);

    // outlineViewAction: the current entry and the cross-selection, for a click in view.
    void outlineViewAction(KSOutlineView *view);
    // outlineViewDoubleAction.
    void outlineViewDoubleAction(KSOutlineView *view);
    // The header click of the column in the outline: the sort.
    void sortByColumn(KSOutlineView *view, const QString &identifier);

    // KSOutlineViewDataSource
    int numberOfChildrenOfItem(KSOutlineView *view, const OutlineItem &item) override;
    OutlineItem childOfItem(KSOutlineView *view, int index, const OutlineItem &item) override;
    bool isItemExpandable(KSOutlineView *view, const OutlineItem &item) override;
    QVariant objectValueForTableColumn(KSOutlineView *view, const QString &column, const OutlineItem &item) override;
    void setObjectValue(KSOutlineView *view, const QVariant &value, const QString &column,
                        const OutlineItem &item) override;
    OutlineItem parentOfItem(KSOutlineView *view, const OutlineItem &item) override;
    Qt::DropAction validateDrop(KSOutlineView *view, const QMimeData *data, const OutlineItem &item,
                                int childIndex) override;
    bool acceptDrop(KSOutlineView *view, const QMimeData *data, const OutlineItem &item, int childIndex) override;

    // KSOutlineViewDelegate
    bool shouldExpandItem(KSOutlineView *view, const OutlineItem &item) override;
    void willDisplayCell(KSOutlineView *view, kestora::widgets::CellState &cell, const QString &column,
                         const OutlineItem &item) override;
    void selectionDidChange(KSOutlineView *view) override;
    bool shouldSelectTableColumn(KSOutlineView *view, const QString &column) override;
    void itemDidExpand(KSOutlineView *view, const OutlineItem &item) override;
    void itemDidCollapse(KSOutlineView *view, const OutlineItem &item) override;
    bool outlineViewShouldIgnoreSpaceKey(KSOutlineView *view) override;

    static KSDocFileRef entryOf(const OutlineItem &item);
    // The local files of dropped data.
    static QStringList pathsFromMimeData(const QMimeData *data);

private:
    const KSDocFileList &topLevel(OutlineRole role) const;
    void setUp(KSOutlineView *view, OutlineRole role);

    MyDocument &m_document;
    QPointer<KSOutlineView> m_docOutline;
    QPointer<KSOutlineView> m_collOutline;
};
