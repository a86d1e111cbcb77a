/*
 * Shows an outline of shared items through KSOutlineModel and reports user actions to a delegate.
 * Row numbers come from a flattened table, built on demand from m_expanded and dropped when the
 * model or the expansion changes; selection, expansion and lookups go by item address, so they can
 * outlive row moves. A reload first tries to move rows in place, and otherwise resets the model
 * and rebuilds expansion, selection, current row and scroll position. While m_restoring is set,
 * the handlers keep the books but tell the delegate nothing. Column widths are refitted to the
 * viewport after most changes of shape.
 */
#include "widgets/KSOutlineView.h"

#include "widgets/CellGeometry.h"
#include "widgets/CheckBoxCell.h"
#include "widgets/ImageAndTextCell.h"
#include "widgets/ImageCell.h"
#include "widgets/KSOutlineModel.h"
#include "widgets/VDTruncatingTextFieldCell.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <unordered_set>

// The rows on display, flattened from top to bottom. Entry n of indexes and of levels describes
// row n, and rowOf leads back from an item's address to n. It holds plain model indexes, which go
// stale once rows move, so it must be thrown away on structural changes rather than patched.
struct KSOutlineView::RowTable {
    std::vector<QModelIndex> indexes;
    std::vector<int> levels;
    QHash<const void *, int> rowOf;
};

namespace {

// Compares by address only and holds no reference, so whoever fills the set must keep the items
// alive for as long as an address in it has to mean the same item.
struct ItemSet {
    std::unordered_set<const void *> identities;
    bool contains(const void *p) const { return identities.count(p) != 0; }
};

// The same items, in whatever rows: a sort moves rows without changing what is selected.
bool sameItems(const std::vector<OutlineItem> &a, const std::vector<OutlineItem> &b)
{
    // Equal sizes plus one-way containment are enough because selectedItems lists an item once.
    // With {A, B} against {B, A} the answer is true; with {A, B} against {B, C} the sizes match
    // but C is not found.
    if (a.size() != b.size())
        return false;
    std::unordered_set<const void *> inA;
    for (const OutlineItem &item : a)
        inA.insert(item.get());
    return std::all_of(b.begin(), b.end(), [&](const OutlineItem &item) { return inA.count(item.get()) != 0; });
}

} // namespace

KSOutlineView::KSOutlineView(QWidget *parent)
    : VDTypeaheadOutlineView(parent)
    , m_model(new KSOutlineModel(this))
{
    // Comes before the connections below: setModel gives the view a new selection model, and
    // selectionModel() must already be that one when its signal is connected.
    setModel(m_model);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click is left to doubleAction; otherwise the tree view would also toggle the row.
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setHighlightSections(false);
    // A font 12 high gives 12 + 4 = 16, raised to 17; one 14 high gives 18. No cells are installed
    // yet, so this mostly records m_rowHeight for installCells to hand on.
    setRowHeight(std::max(17, fontMetrics().height() + 4));

    connect(this, &QTreeView::expanded, this, &KSOutlineView::itemExpanded);
    connect(this, &QTreeView::collapsed, this, &KSOutlineView::itemCollapsed);
    connect(header(), &QHeaderView::sectionClicked, this, &KSOutlineView::headerClicked);
    // After a reset the tree view has nothing expanded, so the addresses in m_expanded no longer
    // describe it. A caller that wants the expansion back must read m_expanded before the reset,
    // as reloadInFull does.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_expanded.clear();
        invalidateRows();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &KSOutlineView::invalidateRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &KSOutlineView::invalidateRows);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &KSOutlineView::invalidateRows);
    // Changes made while a reload puts the selection back are not reported one by one; reloadData
    // compares before and after and reports once.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_restoring && delegate())
            delegate()->selectionDidChange(this);
    });
}

// Defined here because destroying the row table needs the complete RowTable, which the header does
// not have.
KSOutlineView::~KSOutlineView() = default;

void KSOutlineView::setDataSource(KSOutlineViewDataSource *dataSource)
{
    m_model->setDataSource(dataSource);
}

KSOutlineViewDataSource *KSOutlineView::dataSource() const
{
    return m_model->dataSource();
}

void KSOutlineView::setDelegate(KSOutlineViewDelegate *delegate)
{
    m_model->setDelegate(delegate);
}

KSOutlineViewDelegate *KSOutlineView::delegate() const
{
    return m_model->delegate();
}

