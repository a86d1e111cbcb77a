/*
 * Builds the table of default values, one dictionary per group of settings, and registers their
 * merge in a single call. registrationDefaults() only assembles the map; the KSRegisterDefaults()
 * overloads are what touch the defaults store.
 */
#include "app/DefaultsTable.h"

#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"

#include <QVariantList>

namespace kestora::app {

QVariantMap applicationVersionDefaults(const QString &shortVersion)
{
    // A bundle without a short version registers nothing here: a null would read back as a
    // stored-looking empty text.
    if (shortVersion.isEmpty())
        return {};
    return {{QStringLiteral("Preferences Application Version"), shortVersion}};
}

QVariantMap PrefGeneralControllerUserDefaults()
{
    // "Check for update at startup" is deliberately absent: it reads NO until something sets it.
    return {
        {QStringLiteral("New Document At Startup"), true},
        {QStringLiteral("Documents Open with Info Shown"), true},
        {QStringLiteral("Ask To Save Modified Untitled Documents Before Closing"), true},
        {QStringLiteral("Documents Open with Cover Flow"), true},
    };
}

QVariantMap PrefProcessingControllerUserDefaults()
{
    // Deep scanning is the one switch in these tables that is registered as off. The search scopes
    // are a list, even with a single entry, so readers must expect an array.
    return {
        {QStringLiteral("Scan Document When Added"), true},
        {QStringLiteral("Scan Placed Images For Fonts"), true},
        {QStringLiteral("Scan for Embedded Images"), true},
        {QStringLiteral("Reveal Folder After Collection"), true},
        {QStringLiteral("Locate Missing Images in Same Folder as Document"), true},
        {QStringLiteral("Enable Deep Scanning"), false},
        {QStringLiteral("Auto Activate Missing Fonts"), true},
        {QStringLiteral("Locate File Default Search Scopes"), QVariantList{kMDQueryScopeHome}},
    };
}

// The instructions file name is translated when this function runs: an untranslated "Instructions"
// becomes "Instructions.txt", and another language gives another name.
QVariantMap PrefDefaultsControllerUserDefaults()
{
    // One implicitly shared string serves the ten text settings below.
    const QString empty = QString(QLatin1String(""));
    return {
        {QStringLiteral("Include Instructions"), true},
        // The translation is an argument, never the format: a translated "Instructions" holding
        // a "%" stays text.
        {QStringLiteral("Instructions Filename"),
         platform::format(QStringLiteral("%@.txt"), platform::localizedString("Instructions"))},
        {QStringLiteral("Include Notes"), true},
        {QStringLiteral("Default Notes"), empty},
        {QStringLiteral("Include Contact Info"), true},
        {QStringLiteral("Contact Info Contact"), empty},
        {QStringLiteral("Contact Info Company"), empty},
        {QStringLiteral("Contact Info Address 1"), empty},
        {QStringLiteral("Contact Info Address 2"), empty},
        {QStringLiteral("Contact Info Address 3"), empty},
        {QStringLiteral("Contact Info Phone"), empty},
        {QStringLiteral("Contact Info Mobile"), empty},
        {QStringLiteral("Contact Info Fax"), empty},
        {QStringLiteral("Contact Info Email"), empty},
        {QStringLiteral("Include Log"), true},
    };
}

// The groups hold 4, 8 and 15 keys with no overlap, so the result has 28 entries with a short
// version and 27 without one.
QVariantMap registrationDefaults(const QString &shortVersion)
{
    QVariantMap merged = applicationVersionDefaults(shortVersion);
    for (const QVariantMap &pane :
         {PrefGeneralControllerUserDefaults(), PrefProcessingControllerUserDefaults(), PrefDefaultsControllerUserDefaults()}) {
        // insert() overwrites an existing key, which is what gives later groups precedence. Adding
        // a key that another group already uses would therefore silently replace its value.
        for (auto it = pane.cbegin(); it != pane.cend(); ++it)
            merged.insert(it.key(), it.value());
    }
    return merged;
}

void KSRegisterDefaults(platform::Defaults &defaults, const QString &shortVersion)
{
    defaults.registerDefaults(registrationDefaults(shortVersion));
}

// Takes the version from the main bundle; the other overload lets a caller supply the version of a
// different bundle, as the application controller does.
void KSRegisterDefaults(platform::Defaults &defaults)
{
    KSRegisterDefaults(defaults, platform::Bundle::main().shortVersion());
}

} // namespace kestora::app
