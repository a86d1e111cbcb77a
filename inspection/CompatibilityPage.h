#pragma once

// The web page about documents made by Illustrator versions the application can't scan, and
// where the panel that offers it goes on the screen.
//
// The page's address is the bundle's page followed by a query: "appVersion" (left out without
// an application version), "docCreatorTool" (left out without a creator tool), "platform" and
// "docStatus", in that order. The creator tool is text from the document, so every value is
// percent-escaped with only the unreserved characters (letters, digits, "-._~") kept as they
// are: an "&", "=", "#" or "+" in it stays inside its value.
//
// Placement is plain geometry over screen rectangles (Qt's coordinates; the rules don't depend
// on the direction of the axes), worked in single precision.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace CompatibilityPage {

inline constexpr const char *Platform = "mac";
inline constexpr const char *DocStatus = "unsupported";

QString percentEscaped(const QString &value);
QString query(const QString &appVersion, const QString &creatorTool);
// page + "?" + query; empty when there is no page, which then can't be opened.
QString url(const QString &page, const QString &appVersion, const QString &creatorTool);

} // namespace CompatibilityPage

namespace CompatibilityPanelPlacement {

// The origin that centres a panel of the size in rect.
QPointF centeredIn(const QRectF &rect, const QSizeF &panel);
// The panel moved into screen, unless it lies inside already. A panel larger than the screen
// gets its far edge on the screen's and its origin off it.
QRectF movedToVisible(const QRectF &panel, const QRectF &screen);
// Over a window: centred on the window's frame, then kept on the window's screen.
QRectF overWindow(const QSizeF &panel, const QRectF &windowFrame, const QRectF &screen);
// Without a window: centred on the main screen, as it comes.
QRectF onMainScreen(const QSizeF &panel, const QRectF &mainScreen);

} // namespace CompatibilityPanelPlacement