// The order counts: the model must know the columns before installCells reads them and before the
// header has sections to resize. The minimum wins over a smaller width, so a column asking for 40
// with a minimum of 60 starts at 60. The disclosure marks go to "name", or to the first column
// when there is no such identifier.
void KSOutlineView::setTableColumns(const std::vector<KSTableColumn> &columns)
{
    m_model->setColumns(columns);
    installCells();
    for (size_t i = 0; i < columns.size(); ++i) {
        header()->setSectionResizeMode(static_cast<int>(i), QHeaderView::Interactive);
        header()->resizeSection(static_cast<int>(i), std::max(columns[i].width, columns[i].minWidth));
    }
    setOutlineTableColumn(QStringLiteral("name"));
    fitColumns();
}

void KSOutlineView::setOutlineTableColumn(const QString &identifier)
{
    setTreePosition(std::max(0, columnIndex(identifier)));
}

// Gives an empty string when the tree position matches no column, for example before columns are
// set.
QString KSOutlineView::outlineTableColumn() const
{
    const auto &columns = m_model->columns();
    const int position = treePosition();
    return position >= 0 && position < static_cast<int>(columns.size()) ? columns[static_cast<size_t>(position)].identifier
                                                                       : QString();
}

const std::vector<KSTableColumn> &KSOutlineView::tableColumns() const
{
    return m_model->columns();
}

int KSOutlineView::columnIndex(const QString &identifier) const
{
    return m_model->columnForIdentifier(identifier);
}

// Makes one item delegate per column, in column order, chosen by the column's cell kind. Must run
// again whenever the columns change, since the delegates are bound to column numbers.
void KSOutlineView::installCells()
{
    for (QAbstractItemDelegate *cell : m_cells) {
        // Deleted from the event loop, not at once: the view still refers to the old delegates
        // until the loop below replaces them.
        cell->deleteLater();
    }
    m_cells.clear();
    const auto &columns = m_model->columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        QAbstractItemDelegate *cell = nullptr;
        switch (columns[i].cell) {
        case KSTableColumn::Cell::ImageAndText: cell = new ImageAndTextCell(this); break;
        case KSTableColumn::Cell::CheckBox: cell = new CheckBoxCell(this); break;
        case KSTableColumn::Cell::Image: cell = new ImageCell(this); break;
        case KSTableColumn::Cell::Text:
        case KSTableColumn::Cell::TruncatingText: cell = new VDTruncatingTextFieldCell(this); break;
        }
        // The other cell kinds are not told the height here. New cells get the stored height, so
        // setRowHeight and setTableColumns may be called in either order.
        if (auto *text = qobject_cast<VDTruncatingTextFieldCell *>(cell))
            text->setRowHeight(m_rowHeight);
        setItemDelegateForColumn(static_cast<int>(i), cell);
        m_cells.push_back(cell);
    }
}

// Heights below 1 become 1. The value is stored as well as passed on, since cells installed later
// and the icon room in setColumnWidthForValues are worked out from it.
void KSOutlineView::setRowHeight(int height)
{
    m_rowHeight = std::max(1, height);
    for (QAbstractItemDelegate *cell : m_cells) {
        if (auto *text = qobject_cast<VDTruncatingTextFieldCell *>(cell))
            text->setRowHeight(m_rowHeight);
    }
    // Uniform rows take their height from the first row: re-measure it.
    doItemsLayout();
}

void KSOutlineView::setColumnWidth(const QString &identifier, int width)
{
    const int column = columnIndex(identifier);
    if (column < 0)
        return;
    header()->resizeSection(column, std::max(width, m_model->columns()[static_cast<size_t>(column)].minWidth));
}

// The margin is counted once on each side. With a widest text of 40, a style margin of 2 and an
// extra of 16, that is 40 + 2 * 3 + 16 = 62. An empty list leaves just the margins and the extra.
int KSOutlineView::widthForValues(const QFontMetrics &fm, const QStringList &values, int extra)
{
    int widest = 0;
    for (const QString &value : values)
        widest = std::max(widest, fm.horizontalAdvance(value));
    const int margin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    return widest + 2 * margin + extra;
}

