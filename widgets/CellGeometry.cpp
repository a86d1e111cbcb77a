#include "widgets/CellGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestora::widgets {

RectDivision divideRectLeft(const QRectF &rect, qreal amount)
{
    const qreal width = std::clamp(amount, qreal(0), std::max(rect.width(), qreal(0)));
    RectDivision division;
    division.slice = QRectF(rect.x(), rect.y(), width, rect.height());
    division.remainder = QRectF(rect.x() + width, rect.y(), std::max(rect.width(), qreal(0)) - width, rect.height());
    return division;
}

QRectF imageFrameForCellFrame(const QRectF &cellFrame, const std::optional<QSizeF> &imageSize)
{
    if (!imageSize)
        return {};
    const double iw = imageSize->width();
    const double ih = imageSize->height();
    // Single precision on purpose (see the header); the product below is double again.
    // An image without height has nothing to scale by (0/0 or an infinite scale): it keeps its
    // size, which is where the clamp below would put it too.
    float scale = ih == 0 ? 1.0f : static_cast<float>(cellFrame.height() / ih);
    if (std::isnan(scale))
        scale = 1.0f;
    scale = std::min(scale, 1.0f);
    const double width = iw * static_cast<double>(scale);
    const double height = ih * static_cast<double>(scale);
    const double y = cellFrame.y() - 1 + std::ceil((cellFrame.height() - height) / 2);
    return QRectF(cellFrame.x() + 6, y, width, height);
}

qreal imageDrawSliceWidth(const QRectF &cellFrame, const std::optional<QSizeF> &imageSize)
{
    if (!imageSize)
        return 0;
    return imageFrameForCellFrame(cellFrame, imageSize).width() + 9;
}

qreal imageEditSliceWidth(const std::optional<QSizeF> &imageSize)
{
    return (imageSize ? imageSize->width() : 0) + 3;
}

QSizeF imageAndTextCellSize(const QSizeF &textSize, const std::optional<QSizeF> &imageSize)
{
    if (!imageSize)
        return textSize;
    const QRectF frame = imageFrameForCellFrame(QRectF(QPointF(0, 0), textSize), imageSize);
    return QSizeF(textSize.width() + frame.width() + 9, textSize.height());
}

std::optional<QString> textFieldSubstitute(const QString &value, const std::optional<QString> &nilString,
                                           const std::optional<QString> &naString, bool showNAString)
{
    if (naString && showNAString)
        return naString;
    if (nilString && value.isEmpty())
        return nilString;
    return std::nullopt;
}

QString pathInfoLine(const std::optional<QString> &kind, const QString &sizeText, const QString &dateText)
{
    QString line;
    if (kind && !kind->isEmpty())
        line = *kind + QLatin1Char(' ');
    // "Modified" stays English: the line has always been written so, whatever the language.
    line += sizeText + QStringLiteral(", Modified ") + dateText;
    return line;
}

QColor pathInfoColor(bool highlighted, const QColor &textColor)
{
    if (highlighted)
        return QColor(255, 255, 255, 204);
    QColor color = textColor;
    color.setAlphaF(0.6f);
    return color;
}

} // namespace kestora::widgets
