#pragma once

// A list cell that shows only an image (the item's Qt::DecorationRole), centred and scaled down
// to fit the cell.

#include <QStyledItemDelegate>

class ImageCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ImageCell(QObject *parent = nullptr);

    // The rectangle an image of imageSize takes in cellRect.
    static QRectF imageRect(const QRectF &cellRect, const QSizeF &imageSize);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
