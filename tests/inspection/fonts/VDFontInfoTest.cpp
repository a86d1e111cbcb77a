/*
 * Checks the name information read from fonts: titles for the name keys, the mapping from a
 * registry's name table to those keys, look-up by PostScript name and scanning a font file
 * directly. By-name look-up and the table mapping give one optional map, empty when there is
 * nothing to tell. A VDFontInfo object instead gathers one-entry maps in a list, which keeps the
 * key order that a QVariantMap would lose. The last tests cover VDFIAdobeFontObject, a small
 * record with its own notion of equality.
 */
#include "inspection/VDFontInfo.h"
#include "tests/fixtures/fonts/FontFixture.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

using kestora::platform::FontNameKey;
using kestora::platform::FontNameTable;
using namespace kestora::test::fonts;

namespace {

TEST(VDFontInfoTitles, EachNameKeyHasItsTitleInReadOrder)
{
    // The rows stand in the order of nameKeys(), which is compared index by index. Titles are not
    // unique: Style and Designer both occur twice, so a title cannot be traced back to its key.
    const struct {
        const QString *key;
        const char *title;
    } cases[] = {
        {&kCTFontFamilyNameKey, "Family"},         {&kCTFontSubFamilyNameKey, "Style"},
        {&kCTFontStyleNameKey, "Style"},           {&kCTFontFullNameKey, "Full Name"},
        {&kCTFontVersionNameKey, "Version"},       {&kCTFontPostScriptNameKey, "Postscript Name"},
        {&kCTFontTrademarkNameKey, "Trademark"},   {&kCTFontCopyrightNameKey, "Copyright"},
        {&kCTFontManufacturerNameKey, "Manufacture"}, {&kCTFontDesignerNameKey, "Designer"},
        {&kCTFontDescriptionNameKey, "Description"}, {&kCTFontVendorURLNameKey, "Vendor"},
        {&kCTFontDesignerURLNameKey, "Designer"},  {&kCTFontSampleTextNameKey, "Font Sample"},
    };
    // A shorter key list would make at() run out of range in the loop, so the test stops here if
    // the sizes differ.
    ASSERT_EQ(VDFontInfo::nameKeys().size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(VDFontInfo::nameKeys().at(qsizetype(i)), *cases[i].key) << i;
        EXPECT_EQ(VDFontInfo::localizedTitleForKey(*cases[i].key), QString::fromLatin1(cases[i].title)) << i;
    }
    QStringList keys = VDFontInfo::nameKeys();
    // removeDuplicates changes the list and returns how many entries it dropped, hence the copy
    // and the expected 0.
    EXPECT_EQ(keys.removeDuplicates(), 0);
    // A key not in the table is looked up itself.
    EXPECT_EQ(VDFontInfo::localizedTitleForKey(QStringLiteral("CTFontLicenseName")), QStringLiteral("CTFontLicenseName"));
}

TEST(VDFontInfoTitles, AreTranslatedThroughTheApplicationTable)
{
    class Translator : public QTranslator {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char *, const char *source, const char *, int) const override
        {
            // The null string for other texts lets Qt fall back to the source, so Family stays
            // untranslated below.
            return QByteArray(source) == "Full Name" ? QStringLiteral("Vollständiger Name") : QString();
        }
    } translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(VDFontInfo::localizedTitleForKey(kCTFontFullNameKey), QStringLiteral("Vollständiger Name"));
    EXPECT_EQ(VDFontInfo::localizedTitleForKey(kCTFontFamilyNameKey), QStringLiteral("Family"));
    QCoreApplication::removeTranslator(&translator);
}

