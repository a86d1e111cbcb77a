#pragma once

// What the welcome panel decides apart from any window: the facts it posts to its page, how it
// was asked for, whether it opens at launch (remembered per page version), which navigations
// its web view may follow, and where on the screen it goes.

#include "app/StartupDecisions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <cstdint>

namespace kestora::platform {
class Bundle;
class Defaults;
}

namespace kestora::app {

inline const QString kShowAtStartupEntriesKey = QStringLiteral("Show At Startup Entries");
inline const QString kWelcomeScreenUrlKey = QStringLiteral("VDWelcomeScreenURL");
inline const QString kWelcomeScreenVersionKey = QStringLiteral("VDWelcomeScreenVersion");
inline const QString kAppIdKey = QStringLiteral("VDAppID");

// How the panel was asked for.
enum WelcomeShowRef : std::int32_t { WelcomeShowFirst = 0, WelcomeShowAuto = 1, WelcomeShowManual = 2 };

// "first", "auto", "manual", else "unknown".
QString welcomeShowName(std::int32_t showRef);
// First when nothing is stored for this page version; else automatic without a sender (at
// launch), manual with one (the menu).
std::int32_t welcomeShowRef(bool entryStored, bool hasSender);

using WelcomeFields = QList<QPair<QString, QString>>;
// app, appid, appver, osver, arch, archbits, lang, show in this order; the bundle's missing
// values and a missing language are left out.
WelcomeFields welcomeAppInfo(const FeedSources &sources, std::int32_t showRef);
// "key=value" pairs joined by "&", written as they are (the page reads them so), in UTF-8.
QByteArray welcomeRequestBody(const WelcomeFields &fields);

// The show-at-startup choice of the bundle's page version. Without a page version there is no
// entry to keep: nothing is stored and the panel does not open by itself.
QString welcomeScreenVersion(const platform::Bundle &bundle);
QVariant showAtStartupEntry(const platform::Defaults &defaults, const platform::Bundle &bundle);
bool showAtStartup(const platform::Defaults &defaults, const platform::Bundle &bundle);
// Stores the flag for this page version, leaving other versions' entries as they are.
void setShowAtStartup(platform::Defaults &defaults, const platform::Bundle &bundle, bool flag);

// What the panel does with a navigation its web view asks about.
enum class WelcomeLinkDecision {
    LoadInPanel,    // the welcome page's own host
    OpenExternally, // a link the user clicked, to a web or mail address elsewhere
    Refuse,         // anything else: a frame, a script or a redirect going elsewhere
    Diagnostics,    // the network-diagnostics tool, which this system does not have: refused
};
enum class WelcomeNavigation { LinkClicked, Other };
WelcomeLinkDecision welcomeLinkPolicy(const QUrl &url, const QString &welcomeHost, WelcomeNavigation kind,
                                      bool isMainFrame);

// The panel's frame for its size on a screen: centred across, its centre 40% down the screen
// (60% up from the bottom).
QRect welcomePanelPlacement(const QRect &screen, const QSize &panel);

} // namespace kestora::app
