#pragma once

// What start-up decides, apart from any window: whether the system is one the program runs on
// (and the alert when it is not), whether the document window's saved toolbar layout is too old
// to keep, whether an untitled collection opens, and the parameters an update feed request
// carries.

#include "platform/core/SystemInfo.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace kestora::platform {
class Bundle;
class Defaults;
}

namespace kestora::app {

inline const QString kPreferencesApplicationVersionKey = QStringLiteral("Preferences Application Version");
inline const QString kNewDocumentAtStartupKey = QStringLiteral("New Document At Startup");
// The document window's toolbar saves its layout under this key.
inline const QString kToolbarConfigurationKey = QStringLiteral("NSToolbar Configuration myToolbar");

// A refused start ends the process with this status: a refusal is a failure, not a clean run.
inline constexpr int kUnsupportedSystemExitStatus = 1;

bool isSupportedSystem(const platform::SupportedSystemRange &range);

struct IncompatibleSystemAlert {
    QString message;
    QString informativeText;
    QString defaultButton;   // "Check for Update"
    QString alternateButton; // "Cancel"
};
IncompatibleSystemAlert incompatibleSystemAlert(const platform::SupportedSystemRange &range,
                                                const QString &applicationShortVersion);

// Layouts saved before 3.0 go. The stored version (else the registered one) is compared as a
// version, so "10.0" is newer than "3.0"; with no version at all the layout stays.
bool shouldRemoveToolbarConfiguration(const platform::Defaults &defaults);
// Removes the layout when shouldRemoveToolbarConfiguration says so; true when it did.
bool removeOutdatedToolbarConfiguration(platform::Defaults &defaults);

// The answer to "open an untitled collection?": true means dealt with, open nothing.
bool applicationOpenUntitledFileAnswer(const platform::Defaults &defaults);

// What the feed parameters are made of.
struct FeedSources {
    QString bundleName;    // null: absent
    QString appId;         // null: absent
    QString shortVersion;  // null: absent
    std::array<std::optional<std::int32_t>, 3> gestalt;
    // A 32-bit system control value by name; none when the name is unknown.
    std::function<std::optional<std::int32_t>(const char *name)> sysctl;
    QStringList languages; // most preferred first

    // This program on this machine.
    static FeedSources running(const platform::Bundle &bundle, const platform::Defaults &defaults);
};

// "64" when the first of the 64-bit controls that answers gives 1, else "32".
QString archBits(const FeedSources &sources);
// {"key", "value"} maps in a fixed order: app, appid, appver, osver, arch, archbits, lang,
// profile; the bundle's missing values and a missing language are left out.
QVariantList feedParameters(const FeedSources &sources, bool sendingSystemProfile);

// Two hexadecimal digits as one byte; any other character counts as 0.
std::uint8_t VDByteFromHexPair(QChar high, QChar low);

} // namespace kestora::app
