/*
 * Checks how fonts are found by their PostScript name and which of several faces wins. The mapping
 * of formats and the preference rule are tested on made-up values and need no font files; the
 * other tests build a registry over a folder filled with real fonts. Fonts go into that folder
 * before the registry is built, because it answers from the set it built and sees later files only
 * after a rescan. The last tests cover configurations that cannot be loaded, the shared registry
 * of the process, and lookups that run beside rescans.
 */
#include "platform/fonts/FontRegistry.h"
#include "tests/fixtures/fonts/FontFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace kestora::platform;
using namespace kestora::test::fonts;

namespace {

// The match is exact and minds case: "TrueType" is known, while "truetype" falls to Unrecognized
// along with the empty string, PFR and Type 42. Several names share one kind, so CID Type 1 counts
// as PostScript, and BDF, PCF and Windows FNT all count as Bitmap.
TEST(FontFormatFromFontconfig, MapsEachFontconfigFormat)
{
    const struct {
        const char *fontconfig;
        FontFormat format;
    } cases[] = {
        {"CFF", FontFormat::OpenTypePostScript}, {"TrueType", FontFormat::TrueType},
        {"Type 1", FontFormat::PostScript},      {"CID Type 1", FontFormat::PostScript},
        {"BDF", FontFormat::Bitmap},             {"PCF", FontFormat::Bitmap},
        {"Windows FNT", FontFormat::Bitmap},     {"PFR", FontFormat::Unrecognized},
        {"Type 42", FontFormat::Unrecognized},   {"", FontFormat::Unrecognized},
        {"truetype", FontFormat::Unrecognized},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fontFormatFromFontconfig(QString::fromLatin1(c.fontconfig)), c.format) << c.fontconfig;
}

// Builds a face for the preference rule alone. The path need not exist, since the rule is handed
// its metrics test as a function, and all faces get the same PostScript name so that it cannot
// decide between them.
FontFace fakeFace(const char *path, FontFormat format)
{
    FontFace face;
    face.path = QString::fromLatin1(path);
    face.postScriptName = QStringLiteral("Name");
    face.format = format;
    return face;
}

TEST(ChoosePreferredFace, FollowsTheOrderOfKinds)
{
    // Replaces a look at the disk: a path has metrics exactly when it contains "metrics", so
    // /b/metrics/N.pfb has them and /a/N.pfb does not.
    const auto withMetrics = [](const QString &path) { return path.contains(QLatin1String("metrics")); };
    // The expected face stands second wherever kind or metrics must overrule position. In the
    // first Type 1 case a rule that asked for metrics before kind would return /a/metrics/N.t1. In
    // the last case neither bitmap font is preferred, so /a/N.pcf wins just by being first.
    const struct {
        const char *what;
        std::vector<FontFace> faces;
        const char *chosen; // nullptr: none
    } cases[] = {
        {"nothing installed", {}, nullptr},
        {"OpenType before an earlier Type 1 with metrics",
         {fakeFace("/a/metrics/N.t1", FontFormat::PostScript), fakeFace("/b/N.otf", FontFormat::OpenTypePostScript)},
         "/b/N.otf"},
        {"TrueType before Type 1",
         {fakeFace("/a/N.pfb", FontFormat::PostScript), fakeFace("/b/N.ttf", FontFormat::TrueType)}, "/b/N.ttf"},
        {"Type 1 with metrics before an earlier one without",
         {fakeFace("/a/N.pfb", FontFormat::PostScript), fakeFace("/b/metrics/N.pfb", FontFormat::PostScript)},
         "/b/metrics/N.pfb"},
        {"any Type 1 before a bitmap font",
         {fakeFace("/a/N.pcf", FontFormat::Bitmap), fakeFace("/b/N.pfb", FontFormat::PostScript)}, "/b/N.pfb"},
        {"first path among equals",
         {fakeFace("/a/N.ttf", FontFormat::TrueType), fakeFace("/b/N.ttf", FontFormat::TrueType)}, "/a/N.ttf"},
        {"first path when no kind is preferred",
         {fakeFace("/a/N.pcf", FontFormat::Bitmap), fakeFace("/b/N.bdf", FontFormat::Bitmap)}, "/a/N.pcf"},
    };
    for (const auto &c : cases) {
        const std::optional<FontFace> chosen = choosePreferredFace(c.faces, withMetrics);
        // Only the empty list gives no face; a list of nothing but bitmap fonts still gives one.
        if (!c.chosen) {
            EXPECT_FALSE(chosen) << c.what;
        } else {
            // This has to be an ASSERT, because the next line dereferences the optional, which is
            // undefined when it is empty.
            ASSERT_TRUE(chosen) << c.what;
            EXPECT_EQ(chosen->path, QString::fromLatin1(c.chosen)) << c.what;
        }
    }
}

class FontRegistryTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one starts with its own
    // FontFolder.
    FontFolder folder;
};

