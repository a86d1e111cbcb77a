#pragma once

// The outline of the document window's lists over a data source and a delegate
// (KSOutlineViewDataSource.h). Beyond the type-ahead of its base it: draws a grey placeholder
// while it has no rows; selects the row under a right click; answers its selected items; keeps
// the selection and the expanded items across a reload (by item identity), and expands
// remembered items after it; fits its columns after every reload, expansion and collapse; and
// lets its delegate take the space key. Column widths are set, not measured from rows, so a
// layout never walks the rows.

#include "widgets/KSOutlineViewDataSource.h"
#include "widgets/KSTableColumn.h"
#include "widgets/VDTypeaheadOutlineView.h"

#include <QHash>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

class KSOutlineModel;
#include <QMenu>

class KSOutlineView : public VDTypeaheadOutlineView {
    Q_OBJECT

public:
    // The kind codes of an item, for selectedItemsOfDocType.
    struct ItemKind {
        int32_t docType = 0;
        int32_t docSubType = 0;
    };
    using KindOfItem = std::function<std::optional<ItemKind>(const OutlineItem &item)>;

    explicit KSOutlineView(QWidget *parent = nullptr);
    ~KSOutlineView() override;

    void setDataSource(KSOutlineViewDataSource *dataSource);
    KSOutlineViewDataSource *dataSource() const;
    void setDelegate(KSOutlineViewDelegate *delegate);
    KSOutlineViewDelegate *delegate() const;
    KSOutlineModel *outlineModel() const { return m_model; }
    // How selectedItemsOfDocType reads an item's kind.
    void setKindOfItem(KindOfItem kindOfItem) { m_kindOfItem = std::move(kindOfItem); }

    // Columns, in display order; each gets the cell its kind names.
    void setTableColumns(const std::vector<KSTableColumn> &columns);
    const std::vector<KSTableColumn> &tableColumns() const;
    int columnIndex(const QString &identifier) const;
    // The column that shows the disclosure marks and the indentation: "name" when there is one,
    // else the first, unless set otherwise.
    void setOutlineTableColumn(const QString &identifier);
    QString outlineTableColumn() const;
    void setColumnWidth(const QString &identifier, int width);
    // Sets the column wide enough for the widest of values in the view's font (plus the room of
    // its cell: icon, margins), and at least that wide when fitting.
    void setColumnWidthForValues(const QString &identifier, const QStringList &values, int extra = 0);
    // The width a column needs to show each of values in font metrics fm.
    static int widthForValues(const QFontMetrics &fm, const QStringList &values, int extra = 0);
    // Spreads the width left over (or missing) in the viewport over the resizable columns, in
    // proportion to their widths and not below their minimum widths.
    void fitColumns();
    // The height of every row (rows are uniform).
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    // Marks the column as the one the rows are sorted by (its header shows it); empty: none.
    void setHighlightedTableColumn(const QString &identifier);
    QString highlightedTableColumn() const { return m_highlightedColumn; }

    // The placeholder drawn in grey while there are no rows; none by default.
    void setNilString(const std::optional<QString> &text);
    const std::optional<QString> &nilString() const { return m_nilString; }

    // Dropped data of these types is offered to the data source.
    void setRegisteredDraggedTypes(const QStringList &types);

    // Rows are the visible rows, from the top.
    int numberOfRows() const;
    OutlineItem itemAtRow(int row) const;
    int rowForItem(const OutlineItem &item) const;
    int rowForItem(const void *identity) const;
    int levelForRow(int row) const;

    std::vector<OutlineItem> selectedItems() const; // in row order
    std::vector<OutlineItem> selectedItemsOfDocType(int32_t docType) const;
    std::vector<OutlineItem> selectedItemsOfDocType(int32_t docType, int32_t docSubType) const;
    QList<int> selectedRowIndexes() const; // ascending
    int numberOfSelectedRows() const;
    int selectedRow() const; // the first, or -1
    void deselectAll();
    // Rows out of range are left out.
    void selectRowIndexes(const QList<int> &rows, bool byExtendingSelection);
    void selectItems(const std::vector<OutlineItem> &items, bool byExtendingSelection);
    void scrollRowToVisible(int row);
    // The row's rectangle across all columns, in the view's own coordinates; empty for no row.
    QRect rectOfRow(int row) const;
    // The row and column of the last mouse click, -1 when it hit no row (or column).
    int clickedRow() const { return m_clickedRow; }
    int clickedColumn() const { return m_clickedColumn; }

    void expandItem(const OutlineItem &item, bool expandChildren = false);
    void collapseItem(const OutlineItem &item, bool collapseChildren = false);
    bool isItemExpanded(const OutlineItem &item) const;

    // Items to expand, with their children, after the next reload (each once).
    void expandItemAfterReload(const OutlineItem &item);
    void expandItemsAfterReload(const std::vector<OutlineItem> &items);
    const std::vector<OutlineItem> &itemsToExpand() const { return m_itemsToExpand; }

    // Asks the data source for everything afresh, keeps the selected and expanded items that are
    // still there, then expands itemsToExpand and fits the columns. The delegate hears of a
    // selection change only when the selection lost items.
    void reloadData();
    // Redraws every row, asking values and decorations afresh without reloading the tree.
    void setNeedsDisplay();

    // Whether this view has its window's keyboard focus (whether or not the window is active).
    bool isFirstResponder() const;

    // The menu of a right click on a row.
    void setMenu(QMenu *menu);
    QMenu *menu() const { return m_menu; }

signals:
    // A double click in the rows area (clickedRow() tells where).
    void doubleAction();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct RowTable;
    const RowTable &rows() const;
    void invalidateRows();
    QModelIndex indexForRow(int row) const;
    // Whether the row of the index shows: every item above it is expanded.
    bool isShown(const QModelIndex &index) const;
    void selectIndexes(const std::vector<QModelIndex> &indexes, bool byExtendingSelection);
    // The model let go of and asked afresh; the expanded items and the selection put back.
    void reloadInFull(const std::vector<OutlineItem> &selectedBefore);
    int rowAtY(int y) const;
    void itemExpanded(const QModelIndex &index);
    void itemCollapsed(const QModelIndex &index);
    void expandIndex(const QModelIndex &index, bool expandChildren);
    void collapseIndex(const QModelIndex &index, bool collapseChildren);
    void installCells();
    void headerClicked(int section);

    KSOutlineModel *m_model;
    std::vector<OutlineItem> m_itemsToExpand;
    std::optional<QString> m_nilString;
    QString m_highlightedColumn;
    KindOfItem m_kindOfItem;
    QPointer<QMenu> m_menu;
    int m_rowHeight = 0;
    int m_clickedRow = -1;
    int m_clickedColumn = -1;
    bool m_restoring = false;
    bool m_fitting = false;
    std::vector<QAbstractItemDelegate *> m_cells;
    // The identities of the expanded items, kept from the expansion signals: asking the tree
    // view item by item costs a persistent index each.
    std::unordered_set<const void *> m_expanded;
    mutable std::unique_ptr<RowTable> m_rows;
};
