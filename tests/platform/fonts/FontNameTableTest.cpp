/*
 * Tests how names are read from font files and how a metrics file is found next to a font.
 * Installed fonts of several formats are compared with tables of expected names, while files that
 * are no fonts, face indexes out of range and truncated samples must give an empty table or
 * sensible text. readFontNameTable answers in two ways, through the table and through the isFont
 * flag, and the tests check that the two agree. The metrics tests use small files in a temporary
 * directory, as only their names matter.
 */
#include "platform/fonts/FontRegistry.h"
#include "tests/fixtures/fonts/FontFixture.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace kestora::platform;
using namespace kestora::test::fonts;

namespace {

struct ExpectedNames {
    const char *what;
    QString file;
    QMap<FontNameKey, QString> exact;
    QMap<FontNameKey, QString> containing;
    QList<FontNameKey> absent;
};

TEST(ReadFontNameTable, ReadsTheNamesOfEachKind)
{
    const ExpectedNames cases[] = {
        {"TrueType (DejaVu)",
         dejaVu("DejaVuSans"),
         {{FontNameKey::Family, "DejaVu Sans"},
          {FontNameKey::SubFamily, "Book"},
          {FontNameKey::Style, "Book"},
          {FontNameKey::FullName, "DejaVu Sans"},
          {FontNameKey::PostScriptName, "DejaVuSans"}},
         {{FontNameKey::Version, "Version"}, {FontNameKey::Copyright, "Bitstream"}},
         {}},
        {"TrueType (Liberation)",
         liberation("LiberationSans-Regular"),
         {{FontNameKey::Family, "Liberation Sans"},
          {FontNameKey::SubFamily, "Regular"},
          {FontNameKey::FullName, "Liberation Sans"},
          {FontNameKey::PostScriptName, "LiberationSans"}},
         {{FontNameKey::Trademark, "Liberation"}, {FontNameKey::Copyright, "Copyright"}},
         {}},
        {"OpenType CFF",
         urwOpenType("NimbusSans-Regular"),
         {{FontNameKey::Family, "Nimbus Sans"},
          {FontNameKey::SubFamily, "Regular"},
          {FontNameKey::PostScriptName, "NimbusSans-Regular"}},
         {{FontNameKey::Copyright, "URW"}},
         {}},
        {"Type 1",
         urwType1("NimbusSans-Regular"),
         {{FontNameKey::Family, "Nimbus Sans"},
          {FontNameKey::FullName, "Nimbus Sans"},
          {FontNameKey::SubFamily, "Regular"},
          {FontNameKey::Style, "Regular"},
          {FontNameKey::Version, "1.00"},
          {FontNameKey::PostScriptName, "NimbusSans-Regular"}},
         {{FontNameKey::Copyright, "(URW)++"}},
         // A Type 1 font dictionary has no such entries.
         {FontNameKey::Trademark, FontNameKey::Designer, FontNameKey::VendorURL, FontNameKey::SampleText}},
    };
    for (const ExpectedNames &c : cases) {
        // A font that isn't installed skips its own case and not the whole test, so the remaining
        // formats are still checked.
        if (!QFileInfo(c.file).isFile()) {
            std::cout << "[ SKIPPED  ] " << c.what << ": " << qPrintable(c.file) << " not installed\n";
            continue;
        }
        // Starts as false, so a true afterwards has to come from the call.
        bool isFont = false;
        const FontNameTable names = readFontNameTable(c.file, 0, &isFont);
        EXPECT_TRUE(isFont) << c.what;
        // value() gives an empty string for a missing key, so a name that wasn't read fails here
        // as a mismatch.
        for (auto it = c.exact.begin(); it != c.exact.end(); ++it)
            EXPECT_EQ(names.value(it.key()), it.value()) << c.what << " key " << static_cast<int>(it.key());
        for (auto it = c.containing.begin(); it != c.containing.end(); ++it)
            EXPECT_TRUE(names.value(it.key()).contains(it.value()))
                << c.what << " key " << static_cast<int>(it.key()) << ": " << qPrintable(names.value(it.key()));
        for (FontNameKey key : c.absent)
            EXPECT_FALSE(names.contains(key)) << c.what << " key " << static_cast<int>(key);
        // An empty name is left out of the table, so a key being present means there is text for
        // it.
        for (auto it = names.begin(); it != names.end(); ++it)
            EXPECT_FALSE(it.value().isEmpty()) << c.what << ": empty strings are left out";
    }
}

TEST(ReadFontNameTable, AFileThatIsNoFontGivesNothing)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("NotAFont.ttf"));
    // The text starts with 00 01 00 00, the version that opens a TrueType file, so the first four
    // bytes alone mustn't be enough. QByteArrayLiteral takes its length from the literal, so the
    // NUL bytes don't cut it short.
    ASSERT_TRUE(kestora::test::writeFile(text, QByteArrayLiteral("\0\1\0\0 this is not a font table directory")));
    const QString empty = dir.filePath(QStringLiteral("Empty.pfb"));
    ASSERT_TRUE(kestora::test::writeFile(empty, QByteArray()));
    for (const QString &path : {text, empty, dir.filePath(QStringLiteral("Absent.otf")), QString()}) {
        // Starts as true, so the call itself has to clear it, even for a path that is absent or
        // empty.
        bool isFont = true;
        EXPECT_TRUE(readFontNameTable(path, 0, &isFont).isEmpty()) << qPrintable(path);
        EXPECT_FALSE(isFont) << qPrintable(path);
    }
}

