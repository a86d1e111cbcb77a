// Version triples, the running system's version and the display titles of mixed-case keys.

#include "app/Versions.h"

#include <gtest/gtest.h>

using namespace kestora::app;

namespace kestora::platform {
// Found by argument lookup, so failures show the triple.
static std::ostream &operator<<(std::ostream &out, const VersionTriple &v)
{
    // Writes all three parts, unlike VDVersionString, so a zero or negative patch is visible in a
    // failure.
    return out << v.major << '.' << v.minor << '.' << v.patch;
}
} // namespace kestora::platform

namespace {

// A source whose process information answers, as on this platform.
SystemVersionSource processInfoSource(VDVersion version, std::optional<QString> text = std::nullopt)
{
    SystemVersionSource source;
    source.processInfoVersion = version;
    source.operatingSystemVersionString = std::move(text);
    // Above 1265, so the version is taken from the process information and not from gestalt, which
    // this helper leaves unfilled.
    source.appKitVersionNumber = 1404;
    return source;
}

} // namespace

TEST(VersionTriple, ComparesEachPartAsANumber)
{
    // Some pairs would come out wrong if compared as text, such as 10.10.0 against 10.9.5 or 2.0.0
    // against 10.0.0. In 4.0.0 against 3.99.99 the higher major part outweighs both others.
    struct Case {
        VDVersion a, b;
        int expected;
    } cases[] = {
        {{10, 6, 0}, {10, 6, 0}, 0},   {{10, 10, 0}, {10, 9, 5}, 1}, {{10, 15, 7}, {10, 16, 0}, -1},
        {{2, 0, 0}, {10, 0, 0}, -1},   {{3, 0, 10}, {3, 0, 9}, 1},   {{-1, 0, 0}, {0, 0, 0}, -1},
        {{1, 2, 3}, {1, 2, 4}, -1},    {{4, 0, 0}, {3, 99, 99}, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VDVersionCompare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, and the result must be exactly -1, 0 or 1,
        // not just any negative or positive number.
        EXPECT_EQ(VDVersionCompare(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
        // The five predicates are derived from the same expected sign, so they cannot drift from
        // the comparison. For 10.10.0 against 10.9.5 the sign is 1, and just the two "greater"
        // tests hold.
        EXPECT_EQ(VDVersionIsGreaterThan(c.a, c.b), c.expected > 0) << c.a << " vs " << c.b;
        EXPECT_EQ(VDVersionIsGreaterThanOrEqual(c.a, c.b), c.expected >= 0) << c.a << " vs " << c.b;
        EXPECT_EQ(VDVersionIsEqual(c.a, c.b), c.expected == 0) << c.a << " vs " << c.b;
        EXPECT_EQ(VDVersionIsLessThanOrEqual(c.a, c.b), c.expected <= 0) << c.a << " vs " << c.b;
        EXPECT_EQ(VDVersionIsLessThan(c.a, c.b), c.expected < 0) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(VDVersionMake(10, 15, 7), (VDVersion{10, 15, 7}));
}

TEST(VersionTriple, WritesThePatchOnlyWhenAboveZeroOrForced)
{
    // The two texts differ only where the patch is zero or below: 10.15.0 is "10.15" plain and
    // "10.15.0" forced. A negative patch is left out of the plain text and written as it stands
    // when forced.
    struct Case {
        VDVersion version;
        const char *plain;
        const char *forced;
    } cases[] = {
        {{10, 15, 0}, "10.15", "10.15.0"}, {{10, 15, 7}, "10.15.7", "10.15.7"},
        {{10, 15, -1}, "10.15", "10.15.-1"}, {{0, 0, 0}, "0.0", "0.0.0"},
        {{12, 0, 1}, "12.0.1", "12.0.1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VDVersionString(c.version), QLatin1String(c.plain)) << c.version;
        EXPECT_EQ(VDVersionStringForcingPatch(false, c.version), QLatin1String(c.plain)) << c.version;
        EXPECT_EQ(VDVersionStringForcingPatch(true, c.version), QLatin1String(c.forced)) << c.version;
    }
}

TEST(VersionTriple, ReadsTheIntegerValueOfTheFirstThreeComponents)
{
    // The text is cut at dots and each part read as a leading integer, with blanks and a sign
    // allowed in front and 0 where no digits come first. "7rc1.2" gives 7.2.0, because reading
    // stops at the r and the later 1 is lost. An empty part keeps its place, so "10..5" is 10.0.5
    // and not 10.5.0. Numbers too large for 32 bits stop at the limit of that range instead of
    // wrapping.
    struct Case {
        const char *text;
        VDVersion expected;
    } cases[] = {
        {"10.15", {10, 15, 0}},
        {"11", {11, 0, 0}},
        {"10.15.7.1", {10, 15, 7}},
        {"", {0, 0, 0}},
        {"10..5", {10, 0, 5}},
        {"a.b", {0, 0, 0}},
        {"6.1.0-18-amd64", {6, 1, 0}},
        {" 10.6", {10, 6, 0}},
        {"7rc1.2", {7, 2, 0}},
        {"-3.+4. 5", {-3, 4, 5}},
        {".5", {0, 5, 0}},
        {"99999999999999999999.1", {2147483647, 1, 0}},
        {"-99999999999999999999", {-2147483648LL, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VDVersionFromString(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(SystemVersion, TakesGestaltUpToToolkit1265AndTheProcessInformationAfter)
{
    SystemVersionSource source;
    // The missing minor part is expected to read as 0. The two sources disagree on purpose, 10.0.8
    // against 10.15.7, so the result shows which one was used.
    source.gestalt = {10, std::nullopt, 8};
    source.processInfoVersion = VDVersion{10, 15, 7};
    // The bound applies to the whole-number part: 1265.9 still takes gestalt and 1266.0 is the
    // first to take the process information. The constant must fall on the later side.
    struct Case {
        double appKit;
        VDVersion expected;
    } cases[] = {{1265.0, {10, 0, 8}}, {1265.9, {10, 0, 8}}, {1266.0, {10, 15, 7}}, {kToolkitVersionNumber, {10, 15, 7}}};
    for (const Case &c : cases) {
        source.appKitVersionNumber = c.appKit;
        EXPECT_EQ(VDCurrentOperatingSystemVersion(source), c.expected) << c.appKit;
        EXPECT_EQ(VDVersionInfo(source).currentOperatingSystemVersion(), c.expected) << c.appKit;
    }
    // The last case left the toolkit number above the bound. Gestalt is still filled, but it must
    // not serve as a fallback here, so the default triple is expected.
    source.processInfoVersion.reset();
    EXPECT_EQ(VDCurrentOperatingSystemVersion(source), (VDVersion{})) << "no process information";
}

TEST(SystemVersion, DictionaryTakesTheSecondWordOfTheTextElseTheNumbers)
{
    // The text and the numbers disagree in the first case: versionString follows the text and
    // gives 10.15.7, while major, minor and patch still come from the numbers 12, 1 and 0. With
    // one word, an empty text or none, versionString is built from the numbers as "12.1".
    struct Case {
        std::optional<QString> text;
        const char *versionString;
    } cases[] = {
        {QStringLiteral("Version 10.15.7 (Build 19H2)"), "10.15.7"},
        {QStringLiteral("Version"), "12.1"},
        {QStringLiteral(""), "12.1"},
        {std::nullopt, "12.1"},
    };
    for (const Case &c : cases) {
        const QVariantMap info = VDSystemVersionInfo(processInfoSource({12, 1, 0}, c.text));
        const std::string label = c.text ? c.text->toStdString() : "(none)";
        EXPECT_EQ(info.value(QStringLiteral("major")).toLongLong(), 12) << label;
        EXPECT_EQ(info.value(QStringLiteral("minor")).toLongLong(), 1) << label;
        EXPECT_EQ(info.value(QStringLiteral("patch")).toLongLong(), 0) << label;
        EXPECT_EQ(info.value(QStringLiteral("versionString")).toString(), QLatin1String(c.versionString)) << label;
        // The key is there even for an empty text and is missing only when there is no text, so a
        // reader can tell the two apart.
        EXPECT_EQ(info.contains(QStringLiteral("fullVersionString")), c.text.has_value()) << label;
        if (c.text) {
            EXPECT_EQ(VDSystemFullVersionString(processInfoSource({12, 1, 0}, c.text)), *c.text);
        }
    }
}

TEST(SystemVersion, RunningSourceAnswersThisMachinesVersionThroughTheProcessInformation)
{
    // This reads the real machine, so the expectations are relations to SystemInfo and not fixed
    // numbers.
    const kestora::platform::SystemInfo &info = kestora::platform::SystemInfo::current();
    const SystemVersionSource &running = SystemVersionSource::running();
    // Past this bound the process information is used; below it the version checks that follow
    // would exercise gestalt instead.
    EXPECT_GT(std::floor(running.appKitVersionNumber), 1265);
    EXPECT_FALSE(VDIsLeopardOrEarlier());
    EXPECT_FALSE(VDIsSnowLeopardOrEarlier());
    EXPECT_EQ(VDVersionInfo::sharedVersionInfo().currentOperatingSystemVersion(), info.version);
    EXPECT_NE(VDVersionInfo::sharedVersionInfo().currentOperatingSystemVersion(), (VDVersion{}))
        << "a working system never reads as 0.0.0";
    // value(1) gives an empty string for a text of one word, where plain indexing would read past
    // the end.
    EXPECT_EQ(VDSystemVersionString(), info.fullVersionString.split(u' ').value(1));
    EXPECT_EQ(&VDVersionInfo::sharedVersionInfo(), &VDVersionInfo::sharedVersionInfo());
}

TEST(SystemVersion, ComparisonsWithTheSystemHaveTheGivenVersionFirst)
{
    const SystemVersionSource system = processInfoSource({10, 9, 5});
    EXPECT_EQ(VDCompareSystemVersion({10, 10, 0}, system), 1) << "the given version is the higher";
    EXPECT_EQ(VDCompareSystemVersion({10, 9, 5}, system), 0);
    EXPECT_EQ(VDCompareSystemVersion({10, 9, 4}, system), -1);
    // These names have the system as their subject: 10.9.5 is lower than 10.10.0, so a comparison
    // result of 1 means "lower". At equality the strict tests fail and the inclusive ones hold.
    EXPECT_TRUE(VDSystemVersionIsLowerThan({10, 10, 0}, system));
    EXPECT_FALSE(VDSystemVersionIsLowerThan({10, 9, 5}, system));
    EXPECT_TRUE(VDSystemVersionIsAtMost({10, 9, 5}, system));
    EXPECT_TRUE(VDSystemVersionIsEqualTo({10, 9, 5}, system));
    EXPECT_TRUE(VDSystemVersionIsAtLeast({10, 9, 5}, system));
    EXPECT_TRUE(VDSystemVersionIsHigherThan({10, 9, 4}, system));
    EXPECT_FALSE(VDSystemVersionIsHigherThan({10, 9, 5}, system));
    EXPECT_EQ(VDSystemMajorVersion(system), 10);
    EXPECT_EQ(VDSystemMinorVersion(system), 9);
    EXPECT_EQ(VDSystemPatchVersion(system), 5);
}

TEST(SystemVersion, BetweenTakesTheUpperBoundFirstAndIncludesBoth)
{
    // Both bounds themselves count as inside, while 10.5.8 below and 10.15.8 above fall outside.
    struct Case {
        VDVersion system;
        bool between;
    } cases[] = {{{10, 6, 0}, true}, {{10, 15, 7}, true}, {{10, 10, 0}, true}, {{10, 5, 8}, false}, {{10, 15, 8}, false}};
    // The upper bound is passed first. In the usual order of low then high, no version could
    // satisfy both ends and the true cases would fail.
    for (const Case &c : cases)
        EXPECT_EQ(VDSystemVersionIsBetween({10, 15, 7}, {10, 6, 0}, processInfoSource(c.system)), c.between) << c.system;
}

TEST(SystemVersion, ToolkitTestsTakeTheWholeNumberPart)
{
    // The fraction is dropped before comparing, so 949.54 still passes the first test and 1038.9
    // the second. A direct comparison with 949 or 1038 would reject both.
    struct Case {
        double appKit;
        bool leopard, snowLeopard;
    } cases[] = {{949.0, true, true}, {949.54, true, true}, {950.0, false, true}, {1038.9, false, true}, {1039.0, false, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(VDIsLeopardOrEarlier(c.appKit), c.leopard) << c.appKit;
        EXPECT_EQ(VDIsSnowLeopardOrEarlier(c.appKit), c.snowLeopard) << c.appKit;
    }
}

TEST(DisplayTitle, SeparatesWordsAndKeepsRunsOfCapitalsTogether)
{
    // A capital after a small letter starts a word, and so does the last capital of a run when a
    // small letter follows: "HTTPServer" becomes "HTTP Server" and "NPages" becomes "N Pages". A
    // run at the end stays whole, as in "DocumentID". Leading white space is dropped, and each
    // word's first letter is raised, also after a blank already in the key.
    struct Case {
        const char *key, *title;
    } cases[] = {
        {"CreatorTool", "Creator Tool"}, {"MaxPageSize", "Max Page Size"}, {"NPages", "N Pages"},
        {"PDFVersion", "PDF Version"},   {"URL", "URL"},                   {"fontName", "Font Name"},
        {"format", "Format"},            {"placedXResolution", "Placed X Resolution"},
        {"", ""},                        {"DocumentID", "Document ID"},    {"HTTPServer", "HTTP Server"},
        {"\tlower case", "Lower Case"},  {"xmpMM", "Xmp MM"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titleStringFromMixedCase(QString::fromUtf8(c.key)), QString::fromUtf8(c.title)) << c.key;
}
