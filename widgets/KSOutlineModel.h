#pragma once

// The item model between a KSOutlineView and its data source. It mirrors only the shape of the
// tree the view has opened (which items are where, loaded when a parent is first opened, as the
// platform's outline does); values and decorations are asked of the data source and delegate at
// every request. Each node holds its item, so indexes never point at a freed object.

#include "widgets/KSOutlineViewDataSource.h"
#include "widgets/KSTableColumn.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class KSOutlineModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role { ItemRole = Qt::UserRole + 1, CellStateRole };

    explicit KSOutlineModel(KSOutlineView *view);
    ~KSOutlineModel() override;

    void setDataSource(KSOutlineViewDataSource *dataSource);
    KSOutlineViewDataSource *dataSource() const { return m_dataSource; }
    void setDelegate(KSOutlineViewDelegate *delegate) { m_delegate = delegate; }
    KSOutlineViewDelegate *delegate() const { return m_delegate; }

    void setColumns(const std::vector<KSTableColumn> &columns);
    const std::vector<KSTableColumn> &columns() const { return m_columns; }
    int columnForIdentifier(const QString &identifier) const;
    void setColumnMinWidth(int column, int width);
    // Whether the children of index were asked for already.
    bool childrenLoaded(const QModelIndex &index) const;
    void setRegisteredDraggedTypes(const QStringList &types) { m_draggedTypes = types; }

    // The platform's reload: the tree is asked afresh. Between the two calls the data source
    // may replace its tree; the mirror of the old one is let go at endReload.
    void beginReload();
    void endReload();
    // A reload that keeps the mirror where the source answers the same items for every item whose
    // children were loaded, perhaps in another order (a sort): the rows move and the persistent
    // indexes (expansion, selection) move with them. Answers false, changing nothing, when an item
    // came or went anywhere in the mirror; the caller then reloads in full. Values, and whether an
    // item can open, are asked afresh as after a full reload.
    bool reloadInPlace();

    OutlineItem itemForIndex(const QModelIndex &index) const;
    // The item's address alone, for comparing: walks over every row don't take a reference each.
    const void *identityForIndex(const QModelIndex &index) const;
    // The index of an item the view has loaded; with the data source's parentOfItem also of one
    // below parents that were never opened (they are loaded on the way).
    QModelIndex indexForItem(const OutlineItem &item, int column = 0);
    QModelIndex indexForItem(const void *identity, int column = 0);
    // The cell state the delegate gives the cell at index.
    kestora::widgets::CellState cellState(const QModelIndex &index) const;
    // The value's text as the column shows it.
    QString textForIndex(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    struct Node;
    Node *nodeForIndex(const QModelIndex &index) const;
    Node *loadedChildren(Node *node) const;
    void notifyChanged(Node *node);
    void notifySubtreeChanged(Node *node);
    OutlineItem dropTarget(int row, const QModelIndex &parent, int *childIndex) const;

    KSOutlineView *m_view;
    KSOutlineViewDataSource *m_dataSource = nullptr;
    KSOutlineViewDelegate *m_delegate = nullptr;
    std::vector<KSTableColumn> m_columns;
    QStringList m_draggedTypes;
    std::unique_ptr<Node> m_root;
    mutable QHash<const void *, Node *> m_nodes;
    int m_reloadDepth = 0;
};
