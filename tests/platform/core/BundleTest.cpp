/*
 * Checks how property lists become typed values and how resources are found below a bundle's root.
 * Bytes go through Bundle::fromInfoPlist or parsePropertyList, both of which report trouble
 * through an error string, and the tests then read single keys back. Resource lookup is tried on
 * bundles built from an empty map and a temporary folder, so it does not depend on any property
 * list. Bundle::main() is the one object tied to the built application, and its tests need the
 * real Info.plist compiled in.
 */
#include "platform/core/Bundle.h"

#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>

using namespace kestora::platform;

namespace {

// {"CFBundleName": "Binary", "Count": -5, "Big": 5000000000, "Ratio": 2.5, "Flag": true,
//  "When": 2001-01-02 00:00:00 UTC, "Blob": <00 01>, "List": ["a", 1]} as a binary property list.
const QByteArray kBinaryPlist = QByteArray::fromHex(
        "62706c6973743030d80102030405060708090a0b0c0d0e11125342696754426c6f625c434642756e646c654e616d6555"
        "436f756e7454466c6167544c69737455526174696f545768656e13000000012a05f2004200015642696e61727913ffff"
        "fffffffffffb09a20f10516110012340040000000000003340f518000000000008191d222f353a3f454a53565d66676a"
        "6c6e770000000000000101000000000000001300000000000000000000000000000080"
);

// Unlike the tests that supply their own bytes, this one depends on the application's own
// Info.plist, so editing that file can make it fail.
TEST(BundleTest, MainBundleReadsTheRealInfoPlist)
{
    const Bundle &bundle = Bundle::main();
    EXPECT_EQ(bundle.name(), QStringLiteral("Kestora"));
    EXPECT_EQ(bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleName")), QVariant(QStringLiteral("Kestora")));
    EXPECT_FALSE(bundle.identifier().isEmpty());
    EXPECT_FALSE(bundle.shortVersion().isEmpty());
    // A key that is absent gives an invalid QVariant, which is how callers tell it from a key with
    // an empty value.
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey(QStringLiteral("NoSuchKey")).isValid());

    // The document types the application opens come from here.
    bool illustrator = false;
    // The checks sit inside the loop and would be skipped without a sound if no entry matched. The
    // flag turns a missing entry into a failure.
    for (const QVariant &entry : bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleDocumentTypes")).toList()) {
        const QVariantMap type = entry.toMap();
        if (type.value(QStringLiteral("CFBundleTypeName")) == QStringLiteral("IllustratorType")) {
            illustrator = true;
            EXPECT_TRUE(type.value(QStringLiteral("CFBundleTypeOSTypes")).toList().contains(QStringLiteral("ART5")));
            EXPECT_TRUE(type.value(QStringLiteral("CFBundleTypeExtensions")).toList().contains(QStringLiteral("ai")));
        }
    }
    EXPECT_TRUE(illustrator);
    // Asking again gives the same object, so a reference to the main bundle can be kept.
    EXPECT_EQ(&Bundle::main(), &bundle);
}

TEST(BundleTest, ReadsXmlPropertyListValuesWithTheirTypes)
{
    // One key for each kind of value, plus a nested container, an empty string, an escaped
    // ampersand and letters outside ASCII. The data text AAEC is base64 for the three bytes 00 01
    // 02.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleShortVersionString</key><string>3.0.1</string>
  <key>VDBundleSoftwareLicenseAgreementVersion</key><string>1.5</string>
  <key>Count</key><integer>-12</integer>
  <key>Ratio</key><real>0.5</real>
  <key>Flag</key><false/>
  <key>When</key><date>2020-05-06T07:08:09Z</date>
  <key>Blob</key><data>AAEC</data>
  <key>Empty</key><string></string>
  <key>Unicode</key><string>Schrift &amp; Bild ÄÖ</string>
  <key>Nested</key><dict><key>List</key><array><string>a</string><integer>2</integer></array></dict>
</dict></plist>)";
    QString error;
    const Bundle bundle = Bundle::fromInfoPlist(xml, QStringLiteral(":/"), &error);
    // An empty error string is the sign of success, so the parser must leave it empty when all
    // went well.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(bundle.shortVersion(), QStringLiteral("3.0.1"));
    EXPECT_EQ(bundle.stringForInfoDictionaryKey(QStringLiteral("VDBundleSoftwareLicenseAgreementVersion")), QStringLiteral("1.5"));
    EXPECT_EQ(bundle.objectForInfoDictionaryKey(QStringLiteral("Count")).toLongLong(), -12);
    // The type is checked here rather than the value, since a real that came back as text could
    // still convert to 0.5.
    EXPECT_EQ(bundle.objectForInfoDictionaryKey(QStringLiteral("Ratio")).typeId(), QMetaType::Double);
    EXPECT_EQ(bundle.objectForInfoDictionaryKey(QStringLiteral("Flag")), QVariant(false));
    EXPECT_EQ(bundle.objectForInfoDictionaryKey(QStringLiteral("When")).toDateTime(),
              QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9), QTimeZone::utc()));
    // The length is given because the data starts with a zero byte; without it the QByteArray
    // would end there and be empty.
    EXPECT_EQ(bundle.objectForInfoDictionaryKey(QStringLiteral("Blob")).toByteArray(), QByteArray("\x00\x01\x02", 3));
    // The key must exist although its text is empty. The comparison in the next check cannot show
    // that, because Qt treats null and empty strings as equal.
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey(QStringLiteral("Empty")).isValid());
    EXPECT_EQ(bundle.stringForInfoDictionaryKey(QStringLiteral("Empty")), QString());
    EXPECT_EQ(bundle.stringForInfoDictionaryKey(QStringLiteral("Unicode")), QStringLiteral("Schrift & Bild ÄÖ"));
    // QVariant compares numbers by value, so the int 2 matches whichever integer type the parser
    // chose.
    EXPECT_EQ(bundle.objectForInfoDictionaryKey(QStringLiteral("Nested")).toMap().value(QStringLiteral("List")).toList(),
              (QVariantList{QStringLiteral("a"), 2}));
    // A key that is not a text answers no text.
    EXPECT_TRUE(bundle.stringForInfoDictionaryKey(QStringLiteral("Count")).isNull());
}

