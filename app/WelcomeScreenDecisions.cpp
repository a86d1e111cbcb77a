/*
 * Works out the welcome panel's request fields, its show-at-startup choice, its link policy and
 * its position, without touching a window. The startup functions share one stored dictionary keyed
 * by the bundle's page version, and showAtStartupEntry is the common read for both the question
 * and the setter. The fields from welcomeAppInfo have the form that welcomeRequestBody turns into
 * bytes.
 */
#include "app/WelcomeScreenDecisions.h"

#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"

#include <cmath>

namespace kestora::app {

QString welcomeShowName(std::int32_t showRef)
{
    switch (showRef) {
    case WelcomeShowFirst:
        return QStringLiteral("first");
    case WelcomeShowAuto:
        return QStringLiteral("auto");
    case WelcomeShowManual:
        return QStringLiteral("manual");
    default:
        return QStringLiteral("unknown");
    }
}

std::int32_t welcomeShowRef(bool entryStored, bool hasSender)
{
    // A missing entry outranks the sender, so even a request from the menu counts as the first one
    // until something is stored.
    if (!entryStored)
        return WelcomeShowFirst;
    return hasSender ? WelcomeShowManual : WelcomeShowAuto;
}

WelcomeFields welcomeAppInfo(const FeedSources &sources, std::int32_t showRef)
{
    WelcomeFields fields;
    // The feed parameters carry the same facts; the page takes them without "profile".
    for (const QVariant &pair : feedParameters(sources, false)) {
        const QVariantMap map = pair.toMap();
        const QString key = map.value(QStringLiteral("key")).toString();
        if (key != QLatin1String("profile"))
            fields.append({key, map.value(QStringLiteral("value")).toString()});
    }
    fields.append({QStringLiteral("show"), welcomeShowName(showRef)});
    return fields;
}

QByteArray welcomeRequestBody(const WelcomeFields &fields)
{
    QString text;
    for (const auto &[key, value] : fields) {
        // Testing the text is enough to place separators, because each pair adds at least its "=".
        if (!text.isEmpty())
            text += u'&';
        text += key + u'=' + value;
    }
    return text.toUtf8();
}

QString welcomeScreenVersion(const platform::Bundle &bundle)
{
    return bundle.stringForInfoDictionaryKey(kWelcomeScreenVersionKey);
}

QVariant showAtStartupEntry(const platform::Defaults &defaults, const platform::Bundle &bundle)
{
    const QString version = welcomeScreenVersion(bundle);
    // The invalid value returned here looks the same as "nothing stored for this version", so
    // callers that must tell the two apart check the version themselves.
    if (version.isEmpty())
        return {};
    return defaults.dictionaryForKey(kShowAtStartupEntriesKey).value(version);
}

bool showAtStartup(const platform::Defaults &defaults, const platform::Bundle &bundle)
{
    // Without this check a missing version would read as a missing entry, and the last line would
    // answer true.
    if (welcomeScreenVersion(bundle).isEmpty())
        return false;
    const QVariant entry = showAtStartupEntry(defaults, bundle);
    // No stored choice means the panel opens; only a stored false keeps it closed.
    return !entry.isValid() || platform::Defaults::boolFromValue(entry);
}

void setShowAtStartup(platform::Defaults &defaults, const platform::Bundle &bundle, bool flag)
{
    const QString version = welcomeScreenVersion(bundle);
    if (version.isEmpty())
        return;
    const QVariant entry = showAtStartupEntry(defaults, bundle);
    // An unchanged choice is not written again. A missing entry is written even for true, though
    // showAtStartup already answers true, so that the version has an entry from then on.
    if (entry.isValid() && platform::Defaults::boolFromValue(entry) == flag)
        return;
    // The whole dictionary is read, changed and written back, since storing only the new pair
    // would drop the other versions' choices.
    QVariantMap entries = defaults.dictionaryForKey(kShowAtStartupEntriesKey);
    entries.insert(version, flag);
    defaults.setValue(kShowAtStartupEntriesKey, entries);
}

WelcomeLinkDecision welcomeLinkPolicy(const QUrl &url, const QString &welcomeHost, WelcomeNavigation kind,
                                      bool isMainFrame)
{
    if (url.toString().startsWith(QLatin1String("network-diagnostics:")))
        return WelcomeLinkDecision::Diagnostics;
    // The empty-host test matters: a mailto address has no host and would otherwise match an empty
    // welcomeHost. Kind and frame play no part here, so redirects and frames on the page's own
    // host load too.
    if (!url.host().isEmpty() && url.host().compare(welcomeHost, Qt::CaseInsensitive) == 0)
        return WelcomeLinkDecision::LoadInPanel;
    const QString scheme = url.scheme().toLower();
    const bool webOrMail = scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto");
    // Only the user's own click in the page itself leaves the panel; a frame or a script must not
    // open the browser by itself.
    if (kind == WelcomeNavigation::LinkClicked && isMainFrame && webOrMail)
        return WelcomeLinkDecision::OpenExternally;
    return WelcomeLinkDecision::Refuse;
}

QRect welcomePanelPlacement(const QRect &screen, const QSize &panel)
{
    // On a 1920 by 1080 screen at 0,0 a 600 by 400 panel gets left 960 - 300 = 660 and top 432 -
    // 200 = 232. Adding the screen's origin keeps this right on a second screen.
    const int left = int(std::lround(screen.x() + 0.5 * screen.width() - 0.5 * panel.width()));
    const int top = int(std::lround(screen.y() + 0.4 * screen.height() - 0.5 * panel.height()));
    return QRect(QPoint(left, top), panel);
}

} // namespace kestora::app
