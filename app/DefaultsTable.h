#pragma once

// Every user default of the application with the value it is registered with, in one place.
// The three preference panes answer their +userDefaults from here when they come, and start-up
// registers the merge of them (KSRegisterDefaults) before any document or window is made.

#include <QString>
#include <QVariantMap>

namespace kestora::platform {
class Defaults;
}

namespace kestora::app {

// The text a Spotlight scope of the "Locate File Default Search Scopes" array is stored as.
inline const QString kMDQueryScopeHome = QStringLiteral("kMDQueryScopeHome");

// "Preferences Application Version" alone: the running short version (nothing without one).
QVariantMap applicationVersionDefaults(const QString &shortVersion);
// The start-up and document-window settings (the General pane).
QVariantMap PrefGeneralControllerUserDefaults();
// The scanning, collecting and locating settings (the Processing pane).
QVariantMap PrefProcessingControllerUserDefaults();
// What every new collection starts with (the Defaults pane).
QVariantMap PrefDefaultsControllerUserDefaults();

// The four dictionaries merged in registration order (a later one replaces an equal key).
QVariantMap registrationDefaults(const QString &shortVersion);

// Registers registrationDefaults with the bundle's short version on defaults.
void KSRegisterDefaults(platform::Defaults &defaults);
void KSRegisterDefaults(platform::Defaults &defaults, const QString &shortVersion);

} // namespace kestora::app
