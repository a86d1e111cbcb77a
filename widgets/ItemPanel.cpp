/*
 * Clears the option's text before the style draws the item, then returns it; an icon left in the
 * option is still drawn.
 */
#include "widgets/ItemPanel.h"

#include <QApplication>
#include <QStyle>

namespace kestora::widgets {

QString drawItemPanel(QPainter *painter, QStyleOptionViewItem &option)
{
    const QString text = option.text;
    option.text.clear();
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
    return text;
}

} // namespace kestora::widgets
