/*
 * Mirrors the tree of a data source for Qt's item views, asking for a node's children when they
 * are first needed and keeping them until the next reload. A model index carries a pointer to its
 * node, and a hash from item address to node leads back from an item to its row. A full reload
 * throws the mirror away inside a model reset, while reloadInPlace keeps the nodes and just
 * reorders them. While a reload is open no children are loaded and data() answers nothing. Edits
 * and drops go to the source; after an edit the affected rows are announced as changed.
 */
#include "widgets/KSOutlineModel.h"

#include "widgets/KSOutlineView.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeData>

using kestora::widgets::CellState;

// One row of the mirror. A node is owned by its parent's children vector, so the plain parent
// pointer stays good for as long as the node is there.
struct KSOutlineModel::Node {
    // None for the root, and for a row whose item the source did not answer.
    OutlineItem item;
    Node *parent = nullptr;
    // Must equal the node's position in its parent's children, since indexes are built from it
    // without a search.
    int row = 0;
    // Set once the source was asked; with no children it then means a known leaf rather than a
    // node not yet opened.
    bool loaded = false;
    std::vector<std::unique_ptr<Node>> children;
};

KSOutlineModel::KSOutlineModel(KSOutlineView *view)
    : QAbstractItemModel(view)
    , m_view(view)
    , m_root(std::make_unique<Node>())
{
}

// Defaulted here because Node is complete here, which deleting through its unique_ptr needs.
KSOutlineModel::~KSOutlineModel() = default;

void KSOutlineModel::setDataSource(KSOutlineViewDataSource *dataSource)
{
    // The swap sits inside a reload, so nodes of the old source go in the same reset. Within an
    // outer reload they go at its end.
    beginReload();
    m_dataSource = dataSource;
    endReload();
}

void KSOutlineModel::setColumns(const std::vector<KSTableColumn> &columns)
{
    // The nodes survive this reset: new columns change what is shown of an item, not the tree, so
    // loaded children are not asked for again.
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int KSOutlineModel::columnForIdentifier(const QString &identifier) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].identifier == identifier)
            return static_cast<int>(i);
    }
    return -1;
}

void KSOutlineModel::setColumnMinWidth(int column, int width)
{
    if (column >= 0 && column < static_cast<int>(m_columns.size()))
        m_columns[static_cast<size_t>(column)].minWidth = width;
}

// Reads the flag without loading anything. An invalid index asks about the top level.
bool KSOutlineModel::childrenLoaded(const QModelIndex &index) const
{
    return nodeForIndex(index)->loaded;
}

void KSOutlineModel::beginReload()
{
    // Reloads nest: begin, begin, end, end takes the depth through 1, 2, 1, 0, and the views see
    // one reset from the first call to the last.
    if (m_reloadDepth++ == 0)
        beginResetModel();
}

void KSOutlineModel::endReload()
{
    // An end without a begin is ignored; the depth is tested before it is lowered, so it cannot
    // fall below zero.
    if (m_reloadDepth == 0 || --m_reloadDepth > 0)
        return;
    // The old mirror goes only now, inside the reset, so nothing can reach its nodes any more.
    m_nodes.clear();
    m_root = std::make_unique<Node>();
    endResetModel();
}