// Three fonts of different kinds are installed together, so each lookup has to pick its own file
// from among the others and report the right format for it.
TEST_F(FontRegistryTest, FindsEachKindByItsExactPostScriptName)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSans"));
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusSans-Bold"));
    KESTORA_REQUIRE_FONT_FILE(urwOpenType("NimbusRoman-Regular"));
    // The returned paths are kept because a face must name the file inside this folder, not the
    // one it was taken from.
    const QString ttf = folder.add(dejaVu("DejaVuSans"));
    const QString t1 = folder.add(urwType1("NimbusSans-Bold"));
    const QString otf = folder.add(urwOpenType("NimbusRoman-Regular"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);

    const struct {
        const char *name;
        QString path;
        FontFormat format;
        const char *fontconfigFormat;
    } cases[] = {
        {"DejaVuSans", ttf, FontFormat::TrueType, "TrueType"},
        {"NimbusSans-Bold", t1, FontFormat::PostScript, "Type 1"},
        {"NimbusRoman-Regular", otf, FontFormat::OpenTypePostScript, "CFF"},
    };
    for (const auto &c : cases) {
        const std::vector<FontFace> faces = registry->facesForPostScriptName(QString::fromLatin1(c.name));
        // A second face would mean that another font had matched the name as well. The size must
        // also hold before faces[0] is read.
        ASSERT_EQ(faces.size(), 1u) << c.name;
        EXPECT_EQ(faces[0].path, c.path);
        EXPECT_EQ(faces[0].postScriptName, QString::fromLatin1(c.name));
        EXPECT_EQ(faces[0].faceIndex, 0);
        EXPECT_EQ(faces[0].format, c.format) << c.name;
        EXPECT_EQ(faces[0].fontconfigFormat, QString::fromLatin1(c.fontconfigFormat));
    }
}

// Both lookups are asked, since either could let a near match through. The names differ from the
// real one by case, by being the family name, by an added style, by a trailing space or by a
// subset prefix, and the empty name must find nothing either.
TEST_F(FontRegistryTest, NeverAnswersWithASubstituteOrANearName)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSans"));
    folder.add(dejaVu("DejaVuSans"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);
    // fontconfig matches names without regard to case and would substitute DejaVu Sans, the only
    // font there, for anything; none of these is that font's PostScript name.
    for (const char *name : {"dejavusans", "DEJAVUSANS", "DejaVu Sans", "DejaVuSans-Bold", "Helvetica",
                             "DejaVuSans ", "ABCDEF+DejaVuSans", ""}) {
        EXPECT_TRUE(registry->facesForPostScriptName(QString::fromLatin1(name)).empty()) << name;
        EXPECT_FALSE(registry->preferredFace(QString::fromLatin1(name))) << name;
    }
    // Shows that the font was there to be found, so the misses above are not those of an empty
    // registry.
    EXPECT_TRUE(registry->preferredFace(QStringLiteral("DejaVuSans")));
}

