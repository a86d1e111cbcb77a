// Start-up over fake systems, bundles and defaults: the supported range and its refusal, the
// registration, the outdated toolbar layout, the untitled decision and the feed parameters.

#include "app/AppController.h"
#include "app/DefaultsTable.h"
#include "app/StartupDecisions.h"
#include "platform/core/Bundle.h"
#include "platform/core/Defaults.h"
#include "tests/support/TestSupport.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using namespace kestora;
using platform::SupportedSystemRange;
using platform::VersionTriple;

namespace {

// The end bound is left empty, so only the lowest kernel can refuse a version: 4.10.99 fails
// against 4.11.0, while 6.1.0 passes however high it goes.
SupportedSystemRange linuxAt(VersionTriple kernel)
{
    return SupportedSystemRange{QStringLiteral("Linux"), kernel, {4, 11, 0}, std::nullopt};
}

platform::Bundle bundleWith(const QVariantMap &info)
{
    return platform::Bundle(info, QStringLiteral(":/"));
}

// The short version 3.0.1 comes back in the alert's message, in the registered default and in the
// version recorded when a launch finishes. Tests for a missing version build a map with the name
// alone.
const QVariantMap FullInfo{{QStringLiteral("CFBundleName"), QStringLiteral("Kestora")},
                           {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.0.1")},
                           {QStringLiteral("VDAppID"), QStringLiteral("kestora-app")}};

// The store and the recorded alerts belong to the fixture, so controllers made one after another
// in a test share them, and a value that one launch stores is there for the next.
class Startup : public test::TempDirTest {
protected:
    platform::Defaults defaults{path(QStringLiteral("d.ini"))};
    platform::Bundle bundle = bundleWith(FullInfo);
    std::vector<app::IncompatibleSystemAlert> alerts;
    // Runs parallel to alerts: entry i tells whether alert i was shown with its default button.
    std::vector<bool> alertHadDefaultButton;
    bool pressDefaultButton = false;

    // Takes the bundle as it stands at the call, so a test that wants another one must assign it
    // first. The presenter reads pressDefaultButton when the alert appears, not when the
    // controller is made. No website opener is set here, which decides whether the alert gets its
    // default button.
    std::unique_ptr<AppController> makeController()
    {
        auto controller = std::make_unique<AppController>(defaults, bundle);
        controller->setAlertPresenter([this](const app::IncompatibleSystemAlert &alert, bool withDefault) {
            alerts.push_back(alert);
            alertHadDefaultButton.push_back(withDefault);
            return pressDefaultButton;
        });
        return controller;
    }
};

} // namespace

TEST(SupportedRange, BoundsAreTheLowestIncludedAndTheEndExcluded)
{
    // The range is half open: 10.6.0 is in, 10.15.7 is in, and 10.16.0 is already out.
    const SupportedSystemRange mac{QStringLiteral("macOS"), {}, {10, 6, 0}, VersionTriple{10, 16, 0}};
    // Each version is tried against both ranges. 10.5.8 is too old for macOS yet passes as a Linux
    // kernel, because 10 is above 4; 0.0.0 is below both.
    struct Case {
        VersionTriple version;
        bool onMac, onLinux;
    } cases[] = {
        {{10, 5, 8}, false, true},  {{10, 6, 0}, true, true},  {{10, 15, 7}, true, true},
        {{10, 16, 0}, false, true}, {{11, 0, 0}, false, true}, {{0, 0, 0}, false, false},
        {{4, 10, 99}, false, false}, {{4, 11, 0}, false, true}, {{6, 1, 0}, false, true},
    };
    for (const Case &c : cases) {
        SupportedSystemRange atMac = mac;
        atMac.version = c.version;
        EXPECT_EQ(app::isSupportedSystem(atMac), c.onMac) << c.version.major << '.' << c.version.minor;
        EXPECT_EQ(app::isSupportedSystem(linuxAt(c.version)), c.onLinux) << c.version.major << '.' << c.version.minor;
    }
    // Needs a host that is itself in the supported range; on an older kernel this line fails
    // whatever the table above says.
    EXPECT_TRUE(app::isSupportedSystem(platform::SystemInfo::current().supportedRange())) << "this machine";
    // The kernel release reads as its three leading numbers, so 4.9.0-8-amd64 gives 4.9.0 and the
    // package suffix has no part in the comparison.
    EXPECT_EQ(platform::SystemInfo::fromFacts({}, QStringLiteral("Linux"), QStringLiteral("4.9.0-8-amd64"),
                                              QStringLiteral("x86_64"))
                  .supportedRange()
                  .version,
              (VersionTriple{4, 9, 0}));
}

TEST_F(Startup, ARefusedSystemShowsTheAlertEndsWithAFailureAndRegistersNothing)
{
    const auto controller = makeController();
    // 4.9.0 is under the lowest kernel 4.11.0 by its minor number alone.
    const AppController::LaunchResult result = controller->start(linuxAt({4, 9, 0}));
    EXPECT_FALSE(result.proceed);
    EXPECT_NE(result.exitStatus, 0);
    ASSERT_EQ(alerts.size(), 1u);
    // The system is named by major and minor only, so 4.9.0 prints as 4.9, while the application's
    // own version is printed in full.
    EXPECT_EQ(alerts[0].message, QStringLiteral("This version of Kestora, version 3.0.1, is incompatible with Linux 4.9"));
    EXPECT_EQ(alerts[0].informativeText,
              QStringLiteral("Visit our website to check for a newer version of the application."));
    EXPECT_EQ(alerts[0].defaultButton, QStringLiteral("Check for Update"));
    EXPECT_EQ(alerts[0].alternateButton, QStringLiteral("Cancel"));
    EXPECT_FALSE(alertHadDefaultButton[0]) << "nothing to open the web page with: Cancel alone";
    // The range must be checked before the defaults are registered; in the other order a refused
    // launch would leave entries here.
    EXPECT_TRUE(defaults.registeredDefaults().isEmpty());
    // The result that start() returns is also kept in the controller for later reading.
    EXPECT_FALSE(controller->launchResult().proceed);
}

TEST_F(Startup, TheAlertsDefaultButtonOpensTheWebsiteOnlyWhenPressed)
{
    for (const bool pressed : {true, false}) {
        pressDefaultButton = pressed;
        int opened = 0;
        const auto controller = makeController();
        // Having an opener is what gives the alert its default button, and it must be set before
        // start(), which shows the alert. The launch is refused whether or not the button is
        // pressed.
        controller->setWebsiteOpener([&opened] { ++opened; });
        EXPECT_FALSE(controller->start(linuxAt({3, 2, 0})).proceed);
        // The fixture's lists grow over both passes, so the newest entry is the one that belongs
        // to this pass.
        EXPECT_TRUE(alertHadDefaultButton.back());
        EXPECT_EQ(opened, pressed ? 1 : 0) << pressed;
    }
}

TEST_F(Startup, ASupportedSystemRegistersEveryDefaultWithoutAnAlert)
{
    const auto controller = makeController();
    // 4.11.0 is the lowest bound itself, which is included. The same controller is started twice,
    // so registering again must do no harm.
    for (const VersionTriple kernel : {VersionTriple{4, 11, 0}, VersionTriple{6, 1, 0}}) {
        EXPECT_TRUE(controller->start(linuxAt(kernel)).proceed);
        EXPECT_TRUE(alerts.empty());
    }
    // A fresh store answers every registered value.
    const QVariantMap table = app::registrationDefaults(QStringLiteral("3.0.1"));
    // The expected values come from the application's own table, so this loop proves that each
    // entry arrives, not that its value is right; the literals below pin two of them.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        EXPECT_EQ(defaults.objectForKey(it.key()), it.value()) << qPrintable(it.key());
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Instructions Filename")), QStringLiteral("Instructions.txt"));
    EXPECT_EQ(defaults.stringForKey(app::kPreferencesApplicationVersionKey), QStringLiteral("3.0.1"));
    EXPECT_FALSE(defaults.hasStoredValue(app::kPreferencesApplicationVersionKey)) << "registered, not stored";
}

TEST_F(Startup, AnOldToolbarLayoutGoesAndANewerOneStays)
{
    // The layout goes when the version is below 3.0. Parts compare as numbers: as text, 10.0 would
    // sort before 3.0 and lose its layout. A stored empty string counts as old, whereas with
    // nothing stored the registered 3.0.1 answers and the layout stays.
    struct Case {
        std::optional<const char *> stored; // none: only the registered (bundle's) version
        bool removed;
    } cases[] = {
        {"2.9", true}, {"", true},  {"1.5.3", true}, {"3.0", false}, {"3.0.0", false},
        {"3.0.1", false}, {"3.1", false}, {"10.0", false}, {"10.1", false}, {std::nullopt, false},
    };
    for (const Case &c : cases) {
        const std::string label = c.stored ? *c.stored : "(registered 3.0.1)";
        // Clears what the case before stored, so that the case without a value really falls back
        // to the registered version.
        defaults.remove(app::kPreferencesApplicationVersionKey);
        if (c.stored)
            defaults.setValue(app::kPreferencesApplicationVersionKey, QString::fromLatin1(*c.stored));
        // Put back for every case, since an earlier one may have removed it. Only its presence is
        // checked afterwards, not its content.
        defaults.setValue(app::kToolbarConfigurationKey, QVariantMap{{QStringLiteral("items"), 3}});
        EXPECT_TRUE(makeController()->start(linuxAt({6, 1, 0})).proceed) << label;
        EXPECT_EQ(defaults.hasStoredValue(app::kToolbarConfigurationKey), !c.removed) << label;
    }
}

TEST_F(Startup, WithNoLayoutOrNoVersionNothingIsRemoved)
{
    // 2.0 is old enough for removal, so the missing layout is the only reason for the false
    // result.
    defaults.setValue(app::kPreferencesApplicationVersionKey, QStringLiteral("2.0"));
    EXPECT_FALSE(app::removeOutdatedToolbarConfiguration(defaults)) << "no saved layout";

    // Without a short version in the bundle nothing is registered under the version key, and the
    // next line drops the stored value too. No version at all keeps the layout, unlike an empty
    // stored one.
    bundle = bundleWith({{QStringLiteral("CFBundleName"), QStringLiteral("Kestora")}});
    defaults.remove(app::kPreferencesApplicationVersionKey);
    defaults.setValue(app::kToolbarConfigurationKey, QStringLiteral("layout"));
    EXPECT_TRUE(makeController()->start(linuxAt({6, 1, 0})).proceed);
    EXPECT_TRUE(defaults.hasStoredValue(app::kToolbarConfigurationKey)) << "neither a stored nor a bundle version";
}

TEST_F(Startup, AMissingShortVersionIsNeitherRegisteredNorStored)
{
    bundle = bundleWith({{QStringLiteral("CFBundleName"), QStringLiteral("Kestora")}});
    const auto controller = makeController();
    ASSERT_TRUE(controller->start(linuxAt({6, 1, 0})).proceed);
    EXPECT_FALSE(defaults.registeredDefaults().contains(app::kPreferencesApplicationVersionKey));
    // Only the version entry is left out; the rest of the table is registered as usual.
    EXPECT_TRUE(defaults.registeredDefaults().contains(QStringLiteral("Include Log")));
    // This is the step that records the running version. With none to record it must write
    // nothing, not even an empty string, so the look-up stays invalid.
    controller->applicationDidFinishLaunching();
    EXPECT_FALSE(defaults.objectForKey(app::kPreferencesApplicationVersionKey).isValid());
    EXPECT_TRUE(controller->launchResult().proceed);
}

TEST_F(Startup, FinishingTheLaunchRecordsTheRunningVersionUnlessTheAgreementIsDeclined)
{
    defaults.setValue(app::kPreferencesApplicationVersionKey, QStringLiteral("2.1"));
    // Declining has to come first: it leaves 2.1 in the store for the second pass. The other way
    // round, the agreed pass would store 3.0.1 and the declined one would find it.
    for (const bool agreed : {false, true}) {
        const auto controller = makeController();
        // The answer takes effect only in applicationDidFinishLaunching(); start() still says
        // proceed when the agreement is going to be declined.
        controller->setLicenseAgreement([agreed] { return agreed; });
        ASSERT_TRUE(controller->start(linuxAt({6, 1, 0})).proceed);
        controller->applicationDidFinishLaunching();
        EXPECT_EQ(controller->launchResult().proceed, agreed);
        EXPECT_EQ(controller->launchResult().exitStatus, 0) << "declining is the user's choice, not a failure";
        EXPECT_EQ(defaults.stringForKey(app::kPreferencesApplicationVersionKey),
                  agreed ? QStringLiteral("3.0.1") : QStringLiteral("2.1"));
    }
}

TEST_F(Startup, AnUntitledCollectionOpensOnlyWhenNewDocumentAtStartupIsOn)
{
    const auto controller = makeController();
    ASSERT_TRUE(controller->start(linuxAt({6, 1, 0})).proceed);
    // Nothing is stored yet, so the registered value answers. The stored values below override it,
    // and each call reads the setting afresh without another start().
    EXPECT_FALSE(controller->applicationOpenUntitledFile()) << "registered YES: the framework opens one";
    defaults.setBool(app::kNewDocumentAtStartupKey, false);
    EXPECT_TRUE(controller->applicationOpenUntitledFile()) << "NO: dealt with, nothing opens";
    defaults.setBool(app::kNewDocumentAtStartupKey, true);
    EXPECT_FALSE(controller->applicationOpenUntitledFile());
}

TEST(FeedParameters, ListsEachPresentValueInAFixedOrder)
{
    app::FeedSources sources;
    sources.bundleName = QStringLiteral("Kestora");
    sources.appId = QStringLiteral("kestora-app");
    sources.shortVersion = QStringLiteral("3.0.1");
    // The absent middle part is written as 0, so the list carries 12.0.4 rather than a shortened
    // version.
    sources.gestalt = {12, std::nullopt, 4};
    // Only one control answers, with 1, and that is enough for archbits to be 64. qstrcmp compares
    // the text; == would compare the two pointers.
    sources.sysctl = [](const char *name) -> std::optional<std::int32_t> {
        return qstrcmp(name, "hw.cpu64bit_capable") == 0 ? std::optional<std::int32_t>(1) : std::nullopt;
    };
    // Only the first language is sent, so en does not appear in the list.
    sources.languages = {QStringLiteral("de-CH"), QStringLiteral("en")};
    // Every parameter is a map of two strings, so the bit count and the profile flag are compared
    // as text too.
    const auto pair = [](const char *key, const char *value) {
        return QVariant(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                                    {QStringLiteral("value"), QString::fromLatin1(value)}});
    };
    EXPECT_EQ(app::feedParameters(sources, false),
              (QVariantList{pair("app", "Kestora"), pair("appid", "kestora-app"), pair("appver", "3.0.1"),
                            pair("osver", "12.0.4"), pair("arch", "Intel"), pair("archbits", "64"),
                            pair("lang", "de-CH"), pair("profile", "false")}));

