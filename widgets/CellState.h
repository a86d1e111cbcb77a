#pragma once

// What a list decorates a cell with just before it is drawn: one fresh state per cell and draw,
// filled from the column's settings and then by the view's delegate.

#include <QImage>
#include <QMetaType>
#include <Qt>

namespace kestora::widgets {

struct CellState {
    enum CheckState { Mixed = -1, Off = 0, On = 1 };

    QImage image;             // beside the text (name cells) or alone (image cells); null: none
    bool enabled = true;      // a disabled check box cannot be clicked
    int state = Off;          // of check cells
    bool allowsMixedState = false; // a mixed state shows as on when the cell does not allow it
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool isTruncated = false; // set by whoever measured the text against its room

    // The state a check cell shows.
    int shownState() const { return (state == Mixed && !allowsMixedState) ? On : state; }
};

} // namespace kestora::widgets

Q_DECLARE_METATYPE(kestora::widgets::CellState)