TEST(BundleTest, ReadsBinaryPropertyLists)
{
    QString error;
    // Goes to the parser directly, without a Bundle. If parsing fails, toMap() on the invalid
    // result gives an empty map, and the next check stops the test and prints the parser's
    // message.
    const QVariantMap info = parsePropertyList(kBinaryPlist, &error).toMap();
    ASSERT_FALSE(info.isEmpty()) << error.toStdString();
    EXPECT_EQ(info.value(QStringLiteral("CFBundleName")), QVariant(QStringLiteral("Binary")));
    EXPECT_EQ(info.value(QStringLiteral("Count")).toLongLong(), -5);
    // Above 2^32 (4294967296), so a reader that kept only 32 bits would return another number.
    EXPECT_EQ(info.value(QStringLiteral("Big")).toLongLong(), Q_INT64_C(5000000000));
    EXPECT_DOUBLE_EQ(info.value(QStringLiteral("Ratio")).toDouble(), 2.5);
    EXPECT_EQ(info.value(QStringLiteral("Flag")), QVariant(true));
    // The binary format stores a date as seconds since 2001-01-01 00:00 UTC, so this one is 86400
    // seconds, exactly one day.
    EXPECT_EQ(info.value(QStringLiteral("When")).toDateTime(), QDateTime(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(info.value(QStringLiteral("Blob")).toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_EQ(info.value(QStringLiteral("List")).toList(), (QVariantList{QStringLiteral("a"), 1}));
}

TEST(BundleTest, DamagedPropertyListsGiveAClearErrorAndAnEmptyBundle)
{
    // Built by hand because the point is depth: 2000 arrays, each inside the last. The XML is well
    // formed, so the refusal has to come from a limit on nesting.
    QByteArray deep;
    for (int i = 0; i < 2000; ++i)
        deep += "<array>";
    for (int i = 0; i < 2000; ++i)
        deep += "</array>";
    const struct {
        const char *label;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("\x01\x02not a plist at all", 20)},
        {"truncated xml", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleName</key><str")},
        {"truncated binary", kBinaryPlist.left(kBinaryPlist.size() - 20)},
        {"binary with a mangled offset table", [] {
             // The trailer's last eight bytes hold the position of the offset table, and the eight
             // before them the index of the top object, high byte first. Byte size - 9 is thus the
             // low byte of that index.
             QByteArray b = kBinaryPlist;
             b[b.size() - 9] = '\x7f';
             return b;
         }()},
        {"binary header only", QByteArray("bplist00")},
        {"nested very deeply", "<plist version=\"1.0\">" + deep + "</plist>"},
        {"not a dictionary at the top", QByteArray("<plist version=\"1.0\"><array><string>x</string></array></plist>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QString error;
        const Bundle bundle = Bundle::fromInfoPlist(c.bytes, QStringLiteral(":/"), &error);
        // Damage has to show in both ways: a message for the log, and a bundle that holds nothing,
        // so no half-read dictionary gets used. The last case is well-formed XML and fails because
        // its top value is an array.
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(bundle.infoDictionary().isEmpty());
        EXPECT_TRUE(bundle.name().isNull());
    }
}

// Supplies a temporary folder: root() is its path, and path() gives the full path of a file below
// it.
class BundleResourcesTest : public kestora::test::TempDirTest {};

TEST_F(BundleResourcesTest, FindsResourcesByNameAndTypeWithoutLeavingTheRoot)
{
    ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("images")));
    ASSERT_TRUE(kestora::test::writeFile(path(QStringLiteral("VDWelcomeScreen.html")), "<html/>"));
    ASSERT_TRUE(kestora::test::writeFile(path(QStringLiteral("images/ListStatusIconOK.png")), "png"));
    ASSERT_TRUE(kestora::test::writeFile(path(QStringLiteral("images/Splash Screen.png")), "png"));
    ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("outside")));
    // Rooted one level down, so VDWelcomeScreen.html exists but lies outside this bundle. The
    // checks for climbing out need such a file; otherwise they would pass just because nothing was
    // there.
    const Bundle bundle(QVariantMap{}, root() + QStringLiteral("/images"));

    const Bundle top(QVariantMap{}, root());
    EXPECT_EQ(top.pathForResource(QStringLiteral("VDWelcomeScreen"), QStringLiteral("html")), path(QStringLiteral("VDWelcomeScreen.html")));
    EXPECT_EQ(top.dataForResource(QStringLiteral("VDWelcomeScreen"), QStringLiteral("html")), QByteArray("<html/>"));
    // Found in a subfolder, with the type apart or in the name.
    EXPECT_EQ(top.pathForResource(QStringLiteral("ListStatusIconOK"), QStringLiteral("png")), path(QStringLiteral("images/ListStatusIconOK.png")));
    EXPECT_EQ(top.pathForResource(QStringLiteral("ListStatusIconOK.png")), path(QStringLiteral("images/ListStatusIconOK.png")));
    // A type with its leading dot counts the same as one without it.
    EXPECT_EQ(top.pathForResource(QStringLiteral("Splash Screen"), QStringLiteral(".png")), path(QStringLiteral("images/Splash Screen.png")));
    EXPECT_EQ(top.pathForResource(QStringLiteral("ListStatusIconOK"), QStringLiteral("png"), QStringLiteral("images")),
              path(QStringLiteral("images/ListStatusIconOK.png")));
    // Once a folder is named, the search stays in it and does not fall back to the root, where
    // this page does exist.
    EXPECT_TRUE(top.pathForResource(QStringLiteral("VDWelcomeScreen"), QStringLiteral("html"), QStringLiteral("images")).isNull());
    // Missing, folders and escapes.
    EXPECT_TRUE(top.pathForResource(QStringLiteral("ListStatusIconStop"), QStringLiteral("png")).isNull());
    // The name matches a folder, and only files count as resources.
    EXPECT_TRUE(top.pathForResource(QStringLiteral("images")).isNull());
    // The step upwards is tried in the name here and in the folder argument next. Both must be
    // refused.
    EXPECT_TRUE(bundle.pathForResource(QStringLiteral("../VDWelcomeScreen"), QStringLiteral("html")).isNull());
    EXPECT_TRUE(bundle.pathForResource(QStringLiteral("VDWelcomeScreen"), QStringLiteral("html"), QStringLiteral("..")).isNull());
    // An absolute path is not accepted as a name, even though this one points to a file inside the
    // root.
    EXPECT_TRUE(top.pathForResource(path(QStringLiteral("VDWelcomeScreen.html"))).isNull());
    EXPECT_TRUE(top.dataForResource(QStringLiteral("nothing")).isNull());
    // Images by name alone, or with their extension.
    EXPECT_EQ(top.pathForImageResource(QStringLiteral("ListStatusIconOK")), path(QStringLiteral("images/ListStatusIconOK.png")));
    EXPECT_EQ(top.pathForImageResource(QStringLiteral("Splash Screen.png")), path(QStringLiteral("images/Splash Screen.png")));
    // The page is found as a resource by its name and type, but the image lookup passes over it.
    EXPECT_TRUE(top.pathForImageResource(QStringLiteral("VDWelcomeScreen")).isNull()) << "a page is no image";
}

TEST(BundleTest, MainBundleFindsCompiledInResources)
{
    // The root of the main bundle is Qt's resource system, so the path starts with ":/" and can be
    // opened with QFile, though it is not a path on disk.
    EXPECT_EQ(Bundle::main().pathForResource(QStringLiteral("Info"), QStringLiteral("plist")), QStringLiteral(":/Info.plist"));
}

// The addresses come from the build (empty unless a distributor gives them); the page version,
// the application id and the agreement version are fixed, so the welcome panel and the consent
// are due as planned whatever the build.
TEST(BundleTest, MainBundleCarriesItsAddressKeysAndFixedValues)
{
    const Bundle &bundle = Bundle::main();
    for (const char *key : {"VDUpdateURL", "VDUpdateTestURL", "VDAppURL", "VDSupportURL", "VDWelcomeScreenURL",
                            "VDCompatibilityURL"}) {
        const QString value = bundle.stringForInfoDictionaryKey(QString::fromLatin1(key));
        // Tests for null, not for empty: an address may be left empty by the build, but its key
        // must be present and hold text.
        EXPECT_FALSE(value.isNull()) << key << " is missing or not a text";
        // Build templates mark their placeholders with this sign, so finding one means that the
        // value was never replaced.
        EXPECT_FALSE(value.contains(u'@')) << key << " was not filled in when the build was configured";
    }
    EXPECT_EQ(bundle.stringForInfoDictionaryKey(QStringLiteral("VDWelcomeScreenVersion")), QStringLiteral("1"));
    EXPECT_EQ(bundle.stringForInfoDictionaryKey(QStringLiteral("VDAppID")), QStringLiteral("org.kestora.Kestora"));
    EXPECT_EQ(bundle.stringForInfoDictionaryKey(QStringLiteral("VDBundleSoftwareLicenseAgreementVersion")),
              QStringLiteral("1.0"));
}

} // namespace
