#pragma once

// Where the preferences window goes when it takes another pane's size: its top edge and its
// horizontal centre stay put. In Qt's coordinates (y grows downwards) keeping the top edge means
// keeping y.

#include <QRect>
#include <QSize>

#include <optional>

namespace kestora::app {

// frame: the window's frame (frameGeometry()); content: the size of its content area now;
// pane: the size the content area takes. Answers the new frame.
QRect preferencesFrameForPane(const QRect &frame, const QSize &content, const QSize &pane);

// The pane a toolbar item's tag shows: none or 0 General (0), 1 Processing (1), else Defaults (2).
int preferencesPaneForTag(std::optional<int> tag);

} // namespace kestora::app