TEST(ReadFontNameTable, AFaceIndexBeyondTheFileGivesNothing)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSans"));
    // The file has one face, index 0. The indexes tried are the first one past it, one well past
    // it and a negative one.
    for (int index : {1, 7, -1}) {
        bool isFont = true;
        EXPECT_TRUE(readFontNameTable(dejaVu("DejaVuSans"), index, &isFont).isEmpty()) << index;
        EXPECT_FALSE(isFont) << index;
    }
}

TEST(ReadFontNameTable, SurvivesTruncatedFontFiles)
{
    // Truncated samples of real fonts: whatever FreeType makes of their headers, reading must
    // neither crash nor read past the data, and any names it gives are real text.
    for (const char *file : {"exiftool/Font.ttf", "exiftool/Font.pfb", "exiftool/Font.pfa", "exiftool/Font.afm",
                             "exiftool/Font.pfm", "exiftool/Font.dfont"}) {
        const QString path = kestora::test::corpusPath(QString::fromLatin1(file));
        if (path.isEmpty()) {
            GTEST_SKIP() << "corpus file " << file << " not found: ../shared/corpus is absent";
        }
        bool isFont = false;
        const FontNameTable names = readFontNameTable(path, 0, &isFont);
        // Either verdict is accepted for a truncated file, but a file said to be no font must not
        // come with names.
        if (!isFont) {
            EXPECT_TRUE(names.isEmpty()) << file;
        }
        // A NUL inside a name would betray UTF-16 taken byte by byte: "A" is stored as 00 41.
        for (const QString &name : names)
            EXPECT_FALSE(name.contains(QChar(0))) << file;
    }
}

TEST(MetricsFileBeside, FindsAfmThenPfmWithTheSameStem)
{
    QTemporaryDir dir;
    // Returns the path, so it uses EXPECT_TRUE: the ASSERT macros return without a value and don't
    // compile in a lambda like this one.
    const auto make = [&](const QString &name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(kestora::test::writeFile(path, QByteArrayLiteral("x")));
        return path;
    };
    // With both metrics files present the .afm wins over the .pfm.
    const QString both = make(QStringLiteral("Both.pfb"));
    const QString bothAfm = make(QStringLiteral("Both.afm"));
    make(QStringLiteral("Both.pfm"));
    const QString pfmOnly = make(QStringLiteral("PfmOnly.pfb"));
    const QString pfm = make(QStringLiteral("PfmOnly.pfm"));
    const QString upper = make(QStringLiteral("Upper.t1"));
    // The extension is matched whatever its case, and the path comes back spelled as it is on
    // disk.
    const QString upperAfm = make(QStringLiteral("Upper.AFM"));
    const QString none = make(QStringLiteral("None.pfa"));
    // Begins with the same letters as None.pfa but has a different stem, so it must not be taken.
    make(QStringLiteral("None-Bold.afm"));
    // Just the last extension is removed: the stem is "Two.Dots", not "Two".
    const QString dotted = make(QStringLiteral("Two.Dots.t1"));
    const QString dottedAfm = make(QStringLiteral("Two.Dots.afm"));
    const QString dirStem = make(QStringLiteral("Folder.pfb"));
    // A directory with the right name is no metrics file, so this case expects an empty path.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Folder.afm")));

    const struct {
        QString font;
        QString metrics;
    } cases[] = {
        {both, bothAfm}, {pfmOnly, pfm}, {upper, upperAfm}, {none, {}}, {dotted, dottedAfm}, {dirStem, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(metricsFileBeside(c.font), c.metrics) << qPrintable(c.font);
}

} // namespace
