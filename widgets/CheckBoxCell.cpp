/*
 * Draws one centred check box per cell in the widget's style and turns a left click into a write
 * to the model. Painting and clicking both read the cell through cellOf(), so a state that greys
 * the box also blocks its clicks. The delegate keeps no check state: editorEvent() sends
 * Qt::CheckStateRole without a value, and which state comes next is left to the model.
 */
#include "widgets/CheckBoxCell.h"

#include "widgets/CellState.h"
#include "widgets/KSOutlineModel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

using kestora::widgets::CellState;

namespace {

const QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// A CellState in the decoration role is taken whole. Otherwise the state is built from
// Qt::CheckStateRole, and an item that has no such data comes out as Off.
CellState cellOf(const QModelIndex &index)
{
    const QVariant value = index.data(KSOutlineModel::CellStateRole);
    if (value.canConvert<CellState>())
        return value.value<CellState>();
    CellState cell;
    const QVariant check = index.data(Qt::CheckStateRole);
    cell.state = check == Qt::Checked ? CellState::On : check == Qt::PartiallyChecked ? CellState::Mixed : CellState::Off;
    // Without this, shownState() would turn a partially checked item into On.
    cell.allowsMixedState = true;
    return cell;
}

} // namespace

CheckBoxCell::CheckBoxCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRect CheckBoxCell::boxRect(const QStyleOptionViewItem &option)
{
    const QStyle *style = styleOf(option);
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
}

void CheckBoxCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay);
    const QStyle *style = styleOf(opt);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);

    const CellState cell = cellOf(index);
    QStyleOptionButton box;
    box.rect = boxRect(opt);
    box.palette = opt.palette;
    box.state = QStyle::State_None;
    // The box looks enabled when both the row and the cell state say so.
    if (cell.enabled && (opt.state & QStyle::State_Enabled))
        box.state |= QStyle::State_Enabled;
    // shownState() has already folded a Mixed that the cell does not allow into On, so
    // State_NoChange is reached just for allowed mixed cells.
    switch (cell.shownState()) {
    case CellState::On: box.state |= QStyle::State_On; break;
    case CellState::Mixed: box.state |= QStyle::State_NoChange; break;
    default: box.state |= QStyle::State_Off; break;
    }
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
}

QSize CheckBoxCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QStyle *style = styleOf(option);
    // An indicator of 13 by 13 asks for 19 by 15.
    return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget) + 6,
                 style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget) + 2);
}

// Returning true tells the view the event is used up. The hit area is the whole cell, not the
// smaller boxRect().
bool CheckBoxCell::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
        return false;
    if (event->type() == QEvent::MouseButtonDblClick)
        return true; // the first click already stepped the box
    // A click on a disabled box is swallowed without reaching the model.
    if (!cellOf(index).enabled)
        return true;
    model->setData(index, QVariant(), Qt::CheckStateRole);
    return true;
}