// Sizes a column so that the given texts and its title fit, and makes that width its minimum too.
// For an image and text column in the tree position, with rows of 17 and an indentation of 20, the
// room beside the text is extra + 26 + 20.
void KSOutlineView::setColumnWidthForValues(const QString &identifier, const QStringList &values, int extra)
{
    const int column = columnIndex(identifier);
    if (column < 0)
        return;
    const KSTableColumn &spec = m_model->columns()[static_cast<size_t>(column)];
    int cellRoom = extra;
    if (spec.cell == KSTableColumn::Cell::ImageAndText)
        cellRoom += m_rowHeight + 9; // an icon scaled to the row, with its 6 + 3 around it
    if (column == treePosition())
        cellRoom += indentation(); // the disclosure marks
    int width = widthForValues(fontMetrics(), values, cellRoom);
    // The header's title (with room for the sort mark) must fit as well.
    width = std::max(width, widthForValues(header()->fontMetrics(), {spec.title}, 16));
    // Without the new minimum, the next fitColumns in a narrow view could shrink the column below
    // the width its texts need.
    m_model->setColumnMinWidth(column, width);
    header()->resizeSection(column, width);
}

// Spreads the difference between the viewport and the shown columns over the resizable ones, in
// proportion to their present widths. Growing from 100 and 300 to a viewport of 500 gives shares
// of 25 and 75. Hidden columns are left out, and fixed ones count toward the total but keep their
// width.
void KSOutlineView::fitColumns()
{
    // Resizing a section can lead back here through a resize event; m_fitting stops that inner
    // call from working with half-adjusted widths.
    if (m_fitting || !header() || m_model->columnCount() == 0)
        return;
    m_fitting = true;
    const auto &columns = m_model->columns();
    const int count = static_cast<int>(columns.size());
    int total = 0;
    std::vector<int> resizable;
    for (int i = 0; i < count; ++i) {
        if (header()->isSectionHidden(i))
            continue;
        total += header()->sectionSize(i);
        if (columns[static_cast<size_t>(i)].resizable)
            resizable.push_back(i);
    }
    // A column that hits its minimum gives less than its share, and the rest goes to the next
    // pass. Take 300 (minimum 50) and 100 (minimum 90) in a viewport of 300: the first pass gives
    // 225 and 90, leaving -15; the second takes that from the first column alone, ending at 210
    // and 90. The number of passes is bounded by the column count, so the loop ends even if a
    // remainder can't be placed.
    int diff = viewport()->width() - total;
    // Shrinking stops at the minimum widths; what is left over then shows as a scroll bar.
    for (int pass = 0; pass < count && diff != 0 && !resizable.empty(); ++pass) {
        int weight = 0;
        std::vector<int> adjustable;
        for (int i : resizable) {
            const int size = header()->sectionSize(i);
            if (diff > 0 || size > columns[static_cast<size_t>(i)].minWidth) {
                adjustable.push_back(i);
                // Counting an empty section as 1 keeps the weight above zero for the division
                // below.
                weight += std::max(1, size);
            }
        }
        if (adjustable.empty())
            break;
        int given = 0;
        for (size_t k = 0; k < adjustable.size(); ++k) {
            const int i = adjustable[k];
            const int size = header()->sectionSize(i);
            // The last column takes whatever is left, so pixels lost to integer division are still
            // handed out. The product is made in 64 bits because a difference times a width may
            // not fit an int.
            int share = (k + 1 == adjustable.size())
                            ? diff - given
                            : static_cast<int>(static_cast<qint64>(diff) * std::max(1, size) / weight);
            const int minWidth = columns[static_cast<size_t>(i)].minWidth;
            if (size + share < minWidth)
                share = minWidth - size;
            header()->resizeSection(i, size + share);
            given += share;
        }
        diff -= given;
    }
    m_fitting = false;
}

// An identifier that matches no column takes the mark away. The arrow is set to ascending in every
// case, so it tells which column is highlighted, not the direction of a sort.
void KSOutlineView::setHighlightedTableColumn(const QString &identifier)
{
    m_highlightedColumn = identifier;
    const int column = columnIndex(identifier);
    if (column < 0) {
        header()->setSortIndicatorShown(false);
        header()->setSortIndicator(-1, Qt::AscendingOrder);
    } else {
        header()->setSortIndicatorShown(true);
        header()->setSortIndicator(column, Qt::AscendingOrder);
    }
    header()->viewport()->update();
}

void KSOutlineView::headerClicked(int section)
{
    const auto &columns = m_model->columns();
    if (section < 0 || section >= static_cast<int>(columns.size()) || !delegate())
        return;
    // The answer would select the column; columns are never selected here.
    delegate()->shouldSelectTableColumn(this, columns[static_cast<size_t>(section)].identifier);
}

