/*
 * Checks the font look-ups that lead from a PostScript name to a font file, a format code and, for
 * Type 1 fonts, a separate printer-font file. The first tests cover the pure string and code
 * mappings. The next group passes made-up FontFace values to VDFontFileAttributesForFace, with
 * small files on disk beside them, to pin down the rules for attributes. The last group runs the
 * by-name look-ups over a registry built from real fonts in a temporary folder. There the files
 * must be added before the registry is made, and the paths returned by the folder are the expected
 * answers.
 */
#include "inspection/FontLookups.h"
#include "tests/fixtures/fonts/FontFixture.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

using kestora::platform::FontFace;
using kestora::platform::FontFormat;
using kestora::platform::FontRegistry;
using namespace kestora::test::fonts;

namespace {

TEST(VDOutlineFontFileName, FollowsTheFiveThreeThreeRule)
{
    // A capital starts a new word. The word at the very start of the name keeps up to five
    // characters, later ones up to three, and separators are dropped. Helvetica-BoldOblique thus
    // gives Helve, Bol and Obl. In ITCAvantGarde-Demi the letters I, T and C are words of their
    // own, followed by Ava, Gar and Dem. Digits start no word: in Foo-12345 they fill the two
    // places left after Foo, while in Univers-55Roman the first word is already full and 55
    // disappears. A subset tag is removed before counting.
    const struct {
        const char *name;
        const char *file;
    } cases[] = {
        {"Helvetica-BoldOblique", "HelveBolObl"},
        {"Helvetica", "Helve"},
        {"MyriadPro-Bold", "MyriaProBol"},
        {"ITCAvantGarde-Demi", "ITCAvaGarDem"},
        {"Univers-55Roman", "UniveRom"},
        {"ABCDEF+Minion-Regular", "MinioReg"},
        {"abcdef+Foo", "abcdeFoo"},
        // The first capital only gets five when it is the name's very first character.
        {"_Foo", "Foo"},
        {"-Helvetica", "Hel"},
        {"Times-Roman", "TimesRom"},
        {"NimbusSans-Regular", "NimbuSanReg"},
        // Digits count toward a word that is not yet full.
        {"A1234567", "A1234"},
        {"Foo-12345", "Foo12"},
        {"Foo 12-Bar", "Foo12Bar"},
        {"ABC", "ABC"},
        {"lowercase", "lower"},
        {"", ""},
        {"---", ""},
        {"ABCDEF+", "ABCDEF"}, // too short for a tag; each capital starts a word of its own
    };
    for (const auto &c : cases)
        EXPECT_EQ(VDOutlineFontFileName(QString::fromLatin1(c.name)), QString::fromLatin1(c.file)) << c.name;
}

TEST(VDOutlineFontFileName, TakesNonAsciiLettersAsLetters)
{
    // Ärger counts as five letters and Ölbild is cut to three, so length is measured in characters
    // and not in UTF-8 bytes. The names are QStringLiterals because fromLatin1 would split each
    // umlaut of a UTF-8 source into two characters.
    EXPECT_EQ(VDOutlineFontFileName(QStringLiteral("Ärger-Ölbild")), QStringLiteral("ÄrgerÖlb"));
    EXPECT_EQ(VDOutlineFontFileName(QStringLiteral("Schrift\u00A0Fett")), QStringLiteral("SchriFet"));
}

TEST(VDFontNameWithoutSubsetPrefix, StripsOnlyATag)
{
    // A tag is exactly six characters before a plus sign, with at least one character after it.
    // Capitals, digits and the signs - _ . # $ are accepted, but a lower-case letter spoils the
    // tag, as in AbCDEF+Foo. Five or seven characters do not count either. Just one tag is taken
    // off, so ABCDEF+ABCDEF+Foo keeps its second one.
    const struct {
        const char *name;
        const char *stripped;
    } cases[] = {
        {"ABCDEF+Helvetica", "Helvetica"},
        {"AB12CD+Foo", "Foo"},
        {"AbCDEF+Foo", "AbCDEF+Foo"},
        {"ABCDEF+", "ABCDEF+"},
        {"ABCDEF+X", "X"},
        {"123456+Foo", "Foo"},
        {"A-_.#$+Foo", "Foo"},
        {"ABCDEFG+Foo", "ABCDEFG+Foo"},
        {"ABCDE+Foo", "ABCDE+Foo"},
        {"ABCDEF-Helvetica", "ABCDEF-Helvetica"},
        {"ABCDEF+ABCDEF+Foo", "ABCDEF+Foo"},
        {"Helvetica", "Helvetica"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VDFontNameWithoutSubsetPrefix(QString::fromLatin1(c.name)), QString::fromLatin1(c.stripped))
            << c.name;
    EXPECT_EQ(VDFontNameWithoutSubsetPrefix(QStringLiteral("ABCDéF+Foo")), QStringLiteral("ABCDéF+Foo"));
}

TEST(VDFontFormatCode, MapsStoredFormatsToCodesAndCodesToNames)
{
    // The single quotes belong to the code. That is why true without them is not recognised in the
    // second table and comes back unchanged, as does a quoted code that has no name.
    const struct {
        int format;
        const char *code; // nullptr: none
    } codes[] = {{0, nullptr}, {1, "'typ1'"}, {2, "'OTTO'"}, {3, "'true'"},
                 {4, "'LWFN'"}, {5, nullptr}, {6, nullptr}, {-1, nullptr}};
    for (const auto &c : codes) {
        const QString code = VDFontFormatCodeForFormat(c.format);
        if (c.code) {
            EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.format;
        } else {
            // A format without a code has to give a null string, which is stricter than an empty
            // one.
            EXPECT_TRUE(code.isNull()) << c.format;
        }
    }
    const struct {
        const char *code;
        const char *name;
    } names[] = {{"'true'", "True Type"}, {"'LWFN'", "Type 1"},  {"'typ1'", "OpenType (Type 1)"},
                 {"'OTTO'", "OpenType"},  {"true", "true"},      {"'ttcf'", "'ttcf'"},
                 {"", ""}};
    for (const auto &c : names)
        EXPECT_EQ(VDLocalizedFontFormatName(QString::fromLatin1(c.code)), QString::fromLatin1(c.name)) << c.code;
}

TEST(VDLocalizedFontFormatName, UsesTheFontKitTable)
{
    class FontKitTranslator : public QTranslator {
    public:
        // A QTranslator with no loaded file reports itself as empty. This one answers from code,
        // so it has to say otherwise.
        bool isEmpty() const override { return false; }
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            // The context is compared too, so the look-up must ask under VDFontInfo. The null
            // string returned for other texts makes Qt fall back to the source text, which is why
            // 'true' still reads True Type below.
            if (QByteArray(context) == "VDFontInfo" && QByteArray(source) == "Type 1")
                return QStringLiteral("Typ 1");
            return {};
        }
    } translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(VDLocalizedFontFormatName(QStringLiteral("'LWFN'")), QStringLiteral("Typ 1"));
    EXPECT_EQ(VDLocalizedFontFormatName(QStringLiteral("'true'")), QStringLiteral("True Type"));
    // Other tests expect the untranslated Type 1 for the same code, so the translation must not
    // outlast this test.
    QCoreApplication::removeTranslator(&translator);
}

// The attribute rules over faces the test makes up, with the files beside them made on disk.
class FontAttributesForFace : public kestora::test::TempDirTest {
protected:
    // Fills in a face that points into the temporary folder without creating the font file. The
    // default name matches the one most tests ask for; a differing name is how a substitute font
    // is simulated.
    FontFace face(const QString &file, FontFormat format, const QString &name = QStringLiteral("Helvetica-Bold"))
    {
        FontFace made;
        made.path = path(file);
        made.postScriptName = name;
        made.format = format;
        return made;
    }
    // The content is irrelevant, the file merely has to exist. A failing ASSERT in here leaves
    // this helper but not the test that called it.
    void touch(const QString &file) { ASSERT_TRUE(kestora::test::writeFile(path(file), QByteArrayLiteral("x"))); }