TEST_F(FontRegistryTest, SeesOnlyTheFoldersOfItsConfiguration)
{
    // The lookup below proves something only if this font exists outside the folder; were it
    // missing altogether, an empty answer would be no evidence.
    KESTORA_REQUIRE_FONT_FILE(liberation("LiberationSans-Regular"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);
    // Installed on the machine, but not in this registry's folder.
    EXPECT_TRUE(registry->facesForPostScriptName(QStringLiteral("LiberationSans")).empty());
    const QStringList directories = registry->fontDirectories();
    // An empty list would let the loop pass without checking anything. The folder is listed even
    // though no font was put in it.
    ASSERT_FALSE(directories.isEmpty());
    for (const QString &directory : directories)
        EXPECT_TRUE(directory.startsWith(folder.fontsDir())) << qPrintable(directory);
}

// Listing and choosing are separate answers: the list keeps both files by path, a/ before b/,
// while preferredFace returns the second entry. Were preference applied to the list itself,
// faces[0] would be the OpenType file.
TEST_F(FontRegistryTest, AFaceInstalledTwiceIsListedInPathOrderAndTheOpenTypeFileIsPreferred)
{
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusSans-Regular"));
    KESTORA_REQUIRE_FONT_FILE(urwMetrics("NimbusSans-Regular"));
    KESTORA_REQUIRE_FONT_FILE(urwOpenType("NimbusSans-Regular"));
    // The Type 1 file sorts first and has its metrics; the OpenType file still wins.
    const QString t1 = folder.add(urwType1("NimbusSans-Regular"), QStringLiteral("a/NimbusSans-Regular.t1"));
    folder.add(urwMetrics("NimbusSans-Regular"), QStringLiteral("a/NimbusSans-Regular.afm"));
    const QString otf = folder.add(urwOpenType("NimbusSans-Regular"), QStringLiteral("b/NimbusSans-Regular.otf"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);

    const std::vector<FontFace> faces = registry->facesForPostScriptName(QStringLiteral("NimbusSans-Regular"));
    // Two and not three: the .afm file beside the Type 1 font carries metrics and is no face of
    // its own.
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].path, t1);
    EXPECT_EQ(faces[1].path, otf);
    const std::optional<FontFace> chosen = registry->preferredFace(QStringLiteral("NimbusSans-Regular"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, otf);
}

// The same font goes in twice, with the .afm beside the copy in b/ only. By path alone the copy in
// a/ would win, so getting the other one back shows that its metrics file was found.
TEST_F(FontRegistryTest, AmongType1FilesTheOneWithMetricsIsPreferred)
{
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusSans-Regular"));
    KESTORA_REQUIRE_FONT_FILE(urwMetrics("NimbusSans-Regular"));
    folder.add(urwType1("NimbusSans-Regular"), QStringLiteral("a/NimbusSans-Regular.t1"));
    const QString withMetrics = folder.add(urwType1("NimbusSans-Regular"), QStringLiteral("b/NimbusSans-Regular.t1"));
    folder.add(urwMetrics("NimbusSans-Regular"), QStringLiteral("b/NimbusSans-Regular.afm"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);

    // Both copies must be listed, or the choice below would have nothing to choose between.
    ASSERT_EQ(registry->facesForPostScriptName(QStringLiteral("NimbusSans-Regular")).size(), 2u);
    const std::optional<FontFace> chosen = registry->preferredFace(QStringLiteral("NimbusSans-Regular"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, withMetrics);
}

// The font is absent, then added but still unseen, then found after a rescan, then deleted and
// gone after another. Whoever changes the folders has to call rescan before the lookups follow.
TEST_F(FontRegistryTest, RescanSeesFontsAddedAndRemovedSince)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSerif"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);
    // Read before anything changes, so that the rescan can be seen to move it. Only growth is
    // checked, not a step of one.
    const std::uint64_t first = registry->generation();
    EXPECT_TRUE(registry->facesForPostScriptName(QStringLiteral("DejaVuSerif")).empty());

    const QString added = folder.add(dejaVu("DejaVuSerif"), QStringLiteral("new/DejaVuSerif.ttf"));
    // Not seen before the rescan: the registry answers from the font set it built.
    EXPECT_TRUE(registry->facesForPostScriptName(QStringLiteral("DejaVuSerif")).empty());
    ASSERT_TRUE(registry->rescan());
    EXPECT_GT(registry->generation(), first);
    ASSERT_EQ(registry->facesForPostScriptName(QStringLiteral("DejaVuSerif")).size(), 1u);
    // The directory list must follow a rescan too, down to the subfolder the added font sits in.
    EXPECT_TRUE(registry->fontDirectories().contains(folder.pathInFonts(QStringLiteral("new"))));

    ASSERT_TRUE(QFile::remove(added));
    ASSERT_TRUE(registry->rescan());
    EXPECT_TRUE(registry->facesForPostScriptName(QStringLiteral("DejaVuSerif")).empty());
}

// Tries a file that does not exist, one with malformed XML and a directory in place of a file.
// Each must give no registry and leave a text in error.
TEST(FontRegistryConfig, RefusesAMissingOrBrokenConfiguration)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.conf"));
    ASSERT_TRUE(kestora::test::writeFile(broken, QByteArrayLiteral("<fontconfig><dir>unclosed")));
    for (const QString &path : {dir.filePath(QStringLiteral("absent.conf")), broken, dir.path()}) {
        // Fresh for each path, so that a text left by an earlier failure cannot satisfy the check.
        QString error;
        EXPECT_FALSE(FontRegistry::fromConfigFile(path, &error)) << qPrintable(path);
        EXPECT_FALSE(error.isEmpty()) << qPrintable(path);
    }
}

// The shared registry belongs to the whole process, so the test has to end with
// setShared(nullptr), which brings the system registry back; otherwise tests that run later would
// still be answered from this folder.
TEST(FontRegistryShared, IsTheSystemRegistryUnlessAnotherIsInstalled)
{
    FontFolder folder;
    std::shared_ptr<FontRegistry> mine = folder.registry();
    ASSERT_TRUE(mine);
    EXPECT_EQ(FontRegistry::shared(), FontRegistry::system());
    FontRegistry::setShared(mine);
    EXPECT_EQ(FontRegistry::shared(), mine);
    FontRegistry::setShared(nullptr);
    EXPECT_EQ(FontRegistry::shared(), FontRegistry::system());
}

// Four readers look fonts up while a fifth thread rescans five times. Both fonts stay installed
// throughout, so each lookup must succeed whichever set answers it; a miss would mean that a
// reader had caught a set still being built.
TEST_F(FontRegistryTest, LookupsFromSeveralThreadsDuringRescansStayConsistent)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSans"));
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusSans-Bold"));
    folder.add(dejaVu("DejaVuSans"));
    folder.add(urwType1("NimbusSans-Bold"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);

    // The threads only count failures here, and the total is judged once, after they have all been
    // joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                const auto face = registry->preferredFace(i % 2 ? QStringLiteral("DejaVuSans")
                                                                : QStringLiteral("NimbusSans-Bold"));
                // A face handed out just before a rescan must still yield its name table after it,
                // so it cannot depend on the set it came from being current.
                if (!face || registry->nameTable(*face).isEmpty())
                    ++wrong;
                if (!registry->facesForPostScriptName(QStringLiteral("Missing")).empty())
                    ++wrong;
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 5; ++i) {
            if (!registry->rescan())
                ++wrong;
        }
    });
    // The threads use wrong and registry by reference, so they must end before either goes out of
    // scope. Destroying a std::thread that is still joinable would also end the process.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