// No value means an empty outline shows no text; paintEvent draws it only while there are no rows.
void KSOutlineView::setNilString(const std::optional<QString> &text)
{
    m_nilString = text;
    viewport()->update();
}

// An empty list turns dropping off altogether. With types the view accepts drops but does not
// start drags of its own.
void KSOutlineView::setRegisteredDraggedTypes(const QStringList &types)
{
    m_model->setRegisteredDraggedTypes(types);
    setAcceptDrops(!types.isEmpty());
    viewport()->setAcceptDrops(!types.isEmpty());
    setDragDropMode(types.isEmpty() ? QAbstractItemView::NoDragDrop : QAbstractItemView::DropOnly);
    setDropIndicatorShown(!types.isEmpty());
}

// Cheap to call repeatedly: the table is only rebuilt when rows() is next asked. References
// obtained from rows() are dead after this.
void KSOutlineView::invalidateRows()
{
    m_rows.reset();
}

// A depth-first walk with its own stack, which enters only items in m_expanded. With roots A and
// B, and A open over A1, it numbers A as 0, A1 as 1 at level 1, and B as 2. The reference returned
// holds until the next invalidateRows, so don't keep it across calls that may expand, collapse or
// reload.
const KSOutlineView::RowTable &KSOutlineView::rows() const
{
    if (m_rows)
        return *m_rows;
    m_rows = std::make_unique<RowTable>();
    RowTable &table = *m_rows;
    // Walked by hand rather than with indexBelow, which starts over from each index it gets.
    std::vector<std::pair<QModelIndex, int>> stack;
    const int top = m_model->rowCount();
    // Pushed last to first, so that the first row is on top of the stack and is numbered first;
    // children below follow the same rule.
    for (int r = top - 1; r >= 0; --r)
        stack.emplace_back(m_model->index(r, 0), 0);
    while (!stack.empty()) {
        // Copied out on purpose, as pop_back destroys the entry on the stack.
        auto [index, level] = stack.back();
        stack.pop_back();
        const void *identity = m_model->identityForIndex(index);
        table.rowOf.insert(identity, static_cast<int>(table.indexes.size()));
        table.indexes.push_back(index);
        table.levels.push_back(level);
        if (m_expanded.count(identity)) {
            for (int r = m_model->rowCount(index) - 1; r >= 0; --r)
                stack.emplace_back(m_model->index(r, 0, index), level + 1);
        }
    }
    return table;
}

QModelIndex KSOutlineView::indexForRow(int row) const
{
    const RowTable &table = rows();
    if (row < 0 || row >= static_cast<int>(table.indexes.size()))
        return {};
    return table.indexes[static_cast<size_t>(row)];
}

int KSOutlineView::numberOfRows() const
{
    return static_cast<int>(rows().indexes.size());
}

OutlineItem KSOutlineView::itemAtRow(int row) const
{
    return m_model->itemForIndex(indexForRow(row));
}

// Answers -1 for null and also for an item that exists but lies under a collapsed parent, since
// only rows on display are numbered.
int KSOutlineView::rowForItem(const void *identity) const
{
    if (!identity)
        return -1;
    return rows().rowOf.value(identity, -1);
}

int KSOutlineView::rowForItem(const OutlineItem &item) const
{
    return rowForItem(item.get());
}

int KSOutlineView::levelForRow(int row) const
{
    const RowTable &table = rows();
    if (row < 0 || row >= static_cast<int>(table.levels.size()))
        return -1;
    return table.levels[static_cast<size_t>(row)];
}