// Works in two passes, so that each false is returned before the mirror is touched and the caller
// can still do a full reload. It succeeds when each loaded node has the same children as before,
// in whatever order.
bool KSOutlineModel::reloadInPlace()
{
    if (!m_dataSource || m_reloadDepth > 0)
        return false;
    // First every loaded item is asked, nothing changed: the new order of each one's children,
    // as positions of the rows it has now.
    struct Move {
        Node *node;
        std::vector<size_t> order;
    };
    std::vector<Move> moves;
    std::vector<Node *> stack{m_root.get()};
    while (!stack.empty()) {
        Node *node = stack.back();
        stack.pop_back();
        // Unloaded nodes are passed over, as they ask the source when first opened. A row without
        // an item is too, because an empty item stands for the top level.
        if (!node->loaded || (node != m_root.get() && !node->item))
            continue;
        const size_t count = size_t(std::max(0, m_dataSource->numberOfChildrenOfItem(m_view, node->item)));
        // A layout change can move rows but not add or remove them, so a different count needs a
        // reset.
        if (count != node->children.size())
            return false;
        std::vector<OutlineItem> items;
        items.reserve(count);
        bool sameOrder = true;
        for (size_t i = 0; i < count; ++i) {
            items.push_back(m_dataSource->childOfItem(m_view, int(i), node->item));
            if (!items.back())
                return false;
            // Items are compared by address. The loop goes on after a mismatch because the whole
            // new list is needed to work out the order.
            sameOrder = sameOrder && items.back().get() == node->children[i]->item.get();
        }
        if (!sameOrder) {
            QHash<const void *, size_t> oldRow;
            oldRow.reserve(qsizetype(count));
            for (size_t i = 0; i < count; ++i) {
                const void *identity = node->children[i]->item.get();
                // Rows without an item, or two rows with the same one, cannot be told apart, so no
                // order can be given for them.
                if (!identity || oldRow.contains(identity))
                    return false;
                oldRow.insert(identity, i);
            }
            Move move{node, {}};
            move.order.reserve(count);
            std::vector<bool> taken(count, false);
            for (const OutlineItem &item : items) {
                const auto found = oldRow.constFind(item.get());
                // Refuses an item that is new here or answered twice. With equal counts, what
                // remains is a true permutation: rows A, B, C answered as C, A, B give the order
                // 2, 0, 1, each entry being the old row to take.
                if (found == oldRow.cend() || taken[*found])
                    return false;
                taken[*found] = true;
                move.order.push_back(*found);
            }
            moves.push_back(std::move(move));
        }
        for (const auto &child : node->children)
            stack.push_back(child.get());
    }
    // Told as a new layout even when nothing moved: the tree view then asks again which rows can
    // open (an entry never opened may have gained children).
    emit layoutAboutToBeChanged();
    // Taken after the signal, since views may make persistent indexes while handling it, and those
    // must be moved too.
    const QModelIndexList from = persistentIndexList();
    for (Move &move : moves) {
        std::vector<std::unique_ptr<Node>> reordered;
        reordered.reserve(move.order.size());
        // Moving the owning pointers leaves the nodes at their addresses, so the item hash and the
        // pointers inside existing indexes stay valid.
        for (size_t i : move.order)
            reordered.push_back(std::move(move.node->children[i]));
        move.node->children = std::move(reordered);
        for (size_t i = 0; i < move.node->children.size(); ++i)
            move.node->children[i]->row = int(i);
    }
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        // The index still has its old row, but its node pointer leads to the new one. The column
        // is kept.
        Node *node = nodeForIndex(index);
        to.append(index.isValid() ? createIndex(node->row, index.column(), node) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged();
    return true;
}

// An invalid index, or one of another model, stands for the root. Any other must date from after
// the last full reload, which deletes the nodes that indexes point to.
KSOutlineModel::Node *KSOutlineModel::nodeForIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return m_root.get();
    return static_cast<Node *>(index.internalPointer());
}

// Fills the node on first use and returns that same node, unfilled if there is no source or a
// reload is open. It is const because Qt's const queries, such as rowCount, are what trigger the
// loading.
KSOutlineModel::Node *KSOutlineModel::loadedChildren(Node *node) const
{
    if (node->loaded || !m_dataSource || m_reloadDepth > 0)
        return node;
    // Marked before the source is asked, so a source that calls back into the model meanwhile does
    // not start a second load of the same node.
    node->loaded = true;
    // A row whose item the source answered as none stays an empty leaf: asking for its
    // children would ask for the top level again.
    if (node != m_root.get() && !node->item)
        return node;
    const int count = std::max(0, m_dataSource->numberOfChildrenOfItem(m_view, node->item));
    node->children.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<Node>();
        child->item = m_dataSource->childOfItem(m_view, i, node->item);
        child->parent = node;
        child->row = i;
        // A missing item still gets its row, keeping rows in step with the source's child numbers,
        // but cannot be looked up. If an item turns up twice, the node loaded last is the one
        // found.
        if (child->item)
            m_nodes.insert(child->item.get(), child.get());
        node->children.push_back(std::move(child));
    }
    return node;
}

OutlineItem KSOutlineModel::itemForIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    return nodeForIndex(index)->item;
}

const void *KSOutlineModel::identityForIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return nodeForIndex(index)->item.get();
}

// Looks among the loaded nodes and asks the source nothing, so an item under an unopened parent
// gives an invalid index.
QModelIndex KSOutlineModel::indexForItem(const void *identity, int column)
{
    if (!identity)
        return {};
    const auto found = m_nodes.constFind(identity);
    if (found == m_nodes.constEnd())
        return {};
    return createIndex(found.value()->row, column, found.value());
}

