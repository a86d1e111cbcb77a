/*
 * Gathers the items of the selected rows from the model and offers the space key to a delegate
 * before the table's own handling.
 */
#include "widgets/KSTableView.h"

#include <QKeyEvent>

#include <algorithm>

KSTableView::KSTableView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

QVariantList KSTableView::selectedItems() const
{
    QVariantList items;
    if (!model() || !selectionModel())
        return items;
    // The selection lists one index per cell, so a row selected over three columns comes three
    // times; sorting puts the copies side by side, as std::unique needs.
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        const QVariant item = model()->index(row, 0, rootIndex()).data(ItemRole);
        if (item.isValid())
            items.append(item);
    }
    return items;
}

void KSTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->text().isEmpty() && m_delegate
        && m_delegate->tableViewShouldIgnoreSpaceKey(this)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
