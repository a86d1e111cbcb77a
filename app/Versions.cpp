/*
 * Makes, compares, writes and reads three-part versions, and answers questions about the running
 * system's version from a SystemVersionSource. VDCurrentOperatingSystemVersion chooses the triple,
 * VDSystemVersionInfo puts it in a map with its texts, and the single-value getters read that map.
 * The system comparisons build on those getters and end in VDVersionCompare, so one ordering rules
 * throughout. The running machine's facts are gathered on first use and then kept. VDVersionInfo
 * holds a triple of its own, which the free functions do not consult.
 */
#include "app/Versions.h"

#include "platform/core/Bundle.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestora::app {

VDVersion VDVersionMake(std::int64_t major, std::int64_t minor, std::int64_t patch)
{
    return VDVersion{major, minor, patch};
}

int VDVersionCompare(const VDVersion &a, const VDVersion &b)
{
    // Walks the parts through member pointers, and the first difference decides. For 10.9.5
    // against 10.10.0 the majors tie, 9 < 10 gives -1, and the patch is not looked at.
    for (const auto part : {&VDVersion::major, &VDVersion::minor, &VDVersion::patch}) {
        if (a.*part != b.*part)
            return a.*part < b.*part ? -1 : 1;
    }
    return 0;
}

bool VDVersionIsGreaterThan(const VDVersion &a, const VDVersion &b) { return VDVersionCompare(a, b) > 0; }
bool VDVersionIsGreaterThanOrEqual(const VDVersion &a, const VDVersion &b) { return VDVersionCompare(a, b) >= 0; }
bool VDVersionIsEqual(const VDVersion &a, const VDVersion &b) { return VDVersionCompare(a, b) == 0; }
bool VDVersionIsLessThanOrEqual(const VDVersion &a, const VDVersion &b) { return VDVersionCompare(a, b) <= 0; }
bool VDVersionIsLessThan(const VDVersion &a, const VDVersion &b) { return VDVersionCompare(a, b) < 0; }

QString VDVersionString(const VDVersion &version)
{
    return VDVersionStringForcingPatch(false, version);
}

QString VDVersionStringForcingPatch(bool force, const VDVersion &version)
{
    // A patch of 0 or below is hidden unless forced: 12.3.0 is written "12.3", or "12.3.0" with
    // force.
    if (force || version.patch > 0)
        return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
    return QStringLiteral("%1.%2").arg(version.major).arg(version.minor);
}

namespace {

// A text's integer value as the Foundation reads it: blanks first, a sign, then digits up to the
// first other character; past the 32-bit range the nearest limit.
std::int64_t integerValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    // At most one sign is taken, so "--5" stops at the second sign and reads as 0.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // The positive limit is 2147483647. The running value may go one past it, to 2147483648,
    // because the negative range reaches one further. The type is 64 bits wide, so even 2147483648
    // * 10 + 9 fits before it is capped again.
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit + 1)
            value = limit + 1; // keeps the arithmetic bounded on any length of digits
    }
    // "-9999999999" is held at 2147483648 in the loop and becomes -2147483648, while the same
    // digits without the sign end at 2147483647.
    if (negative)
        return -std::min(value, limit + 1);
    return std::min(value, limit);
}

} // namespace

VDVersion VDVersionFromString(const QString &text)
{
    // Components missing from the text keep what this triple starts with, so the result relies on
    // its parts starting at 0.
    VDVersion version;
    std::int64_t *parts[] = {&version.major, &version.minor, &version.patch};
    int index = 0;
    // Empty components are kept by the tokenizer, so in "10..5" the middle one reads as 0 and the
    // 5 still lands in the patch.
    for (const QStringView component : QStringView(text).tokenize(u'.')) {
        if (index == 3)
            break;
        *parts[index++] = integerValue(component);
    }
    return version;
}

// ---- the running system