    // Gives an empty string when the attribute is absent, since an invalid variant turns into an
    // empty URL.
    static QString outlinePath(const QVariantMap &attributes)
    {
        return attributes.value(kNSCTOutlineFontFileURLAttribute).toUrl().toLocalFile();
    }
};

TEST_F(FontAttributesForFace, TrueTypeHasAFileAndAFormatButNoOutline)
{
    // HelveBol is the 5:3:3 name of Helvetica-Bold, so a printer-font file could be found here. It
    // must be ignored because the face is TrueType.
    touch(QStringLiteral("HelveBol"));
    const QVariantMap attributes =
        VDFontFileAttributesForFace(QStringLiteral("Helvetica-Bold"), face(QStringLiteral("Helvetica.ttf"), FontFormat::TrueType));
    EXPECT_EQ(attributes.size(), 2);
    EXPECT_EQ(attributes.value(kCTFontURLAttribute).toUrl(), QUrl::fromLocalFile(path(QStringLiteral("Helvetica.ttf"))));
    EXPECT_EQ(attributes.value(kCTFontFormatAttribute).toInt(), 3);
}

TEST_F(FontAttributesForFace, Type1PrinterFontFileByTheRules)
{
    // The 5:3:3 file is tried first and wins even when an AFM file is present. Failing that, a
    // font file with an outline extension falls back to its AFM file and then to its PFM file. A
    // suitcase has no such fallback, so Helvetica-Bold.afm beside it goes unused. The stored
    // format is 4 for these faces, but 1 when the same PostScript format sits in a file ending in
    // .otf, in either letter case.
    const struct {
        const char *what;
        const char *fontFile;
        QStringList beside;
        const char *printerFont; // nullptr: none
        int storedFormat;
    } cases[] = {
        {"5:3:3 file beside a suitcase", "Helvetica Bold", {"HelveBol"}, "HelveBol", 4},
        {"5:3:3 file wins over metrics", "Helvetica-Bold.pfb", {"HelveBol", "Helvetica-Bold.afm"}, "HelveBol", 4},
        {"outline file with AFM", "Helvetica-Bold.pfb", {"Helvetica-Bold.afm", "Helvetica-Bold.pfm"},
         "Helvetica-Bold.afm", 4},
        {"outline file with PFM only", "Helvetica-Bold.pfa", {"Helvetica-Bold.pfm"}, "Helvetica-Bold.pfm", 4},
        {".t1 outline with AFM", "Helvetica-Bold.t1", {"Helvetica-Bold.afm"}, "Helvetica-Bold.afm", 4},
        {"outline file without metrics", "Helvetica-Bold.pfb", {"Helvetica.afm"}, nullptr, 4},
        {"suitcase without its outline", "Helvetica Bold", {"Helvetica-Bold.afm"}, nullptr, 4},
        {"5:3:3 name taken by a folder", "Helvetica-Bold.pfb", {"HelveBol/x"}, nullptr, 4},
        {"PostScript format in an .OTF file", "Helvetica-Bold.OTF", {"HelveBol"}, "HelveBol", 1},
        {"PostScript format in an .otf file, no outline", "Helvetica-Bold.otf", {}, nullptr, 1},
    };
    for (const auto &c : cases) {
        // A fresh folder for each case keeps the HelveBol of one case from satisfying the next.
        QTemporaryDir dir;
        const auto at = [&](const QString &name) { return dir.filePath(name); };
        for (const QString &file : c.beside) {
            // For HelveBol/x this creates a folder named HelveBol, which must not be taken for a
            // printer-font file. For the plain names the folder exists already and nothing
            // changes.
            QDir().mkpath(QFileInfo(at(file)).path());
            ASSERT_TRUE(kestora::test::writeFile(at(file), "x"));
        }
        FontFace type1;
        // The font file itself is not written. The answers come from the face's path, name and
        // format and from the files beside it.
        type1.path = at(QString::fromLatin1(c.fontFile));
        type1.postScriptName = QStringLiteral("Helvetica-Bold");
        type1.format = FontFormat::PostScript;
        const QVariantMap attributes = VDFontFileAttributesForFace(QStringLiteral("Helvetica-Bold"), type1);
        EXPECT_EQ(attributes.value(kCTFontURLAttribute).toUrl(), QUrl::fromLocalFile(type1.path)) << c.what;
        EXPECT_EQ(attributes.value(kCTFontFormatAttribute).toInt(), c.storedFormat) << c.what;
        if (c.printerFont) {
            EXPECT_EQ(outlinePath(attributes), at(QString::fromLatin1(c.printerFont))) << c.what;
        } else {
            EXPECT_FALSE(attributes.contains(kNSCTOutlineFontFileURLAttribute)) << c.what;
        }
    }
}

TEST_F(FontAttributesForFace, AFontThatIsNotThereGetsNothing)
{
    // With a fitting printer-font file in place, the empty results below show that the face is
    // rejected before its neighbours matter.
    touch(QStringLiteral("HelveBol"));
    EXPECT_TRUE(VDFontFileAttributesForFace(QStringLiteral("Helvetica-Bold"), std::nullopt).isEmpty());
    // A face of another name (a substitute) says nothing about the asked font.
    EXPECT_TRUE(VDFontFileAttributesForFace(QStringLiteral("Helvetica-Bold"),
                                            face(QStringLiteral("Arial.ttf"), FontFormat::TrueType, QStringLiteral("Arial")))
                    .isEmpty());
    // Names are compared with their case, so Helvetica-Bold is no answer to helvetica-bold.
    EXPECT_TRUE(VDFontFileAttributesForFace(QStringLiteral("helvetica-bold"),
                                            face(QStringLiteral("Helvetica.pfb"), FontFormat::PostScript))
                    .isEmpty());
}

TEST_F(FontAttributesForFace, OtherFormatsAreStoredAsTheyCome)
{
    // Unlike PostScript, these formats keep their own enum number although the file ends in .otf,
    // and none of them gets a printer font.
    for (FontFormat format : {FontFormat::OpenTypePostScript, FontFormat::OpenTypeTrueType, FontFormat::Bitmap,
                              FontFormat::Unrecognized}) {
        const QVariantMap attributes =
            VDFontFileAttributesForFace(QStringLiteral("Helvetica-Bold"), face(QStringLiteral("Helvetica.otf"), format));
        EXPECT_EQ(attributes.value(kCTFontFormatAttribute).toInt(), static_cast<int>(format));
        EXPECT_FALSE(attributes.contains(kNSCTOutlineFontFileURLAttribute));
    }
}

// The look-ups against real fonts from the Debian packages, arranged per case.
class FontLookupsTest : public ::testing::Test {
protected:
    FontFolder folder;
};

// The expected outcome of the three by-name look-ups for one font. An empty QString here demands a
// null result, not merely an empty one.
struct LookupExpectation {
    const char *name;
    QString file;              // empty: no file
    const char *code;          // nullptr: none
    QString printerFont;       // empty: none
};

// Runs the three look-ups against one registry and compares them separately. EXPECT is used
// throughout so that one wrong answer does not hide the others, and the font name is added to the
// messages because all callers fail on the same lines.
void expectLookups(const FontRegistry &registry, const LookupExpectation &e)
{
    const QString name = QString::fromLatin1(e.name);
    const QString file = VDFontFilePathForName(name, registry);
    const QString code = VDFontFormatCodeForName(name, registry);
    const QString printerFont = VDOutlineFontFilePathForName(name, registry);
    if (e.file.isEmpty()) {
        EXPECT_TRUE(file.isNull()) << e.name << ": " << qPrintable(file);
    } else {
        EXPECT_EQ(file, e.file) << e.name;
    }
    if (e.code) {
        EXPECT_EQ(code, QString::fromLatin1(e.code)) << e.name;
    } else {
        EXPECT_TRUE(code.isNull()) << e.name << ": " << qPrintable(code);
    }
    if (e.printerFont.isEmpty()) {
        EXPECT_TRUE(printerFont.isNull()) << e.name << ": " << qPrintable(printerFont);
    } else {
        EXPECT_EQ(printerFont, e.printerFont) << e.name;
    }
}

TEST_F(FontLookupsTest, TrueTypeAndOpenTypeFonts)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSans"));
    KESTORA_REQUIRE_FONT_FILE(liberation("LiberationSans-Bold"));
    KESTORA_REQUIRE_FONT_FILE(urwOpenType("NimbusRoman-Bold"));
    const QString ttf = folder.add(dejaVu("DejaVuSans"));
    const QString liberationFile = folder.add(liberation("LiberationSans-Bold"));
    const QString otf = folder.add(urwOpenType("NimbusRoman-Bold"));
    // A 5:3:3-named file beside an OpenType font is no printer font of it.
    folder.write(QStringLiteral("NimbuRomBol"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);
    expectLookups(*registry, {"DejaVuSans", ttf, "'true'", {}});
    expectLookups(*registry, {"LiberationSans-Bold", liberationFile, "'true'", {}});
    // The OpenType font reads as 'typ1', the code of stored format 1, and not as 'OTTO'.
    expectLookups(*registry, {"NimbusRoman-Bold", otf, "'typ1'", {}});
}

TEST_F(FontLookupsTest, Type1FontsWithAndWithoutTheirPrinterFontFiles)
{
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusSans-Regular"));
    KESTORA_REQUIRE_FONT_FILE(urwMetrics("NimbusSans-Regular"));
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusSans-Bold"));
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusMonoPS-Regular"));
    KESTORA_REQUIRE_FONT_FILE(urwMetrics("NimbusMonoPS-Regular"));
    KESTORA_REQUIRE_FONT_FILE(urwType1("C059-Roman"));
    KESTORA_REQUIRE_FONT_FILE(urwMetrics("C059-Roman"));
    // With its metrics beside it.
    const QString regular = folder.add(urwType1("NimbusSans-Regular"));
    const QString regularAfm = folder.add(urwMetrics("NimbusSans-Regular"));
    // Alone.
    const QString bold = folder.add(urwType1("NimbusSans-Bold"));
    // With a 5:3:3-named printer-font file beside it, which comes before its metrics file.
    const QString mono = folder.add(urwType1("NimbusMonoPS-Regular"), QStringLiteral("mono/NimbusMonoPS-Regular.t1"));
    folder.add(urwMetrics("NimbusMonoPS-Regular"), QStringLiteral("mono/NimbusMonoPS-Regular.afm"));
    // NimbusMonoPS-Regular becomes Nimbu, Mon, P, S and Reg, because P and S are capitals and each
    // starts a word.
    const QString monoOutline = folder.write(QStringLiteral("mono/NimbuMonPSReg"));
    // With only a .pfm metrics file (a copy of the AFM under that name: only its presence counts).
    const QString roman = folder.add(urwType1("C059-Roman"), QStringLiteral("pfm/C059-Roman.pfa"));
    const QString romanPfm = folder.add(urwMetrics("C059-Roman"), QStringLiteral("pfm/C059-Roman.pfm"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);

    expectLookups(*registry, {"NimbusSans-Regular", regular, "'LWFN'", regularAfm});
    expectLookups(*registry, {"NimbusSans-Bold", bold, "'LWFN'", {}});
    expectLookups(*registry, {"NimbusMonoPS-Regular", mono, "'LWFN'", monoOutline});
    expectLookups(*registry, {"C059-Roman", roman, "'LWFN'", romanPfm});
    // The two entries are the file URL and the format; without a printer font its key is left out
    // altogether.
    EXPECT_EQ(VDFontFileAttributes(QStringLiteral("NimbusSans-Bold"), *registry).size(), 2);
}

TEST_F(FontLookupsTest, AFaceInstalledTwice)
{
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusSans-Italic"));
    KESTORA_REQUIRE_FONT_FILE(urwMetrics("NimbusSans-Italic"));
    KESTORA_REQUIRE_FONT_FILE(urwOpenType("NimbusSans-Italic"));
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusSans-BoldItalic"));
    KESTORA_REQUIRE_FONT_FILE(urwMetrics("NimbusSans-BoldItalic"));
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSerif"));
    // Type 1 with metrics (first in path order) and OpenType: the OpenType file.
    folder.add(urwType1("NimbusSans-Italic"), QStringLiteral("a/NimbusSans-Italic.t1"));
    folder.add(urwMetrics("NimbusSans-Italic"), QStringLiteral("a/NimbusSans-Italic.afm"));
    const QString italicOtf = folder.add(urwOpenType("NimbusSans-Italic"), QStringLiteral("b/NimbusSans-Italic.otf"));
    // Two Type 1 files: the one with metrics, though it sorts last.
    folder.add(urwType1("NimbusSans-BoldItalic"), QStringLiteral("a/NimbusSans-BoldItalic.t1"));
    const QString boldItalic = folder.add(urwType1("NimbusSans-BoldItalic"), QStringLiteral("c/NimbusSans-BoldItalic.t1"));
    const QString boldItalicAfm = folder.add(urwMetrics("NimbusSans-BoldItalic"), QStringLiteral("c/NimbusSans-BoldItalic.afm"));
    // The same TrueType file twice: the first path.
    const QString serif = folder.add(dejaVu("DejaVuSerif"), QStringLiteral("a/DejaVuSerif.ttf"));
    folder.add(dejaVu("DejaVuSerif"), QStringLiteral("b/DejaVuSerif.ttf"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);

    // The Type 1 copy in folder a has metrics, yet no printer font is expected: the answers must
    // all describe the one chosen file and not mix in neighbours of the other.
    expectLookups(*registry, {"NimbusSans-Italic", italicOtf, "'typ1'", {}});
    expectLookups(*registry, {"NimbusSans-BoldItalic", boldItalic, "'LWFN'", boldItalicAfm});
    expectLookups(*registry, {"DejaVuSerif", serif, "'true'", {}});
}

TEST_F(FontLookupsTest, AMissingNameGetsNoSubstitutesAnswers)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSans"));
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusSans-Regular"));
    folder.add(dejaVu("DejaVuSans"));
    folder.add(urwType1("NimbusSans-Regular"));
    folder.add(urwMetrics("NimbusSans-Regular"));
    folder.write(QStringLiteral("HelveBol"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);
    // Neither a tagged name, a wrong letter case, a bare family name nor an empty name may match.
    // HelveBol was written above so that a look-up going by the 5:3:3 name alone, without an
    // installed Helvetica-Bold, would be caught.
    for (const char *name : {"Helvetica-Bold", "ABCDEF+Helvetica-Bold", "dejavusans", "NimbusSans", ""}) {
        EXPECT_TRUE(VDFontFileAttributes(QString::fromLatin1(name), *registry).isEmpty()) << name;
        expectLookups(*registry, {name, {}, nullptr, {}});
    }
}

TEST(FontLookupsShared, TheShortFormsAskTheInstalledRegistry)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSansMono"));
    FontFolder folder;
    const QString mono = folder.add(dejaVu("DejaVuSansMono"));
    std::shared_ptr<FontRegistry> registry = folder.registry();
    ASSERT_TRUE(registry);
    // The calls below pass no registry and so depend on this one being installed first.
    FontRegistry::setShared(registry);
    EXPECT_EQ(VDFontFilePathForName(QStringLiteral("DejaVuSansMono")), mono);
    EXPECT_EQ(VDFontFormatCodeForName(QStringLiteral("DejaVuSansMono")), QStringLiteral("'true'"));
    EXPECT_TRUE(VDOutlineFontFilePathForName(QStringLiteral("DejaVuSansMono")).isNull());
    EXPECT_EQ(VDFontFileAttributes(QStringLiteral("DejaVuSansMono")).size(), 2);
    // The shared registry is process-wide state, and this one was built over a folder local to the
    // test. The checks above are EXPECTs, which carry on after a failure, so this reset is still
    // reached.
    FontRegistry::setShared(nullptr);
}

TEST(VDIsType1OutlineFile, KnowsTheOutlineExtensions)
{
    // The extension counts in either letter case and is what follows the last dot, so A.b.T1
    // qualifies while a file plainly named pfb does not.
    for (const char *path : {"/f/A.pfb", "/f/A.PFA", "/f/A.t1", "/f/A.b.T1"})
        EXPECT_TRUE(VDIsType1OutlineFile(QString::fromLatin1(path))) << path;
    for (const char *path : {"/f/A.otf", "/f/A.afm", "/f/HelveBol", "/f/A.pfm", "/f/pfb", ""})
        EXPECT_FALSE(VDIsType1OutlineFile(QString::fromLatin1(path))) << path;
}

} // namespace
