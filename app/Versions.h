#pragma once

// Version triples (made, compared, written and read back), the running system's version with
// its texts, and the display titles of mixed-case keys ("CreatorTool" is "Creator Tool").
//
// Everything that asks the running system goes through a SystemVersionSource, so the choice
// between its answers can be made over any facts; running() gives this machine's.

#include "platform/core/DisplayTitles.h"
#include "platform/core/SystemInfo.h"

#include <QString>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <optional>

namespace kestora::platform {
class Bundle;
}

namespace kestora::app {

using VDVersion = platform::VersionTriple;

VDVersion VDVersionMake(std::int64_t major, std::int64_t minor, std::int64_t patch);
// -1, 0 or 1; major first, then minor, then patch, each as a number.
int VDVersionCompare(const VDVersion &a, const VDVersion &b);
bool VDVersionIsGreaterThan(const VDVersion &a, const VDVersion &b);
bool VDVersionIsGreaterThanOrEqual(const VDVersion &a, const VDVersion &b);
bool VDVersionIsEqual(const VDVersion &a, const VDVersion &b);
bool VDVersionIsLessThanOrEqual(const VDVersion &a, const VDVersion &b);
bool VDVersionIsLessThan(const VDVersion &a, const VDVersion &b);
// "major.minor", with ".patch" only when the patch is above 0.
QString VDVersionString(const VDVersion &version);
// Three parts when force is set or the patch is above 0.
QString VDVersionStringForcingPatch(bool force, const VDVersion &version);
// The first three "."-separated components, each read for its integer value (blanks before
// it skipped, a sign, the leading digits; no digits is 0; beyond the 32-bit range it stops at
// the nearest limit); missing components are 0. So "10..5" is 10.0.5 and "7rc1" is 7.0.0.
// The system facts' parseVersionTriple stops at the first part that is not a number instead.
VDVersion VDVersionFromString(const QString &text);

// What the running system tells about its version, in the forms the choice below weighs.
struct SystemVersionSource {
    // The three Gestalt-style parts; a part whose call failed is absent (and counts as 0).
    std::array<std::optional<std::int32_t>, 3> gestalt;
    // The process information's version; absent when there is no process information.
    std::optional<VDVersion> processInfoVersion;
    // The process information's version text ("Version 12 (…)"); absent when there is none.
    std::optional<QString> operatingSystemVersionString;
    // The toolkit's release number the choice of source is made by.
    double appKitVersionNumber = 0;

    // This machine: the system facts' version and texts, with a toolkit number above the
    // Gestalt threshold, so the process information answers.
    static const SystemVersionSource &running();
    static SystemVersionSource fromSystemInfo(const platform::SystemInfo &info);
};

// The number the running toolkit reports here: newer than every threshold below.
inline constexpr double kToolkitVersionNumber = 2299.0;

// Gestalt on toolkits up to 1265, else the process information, else 0.0.0.
VDVersion VDCurrentOperatingSystemVersion(const SystemVersionSource &source = SystemVersionSource::running());

// The running system's triple, taken once per process.
class VDVersionInfo {
public:
    static VDVersionInfo &sharedVersionInfo();
    explicit VDVersionInfo(const SystemVersionSource &source = SystemVersionSource::running());

    VDVersion currentOperatingSystemVersion() const { return _currentOperatingSystemVersion(); }
    VDVersion _currentOperatingSystemVersion() const { return m_currentOperatingSystemVersion; }
    void set_currentOperatingSystemVersion(const VDVersion &version) { m_currentOperatingSystemVersion = version; }

private:
    VDVersion m_currentOperatingSystemVersion;
};

// "major", "minor", "patch" (numbers), "versionString" (the second word of the version text,
// else the triple's text) and "fullVersionString" (the whole text; left out when there is none).
// Made afresh on every call.
QVariantMap VDSystemVersionInfo(const SystemVersionSource &source = SystemVersionSource::running());
QString VDSystemVersionString(const SystemVersionSource &source = SystemVersionSource::running());
QString VDSystemFullVersionString(const SystemVersionSource &source = SystemVersionSource::running());
std::int64_t VDSystemMajorVersion(const SystemVersionSource &source = SystemVersionSource::running());
std::int64_t VDSystemMinorVersion(const SystemVersionSource &source = SystemVersionSource::running());
std::int64_t VDSystemPatchVersion(const SystemVersionSource &source = SystemVersionSource::running());

// Careful with the sign: 1 when the GIVEN version is the higher one, -1 when the system's is.
int VDCompareSystemVersion(const VDVersion &given, const SystemVersionSource &source = SystemVersionSource::running());
bool VDSystemVersionIsLowerThan(const VDVersion &given, const SystemVersionSource &source = SystemVersionSource::running());
bool VDSystemVersionIsAtMost(const VDVersion &given, const SystemVersionSource &source = SystemVersionSource::running());
bool VDSystemVersionIsEqualTo(const VDVersion &given, const SystemVersionSource &source = SystemVersionSource::running());
bool VDSystemVersionIsAtLeast(const VDVersion &given, const SystemVersionSource &source = SystemVersionSource::running());
bool VDSystemVersionIsHigherThan(const VDVersion &given, const SystemVersionSource &source = SystemVersionSource::running());
// The upper bound comes FIRST; both bounds are included.
bool VDSystemVersionIsBetween(const VDVersion &upper, const VDVersion &lower,
                              const SystemVersionSource &source = SystemVersionSource::running());

// Tests of the toolkit's release (its whole number part): up to 949, up to 1038.
bool VDIsLeopardOrEarlier(double appKitVersionNumber = SystemVersionSource::running().appKitVersionNumber);
bool VDIsSnowLeopardOrEarlier(double appKitVersionNumber = SystemVersionSource::running().appKitVersionNumber);

// The bundle's CFBundleShortVersionString; a null text when it has none.
QString VDApplicationShortVersion();
QString VDApplicationShortVersion(const platform::Bundle &bundle);

using platform::titleStringFromMixedCase;

} // namespace kestora::app