SystemVersionSource SystemVersionSource::fromSystemInfo(const platform::SystemInfo &info)
{
    SystemVersionSource source;
    // The Gestalt parts are 32 bits wide, so larger values are pinned to the limits instead of
    // wrapping in the cast. The process information's version below is passed on unclamped.
    const auto clamp = [](std::int64_t part) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(part, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    source.gestalt = {clamp(info.version.major), clamp(info.version.minor), clamp(info.version.patch)};
    source.processInfoVersion = info.version;
    // An empty text stays absent, which makes VDSystemVersionInfo fall back to the triple's text
    // and leave out "fullVersionString".
    if (!info.fullVersionString.isEmpty())
        source.operatingSystemVersionString = info.fullVersionString;
    source.appKitVersionNumber = kToolkitVersionNumber;
    return source;
}

const SystemVersionSource &SystemVersionSource::running()
{
    static const SystemVersionSource source = fromSystemInfo(platform::SystemInfo::current());
    return source;
}

VDVersion VDCurrentOperatingSystemVersion(const SystemVersionSource &source)
{
    // Only the whole part counts, so 1265.2 still takes the Gestalt parts and 1266.0 takes the
    // process information.
    if (std::floor(source.appKitVersionNumber) <= 1265) {
        return VDVersionMake(source.gestalt[0].value_or(0), source.gestalt[1].value_or(0),
                             source.gestalt[2].value_or(0));
    }
    return source.processInfoVersion.value_or(VDVersion{});
}

// Callers share one changeable object, so a version set through it is what later readers of the
// shared object get.
VDVersionInfo &VDVersionInfo::sharedVersionInfo()
{
    static VDVersionInfo shared; // a function-local static is made once, whichever thread asks first
    return shared;
}

VDVersionInfo::VDVersionInfo(const SystemVersionSource &source)
    : m_currentOperatingSystemVersion(VDCurrentOperatingSystemVersion(source))
{
}

QVariantMap VDSystemVersionInfo(const SystemVersionSource &source)
{
    const VDVersion version = VDCurrentOperatingSystemVersion(source);
    // Where std::int64_t is long, the cast gives the long long that QVariant has a constructor
    // for.
    QVariantMap info{
        {QStringLiteral("major"), qint64(version.major)},
        {QStringLiteral("minor"), qint64(version.minor)},
        {QStringLiteral("patch"), qint64(version.patch)},
    };
    QString versionString = VDVersionString(version);
    if (source.operatingSystemVersionString) {
        const QString &full = *source.operatingSystemVersionString;
        // "Version 12 (x)" splits into "Version", "12" and "(x)", giving "12". Skipping empty
        // parts keeps a double space from yielding an empty second word, and a one-word text
        // leaves the triple's text in place.
        const QStringList words = full.split(u' ', Qt::SkipEmptyParts);
        if (words.size() >= 2)
            versionString = words.at(1);
        info.insert(QStringLiteral("fullVersionString"), full);
    }
    info.insert(QStringLiteral("versionString"), versionString);
    return info;
}

QString VDSystemVersionString(const SystemVersionSource &source)
{
    return VDSystemVersionInfo(source).value(QStringLiteral("versionString")).toString();
}

QString VDSystemFullVersionString(const SystemVersionSource &source)
{
    // When the key was left out, the lookup gives an invalid value and this returns an empty text.
    return VDSystemVersionInfo(source).value(QStringLiteral("fullVersionString")).toString();
}

std::int64_t VDSystemMajorVersion(const SystemVersionSource &source)
{
    return VDSystemVersionInfo(source).value(QStringLiteral("major")).toLongLong();
}

std::int64_t VDSystemMinorVersion(const SystemVersionSource &source)
{
    return VDSystemVersionInfo(source).value(QStringLiteral("minor")).toLongLong();
}

std::int64_t VDSystemPatchVersion(const SystemVersionSource &source)
{
    return VDSystemVersionInfo(source).value(QStringLiteral("patch")).toLongLong();
}

int VDCompareSystemVersion(const VDVersion &given, const SystemVersionSource &source)
{
    const VDVersion system =
        VDVersionMake(VDSystemMajorVersion(source), VDSystemMinorVersion(source), VDSystemPatchVersion(source));
    return VDVersionCompare(given, system);
}

bool VDSystemVersionIsLowerThan(const VDVersion &given, const SystemVersionSource &source)
{
    // The comparison puts the given version first, so the signs look reversed: on a 12.4 system a
    // given 13.0 compares as 1, meaning the system is lower.
    return VDCompareSystemVersion(given, source) > 0;
}
bool VDSystemVersionIsAtMost(const VDVersion &given, const SystemVersionSource &source)
{
    return VDCompareSystemVersion(given, source) >= 0;
}
bool VDSystemVersionIsEqualTo(const VDVersion &given, const SystemVersionSource &source)
{
    return VDCompareSystemVersion(given, source) == 0;
}
bool VDSystemVersionIsAtLeast(const VDVersion &given, const SystemVersionSource &source)
{
    return VDCompareSystemVersion(given, source) <= 0;
}
bool VDSystemVersionIsHigherThan(const VDVersion &given, const SystemVersionSource &source)
{
    return VDCompareSystemVersion(given, source) < 0;
}
bool VDSystemVersionIsBetween(const VDVersion &upper, const VDVersion &lower, const SystemVersionSource &source)
{
    // On a 12.0 system, upper 13.0 and lower 11.0 give true. Passing them the other way round
    // fails at once, as 11.0 is not at or above 12.0.
    return VDSystemVersionIsAtMost(upper, source) && VDSystemVersionIsAtLeast(lower, source);
}

// Taking the whole part keeps point releases with their major one: 949.5 still passes, 950.0 does
// not.
bool VDIsLeopardOrEarlier(double appKitVersionNumber) { return std::floor(appKitVersionNumber) <= 949; }
bool VDIsSnowLeopardOrEarlier(double appKitVersionNumber) { return std::floor(appKitVersionNumber) <= 1038; }

QString VDApplicationShortVersion() { return VDApplicationShortVersion(platform::Bundle::main()); }
QString VDApplicationShortVersion(const platform::Bundle &bundle) { return bundle.shortVersion(); }

} // namespace kestora::app
