/*
 * Paints a row in three layers: the style's panel, the scaled icon, then the text in what is left
 * of the cell. The icon comes from the decoration role through imageOf(), CellGeometry splits the
 * cell, and the base class supplies the text margin, text drawing and text size. Drawing reserves
 * the icon's scaled width, while the editor is placed by its natural width.
 */
#include "widgets/ImageAndTextCell.h"

#include "widgets/CellGeometry.h"

#include <QApplication>
#include <QPainter>

using namespace kestora::widgets;

namespace {

// Turns a null image into the nullopt that CellGeometry reads as no icon. The size allows for the
// pixel ratio: 64 pixels at ratio 2 count as 32.
std::optional<QSizeF> sizeOf(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    return QSizeF(image.deviceIndependentSize());
}

} // namespace

ImageAndTextCell::ImageAndTextCell(QObject *parent)
    : VDTruncatingTextFieldCell(parent)
{
}

QImage ImageAndTextCell::imageOf(const QModelIndex &index)
{
    const QVariant value = index.data(Qt::DecorationRole);
    return value.canConvert<QImage>() ? value.value<QImage>() : QImage();
}

// Has to match the text frame in drawImageAndText(). In a cell 17 high, a 34 by 34 icon is halved
// to 17, the slice is 17 + 9 = 26 and the text starts at 26 plus the margin.
QRect ImageAndTextCell::textRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRectF remainder = divideRectLeft(option.rect, imageDrawSliceWidth(option.rect, sizeOf(imageOf(index)))).remainder;
    const int margin = textMargin(option);
    return remainder.toAlignedRect().adjusted(margin, 0, -margin, 0);
}

void ImageAndTextCell::drawImageAndText(QPainter *painter, const QStyleOptionViewItem &option, const QRect &cellFrame,
                                        const QImage &image, const QString &text)
{
    QRectF textFrame = cellFrame;
    if (!image.isNull()) {
        const QRectF imageFrame = imageFrameForCellFrame(cellFrame, sizeOf(image));
        textFrame = divideRectLeft(cellFrame, imageFrame.width() + 9).remainder;
        // Save and restore keep the smooth scaling hint from leaking to the caller's painter.
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(imageFrame, image);
        painter->restore();
    }
    const int margin = textMargin(option);
    drawText(painter, option, textFrame.toAlignedRect().adjusted(margin, 0, -margin, 0), text, option.displayAlignment);
}

void ImageAndTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The text is taken out before the option is cleared for the panel, and drawn afterwards by
    // drawImageAndText().
    const QString text = opt.text;
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    opt.icon = QIcon();
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    drawImageAndText(painter, opt, opt.rect, imageOf(index), text);
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize text = VDTruncatingTextFieldCell::sizeHint(option, index);
    // Only the width grows; the height stays that of the text, and the icon is scaled to it.
    return imageAndTextCellSize(QSizeF(text), sizeOf(imageOf(index))).toSize();
}

void ImageAndTextCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    opt.rect = divideRectLeft(option.rect, imageEditSliceWidth(sizeOf(imageOf(index)))).remainder.toAlignedRect();
    QStyledItemDelegate::updateEditorGeometry(editor, opt, index);
}
