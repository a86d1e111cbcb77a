#pragma once

// The geometry of the list cells, kept apart from painting so labels outside a list (a drawer
// title) and tests can use it: where an icon goes beside a text, how much room it takes, and
// what an empty text field shows in its place.

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace kestora::widgets {

struct RectDivision {
    QRectF slice;
    QRectF remainder;
};

// Cuts a slice of amount off the left of rect. An amount wider than rect takes all of it and
// leaves a zero-width remainder at the right edge; a negative amount takes nothing.
RectDivision divideRectLeft(const QRectF &rect, qreal amount);

// Where an icon of imageSize is drawn in cellFrame: 6 in from the left, scaled down (never up)
// to the frame's height, centred vertically and then raised by 1. The scale is computed in
// single precision, as the rows have always been laid out: an icon of 48 in a row of 17 lands
// on the row's top, not one above it. No image (an empty size): the zero rectangle.
QRectF imageFrameForCellFrame(const QRectF &cellFrame, const std::optional<QSizeF> &imageSize);

// The width reserved left of the text while drawing: the icon's frame width, 6 before it and
// 3 after it. 0 without an image.
qreal imageDrawSliceWidth(const QRectF &cellFrame, const std::optional<QSizeF> &imageSize);
// The width reserved left of an editor: the icon's natural width + 3 (3 without an image).
qreal imageEditSliceWidth(const std::optional<QSizeF> &imageSize);
// The natural size of a text of textSize with the icon beside it.
QSizeF imageAndTextCellSize(const QSizeF &textSize, const std::optional<QSizeF> &imageSize);

// What an empty or not-applicable text field shows instead of its value, if anything:
// naString when it is set and showNAString holds, else nilString when it is set and the value
// is empty, else nothing (the value itself is shown).
std::optional<QString> textFieldSubstitute(const QString &value, const std::optional<QString> &nilString,
                                           const std::optional<QString> &naString, bool showNAString);

// The second line of a path cell: "kind size, Modified date". The kind and its blank are left
// out when there is none.
QString pathInfoLine(const std::optional<QString> &kind, const QString &sizeText, const QString &dateText);
// Its colour: white at 0.8 on a highlighted row, the text colour at 0.6 elsewhere.
QColor pathInfoColor(bool highlighted, const QColor &textColor);

// The 0.5 grey of placeholders.
inline QColor placeholderGray() { return QColor(128, 128, 128); }

} // namespace kestora::widgets
