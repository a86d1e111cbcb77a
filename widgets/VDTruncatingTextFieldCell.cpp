/*
 * Draws a cell's text on one line and offers the full text as a tool tip when it does not fit.
 * Painting, measuring and the tool tip share textRect and textMargin, so a subclass that overrides
 * textRect changes the drawn room and the truncation test together. Each entry point copies the
 * option and runs initStyleOption on it first, because the index can bring its own font, and
 * widths measured with another font would not match what is drawn.
 */
#include "widgets/VDTruncatingTextFieldCell.h"

#include "widgets/ItemPanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

VDTruncatingTextFieldCell::VDTruncatingTextFieldCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

int VDTruncatingTextFieldCell::textMargin(const QStyleOptionViewItem &option)
{
    // An option without a widget falls back to the application's style.
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

QRect VDTruncatingTextFieldCell::textRect(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int margin = textMargin(option);
    return option.rect.adjusted(margin, 0, -margin, 0);
}

bool VDTruncatingTextFieldCell::isTruncated(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    // Text exactly as wide as its room counts as fitting: with a margin of 3, a 56 wide cell
    // leaves 50, so an advance of 50 is whole and 51 is truncated.
    return option.fontMetrics.horizontalAdvance(text) > textRect(option, index).width();
}

void VDTruncatingTextFieldCell::drawText(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                         const QString &text, Qt::Alignment alignment)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    // Disabled is tested first, so a disabled cell in an active window still gets the disabled
    // colours.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    // The painter is shared with the view, so the font and pen set here are undone before
    // returning.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, rect.width());
    painter->drawText(rect, static_cast<int>(alignment | Qt::TextSingleLine), shown);
    painter->restore();
}

void VDTruncatingTextFieldCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = kestora::widgets::drawItemPanel(painter, opt);
    drawText(painter, opt, textRect(opt, index), text, opt.displayAlignment);
}

QSize VDTruncatingTextFieldCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int margin = textMargin(opt);
    // The same two margins that textRect takes off are added here, so a cell given this width
    // shows its text whole.
    QSize size(opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin, opt.fontMetrics.height() + 4);
    if (m_rowHeight > 0)
        size.setHeight(m_rowHeight);
    return size;
}

bool VDTruncatingTextFieldCell::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (isTruncated(opt, index))
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
    else
        QToolTip::hideText();
    return true;
}