TEST(VDFontInfoNameTable, MapsEachRegistryNameToItsKey)
{
    FontNameTable names;
    names.insert(FontNameKey::Family, QStringLiteral("F"));
    names.insert(FontNameKey::Manufacturer, QStringLiteral("M"));
    names.insert(FontNameKey::SampleText, QStringLiteral("S"));
    const std::optional<QVariantMap> info = VDFontInfo::infoFromNameTable(names);
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (QVariantMap{{kCTFontFamilyNameKey, QStringLiteral("F")},
                                  {kCTFontManufacturerNameKey, QStringLiteral("M")},
                                  {kCTFontSampleTextNameKey, QStringLiteral("S")}}));
    // A font without name strings has no information.
    EXPECT_FALSE(VDFontInfo::infoFromNameTable({}));
    // A name that is present but has no text counts the same as no name, so this table gives no
    // information either.
    FontNameTable blank;
    blank.insert(FontNameKey::Family, QString());
    EXPECT_FALSE(VDFontInfo::infoFromNameTable(blank));
    // The FontNameKey enumerators and nameKeys() have to stay in step: enumerator k maps to the
    // key at index k. Inserting or moving an entry in one of them alone breaks this check.
    for (int k = 0; k < kestora::platform::kFontNameKeyCount; ++k)
        EXPECT_EQ(VDFontInfo::nameKeyFor(FontNameKey(k)), VDFontInfo::nameKeys().at(k)) << k;
}

class VDFontInfoTest : public ::testing::Test {
protected:
    FontFolder folder;
};

TEST_F(VDFontInfoTest, InfoForEachKindOfInstalledFont)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSans"));
    KESTORA_REQUIRE_FONT_FILE(urwType1("NimbusSans-Regular"));
    KESTORA_REQUIRE_FONT_FILE(urwOpenType("NimbusRoman-Regular"));
    folder.add(dejaVu("DejaVuSans"));
    folder.add(urwType1("NimbusSans-Regular"));
    folder.add(urwOpenType("NimbusRoman-Regular"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);

    const struct {
        const char *name;
        const char *family;
        const char *style;
        bool hasTrademark;
    } cases[] = {
        {"DejaVuSans", "DejaVu Sans", "Book", false},
        {"NimbusSans-Regular", "Nimbus Sans", "Regular", false},
        {"NimbusRoman-Regular", "Nimbus Roman", "Regular", false},
    };
    for (const auto &c : cases) {
        const std::optional<QVariantMap> info = VDFontInfo::infoWithFontName(QString::fromLatin1(c.name), *registry);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->value(kCTFontPostScriptNameKey).toString(), QString::fromLatin1(c.name));
        EXPECT_EQ(info->value(kCTFontFamilyNameKey).toString(), QString::fromLatin1(c.family)) << c.name;
        EXPECT_EQ(info->value(kCTFontSubFamilyNameKey).toString(), QString::fromLatin1(c.style)) << c.name;
        EXPECT_FALSE(info->value(kCTFontCopyrightNameKey).toString().isEmpty()) << c.name;
        // The result may hold fewer names than nameKeys() lists, but no key from outside that
        // list.
        for (auto it = info->begin(); it != info->end(); ++it)
            EXPECT_TRUE(VDFontInfo::nameKeys().contains(it.key())) << qPrintable(it.key());
    }
}

// The installed font has the PostScript name DejaVuSans and the family name DejaVu Sans. Neither
// the family name nor the lower-case spelling finds it, so callers must pass the exact PostScript
// name.
TEST_F(VDFontInfoTest, AMissingFontHasNoInformation)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSans"));
    folder.add(dejaVu("DejaVuSans"));
    auto registry = folder.registry();
    ASSERT_TRUE(registry);
    // fontconfig would give DejaVu Sans for all of these; its names are not theirs.
    for (const char *name : {"Helvetica", "dejavusans", "DejaVu Sans", ""})
        EXPECT_FALSE(VDFontInfo::infoWithFontName(QString::fromLatin1(name), *registry)) << name;
}

