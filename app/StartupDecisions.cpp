/*
 * Answers the questions of start-up from values handed in and gives back plain results; removing
 * the old toolbar layout is the one step that writes to the defaults. For the feed,
 * FeedSources::running first collects the facts of this program and machine. feedParameters then
 * turns them into a list, asking archBits for the word size, so sources filled in by hand work
 * just as well.
 */
#include "app/StartupDecisions.h"

#include "app/Versions.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"

#include <QVariantMap>

namespace kestora::app {

bool isSupportedSystem(const platform::SupportedSystemRange &range)
{
    // The range includes its lowest version and excludes its end: from 10.9.0 to 11.0.0, 10.9.0 is
    // supported and 11.0.0 is not. Without an end there is no upper limit.
    if (!VDVersionIsGreaterThanOrEqual(range.version, range.lowest))
        return false;
    return !range.end || VDVersionIsLessThan(range.version, *range.end);
}

IncompatibleSystemAlert incompatibleSystemAlert(const platform::SupportedSystemRange &range,
                                                const QString &applicationShortVersion)
{
    IncompatibleSystemAlert alert;
    alert.message = platform::localizedFormat("This version of Kestora, version %@, is incompatible with %@ %@",
                                              applicationShortVersion, range.name, VDVersionString(range.version));
    alert.informativeText =
        platform::localizedString("Visit our website to check for a newer version of the application.");
    alert.defaultButton = platform::localizedString("Check for Update");
    alert.alternateButton = platform::localizedString("Cancel");
    return alert;
}

bool shouldRemoveToolbarConfiguration(const platform::Defaults &defaults)
{
    if (!defaults.objectForKey(kToolbarConfigurationKey).isValid())
        return false;
    const QString version = defaults.stringForKey(kPreferencesApplicationVersionKey);
    // Just a null text counts as no version; an empty one that is not null is still parsed and
    // compared.
    if (version.isNull())
        return false;
    return VDVersionIsLessThan(VDVersionFromString(version), VDVersionMake(3, 0, 0));
}

bool removeOutdatedToolbarConfiguration(platform::Defaults &defaults)
{
    if (!shouldRemoveToolbarConfiguration(defaults))
        return false;
    defaults.removeObjectForKey(kToolbarConfigurationKey);
    return true;
}

bool applicationOpenUntitledFileAnswer(const platform::Defaults &defaults)
{
    // The preference is turned round: when it is on, the answer is false, which leaves the
    // untitled collection to be opened.
    return !defaults.boolForKey(kNewDocumentAtStartupKey);
}

FeedSources FeedSources::running(const platform::Bundle &bundle, const platform::Defaults &defaults)
{
    FeedSources sources;
    sources.bundleName = bundle.name();
    sources.appId = bundle.stringForInfoDictionaryKey(QStringLiteral("VDAppID"));
    sources.shortVersion = bundle.shortVersion();
    sources.gestalt = SystemVersionSource::running().gestalt;
    // The one control this system can answer is whether the machine is a 64-bit one.
    const bool is64Bit = platform::SystemInfo::current().is64BitMachine();
    // The flag is captured by value, so the function stays usable after this call returns. Other
    // names give none, which makes archBits go on to its next name.
    sources.sysctl = [is64Bit](const char *name) -> std::optional<std::int32_t> {
        if (qstrcmp(name, "hw.cpu64bit_capable") == 0)
            return is64Bit ? 1 : 0;
        return std::nullopt;
    };
    sources.languages = defaults.stringArrayForKey(QStringLiteral("AppleLanguages"));
    return sources;
}

QString archBits(const FeedSources &sources)
{
    if (sources.sysctl) {
        // The first name that answers decides, even with 0: a 0 from the first gives "32" and the
        // other two are not asked.
        for (const char *name : {"hw.cpu64bit_capable", "hw.optional.x86_64", "hw.optional.64bitops"}) {
            if (const std::optional<std::int32_t> value = sources.sysctl(name))
                return *value == 1 ? QStringLiteral("64") : QStringLiteral("32");
        }
    }
    return QStringLiteral("32");
}

QVariantList feedParameters(const FeedSources &sources, bool sendingSystemProfile)
{
    QVariantList parameters;
    const auto add = [&parameters](const char *key, const QString &value) {
        // A null value leaves its key out of the list, while an empty one is still sent.
        if (!value.isNull())
            parameters.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("value"), value}});
    };
    add("app", sources.bundleName);
    add("appid", sources.appId);
    add("appver", sources.shortVersion);
    // A missing part counts as 0, so 10, 15 and none give "10.15.0".
    add("osver", QStringLiteral("%1.%2.%3")
                     .arg(sources.gestalt[0].value_or(0))
                     .arg(sources.gestalt[1].value_or(0))
                     .arg(sources.gestalt[2].value_or(0)));
    add("arch", QStringLiteral("Intel"));
    add("archbits", archBits(sources));
    add("lang", sources.languages.isEmpty() ? QString() : sources.languages.first());
    add("profile", sendingSystemProfile ? QStringLiteral("true") : QStringLiteral("false"));
    return parameters;
}

std::uint8_t VDByteFromHexPair(QChar high, QChar low)
{
    const auto nibble = [](QChar c) -> std::uint8_t {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return std::uint8_t(u - u'0');
        if (u >= u'a' && u <= u'f')
            return std::uint8_t(u - u'a' + 10);
        if (u >= u'A' && u <= u'F')
            return std::uint8_t(u - u'A' + 10);
        return 0;
    };
    // The first digit fills the upper four bits: '7' and 'F' give 7 * 16 + 15 = 127, and 'A' and
    // 'x' give 160.
    return std::uint8_t(nibble(high) << 4 | nibble(low));
}

} // namespace kestora::app