// The selection model lists rows in no useful order and may include rows under collapsed parents.
// Those have no number and are dropped; the rest are sorted, so a selection of 5 and then 2 comes
// back as 2, 5, and selectedRow answers 2.
QList<int> KSOutlineView::selectedRowIndexes() const
{
    QList<int> result;
    const RowTable &table = rows();
    for (const QModelIndex &index : selectionModel()->selectedRows(0)) {
        const int row = table.rowOf.value(m_model->identityForIndex(index), -1);
        if (row >= 0)
            result.append(row);
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

int KSOutlineView::numberOfSelectedRows() const
{
    return static_cast<int>(selectedRowIndexes().size());
}

int KSOutlineView::selectedRow() const
{
    const QList<int> selected = selectedRowIndexes();
    return selected.isEmpty() ? -1 : selected.front();
}

// A row shows when each of its ancestors is expanded; whether the item itself is open doesn't
// matter. An invalid index has no parents to check and answers false at the end.
bool KSOutlineView::isShown(const QModelIndex &index) const
{
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        if (!m_expanded.count(m_model->identityForIndex(up)))
            return false;
    }
    return index.isValid();
}

std::vector<OutlineItem> KSOutlineView::selectedItems() const
{
    // In row order without numbering every row (a reload asks twice, over tens of thousands of
    // rows): rows follow the order of their paths from the top.
    struct Selected {
        // Row numbers from the root down to the item. Vectors compare element by element with a
        // prefix first, so {0} comes before {0, 2} and that before {1}: a parent, its child, then
        // the next root.
        std::vector<int> path;
        QModelIndex index;
    };
    std::vector<Selected> selected;
    std::unordered_set<const void *> seen;
    for (const QModelIndex &index : selectionModel()->selectedRows(0)) {
        if (!isShown(index) || !seen.insert(m_model->identityForIndex(index)).second)
            continue;
        Selected entry{{}, index};
        for (QModelIndex at = index; at.isValid(); at = at.parent())
            entry.path.push_back(at.row());
        std::reverse(entry.path.begin(), entry.path.end());
        selected.push_back(std::move(entry));
    }
    std::sort(selected.begin(), selected.end(), [](const Selected &a, const Selected &b) { return a.path < b.path; });
    std::vector<OutlineItem> items;
    items.reserve(selected.size());
    for (const Selected &entry : selected)
        items.push_back(m_model->itemForIndex(entry.index));
    return items;
}

// Empty when no m_kindOfItem is set. Items for which it gives no kind are left out.
std::vector<OutlineItem> KSOutlineView::selectedItemsOfDocType(int32_t docType) const
{
    std::vector<OutlineItem> items;
    if (!m_kindOfItem)
        return items;
    for (const OutlineItem &item : selectedItems()) {
        const auto kind = m_kindOfItem(item);
        if (kind && kind->docType == docType)
            items.push_back(item);
    }
    return items;
}

std::vector<OutlineItem> KSOutlineView::selectedItemsOfDocType(int32_t docType, int32_t docSubType) const
{
    std::vector<OutlineItem> items;
    for (const OutlineItem &item : selectedItemsOfDocType(docType)) {
        // Can be called without a check: when m_kindOfItem is unset, the list being looped over is
        // empty.
        const auto kind = m_kindOfItem(item);
        if (kind && kind->docSubType == docSubType)
            items.push_back(item);
    }
    return items;
}

void KSOutlineView::deselectAll()
{
    selectionModel()->clearSelection();
}

// Rows out of range turn into invalid indexes, which selectIndexes skips.
void KSOutlineView::selectRowIndexes(const QList<int> &rowList, bool byExtendingSelection)
{
    std::vector<QModelIndex> indexes;
    for (int row : rowList)
        indexes.push_back(indexForRow(row));
    selectIndexes(indexes, byExtendingSelection);
}

void KSOutlineView::selectIndexes(const std::vector<QModelIndex> &indexes, bool byExtendingSelection)
{
    QItemSelection selection;
    // Held as the item, not its index: a delegate that reloads on the selection change lets go
    // of the rows the index points into.
    OutlineItem last;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid())
            continue;
        // One cell is enough, as the Rows flag below widens it to the whole row.
        selection.select(index, index);
        last = m_model->itemForIndex(index);
    }
    const auto flags = QItemSelectionModel::Rows
                       | (byExtendingSelection ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    // Nothing to add leaves the selection as it was. Without extending, an empty list goes on to
    // ClearAndSelect and so clears it.
    if (selection.isEmpty() && byExtendingSelection)
        return;
    selectionModel()->select(selection, flags);
    if (!last)
        return;
    // Looked up again after the select, whose signal may have run a delegate that moved or
    // reloaded rows. NoUpdate moves the current row, where keyboard movement starts, without
    // touching the selection just made.
    const QModelIndex current = m_model->indexForItem(last.get());
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void KSOutlineView::selectItems(const std::vector<OutlineItem> &items, bool byExtendingSelection)
{
    // Items on shown rows only, found without numbering every row. The children of an item
    // expanded just now may not have been asked for yet: finding the item loads them.
    std::vector<QModelIndex> indexes;
    for (const OutlineItem &item : items) {
        const QModelIndex index = m_model->indexForItem(item);
        if (isShown(index))
            indexes.push_back(index);
    }
    selectIndexes(indexes, byExtendingSelection);
}

// Answers in this widget's coordinates and over the full viewport width, not just the first cell.
// The cell's rectangle is in viewport coordinates, hence the mapping of its top. An unknown row
// gives a null rectangle.
QRect KSOutlineView::rectOfRow(int row) const
{
    const QModelIndex index = indexForRow(row);
    if (!index.isValid())
        return {};
    const QRect cell = visualRect(index);
    return QRect(viewport()->mapTo(this, QPoint(0, cell.top())), QSize(viewport()->width(), cell.height()));
}

void KSOutlineView::scrollRowToVisible(int row)
{
    const QModelIndex index = indexForRow(row);
    if (index.isValid())
        scrollTo(index);
}

void KSOutlineView::expandIndex(const QModelIndex &index, bool expandChildren)
{
    // An item that can't be expanded is left alone, as the platform's outline does: the tree view
    // would mark it expanded, and opening a group with its children would then mark and lay out
    // each of its thousands of files.
    if (!index.isValid() || !m_model->hasChildren(index))
        return;
    if (!isExpanded(index))
        expand(index);
    // Asked again after expand: the delegate may have refused, in which case itemExpanded has
    // already closed the row and its children must stay untouched.
    if (!expandChildren || !isExpanded(index))
        return;
    for (int r = 0; r < m_model->rowCount(index); ++r)
        expandIndex(m_model->index(r, 0, index), true);
}

// With collapseChildren the descendants are closed first, so they stay closed when the item is
// opened again. This happens even if the item itself is already closed. Children that were never
// loaded can't be open, and checking first avoids loading them just to close them.
void KSOutlineView::collapseIndex(const QModelIndex &index, bool collapseChildren)
{
    if (!index.isValid())
        return;
    if (collapseChildren && m_model->childrenLoaded(index)) {
        for (int r = 0; r < m_model->rowCount(index); ++r)
            collapseIndex(m_model->index(r, 0, index), true);
    }
    if (isExpanded(index))
        collapse(index);
}

void KSOutlineView::expandItem(const OutlineItem &item, bool expandChildren)
{
    const QModelIndex index = m_model->indexForItem(item);
    if (!index.isValid())
        return;
    expandIndex(index, expandChildren);
    fitColumns();
}

void KSOutlineView::collapseItem(const OutlineItem &item, bool collapseChildren)
{
    const QModelIndex index = m_model->indexForItem(item);
    if (!index.isValid())
        return;
    collapseIndex(index, collapseChildren);
    fitColumns();
}

bool KSOutlineView::isItemExpanded(const OutlineItem &item) const
{
    const QModelIndex index = m_model->indexForItem(item.get());
    return index.isValid() && isExpanded(index);
}

// Runs after the tree view has already opened the row. The set and the row table are brought up to
// date even while restoring, because row numbers and the next reload depend on them.
void KSOutlineView::itemExpanded(const QModelIndex &index)
{
    m_expanded.insert(m_model->identityForIndex(index));
    invalidateRows();
    if (m_restoring)
        return;
    const OutlineItem item = m_model->itemForIndex(index);
    if (delegate() && !delegate()->shouldExpandItem(this, item)) {
        // A refusal is carried out by closing the row again. With m_restoring set, itemCollapsed
        // removes the item from m_expanded but sends no itemDidCollapse for an expansion that was
        // never announced. The old value is put back rather than false, so an outer restore stays
        // in force.
        const bool restoring = std::exchange(m_restoring, true);
        collapse(index);
        m_restoring = restoring;
        return;
    }
    if (delegate())
        delegate()->itemDidExpand(this, item);
    fitColumns();
}

void KSOutlineView::itemCollapsed(const QModelIndex &index)
{
    m_expanded.erase(m_model->identityForIndex(index));
    invalidateRows();
    if (m_restoring)
        return;
    if (delegate())
        delegate()->itemDidCollapse(this, m_model->itemForIndex(index));
    fitColumns();
}

// Remembers the item for the next reloadData, which opens it with its descendants. Null and items
// already waiting are ignored.
void KSOutlineView::expandItemAfterReload(const OutlineItem &item)
{
    if (!item)
        return;
    for (const OutlineItem &known : m_itemsToExpand) {
        if (known.get() == item.get())
            return;
    }
    m_itemsToExpand.push_back(item);
}

void KSOutlineView::expandItemsAfterReload(const std::vector<OutlineItem> &items)
{
    for (const OutlineItem &item : items)
        expandItemAfterReload(item);
}

void KSOutlineView::reloadData()
{
    // What the user sees is kept by item identity. The items are held until the end, so an
    // address can't come back as another item's while we compare.
    const std::vector<OutlineItem> selectedBefore = selectedItems();
    // The same items, in their places or moved (a sort, the redraw after a click): the rows move
    // where they are, and what is open and selected moves with them.
    const bool restoring = std::exchange(m_restoring, true);
    const bool inPlace = m_model->reloadInPlace();
    m_restoring = restoring;
    if (!inPlace)
        reloadInFull(selectedBefore);
    invalidateRows();

    // Taken out of the member before expanding, since opening an item calls the delegate, which
    // may ask for further items. Those then wait for the next reload instead of changing the list
    // being walked.
    const std::vector<OutlineItem> toExpand = std::move(m_itemsToExpand);
    m_itemsToExpand.clear();
    for (const OutlineItem &item : toExpand)
        expandItem(item, true);

    // Compares what is selected on shown rows. If A and B were selected and B is gone, the
    // delegate hears of it once; if both merely changed places it hears nothing.
    if (!m_restoring && !sameItems(selectedBefore, selectedItems()) && delegate())
        delegate()->selectionDidChange(this);
    fitColumns();
    viewport()->update();
}

// Notes the state by address, resets the model, then walks the new tree to put it back. Everything
// must be gathered before beginReload, because the reset empties m_expanded. Items that did not
// return are simply not found again.
void KSOutlineView::reloadInFull(const std::vector<OutlineItem> &selectedBefore)
{
    const OutlineItem current = m_model->itemForIndex(currentIndex());
    // Not read again: it keeps the expanded items alive, so their addresses in the set stay theirs
    // throughout the reload.
    std::vector<OutlineItem> expandedBefore;
    ItemSet expanded;
    // Needed for an open item under a closed one. If G is closed over an open S, the walk passes
    // through G without opening it and still opens S, so S shows open once the user opens G.
    ItemSet onTheWay; // ancestors of expanded items, expanded or not
    // From the expanded items the view keeps, not a walk over every loaded row.
    for (const void *identity : m_expanded) {
        const QModelIndex index = m_model->indexForItem(identity);
        OutlineItem item = m_model->itemForIndex(index);
        if (!item)
            continue;
        expanded.identities.insert(identity);
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            onTheWay.identities.insert(m_model->identityForIndex(up));
        expandedBefore.push_back(std::move(item));
    }
    const int scroll = verticalScrollBar()->value();

    const bool restoring = std::exchange(m_restoring, true);
    m_model->beginReload();
    m_model->endReload();
    {
        std::vector<QModelIndex> stack{QModelIndex()};
        while (!stack.empty()) {
            const QModelIndex parent = stack.back();
            stack.pop_back();
            const int count = m_model->rowCount(parent);
            for (int r = 0; r < count; ++r) {
                const QModelIndex child = m_model->index(r, 0, parent);
                const void *identity = m_model->identityForIndex(child);
                const bool wasExpanded = expanded.contains(identity);
                // Goes through itemExpanded, which fills m_expanded again; with m_restoring set
                // the delegate is not asked for leave a second time.
                if (wasExpanded)
                    setExpanded(child, true);
                if (wasExpanded || onTheWay.contains(identity))
                    stack.push_back(child);
            }
        }
    }
    invalidateRows();
    selectItems(selectedBefore, false);
    // After selectItems, which makes the last selected item current. The item that was current
    // before may be a different one, or not selected at all.
    if (current) {
        const QModelIndex index = m_model->indexForItem(current.get());
        if (index.isValid())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    // Comes after the current row is set, as that can scroll the view by itself.
    verticalScrollBar()->setValue(scroll);
    m_restoring = restoring;
}

void KSOutlineView::setNeedsDisplay()
{
    viewport()->update();
}

// Asks for the window's own focus widget, which stays the same while another window is active, so
// the view still counts when its window is not in front. Focus on the viewport or on the focus
// proxy counts as well.
bool KSOutlineView::isFirstResponder() const
{
    const QWidget *focus = window() ? window()->focusWidget() : nullptr;
    if (!focus)
        return false;
    return focus == this || focus == viewport() || (focusProxy() && focus == focusProxy());
}

void KSOutlineView::setMenu(QMenu *menu)
{
    m_menu = menu;
}

void KSOutlineView::paintEvent(QPaintEvent *event)
{
    const bool hasRows = m_model->rowCount() > 0;
    // Changed only when it differs: the setter asks for a repaint, and calling it in every paint
    // would keep the view painting.
    if (alternatingRowColors() != hasRows)
        setAlternatingRowColors(hasRows);
    VDTypeaheadOutlineView::paintEvent(event);
    if (hasRows || !m_nilString)
        return;
    QPainter painter(viewport());
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    painter.setFont(font);
    painter.setPen(kestora::widgets::placeholderGray());
    const QSize size = viewport()->size();
    const int tw = fm.horizontalAdvance(*m_nilString);
    const int th = fm.height();
    // Centred by the text's size, with the ascent added because the point given is the baseline.
    // In a viewport of 200 by 100, a text 50 wide and 16 high with an ascent of 12 starts at 75,
    // 54.
    painter.drawText(QPointF((size.width() - tw) / 2.0, (size.height() - th) / 2.0 + fm.ascent()), *m_nilString);
}

void KSOutlineView::keyPressEvent(QKeyEvent *event)
{
    // When the delegate claims the space key it is used up here, so it reaches neither the
    // type-ahead nor the tree view's own handling.
    if (event->key() == Qt::Key_Space && !event->text().isEmpty() && delegate()
        && delegate()->outlineViewShouldIgnoreSpaceKey(this)) {
        event->accept();
        return;
    }
    VDTypeaheadOutlineView::keyPressEvent(event);
}

int KSOutlineView::rowAtY(int y) const
{
    // By height alone: indexAt answers nothing right of the last column.
    if (m_model->columnCount() == 0)
        return -1;
    // The column shown first may not be column 0 if sections were moved. A point one pixel inside
    // it hits a row whenever there is one at that height.
    const int firstColumn = header()->logicalIndex(0);
    const QModelIndex index = indexAt(QPoint(header()->sectionViewportPosition(firstColumn) + 1, y));
    if (!index.isValid())
        return -1;
    return rowForItem(m_model->itemForIndex(index));
}

void KSOutlineView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Recorded before the base class runs, since its signals may lead to code that reads the
    // clicked row and column. A press right of the last column gives a valid row with column -1.
    m_clickedRow = rowAtY(pos.y());
    m_clickedColumn = m_clickedRow < 0 ? -1 : header()->logicalIndexAt(pos.x());
    if (event->button() != Qt::RightButton) {
        VDTypeaheadOutlineView::mousePressEvent(event);
        return;
    }
    event->accept();
    if (m_clickedRow < 0)
        return;
    // Focus first: the delegate acts on selection changes only of the view that has focus.
    if (!isFirstResponder())
        setFocus(Qt::MouseFocusReason);
    // A right click replaces the selection with the row under it, even if that row was part of a
    // larger selection. The base class is not called for this button, so the selection is made
    // here.
    selectRowIndexes({m_clickedRow}, false);
}

void KSOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_clickedRow = rowAtY(pos.y());
    m_clickedColumn = m_clickedRow < 0 ? -1 : header()->logicalIndexAt(pos.x());
    VDTypeaheadOutlineView::mouseDoubleClickEvent(event);
    // Sent for a left double click below the last row too, with m_clickedRow at -1; receivers have
    // to check it.
    if (event->button() == Qt::LeftButton)
        emit doubleAction();
}

void KSOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    int row = -1;
    QPoint globalPos = event->globalPos();
    // A menu opened with the mouse belongs to the row under the pointer. One opened from the
    // keyboard belongs to the current row and appears at the middle of its first cell. Without a
    // row or a menu nothing opens.
    if (event->reason() == QContextMenuEvent::Mouse) {
        row = rowAtY(event->pos().y());
    } else {
        row = currentIndex().isValid() ? rowForItem(m_model->itemForIndex(currentIndex())) : -1;
        if (row >= 0)
            globalPos = viewport()->mapToGlobal(visualRect(indexForRow(row)).center());
    }
    if (row < 0 || !m_menu)
        return;
    m_menu->popup(globalPos);
}

void KSOutlineView::resizeEvent(QResizeEvent *event)
{
    // The base class goes first so that its own layout work is done before the columns are fitted
    // to the new width.
    VDTypeaheadOutlineView::resizeEvent(event);
    fitColumns();
}
