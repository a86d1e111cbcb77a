/*
 * Draws the style's panel and then the item's decoration image over it, shrunk to fit and centred.
 * imageRect() holds the scaling rule, and sizeHint() asks for at most a square based on the font
 * height.
 */
#include "widgets/ImageCell.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

ImageCell::ImageCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRectF ImageCell::imageRect(const QRectF &cellRect, const QSizeF &imageSize)
{
    // Also keeps the divisions below from meeting a zero width or height.
    if (imageSize.isEmpty() || cellRect.isEmpty())
        return {};
    // The 1 stops small images from growing. An image of 100 by 50 in a 40 by 40 cell gets min(1,
    // 0.4, 0.8) = 0.4 and is drawn 40 by 20.
    const qreal scale = std::min({qreal(1), cellRect.width() / imageSize.width(), cellRect.height() / imageSize.height()});
    const QSizeF size = imageSize * scale;
    return QRectF(cellRect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void ImageCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    opt.icon = QIcon();
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    const QVariant value = index.data(Qt::DecorationRole);
    if (!value.canConvert<QImage>())
        return;
    const QImage image = value.value<QImage>();
    if (image.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Leaves one pixel free on each side of the cell.
    painter->drawImage(imageRect(QRectF(option.rect).adjusted(1, 1, -1, -1), image.deviceIndependentSize()), image);
    painter->restore();
}

QSize ImageCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::DecorationRole);
    const QImage image = value.canConvert<QImage>() ? value.value<QImage>() : QImage();
    const int side = option.fontMetrics.height() + 4;
    // With a font height of 16 the side is 20: an image of 48 by 12 asks for 20 by 12, and a
    // missing one for 20 by 20.
    return image.isNull() ? QSize(side, side) : image.deviceIndependentSize().toSize().boundedTo(QSize(side, side));
}
