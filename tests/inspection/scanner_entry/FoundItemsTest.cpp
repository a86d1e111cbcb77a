// Found fonts and images becoming entries, the XMP information's fonts and placed files, and the
// progress and message notifications.

#include "ScannerEntryTestSupport.h"

#include "inspection/VDDocumentScanner.h"
#include "inspection/XmpInfoKeys.h"
#include "platform/core/Localization.h"

#include <QCoreApplication>
#include <QObject>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestora::inspection;
using namespace kestora::test::scanner;

namespace {

// The quote marks belong to the code itself; FormatCodesMapToSubkinds shows that the bare word
// true maps to no known kind.
const QString kType1 = QStringLiteral("'LWFN'");
const QString kTrueType = QStringLiteral("'true'");

// GoogleTest builds a new fixture for each test, so the lists and the counters in services start
// fresh. Tests that loop over several cases stay inside one fixture and have to clear this state
// themselves.
class FoundItemsTest : public ::testing::Test {
protected:
    QObject document;
    ScriptedServices services;
    KSDocFileList fonts;
    KSDocFileList images;

    // The scripted services go in before the test body runs, so what a test puts into
    // services.fonts decides how a font look-up is answered.
    void SetUp() override { services.install(); }
};

// Both prefixes of six capitals and a plus sign are dropped before names are compared, so all four
// calls come down to Helvetica. The first call makes the entry and posts the message; the other
// three add and post nothing.
TEST_F(FoundItemsTest, SubsetTaggedAndRepeatedFontsGiveOneEntryAndOneMessage)
{
    // A scripted font holds the file path, the format code and the printer-font path, in that
    // order; an empty third value means that there is no printer-font file.
    services.fonts.insert(QStringLiteral("Helvetica"),
                          {QStringLiteral("/fonts/Helvetica.ttf"), kTrueType, QString()});
    StatusRecorder status(&document);

    for (const char *name : {"ABCDEF+Helvetica", "Helvetica", "Helvetica", "QWERTY+Helvetica"})
        VDQNAddFoundFont(&document, QString::fromLatin1(name), fonts);

    // This has to be an ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(fonts.size(), 1u);
    const KSDocFileRef &font = fonts.front();
    EXPECT_EQ(font->name(), QStringLiteral("Helvetica"));
    EXPECT_EQ(font->path(), QStringLiteral("/fonts/Helvetica.ttf"));
    EXPECT_EQ(font->docType(), KSDocTypeFont);
    EXPECT_EQ(font->docSubType(), KSDocSubTypeTrueTypeFont);
    EXPECT_EQ(status.messages(), QStringList{QStringLiteral("Found font: Helvetica")});
}

// ABCDEF+Zapfino and the second Arial are repeats. They neither add an entry nor move the first
// one, so five calls leave three names in the order of first sight.
TEST_F(FoundItemsTest, FontsKeepTheOrderTheyWereFirstMet)
{
    for (const char *name : {"Zapfino", "Arial", "ABCDEF+Zapfino", "Courier", "Arial"})
        VDQNAddFoundFont(&document, QString::fromLatin1(name), fonts);
    EXPECT_EQ(namesOf(fonts), (QStringList{QStringLiteral("Zapfino"), QStringLiteral("Arial"), QStringLiteral("Courier")}));
}

// A null string and an empty one are treated alike. The look-up count of zero shows that the name
// is turned down before the font services are asked.
TEST_F(FoundItemsTest, AnEmptyNameAddsNothing)
{
    StatusRecorder status(&document);
    VDQNAddFoundFont(&document, QString(), fonts);
    VDQNAddFoundFont(&document, QStringLiteral(""), fonts);
    EXPECT_TRUE(fonts.empty());
    EXPECT_TRUE(status.names().isEmpty());
    EXPECT_EQ(services.fileLookups, 0);
}

// One row gives the state of the font and the setting, then the expected counts. In each row
// lookups is activations plus one: the first look-up is always made, and a request for activation
// is followed by a second.
struct ActivationCase {
    const char *what;
    bool installed;
    bool autoActivate;
    // Has an effect only if activation is really requested. The last row sets it with
    // auto-activation off, and the font stays without a path.
    bool installsWhenAsked;
    int activations;
    int lookups;
    bool hasPath;
};

// A font that can't be found still becomes an entry, so the list has one element in each case;
// only the path and the subkind tell whether a file was found.
TEST_F(FoundItemsTest, AMissingFontIsAskedForOnceWhenAutoActivationIsOn)
{
    // In the row "activated when asked", the first look-up finds nothing, one activation installs
    // the font, and the second look-up finds it: one activation, two look-ups and a path. With
    // activation on but nothing to install, the counts are the same and the path is missing.
    const ActivationCase cases[] = {
        {"installed", true, true, false, 0, 1, true},
        {"missing, activation on", false, true, false, 1, 2, false},
        {"missing, activation off", false, false, false, 0, 1, false},
        {"activated when asked", false, true, true, 1, 2, true},
        {"activation off, would have been activated", false, false, true, 0, 1, false},
    };
    const QString name = QStringLiteral("Futura-Bold");
    for (const ActivationCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses the same font name, so a font left installed by an earlier row would be
        // found at once and the missing-font rows would prove nothing.
        services.fonts.clear();
        services.fontsInstalledOnActivation.clear();
        services.activations = services.fileLookups = 0;
        // An entry left in the list would turn the next add into a repeat, and the checks would
        // then read the entry of the case before.
        fonts.clear();
        const ScriptedFont installed{QStringLiteral("/fonts/Futura.otf"), QStringLiteral("'typ1'"), QString()};
        if (c.installed)
            services.fonts.insert(name, installed);
        if (c.installsWhenAsked) {
            services.fontsInstalledOnActivation << name;
            services.activatedFonts.insert(name, installed);
        }
        services.defaults.set(VDQNAutoActivateMissingFontsDefaultsKey, c.autoActivate);

        VDQNAddFoundFont(&document, name, fonts);
        EXPECT_EQ(services.activations, c.activations);
        EXPECT_EQ(services.fileLookups, c.lookups);
        ASSERT_EQ(fonts.size(), 1u);
        EXPECT_EQ(fonts.front()->hasPath(), c.hasPath);
        // The scripted code 'typ1' stands for the OpenType subkind, not for Type 1. Without a file
        // there is no code to map, and the subkind is unknown.
        EXPECT_EQ(fonts.front()->docSubType(), c.hasPath ? KSDocSubTypeOpenTypeFont : KSDocSubTypeUnknown);
    }
}

// In path and outline a nullptr becomes a null QString, meaning that the look-up has no such file.
struct PrinterFontCase {
    const char *what;
    const char *path;
    QString code;
    const char *outline;
    std::int32_t subType;
    const char *printerFontPath; // nullptr: no key
};

// Three things must hold before the key is stored: the subkind is Type 1, the look-up gives a
// printer-font path, and the font's own path doesn't end in .otf in either letter case. Each row
// without an expected path breaks at least one of them.
TEST_F(FoundItemsTest, OnlyType1FontsOutsideOtfFilesGetAPrinterFontPath)
{
    // In a 5:3:3 name the first word keeps five letters and each later word three, so
    // HelveticaBold gives Helve and Bol, or HelveBol. The outline column is scripted, though: the
    // test checks whether that path is stored, not how it is worked out.
    const PrinterFontCase cases[] = {
        {"Type 1 .pfb with its 5:3:3 file", "/f/HelveticaBold.pfb", kType1, "/f/HelveBol", KSDocSubTypeType1Font,
         "/f/HelveBol"},
        {"Type 1 .t1 with metrics", "/f/NimbusSans-Bold.t1", kType1, "/f/NimbusSans-Bold.afm", KSDocSubTypeType1Font,
         "/f/NimbusSans-Bold.afm"},
        {"Type 1 without a printer-font file", "/f/Foo.pfa", kType1, nullptr, KSDocSubTypeType1Font, nullptr},
        {"Type 1 in an .otf file", "/f/Foo.otf", kType1, "/f/FooReg", KSDocSubTypeType1Font, nullptr},
        {"Type 1 in an .OTF file", "/f/Foo.OTF", kType1, "/f/FooReg", KSDocSubTypeType1Font, nullptr},
        {"Type 1 without a path counts as not .otf", nullptr, kType1, "/f/FooReg", KSDocSubTypeType1Font, "/f/FooReg"},
        {"TrueType never", "/f/Arial.ttf", kTrueType, "/f/ArialReg", KSDocSubTypeTrueTypeFont, nullptr},
        {"OpenType PostScript", "/f/Minion.otf", QStringLiteral("'typ1'"), "/f/MinioReg", KSDocSubTypeOpenTypeFont,
         nullptr},
        {"OpenType", "/f/Myriad.otf", QStringLiteral("'OTTO'"), "/f/MyriaReg", KSDocSubTypeOpenTypeFont, nullptr},
        {"not installed", nullptr, QString(), "/f/Ghost", KSDocSubTypeUnknown, nullptr},
    };
    const QString name = QStringLiteral("Some-Font");
    for (const PrinterFontCase &c : cases) {
        SCOPED_TRACE(c.what);
        fonts.clear();
        services.fonts.clear();
        services.fonts.insert(name, {c.path ? QString::fromLatin1(c.path) : QString(), c.code,
                                     c.outline ? QString::fromLatin1(c.outline) : QString()});
        VDQNAddFoundFont(&document, name, fonts);
        ASSERT_EQ(fonts.size(), 1u);
        const KSDocFileRef &font = fonts.front();
        EXPECT_EQ(font->docSubType(), c.subType);
        EXPECT_EQ(font->path(), c.path ? QString::fromLatin1(c.path) : QString());
        // An invalid QVariant means that the key is absent. A key stored with an empty string
        // would be valid and would fail the check below, so "no printer font" has to be expressed
        // by leaving the key out.
        const QVariant printer = font->attributeForKey(KSAttrKeyPrinterFontPath);
        if (c.printerFontPath)
            EXPECT_EQ(printer.toString(), QString::fromLatin1(c.printerFontPath));
        else
            EXPECT_FALSE(printer.isValid()) << qPrintable(printer.toString());
    }
}

// The match is exact, including letter case and quote marks. Anything else, an empty or null code
// included, gives the unknown subkind instead of a guess.
TEST(FontFormatSubTypeTest, FormatCodesMapToSubkinds)
{
    const std::pair<QString, std::int32_t> cases[] = {
        {QStringLiteral("'true'"), KSDocSubTypeTrueTypeFont},
        {QStringLiteral("'LWFN'"), KSDocSubTypeType1Font},
        {QStringLiteral("'typ1'"), KSDocSubTypeOpenTypeFont},
        {QStringLiteral("'OTTO'"), KSDocSubTypeOpenTypeFont},
        {QStringLiteral("true"), KSDocSubTypeUnknown}, // the quote marks are part of the code
        {QStringLiteral("'TRUE'"), KSDocSubTypeUnknown},
        {QStringLiteral("'lwfn'"), KSDocSubTypeUnknown},
        {QStringLiteral(""), KSDocSubTypeUnknown},
        {QString(), KSDocSubTypeUnknown},
    };
    for (const auto &[code, subType] : cases)
        EXPECT_EQ(VDQNSubTypeForFontFormat(code), subType) << qPrintable(code);
}

// The wrappers take a name and answer without making an entry. For an unknown name the paths are
// null strings and not merely empty ones, which isNull() tells apart.
TEST_F(FoundItemsTest, TheFontLookUpWrappersAnswerWhatTheRegistryKnows)
{
    services.fonts.insert(QStringLiteral("Helvetica"),
                          {QStringLiteral("/f/Helvetica.pfb"), kType1, QStringLiteral("/f/Helve")});
    EXPECT_EQ(VDQNSubTypeForFontName(QStringLiteral("Helvetica")), KSDocSubTypeType1Font);
    EXPECT_EQ(VDQNFontFilePathForName(QStringLiteral("Helvetica")), QStringLiteral("/f/Helvetica.pfb"));
    EXPECT_EQ(VDQNOutlineFontFilePathForName(QStringLiteral("Helvetica")), QStringLiteral("/f/Helve"));
    EXPECT_EQ(VDQNSubTypeForFontName(QStringLiteral("Missing")), KSDocSubTypeUnknown);
    EXPECT_TRUE(VDQNFontFilePathForName(QStringLiteral("Missing")).isNull());
    EXPECT_TRUE(VDQNOutlineFontFilePathForName(QStringLiteral("Missing")).isNull());
}

// Repeats are recognised by path within the list that is passed in. The embedded logo.tif shares
// only its file name with the linked one, goes to another list, and so gets its own entry and its
// own message.
TEST_F(FoundItemsTest, ImagesBecomeEntriesWithTheirInternalFlag)
{
    StatusRecorder status(&document);
    KSDocFileList embedded;
    VDQNAddFoundImage(&document, QStringLiteral("/art/links/logo.tif"), images, false);
    VDQNAddFoundImage(&document, QStringLiteral("/art/links/logo.tif"), images, false);
    VDQNAddFoundImage(&document, QStringLiteral("/art/links/photo.psd"), images, false);
    VDQNAddFoundImage(&document, QStringLiteral("/art/embedded/logo.tif"), embedded, true);
    VDQNAddFoundImage(&document, QString(), images, false);
    VDQNAddFoundImage(&document, QStringLiteral(""), images, false);

    EXPECT_EQ(pathsOf(images), (QStringList{QStringLiteral("/art/links/logo.tif"), QStringLiteral("/art/links/photo.psd")}));
    ASSERT_EQ(embedded.size(), 1u);
    for (const auto &image : images) {
        EXPECT_EQ(image->docType(), KSDocTypeImage);
        EXPECT_FALSE(image->isInternal());
        // The flag is stored even when it is false, so a linked image can be told from an entry on
        // which the flag was never set.
        EXPECT_TRUE(image->attributeForKey(KSAttrKeyIsInternal).isValid());
    }
    EXPECT_EQ(images[0]->docSubType(), KSDocSubTypeTIFFImage);
    EXPECT_TRUE(embedded[0]->isInternal());
    EXPECT_EQ(status.messages(), (QStringList{QStringLiteral("Found image: logo.tif"), QStringLiteral("Found image: photo.psd"),
                                              QStringLiteral("Found image: logo.tif")}));
}

// Fonts are handled before placed files whatever the order in the braces below; a QVariantMap
// sorts its keys and doesn't remember how it was filled.
TEST_F(FoundItemsTest, XMPInformationGivesFontsThenPlacedFilesInOrder)
{
    // Five items give two fonts. The second has only a family and the third an empty name, so both
    // are skipped; the fifth repeats the first once its subset prefix is gone.
    const QVariantList fontItems{
        QVariantMap{{VDXMPFontNameKey, QStringLiteral("ABCDEF+MyriadPro-Regular")}, {VDXMPFontTypeKey, QStringLiteral("Open Type")}},
        QVariantMap{{VDXMPFontFamilyKey, QStringLiteral("No Name")}},
        QVariantMap{{VDXMPFontNameKey, QStringLiteral("")}},
        QVariantMap{{VDXMPFontNameKey, QStringLiteral("MinionPro-Bold")}},
        QVariantMap{{VDXMPFontNameKey, QStringLiteral("MyriadPro-Regular")}},
    };
    // Four items give two files. The second has no path and the fourth repeats the first. The link
    // form doesn't decide: the third item has none and is still taken, and EmbedByReference counts
    // as placed, not embedded.
    const QVariantList manifestItems{
        QVariantMap{{VDXMPManifestLinkFormKey, QStringLiteral("EmbedByReference")},
                    {VDXMPManifestFilePathKey, QStringLiteral("/Volumes/Art/Logo Final.tif")}},
        QVariantMap{{VDXMPManifestLinkFormKey, QStringLiteral("ReferenceStream")}},
        QVariantMap{{VDXMPManifestFilePathKey, QStringLiteral("/Volumes/Art/photo.psd")}},
        QVariantMap{{VDXMPManifestFilePathKey, QStringLiteral("/Volumes/Art/Logo Final.tif")}},
    };
    const QVariantMap info{{VDXMPCreatorToolKey, QStringLiteral("Adobe Illustrator CS3")},
                           {VDXMPManifestKey, manifestItems},
                           {VDXMPFontsKey, fontItems}};
    ScanLists lists;
    StatusRecorder status(&document);

    EXPECT_TRUE(VDQNAddFilesFromXMPInfo(&document, info, lists));
    EXPECT_EQ(namesOf(lists.fonts), (QStringList{QStringLiteral("MyriadPro-Regular"), QStringLiteral("MinionPro-Bold")}));
    EXPECT_EQ(pathsOf(lists.placed),
              (QStringList{QStringLiteral("/Volumes/Art/Logo Final.tif"), QStringLiteral("/Volumes/Art/photo.psd")}));
    for (const auto &image : lists.placed)
        EXPECT_FALSE(image->isInternal());
    EXPECT_TRUE(lists.embedded.empty());
    EXPECT_EQ(status.messages(),
              (QStringList{QStringLiteral("Found font: MyriadPro-Regular"), QStringLiteral("Found font: MinionPro-Bold"),
                           QStringLiteral("Found image: Logo Final.tif"), QStringLiteral("Found image: photo.psd")}));
    // Taking entries from the XMP information posts messages but no progress.
    EXPECT_TRUE(status.progress().empty());
}

// The answer tells whether there was any information, not whether it held files: nullopt gives
// false, while an empty map gives true and adds nothing.
TEST_F(FoundItemsTest, NoXMPInformationAnswersNo)
{
    ScanLists lists;
    EXPECT_FALSE(VDQNAddFilesFromXMPInfo(&document, std::nullopt, lists));
    EXPECT_TRUE(VDQNAddFilesFromXMPInfo(&document, QVariantMap(), lists));
    // Values of the wrong kind are no fonts or files.
    const QVariantMap odd{{VDXMPFontsKey, QStringLiteral("Helvetica")},
                          {VDXMPManifestKey, QVariantList{QStringLiteral("/a.tif"), QVariantMap{{VDXMPManifestFilePathKey, 3}}}}};
    EXPECT_TRUE(VDQNAddFilesFromXMPInfo(&document, odd, lists));
    EXPECT_TRUE(lists.isEmpty());
}

// --- Notifications -----------------------------------------------------------------------------

TEST_F(FoundItemsTest, ProgressBelowOneIsPosted)
{
    StatusRecorder status(&document);
    // NaN compares false with everything, so it is dropped only if the check asks for "below one";
    // leaving early on "one or more" would let it through.
    for (double fraction : {0.0, 0.25, 0.99, 1.0, 1.5, std::numeric_limits<double>::quiet_NaN()})
        VDQNPostScanningProgress(&document, fraction);
    EXPECT_EQ(status.progress(), (std::vector<double>{0.0, 0.25, 0.99}));
}

// Null and empty texts are both held back, so a listener never gets a blank message from these
// calls.
TEST_F(FoundItemsTest, EmptyMessagesAreNotPosted)
{
    StatusRecorder status(&document);
    VDQNPostScanningMessage(&document, QString());
    VDQNPostScanningMessage(&document, QStringLiteral(""));
    VDQNPostScanningMessage(&document, QStringLiteral("Reading"));
    EXPECT_EQ(status.messages(), QStringList{QStringLiteral("Reading")});
}

// Each recorder listens for one document. The progress and the message reach the recorder of the
// document that was passed in, in the order they were posted, and the other recorder stays empty.
TEST_F(FoundItemsTest, NotificationsCarryTheirDocument)
{
    QObject other;
    StatusRecorder mine(&document);
    StatusRecorder theirs(&other);
    VDQNPostScanningProgress(&document, 0.5);
    VDQNAddFoundFont(&document, QStringLiteral("Helvetica"), fonts);
    EXPECT_EQ(mine.names(), (QStringList{VDQNScanningStatusChangedNotification, VDQNScanningStatusMessageNotification}));
    EXPECT_TRUE(theirs.names().isEmpty());
}

// A translation of the two messages, as the string table would give it.
class MessageTranslator : public QTranslator {
public:
    // Returning a null string tells Qt that this translator has no answer, and Qt then falls back
    // to the source text.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, kestora::platform::kTranslationContext) != 0)
            return {};
        if (qstrcmp(sourceText, "Found font: %@") == 0)
            return QStringLiteral("Schrift gefunden: %@");
        if (qstrcmp(sourceText, "Found image: %@") == 0)
            return QStringLiteral("Bild gefunden: %@");
        return {};
    }
    // The base class judges by loaded translation data, and none is loaded here, so it would
    // report the translator as empty.
    bool isEmpty() const override { return false; }
};