TEST(VDFontInfoInstance, ScansTheFontInAFile)
{
    KESTORA_REQUIRE_FONT_FILE(liberation("LiberationSerif-Bold"));
    const QUrl url = QUrl::fromLocalFile(liberation("LiberationSerif-Bold"));
    // The constructor already scans the file, so the properties are filled without a further call.
    VDFontInfo info(url);
    EXPECT_EQ(info.url(), url);
    ASSERT_FALSE(info.properties().isEmpty());
    // One-entry maps, in key order.
    qsizetype lastIndex = -1;
    // Starting at -1 lets the first key sit at index 0. An unknown key gives -1 from indexOf and
    // fails the comparison too. Gaps between indexes are allowed, because a font need not have all
    // the names.
    for (const QVariantMap &entry : info.properties()) {
        ASSERT_EQ(entry.size(), 1);
        const qsizetype index = VDFontInfo::nameKeys().indexOf(entry.firstKey());
        EXPECT_GT(index, lastIndex) << qPrintable(entry.firstKey());
        lastIndex = index;
        EXPECT_FALSE(entry.first().toString().isEmpty());
    }
    EXPECT_EQ(info.properties().first(), (QVariantMap{{kCTFontFamilyNameKey, QStringLiteral("Liberation Serif")}}));

    // A second scan appends to what is there.
    const qsizetype count = info.properties().size();
    EXPECT_TRUE(info.scanFontWithURL(url));
    // The list is neither cleared nor checked for duplicates, so scanning the same file again
    // doubles it. A caller wanting fresh results needs a new object.
    EXPECT_EQ(info.properties().size(), 2 * count);
}

TEST(VDFontInfoInstance, AFileWithoutAFontAddsNothing)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("Readme.ttf"));
    ASSERT_TRUE(kestora::test::writeFile(text, QByteArrayLiteral("not a font")));
    // Four ways to have no font: a file whose extension promises one but whose content is text, a
    // path that does not exist, a URL that is not local, and an empty URL. All have to return
    // false without adding entries.
    for (const QUrl &url : {QUrl::fromLocalFile(text), QUrl::fromLocalFile(dir.filePath(QStringLiteral("Absent.otf"))),
                            QUrl(QStringLiteral("https://example.com/Font.ttf")), QUrl()}) {
        VDFontInfo info;
        EXPECT_FALSE(info.scanFontWithURL(url)) << qPrintable(url.toString());
        EXPECT_TRUE(info.properties().isEmpty());
    }
}

TEST(VDFIAdobeFontObject, EqualByPostScriptNameOnly)
{
    VDFIAdobeFontObject a = VDFIAdobeFontObject::fontObjectWithPostScriptName(QStringLiteral("Helvetica"));
    a.setFontFilePath(QStringLiteral("/Library/Fonts/Helvetica"));
    VDFIAdobeFontObject b = VDFIAdobeFontObject::fontObjectWithPostScriptName(QStringLiteral("Helvetica"));
    b.setFontFilePath(QStringLiteral("/other/Helvetica.pfb"));
    b.setFontFormat(QStringLiteral("'LWFN'"));
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.isEqual(VDFIAdobeFontObject::fontObjectWithPostScriptName(QStringLiteral("helvetica"))));
    // An object without a name is not even equal to itself. A search that relies on isEqual will
    // therefore not find an unnamed object, and two unnamed fonts are not merged as the same one.
    const VDFIAdobeFontObject unnamed;
    EXPECT_FALSE(unnamed.isEqual(unnamed));
    EXPECT_FALSE(unnamed.isEqual(a));
    EXPECT_FALSE(a.isEqual(unnamed));
}

TEST(VDFIAdobeFontObject, DescribesItsFourFields)
{
    VDFIAdobeFontObject font = VDFIAdobeFontObject::fontObjectWithPostScriptName(QStringLiteral("Times-Roman"));
    font.setFontFilePath(QStringLiteral("/f/Times"));
    font.setPostScriptFilePath(QStringLiteral("/f/TimesRom"));
    // The value looks like format placeholders on purpose. It must appear in the description
    // unchanged, so field values must not be expanded as part of a format string.
    font.setFontFormat(QStringLiteral("%1 '%@'"));
    EXPECT_EQ(font.description(),
              QStringLiteral("\rPSName: Times-Roman, \rFontFile: /f/Times, \rPSFontFile: /f/TimesRom, \rFontFormat: %1 '%@'"));
    // Unset fields are written as (null), so all four labels appear even for an empty object.
    EXPECT_EQ(VDFIAdobeFontObject().description(),
              QStringLiteral("\rPSName: (null), \rFontFile: (null), \rPSFontFile: (null), \rFontFormat: (null)"));
}

} // namespace
