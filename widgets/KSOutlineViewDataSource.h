#pragma once

// The interfaces through which a KSOutlineView asks for its rows and tells of what the user did,
// after the platform's outline data source and delegate. Items are opaque shared objects: the
// view compares them by identity and keeps the ones it shows alive until its next reload, so a
// data source may let go of its old tree as soon as it has one to replace it.

#include "widgets/CellState.h"

#include <QString>
#include <QVariant>

#include <memory>

class QMimeData;
class KSOutlineView;

// The null item stands for the top level.
using OutlineItem = std::shared_ptr<void>;

class KSOutlineViewDataSource {
public:
    virtual ~KSOutlineViewDataSource() = default;

    virtual int numberOfChildrenOfItem(KSOutlineView *view, const OutlineItem &item) = 0;
    virtual OutlineItem childOfItem(KSOutlineView *view, int index, const OutlineItem &item) = 0;
    // Whether the item shows a disclosure mark.
    virtual bool isItemExpandable(KSOutlineView *view, const OutlineItem &item) = 0;
    // The value of the item in the column of that identifier: a text, a number or a date
    // (formatted by the column), or none. Asked at every draw, never kept.
    virtual QVariant objectValueForTableColumn(KSOutlineView *view, const QString &column, const OutlineItem &item) = 0;
    // An edit by the user; for check columns the value is the new state (CellState::CheckState).
    virtual void setObjectValue(KSOutlineView *view, const QVariant &value, const QString &column, const OutlineItem &item)
    {
        (void)view, (void)value, (void)column, (void)item;
    }
    // The parent of an item (null at the top level), when the source can tell: lets the view
    // find, expand and select items below parents that were never opened.
    virtual OutlineItem parentOfItem(KSOutlineView *view, const OutlineItem &item)
    {
        (void)view, (void)item;
        return {};
    }

    // Drops of the types the view registered: the operation a drop on (item, childIndex) would
    // do (Qt::IgnoreAction refuses it), and whether the drop was taken. childIndex -1: on item.
    virtual Qt::DropAction validateDrop(KSOutlineView *view, const QMimeData *data, const OutlineItem &item, int childIndex)
    {
        (void)view, (void)data, (void)item, (void)childIndex;
        return Qt::IgnoreAction;
    }
    virtual bool acceptDrop(KSOutlineView *view, const QMimeData *data, const OutlineItem &item, int childIndex)
    {
        (void)view, (void)data, (void)item, (void)childIndex;
        return false;
    }
};

class KSOutlineViewDelegate {
public:
    virtual ~KSOutlineViewDelegate() = default;

    virtual bool shouldExpandItem(KSOutlineView *view, const OutlineItem &item)
    {
        (void)view, (void)item;
        return true;
    }
    // Called for every cell just before it is drawn (and when its check state is read).
    virtual void willDisplayCell(KSOutlineView *view, kestora::widgets::CellState &cell, const QString &column,
                                 const OutlineItem &item)
    {
        (void)view, (void)cell, (void)column, (void)item;
    }
    // After every change of the selection, the user's or a program's, but not while a reload
    // puts back the selection it had.
    virtual void selectionDidChange(KSOutlineView *view) { (void)view; }
    // A click on the column's header; the answer is whether the column becomes selected, which
    // this view never does, so it is only the hook for sorting.
    virtual bool shouldSelectTableColumn(KSOutlineView *view, const QString &column)
    {
        (void)view, (void)column;
        return false;
    }
    virtual void itemDidExpand(KSOutlineView *view, const OutlineItem &item) { (void)view, (void)item; }
    virtual void itemDidCollapse(KSOutlineView *view, const OutlineItem &item) { (void)view, (void)item; }
    // true: the delegate dealt with the space key and the view does nothing more with it.
    virtual bool outlineViewShouldIgnoreSpaceKey(KSOutlineView *view)
    {
        (void)view;
        return false;
    }
    // Declared for delegates that want it; the view never asks it.
    virtual bool shouldIgnoreArrowFunctionKey(KSOutlineView *view, char16_t key)
    {
        (void)view, (void)key;
        return false;
    }
};