QModelIndex KSOutlineModel::indexForItem(const OutlineItem &item, int column)
{
    if (!item)
        return {};
    QModelIndex known = indexForItem(item.get(), column);
    if (known.isValid() || !m_dataSource || m_reloadDepth > 0)
        return known;
    // Not loaded yet: open the way down from the nearest known ancestor. Bounded, so a source
    // whose parents form a cycle cannot hold the view.
    std::vector<OutlineItem> path{item};
    // Climbs until a known ancestor or the top level is met and loads its children. For D in C in
    // B with B known, the path becomes D, C and B is loaded. If the bound is reached nothing is
    // loaded, and the first lookup below fails.
    for (int depth = 0; depth < 256; ++depth) {
        OutlineItem parent = m_dataSource->parentOfItem(m_view, path.back());
        if (!parent) {
            loadedChildren(m_root.get());
            break;
        }
        if (Node *node = m_nodes.value(parent.get())) {
            loadedChildren(node);
            break;
        }
        path.push_back(parent);
    }
    // Then goes down again: C is now known and gets loaded, which makes D known. A parent that
    // does not list its child ends the search with an invalid index.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        Node *node = m_nodes.value(it->get());
        if (!node)
            return {};
        loadedChildren(node);
    }
    return indexForItem(item.get(), column);
}

CellState KSOutlineModel::cellState(const QModelIndex &index) const
{
    CellState cell;
    if (!index.isValid() || index.column() < 0 || index.column() >= static_cast<int>(m_columns.size()))
        return cell;
    const KSTableColumn &column = m_columns[static_cast<size_t>(index.column())];
    // The column's settings go in first, so the delegate sees them and can override them for this
    // item.
    cell.alignment = column.alignment;
    cell.allowsMixedState = column.allowsMixedState;
    if (m_delegate && nodeForIndex(index)->item)
        m_delegate->willDisplayCell(m_view, cell, column.identifier, nodeForIndex(index)->item);
    return cell;
}

QString KSOutlineModel::textForIndex(const QModelIndex &index) const
{
    if (!m_dataSource || !index.isValid() || index.column() >= static_cast<int>(m_columns.size()))
        return {};
    const KSTableColumn &column = m_columns[static_cast<size_t>(index.column())];
    if (column.cell == KSTableColumn::Cell::CheckBox || column.cell == KSTableColumn::Cell::Image
        || !nodeForIndex(index)->item)
        return {};
    const QVariant value = m_dataSource->objectValueForTableColumn(m_view, column.identifier, nodeForIndex(index)->item);
    // The formatter comes before the check for an empty value, so it can give text for a missing
    // one too.
    if (column.formatter)
        return column.formatter(value);
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    return value.toString();
}

QModelIndex KSOutlineModel::index(int row, int column, const QModelIndex &parent) const
{
    // Children hang below column 0; a parent index in another column has none, here and in
    // rowCount.
    if (row < 0 || column < 0 || column >= static_cast<int>(m_columns.size()) || parent.column() > 0)
        return {};
    Node *node = loadedChildren(nodeForIndex(parent));
    if (row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, column, node->children[static_cast<size_t>(row)].get());
}

QModelIndex KSOutlineModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    Node *parent = nodeForIndex(child)->parent;
    // The root has no index of its own, so top-level rows report an invalid parent.
    if (!parent || parent == m_root.get())
        return {};
    return createIndex(parent->row, 0, parent);
}

int KSOutlineModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(loadedChildren(nodeForIndex(parent))->children.size());
}

int KSOutlineModel::columnCount(const QModelIndex &) const
{
    return static_cast<int>(m_columns.size());
}

bool KSOutlineModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return rowCount(parent) > 0;
    if (parent.column() > 0 || !m_dataSource || m_reloadDepth > 0)
        return false;
    Node *node = nodeForIndex(parent);
    if (!node->item)
        return false;
    if (node->loaded && !node->children.empty())
        return true;
    // Asks whether the item can open instead of loading its children, so showing a closed row does
    // not pull in the level below. A loaded but empty node is asked about again, as it may have
    // gained children.
    return m_dataSource->isItemExpandable(m_view, node->item);
}

QVariant KSOutlineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || m_reloadDepth > 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return textForIndex(index);
    case ItemRole:
        // The bare address, good for comparing items; it does not keep the item alive.
        return QVariant::fromValue(reinterpret_cast<quintptr>(nodeForIndex(index)->item.get()));
    case Qt::TextAlignmentRole:
        return static_cast<int>(cellState(index).alignment);
    case Qt::DecorationRole: {
        const QImage image = cellState(index).image;
        return image.isNull() ? QVariant() : QVariant(image);
    }
    case CellStateRole:
        return QVariant::fromValue(cellState(index));
    case Qt::CheckStateRole: {
        if (m_columns[static_cast<size_t>(index.column())].cell != KSTableColumn::Cell::CheckBox)
            return {};
        const int shown = cellState(index).shownState();
        // A state other than on or mixed is shown as unchecked.
        return shown == CellState::On ? Qt::Checked : shown == CellState::Mixed ? Qt::PartiallyChecked : Qt::Unchecked;
    }
    default:
        return {};
    }
}