    // Empty names, version and languages drop out of the list instead of being sent blank. What
    // remains keeps its order, and archbits falls to 32 with no control to ask.
    app::FeedSources bare;
    bare.gestalt = {6, 1, 0};
    EXPECT_EQ(app::feedParameters(bare, true),
              (QVariantList{pair("osver", "6.1.0"), pair("arch", "Intel"), pair("archbits", "32"),
                            pair("profile", "true")}));
}

TEST(FeedParameters, TheFirst64BitControlThatAnswersDecides)
{
    using Answers = std::map<std::string, std::int32_t>;
    // The names are tried in turn, and the first that answers settles it, even with 0: a 0 from
    // hw.cpu64bit_capable gives 32 although hw.optional.x86_64 says 1. Only the value 1 means 64,
    // so an answer of 2 also ends the search at 32.
    struct Case {
        Answers answers;
        const char *bits;
    } cases[] = {
        {{{"hw.optional.x86_64", 1}}, "64"},
        {{{"hw.cpu64bit_capable", 0}, {"hw.optional.x86_64", 1}}, "32"},
        {{{"hw.cpu64bit_capable", 1}}, "64"},
        {{{"hw.optional.64bitops", 1}}, "64"},
        {{{"hw.optional.x86_64", 2}, {"hw.optional.64bitops", 1}}, "32"},
        {{}, "32"},
    };
    for (const Case &c : cases) {
        app::FeedSources sources;
        std::vector<std::string> asked;
        sources.sysctl = [&](const char *name) -> std::optional<std::int32_t> {
            // Noted before the look-up, so names without an answer count as tried as well.
            asked.push_back(name);
            const auto found = c.answers.find(name);
            return found == c.answers.end() ? std::nullopt : std::optional<std::int32_t>(found->second);
        };
        EXPECT_EQ(app::archBits(sources), QLatin1String(c.bits));
        if (c.answers.count("hw.cpu64bit_capable")) {
            EXPECT_EQ(asked.size(), 1u) << "the later names are not tried";
        }
    }
    // On the real machine the two ways of finding the word size must agree: the controls behind
    // archBits() and the machine type behind is64BitMachine().
    const bool is64 = platform::SystemInfo::current().is64BitMachine();
    EXPECT_EQ(app::archBits(app::FeedSources::running(platform::Bundle::main(), platform::Defaults::standard())),
              is64 ? QStringLiteral("64") : QStringLiteral("32"));
}

