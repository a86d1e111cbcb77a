#pragma once

// The part of a list cell that the style draws: the row's background (selection, stripes,
// focus), without the text, which the cells draw themselves.

#include <QStyleOptionViewItem>

class QPainter;

namespace kestora::widgets {

// Draws option's panel and hands back the text the option carried (option's text is cleared).
QString drawItemPanel(QPainter *painter, QStyleOptionViewItem &option);

} // namespace kestora::widgets
