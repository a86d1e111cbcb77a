/*
 * Builds a page address with an escaped query and works out where a panel goes, as free functions
 * that share no state. url() joins the page to query(), which sends each value through
 * percentEscaped(). Placement starts from centeredIn(); overWindow() then passes the result
 * through movedToVisible(), while onMainScreen() leaves it as it is.
 */
#include "inspection/CompatibilityPage.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace CompatibilityPage {

QString percentEscaped(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString query(const QString &appVersion, const QString &creatorTool)
{
    QStringList parameters;
    const auto add = [&](const char *name, const QString &value) {
        parameters << QString::fromLatin1(name) + QLatin1Char('=') + percentEscaped(value);
    };
    if (!appVersion.isEmpty())
        add("appVersion", appVersion);
    if (!creatorTool.isEmpty())
        add("docCreatorTool", creatorTool);
    add("platform", QString::fromLatin1(Platform));
    add("docStatus", QString::fromLatin1(DocStatus));
    return parameters.join(QLatin1Char('&'));
}

QString url(const QString &page, const QString &appVersion, const QString &creatorTool)
{
    if (page.isEmpty())
        return {};
    // The "?" is added unconditionally, so page has to come without a query of its own.
    return page + QLatin1Char('?') + query(appVersion, creatorTool);
}

} // namespace CompatibilityPage

namespace CompatibilityPanelPlacement {

QPointF centeredIn(const QRectF &rect, const QSizeF &panel)
{
    const float x = float(rect.x()) + float(rect.width()) / 2 - float(panel.width()) / 2;
    const float y = float(rect.y()) + float(rect.height()) / 2 - float(panel.height()) / 2;
    return {x, y};
}

QRectF movedToVisible(const QRectF &panel, const QRectF &screen)
{
    if (screen.contains(panel))
        return panel;
    const float sx = float(screen.x());
    const float sy = float(screen.y());
    // The minimum is taken last, so the far edge wins when the panel is too large: on a screen
    // from 0 to 1000, a panel 1200 wide at x 50 keeps 50 after the maximum, then moves to 1000 -
    // 1200 = -200.
    const float x = std::min(std::max(float(panel.x()), sx), sx + float(screen.width()) - float(panel.width()));
    const float y = std::min(std::max(float(panel.y()), sy), sy + float(screen.height()) - float(panel.height()));
    return {QPointF(x, y), panel.size()};
}

QRectF overWindow(const QSizeF &panel, const QRectF &windowFrame, const QRectF &screen)
{
    return movedToVisible(QRectF(centeredIn(windowFrame, panel), panel), screen);
}

QRectF onMainScreen(const QSizeF &panel, const QRectF &mainScreen)
{
    return {centeredIn(mainScreen, panel), panel};
}

} // namespace CompatibilityPanelPlacement