TEST(FeedParameters, MachineTypesOf64BitSystems)
{
    for (const char *machine : {"x86_64", "aarch64", "ppc64le", "riscv64", "s390x"})
        EXPECT_TRUE(platform::SystemInfo::fromFacts({}, {}, {}, QString::fromLatin1(machine)).is64BitMachine()) << machine;
    // An empty machine type counts as not 64-bit, the same as a known 32-bit one.
    for (const char *machine : {"i686", "armv7l", ""})
        EXPECT_FALSE(platform::SystemInfo::fromFacts({}, {}, {}, QString::fromLatin1(machine)).is64BitMachine()) << machine;
}

TEST(HexPair, EachDigitInEitherCaseElseZero)
{
    // The digits are read separately, and a bad one gives 0 without spoiling the other: g1 is 0x01
    // and 7z is 0x70. The first digit is the upper half, so A9 is 10 * 16 + 9, or 0xa9.
    struct Case {
        char16_t high, low;
        int byte;
    } cases[] = {{u'0', u'0', 0x00}, {u'f', u'F', 0xff}, {u'A', u'9', 0xa9}, {u'g', u'1', 0x01},
                 {u'7', u'z', 0x70}, {u' ', u'-', 0x00}, {u'c', u'e', 0xce}};
    for (const Case &c : cases)
        EXPECT_EQ(app::VDByteFromHexPair(QChar(c.high), QChar(c.low)), c.byte);
}