bool KSOutlineModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_dataSource || m_reloadDepth > 0)
        return false;
    const KSTableColumn &column = m_columns[static_cast<size_t>(index.column())];
    Node *node = nodeForIndex(index);
    if (!node->item)
        return false;
    if (role == Qt::CheckStateRole && column.cell == KSTableColumn::Cell::CheckBox) {
        // The value passed in is not used for a tick: the next state follows from the one shown,
        // which the delegate may have set. A disabled cell refuses the tick.
        const CellState cell = cellState(index);
        if (!cell.enabled)
            return false;
        // The platform's check box steps on → off → mixed → on when it allows the mixed state,
        // and between on and off otherwise; the source gets the state the click stepped to.
        int next = CellState::On;
        switch (cell.shownState()) {
        case CellState::On: next = CellState::Off; break;
        case CellState::Off: next = cell.allowsMixedState ? CellState::Mixed : CellState::On; break;
        default: next = CellState::On; break;
        }
        m_dataSource->setObjectValue(m_view, next, column.identifier, node->item);
        notifyChanged(node);
        return true;
    }
    if (role == Qt::EditRole) {
        m_dataSource->setObjectValue(m_view, value, column.identifier, node->item);
        notifyChanged(node);
        return true;
    }
    return false;
}

void KSOutlineModel::notifyChanged(Node *node)
{
    // A tick can change the item's children (they follow it) and its ancestors (mixed states).
    const int lastColumn = columnCount() - 1;
    if (lastColumn < 0)
        return;
    // One signal for each level, because a changed range must lie under a single parent. The root
    // has no row to announce.
    for (Node *n = node; n && n != m_root.get(); n = n->parent)
        emit dataChanged(createIndex(n->row, 0, n), createIndex(n->row, lastColumn, n));
    notifySubtreeChanged(node);
}

// Announces each loaded set of siblings as one range and then goes deeper. Unloaded nodes have no
// rows in the views yet, so they are left alone and not loaded.
void KSOutlineModel::notifySubtreeChanged(Node *node)
{
    if (!node->loaded || node->children.empty())
        return;
    const int lastColumn = columnCount() - 1;
    Node *first = node->children.front().get();
    Node *last = node->children.back().get();
    emit dataChanged(createIndex(first->row, 0, first), createIndex(last->row, lastColumn, last));
    for (auto &child : node->children)
        notifySubtreeChanged(child.get());
}

QVariant KSOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[static_cast<size_t>(section)].title;
    if (role == VDTypeaheadOutlineView::ColumnIdentifierRole)
        return m_columns[static_cast<size_t>(section)].identifier;
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(m_columns[static_cast<size_t>(section)].alignment);
    return {};
}

Qt::ItemFlags KSOutlineModel::flags(const QModelIndex &index) const
{
    // The invalid index is the empty area of the view, which takes drops for the top level once
    // dragged types are set.
    if (!index.isValid())
        return m_draggedTypes.isEmpty() ? Qt::NoItemFlags : Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_draggedTypes.isEmpty())
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QStringList KSOutlineModel::mimeTypes() const
{
    return m_draggedTypes;
}

Qt::DropActions KSOutlineModel::supportedDropActions() const
{
    return m_draggedTypes.isEmpty() ? Qt::IgnoreAction : Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

// By Qt's convention row is -1 for a drop onto the parent itself; otherwise it is the child
// position to insert before, so 2 means between the second and third child. An empty item means
// the top level.
OutlineItem KSOutlineModel::dropTarget(int row, const QModelIndex &parent, int *childIndex) const
{
    *childIndex = row;
    return parent.isValid() ? nodeForIndex(parent)->item : OutlineItem();
}

bool KSOutlineModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent) const
{
    if (!m_dataSource || !data || m_draggedTypes.isEmpty())
        return false;
    int childIndex = -1;
    const OutlineItem item = dropTarget(row, parent, &childIndex);
    // The source alone decides: the proposed action is not passed on, and an answer other than
    // IgnoreAction allows the drop.
    return m_dataSource->validateDrop(m_view, data, item, childIndex) != Qt::IgnoreAction;
}

bool KSOutlineModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                  const QModelIndex &parent)
{
    // The source validates once more at the moment of the drop, so acceptDrop is not reached with
    // a target it now refuses.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    int childIndex = -1;
    const OutlineItem item = dropTarget(row, parent, &childIndex);
    return m_dataSource->acceptDrop(m_view, data, item, childIndex);
}
