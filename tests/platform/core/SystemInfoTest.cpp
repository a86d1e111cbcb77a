/*
 * Checks how the name, version and kernel facts of the running system are derived from plain
 * texts. Two tests feed tables of texts to the os-release parser and the version parser; a third
 * passes a hand-made OsRelease and kernel strings to SystemInfo::fromFacts, so its results don't
 * depend on the machine. Only the last test asks the real system, and it compares with what uname
 * answers at that moment instead of fixed values.
 */
#include "platform/core/SystemInfo.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <sys/utsname.h>

using namespace kestora::platform;

namespace {

TEST(SystemInfoTest, ParsesOsReleaseTexts)
{
    const struct {
        const char *label;
        QByteArray text;
        // Filled by position: name, pretty name, id, version id, version, with {} for a field that
        // stays empty. In the malformed case the unclosed NAME is dropped, so the later NAME=Good
        // counts, and the text after the closing quote costs ID its value.
        OsRelease expected;
    } cases[] = {
        {"Debian 12",
         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
         "VERSION=\"12 (bookworm)\"\nVERSION_CODENAME=bookworm\nID=debian\nHOME_URL=\"https://www.debian.org/\"\n",
         {"Debian GNU/Linux", "Debian GNU/Linux 12 (bookworm)", "debian", "12", "12 (bookworm)"}},
        {"Ubuntu, single quotes and comments",
         "# a comment\n\nNAME='Ubuntu'\nVERSION_ID=\"22.04\"\r\nID=ubuntu\nPRETTY_NAME=\"Ubuntu 22.04.3 LTS\"\n",
         {"Ubuntu", "Ubuntu 22.04.3 LTS", "ubuntu", "22.04", {}}},
        {"rolling release without a version",
         "NAME=\"Arch Linux\"\nPRETTY_NAME=\"Arch Linux\"\nID=arch\nBUILD_ID=rolling\n",
         {"Arch Linux", "Arch Linux", "arch", {}, {}}},
        {"escapes inside double quotes",
         "NAME=\"My \\\"Quoted\\\" \\\\ OS \\$HOME\"\nVERSION_ID=1.2.3\n",
         {"My \"Quoted\" \\ OS $HOME", {}, {}, "1.2.3", {}}},
        {"malformed lines are skipped",
         "NAME=\"Unclosed\nNAME\n=novalue\nID=\"ok\" trailing\nVERSION_ID=\"7\"\nNAME=Good\n",
         {"Good", {}, {}, "7", {}}},
        {"binary noise", QByteArray("\x00\xff=\x01\nID=x\n\x00=\"\n", 15), {{}, {}, "x", {}, {}}},
        {"empty", QByteArray(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const OsRelease parsed = parseOsRelease(c.text);
        EXPECT_EQ(parsed.name, c.expected.name);
        EXPECT_EQ(parsed.prettyName, c.expected.prettyName);
        EXPECT_EQ(parsed.id, c.expected.id);
        EXPECT_EQ(parsed.versionId, c.expected.versionId);
        EXPECT_EQ(parsed.version, c.expected.version);
    }
}

TEST(SystemInfoTest, ParsesVersionTriples)
{
    const struct {
        const char *text;
        VersionTriple expected;
    } cases[] = {
        {"12", {12, 0, 0}},
        {"22.04", {22, 4, 0}},
        {"10.15.7", {10, 15, 7}},
        {"10.15.7.1", {10, 15, 7}},
        {"6.1.0-13-amd64", {6, 1, 0}},
        {"5.15.90.1-microsoft-standard-WSL2", {5, 15, 90}},
        {"6.7-rc1", {6, 7, 0}},
        {" 3.2", {3, 2, 0}},
        {"rolling", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"1..2", {1, 0, 0}},
        {"99999999999999999999.1", {0, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const VersionTriple v = parseVersionTriple(QString::fromUtf8(c.text));
        EXPECT_EQ(v.major, c.expected.major);
        EXPECT_EQ(v.minor, c.expected.minor);
        EXPECT_EQ(v.patch, c.expected.patch);
    }
}

TEST(SystemInfoTest, BuildsTheFactsFromOsReleaseAndTheKernel)
{
    const OsRelease debian{"Debian GNU/Linux", "Debian GNU/Linux 12 (bookworm)", "debian", "12", "12 (bookworm)"};
    // The version comes from VERSION_ID, "12" giving 12.0.0, while the kernel version is read
    // separately from the release text, "6.1.0-13-amd64" giving 6.1.0.
    const SystemInfo info = SystemInfo::fromFacts(debian, "Linux", "6.1.0-13-amd64", "x86_64");
    EXPECT_EQ(info.name, QStringLiteral("Debian GNU/Linux"));
    EXPECT_EQ(info.version, (VersionTriple{12, 0, 0}));
    EXPECT_EQ(info.versionString, QStringLiteral("12"));
    EXPECT_EQ(info.kernelVersion, (VersionTriple{6, 1, 0}));
    EXPECT_EQ(info.machine, QStringLiteral("x86_64"));
    EXPECT_EQ(info.fullVersionString, QStringLiteral("Version 12 (Debian GNU/Linux 12 (bookworm); Linux 6.1.0-13-amd64)"));
    // The second word is the version text.
    EXPECT_EQ(info.fullVersionString.split(u' ').value(1), info.versionString);

    // Without VERSION_ID (rolling systems) the kernel release is the version.
    const SystemInfo arch = SystemInfo::fromFacts(OsRelease{"Arch Linux", "Arch Linux", "arch", {}, {}}, "Linux", "6.7.4-arch1-1", "aarch64");
    EXPECT_EQ(arch.version, (VersionTriple{6, 7, 4}));
    EXPECT_EQ(arch.versionString, QStringLiteral("6.7.4-arch1-1"));

    // Nothing known at all.
    const SystemInfo none = SystemInfo::fromFacts(OsRelease{}, {}, {}, {});
    // Even with empty facts there is a name, and "0" stands in the version's place, so splitting
    // the full text at spaces still finds a second word.
    EXPECT_EQ(none.name, QStringLiteral("Linux"));
    EXPECT_EQ(none.version, (VersionTriple{0, 0, 0}));
    EXPECT_EQ(none.fullVersionString.split(u' ').value(1), QStringLiteral("0"));
}

TEST(SystemInfoTest, CurrentSystemMatchesUname)
{
    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    const SystemInfo &info = SystemInfo::current();
    EXPECT_EQ(info.machine, QString::fromUtf8(names.machine));
    EXPECT_EQ(info.kernelRelease, QString::fromUtf8(names.release));
    EXPECT_FALSE(info.name.isEmpty());
    EXPECT_FALSE(info.versionString.isEmpty());
    // Comparing addresses shows that repeated calls answer with the same object, not with an equal
    // copy.
    EXPECT_EQ(&SystemInfo::current(), &info);
}

} // namespace