// The name is put into the translated pattern once, and the result isn't formatted again.
// Otherwise the %@ inside Odd%@Name would be taken for another placeholder.
TEST_F(FoundItemsTest, MessagesAreLocalizedAndFormattedOnce)
{
    MessageTranslator translator;
    QCoreApplication::installTranslator(&translator);
    StatusRecorder status(&document);
    VDQNAddFoundFont(&document, QStringLiteral("Odd%@Name"), fonts);
    VDQNAddFoundImage(&document, QStringLiteral("/art/100%@.tif"), images, false);
    // Removed before the last call, so that its message comes out in the source language; the
    // characters %d%s in the file name have to survive there as well.
    QCoreApplication::removeTranslator(&translator);
    VDQNAddFoundImage(&document, QStringLiteral("/art/%d%s.tif"), images, false);

    EXPECT_EQ(status.messages(), (QStringList{QStringLiteral("Schrift gefunden: Odd%@Name"),
                                              QStringLiteral("Bild gefunden: 100%@.tif"),
                                              QStringLiteral("Found image: %d%s.tif")}));
}

} // namespace

namespace {

// An empty path comes back as a null string. A path with spaces, an umlaut and a euro sign comes
// back unchanged, with the umlaut still a single character, since QString compares code units and
// a decomposed form would differ.
TEST(FileSystemPathStringTest, NoPathGivesNoText)
{
    EXPECT_TRUE(VDQNFileSystemPathString(QString()).isNull());
    EXPECT_TRUE(VDQNFileSystemPathString(QStringLiteral("")).isNull());
    const QString path = QStringLiteral("/Volumes/Kunde/M\u00FCnchen \u20AC/logo.tif");
    EXPECT_EQ(VDQNFileSystemPathString(path), path);
}

} // namespace
