// The XMP information of literal packets: every key, kept and left-out keys, conversions,
// colorant modes, manifest link forms, dates, and malformed properties that cost only their own key.

#include "XmpTestSupport.h"

#include "inspection/XmpConversions.h"
#include "inspection/XmpToolkit.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <string>

using kestora::test::xmp::packet;
using kestora::test::xmp::reader;
using kestora::test::xmp::StdoutCapture;

namespace {

// The expected maps must hold single-precision values, because infoDifference compares the types
// of two variants before their values: a plain 612.5 would become a double and fail. The narrowing
// also matters for 53.2, which has no exact binary form, so the expected number has to be rounded
// to float just as the read one is.
QVariant f(double value)
{
    return QVariant::fromValue<float>(static_cast<float>(value));
}

QVariant i(int value)
{
    return QVariant::fromValue<int>(value);
}

// Text is taken as UTF-8, so the bytes C3 A9 become one accented letter. A hex escape swallows
// each hex digit that follows it, which is why the manifest row splits its literal before a letter
// b.
QVariant s(const char *text)
{
    return QVariant::fromValue<QString>(QString::fromUtf8(text));
}

// Pins the bool type for the composite flag of fonts; an int 1 would differ from it by type.
QVariant b(bool value)
{
    return QVariant::fromValue<bool>(value);
}

// Expected dates are written in UTC whatever zone the packet text has. QDateTime equality compares
// instants, so the zone in which the reader hands its date back does not matter.
QDateTime utc(int y, int mo, int d, int h, int mi, int sec)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, sec), Qt::UTC);
}

// Builds one structured array item. The parseType attribute lets the fields stand directly inside
// the item as its properties, without a nested rdf:Description. An empty argument gives an item
// without fields, which the tables use to check that such items are left out of the list.
std::string li(const std::string &fields)
{
    return "<rdf:li rdf:parseType=\"Resource\">" + fields + "</rdf:li>";
}

// One row of the table: the body is put inside the rdf:Description of packet(), so it may use the
// prefixes declared there and no others.
struct PacketCase {
    // Becomes the last part of the test name, so it must be unique in the table and made of
    // letters, digits and underscores; GoogleTest rejects other names.
    const char *name;
    std::string body;
    // The complete result, not a selection of keys. A key that the packet yields but the row does
    // not name counts as a difference, so the rows for left-out properties simply have an empty
    // map.
    QVariantMap expected;
};

// Runs each row as a test of its own. The manifest row shows that link forms are chosen per item:
// EmbedByReference takes its path from filePath, ReferenceStream takes it from lastURL and ignores
// filePath, and embedByReference with a small e keeps its form and resolution unit but gets no
// path. An item without a link form is dropped even though it has a filePath. A lastURL that is
// refused leaves just the link form.
class PacketTable : public ::testing::TestWithParam<PacketCase> {};

TEST_P(PacketTable, GivesTheInformation)
{
    // Must exist before the read, since toolkit errors are reported on standard output and would
    // otherwise go unnoticed.
    StdoutCapture out;
    const auto info = reader().infoFromPacket(packet(GetParam().body));
    // Stops the test here, because the next line dereferences the result. A packet without
    // properties still parses and gives an empty map, so this fails for text that cannot be parsed
    // and not for the row named Nothing.
    ASSERT_TRUE(info) << "packet does not parse";
    EXPECT_SAME_INFO(*info, GetParam().expected);
    // The left-out properties in this table are empty, not malformed, so even those rows must
    // print no error line.
    EXPECT_EQ(out.take(), "");
}

// Contains a line break on purpose: the row expects the image text back unchanged, neither decoded
// nor joined into one line.
const std::string kThumbnail = "/9j/4AAQSkZJRgABAgEASABIAAD/\n7QAsUGhvdG9zaG9w";

// An empty number field still counts as present and gives 0, as the thumbnail height shows, while
// an item with no fields disappears. The mode of a colorant, matched in any case, decides which
// components are read: cmyk gives floats and ignores red, RGB gives ints so that 128.9 becomes
// 128, and LAB mixes a float L with int A and B, so 20.7 becomes 20. An unknown mode such as HSB
// keeps name and mode but no components; without a mode, red and gray alone leave nothing and the
// item goes.
INSTANTIATE_TEST_SUITE_P(
    Keys, PacketTable,
    ::testing::Values(
        PacketCase{"Nothing", "", {}},
        PacketCase{"EmptyFormatKept", "<dc:format></dc:format>", {{VDXMPFormatKey, s("")}}},
        PacketCase{"CreatorWithoutFormat",
                   "<xmp:CreatorTool>Adobe Illustrator CS6 (Windows)</xmp:CreatorTool>",
                   {{VDXMPCreatorToolKey, s("Adobe Illustrator CS6 (Windows)")}}},
        PacketCase{"Thumbnail",
                   "<xmp:Thumbnails><rdf:Alt>"
                       + li("<xmpGImg:width>256px</xmpGImg:width><xmpGImg:height></xmpGImg:height>"
                            "<xmpGImg:format>JPEG</xmpGImg:format><xmpGImg:image>"
                            + kThumbnail + "</xmpGImg:image>")
                       + "</rdf:Alt></xmp:Thumbnails>",
                   {{VDXMPThumbnailsKey,
                     QVariantList{QVariantMap{{VDXMPThumbnailWidthKey, i(256)},
                                              {VDXMPThumbnailHeightKey, i(0)},
                                              {VDXMPThumbnailFormatKey, s("JPEG")},
                                              {VDXMPThumbnailImageKey, QString::fromStdString(kThumbnail)}}}}}},
        PacketCase{"ElementWithoutFieldsLeftOut",
                   "<xmp:Thumbnails><rdf:Alt>" + li("") + li("<xmpGImg:format>PNG</xmpGImg:format>")
                       + "</rdf:Alt></xmp:Thumbnails>",
                   {{VDXMPThumbnailsKey, QVariantList{QVariantMap{{VDXMPThumbnailFormatKey, s("PNG")}}}}}},
        PacketCase{"PageInfo",
                   "<xmp:PageInfo><rdf:Seq>"
                       + li("<xmpTPg:PageNumber>2</xmpTPg:PageNumber><xmpGImg:width>612</xmpGImg:width>"
                            "<xmpGImg:height>-792</xmpGImg:height><xmpGImg:format>JPEG</xmpGImg:format>"
                            "<xmpGImg:image>AAAA</xmpGImg:image>")
                       + "</rdf:Seq></xmp:PageInfo>",
                   {{VDXMPPageInfoKey, QVariantList{QVariantMap{{VDXMPPageNumberKey, i(2)},
                                                                {VDXMPPageWidthKey, i(612)},
                                                                {VDXMPPageHeightKey, i(-792)},
                                                                {VDXMPPageFormatKey, s("JPEG")},
                                                                {VDXMPPageImageKey, s("AAAA")}}}}}},
        PacketCase{"PagesAndMaxPageSize",
                   "<xmpTPg:NPages> 3 pages</xmpTPg:NPages><xmpTPg:MaxPageSize rdf:parseType=\"Resource\">"
                   "<stDim:w>612.5</stDim:w><stDim:h>7.92e2</stDim:h><stDim:unit>Points</stDim:unit>"
                   "</xmpTPg:MaxPageSize>",
                   {{VDXMPNPagesKey, i(3)},
                    {VDXMPMaxPageSizeKey, QVariantMap{{VDXMPMaxPageSizeWidthKey, f(612.5)},
                                                      {VDXMPMaxPageSizeHeightKey, f(792)},
                                                      {VDXMPMaxPageSizeUnitKey, s("Points")}}}}},
        PacketCase{"EmptyMaxPageSizeLeftOut", "<xmpTPg:MaxPageSize rdf:parseType=\"Resource\"></xmpTPg:MaxPageSize>", {}},
        PacketCase{"Fonts",
                   "<xmpTPg:Fonts><rdf:Bag>"
                       + li("<stFnt:composite>True</stFnt:composite><stFnt:fontFace>Regular</stFnt:fontFace>"
                            "<stFnt:fontFamily>ABCDEF+Helvetica</stFnt:fontFamily>"
                            "<stFnt:fontName>ABCDEF+Helvetica</stFnt:fontName>"
                            "<stFnt:fontFileName>Helvetica.dfont</stFnt:fontFileName>"
                            "<stFnt:fontType>TrueType</stFnt:fontType>"
                            "<stFnt:versionString>6.1d18e1</stFnt:versionString>")
                       + li("<stFnt:composite>1</stFnt:composite><stFnt:fontName>Helvetica-Bold</stFnt:fontName>")
                       + li("") + "</rdf:Bag></xmpTPg:Fonts>",
                   {{VDXMPFontsKey, QVariantList{QVariantMap{{VDXMPFontCompositeKey, b(true)},
                                                             {VDXMPFontFaceKey, s("Regular")},
                                                             {VDXMPFontFamilyKey, s("Helvetica")},
                                                             {VDXMPFontNameKey, s("Helvetica")},
                                                             {VDXMPFontFileNameKey, s("Helvetica.dfont")},
                                                             {VDXMPFontTypeKey, s("TrueType")},
                                                             {VDXMPFontVersionStringKey, s("6.1d18e1")}},
                                                 QVariantMap{{VDXMPFontCompositeKey, b(false)},
                                                             {VDXMPFontNameKey, s("Helvetica-Bold")}}}}}},
        PacketCase{"EmptyFontsLeftOut", "<xmpTPg:Fonts><rdf:Bag/></xmpTPg:Fonts>", {}},
        PacketCase{"PlateNamesKeepEmptyItems",
                   "<xmpTPg:PlateNames><rdf:Seq><rdf:li>Cyan</rdf:li><rdf:li></rdf:li><rdf:li>PANTONE 185 C</rdf:li>"
                   "</rdf:Seq></xmpTPg:PlateNames>",
                   {{VDXMPPlateNamesKey, QStringList{"Cyan", "", "PANTONE 185 C"}}}},
        PacketCase{"ColorantModes",
                   "<xmpTPg:Colorants><rdf:Seq>"
                       + li("<xmpG:swatchName>Lower cmyk</xmpG:swatchName><xmpG:mode>cmyk</xmpG:mode>"
                            "<xmpG:type>PROCESS</xmpG:type><xmpG:tint>100.000000</xmpG:tint>"
                            "<xmpG:cyan>0.5</xmpG:cyan><xmpG:magenta>100.000000</xmpG:magenta>"
                            "<xmpG:yellow>25.5</xmpG:yellow><xmpG:black>0</xmpG:black><xmpG:red>9</xmpG:red>")
                       + li("<xmpG:mode>RGB</xmpG:mode><xmpG:red>255</xmpG:red><xmpG:green>128.9</xmpG:green>"
                            "<xmpG:blue>0</xmpG:blue><xmpG:cyan>1</xmpG:cyan>")
                       + li("<xmpG:mode>Gray</xmpG:mode><xmpG:gray>50</xmpG:gray>")
                       + li("<xmpG:mode>LAB</xmpG:mode><xmpG:L>53.2</xmpG:L><xmpG:A>-10</xmpG:A><xmpG:B>20.7</xmpG:B>")
                       + li("<xmpG:swatchName>Other</xmpG:swatchName><xmpG:mode>HSB</xmpG:mode><xmpG:red>1</xmpG:red>")
                       + li("<xmpG:red>1</xmpG:red><xmpG:gray>2</xmpG:gray>") + "</rdf:Seq></xmpTPg:Colorants>",
                   {{VDXMPColorantsKey,
                     QVariantList{QVariantMap{{VDXMPSwatchNameKey, s("Lower cmyk")},
                                              {VDXMPColorantModeKey, s("cmyk")},
                                              {VDXMPColorantTypeKey, s("PROCESS")},
                                              {VDXMPColorantTintKey, f(100)},
                                              {VDXMPColorantCyanKey, f(0.5)},
                                              {VDXMPColorantMagentaKey, f(100)},
                                              {VDXMPColorantYellowKey, f(25.5)},
                                              {VDXMPColorantBlackKey, f(0)}},
                                  QVariantMap{{VDXMPColorantModeKey, s("RGB")},
                                              {VDXMPColorantRedKey, i(255)},
                                              {VDXMPColorantGreenKey, i(128)},
                                              {VDXMPColorantBlueKey, i(0)}},
                                  QVariantMap{{VDXMPColorantModeKey, s("Gray")}, {VDXMPColorantGrayKey, i(50)}},
                                  QVariantMap{{VDXMPColorantModeKey, s("LAB")},
                                              {VDXMPColorantLKey, f(53.2)},
                                              {VDXMPColorantAKey, i(-10)},
                                              {VDXMPColorantBKey, i(20)}},
                                  QVariantMap{{VDXMPSwatchNameKey, s("Other")}, {VDXMPColorantModeKey, s("HSB")}}}}}},
        PacketCase{"SwatchGroups",
                   "<xmpTPg:SwatchGroups><rdf:Seq>" + li("")
                       + li("<xmpG:groupName>Default Swatch Group</xmpG:groupName><xmpG:groupType>0</xmpG:groupType>"
                            "<xmpG:Colorants><rdf:Seq>"
                            + li("<xmpG:swatchName>C</xmpG:swatchName><xmpG:mode>CMYK</xmpG:mode>"
                                 "<xmpG:cyan>100</xmpG:cyan><xmpG:magenta>0</xmpG:magenta>"
                                 "<xmpG:yellow>0</xmpG:yellow><xmpG:black>0</xmpG:black>")
                            + li("<xmpG:swatchName>M</xmpG:swatchName><xmpG:mode>CMYK</xmpG:mode>"
                                 "<xmpG:cyan>0</xmpG:cyan><xmpG:magenta>100</xmpG:magenta>"
                                 "<xmpG:yellow>0</xmpG:yellow><xmpG:black>0</xmpG:black>")
                            + li("<xmpG:swatchName>K</xmpG:swatchName><xmpG:mode>CMYK</xmpG:mode>"
                                 "<xmpG:cyan>0</xmpG:cyan><xmpG:magenta>0</xmpG:magenta>"
                                 "<xmpG:yellow>0</xmpG:yellow><xmpG:black>100</xmpG:black>")
                            + "</rdf:Seq></xmpG:Colorants>")
                       + li("<xmpG:groupName>Grays</xmpG:groupName><xmpG:Colorants><rdf:Seq/></xmpG:Colorants>")
                       + "</rdf:Seq></xmpTPg:SwatchGroups>",
                   {{VDXMPSwatchGroupsKey,
                     QVariantList{
                         QVariantMap{{VDXMPSwatchGroupNameKey, s("Default Swatch Group")},
                                     {VDXMPSwatchGroupTypeKey, i(0)},
                                     {VDXMPColorantsKey,
                                      QVariantList{QVariantMap{{VDXMPSwatchNameKey, s("C")},
                                                               {VDXMPColorantModeKey, s("CMYK")},
                                                               {VDXMPColorantCyanKey, f(100)},
                                                               {VDXMPColorantMagentaKey, f(0)},
                                                               {VDXMPColorantYellowKey, f(0)},
                                                               {VDXMPColorantBlackKey, f(0)}},
                                                   QVariantMap{{VDXMPSwatchNameKey, s("M")},
                                                               {VDXMPColorantModeKey, s("CMYK")},
                                                               {VDXMPColorantCyanKey, f(0)},
                                                               {VDXMPColorantMagentaKey, f(100)},
                                                               {VDXMPColorantYellowKey, f(0)},
                                                               {VDXMPColorantBlackKey, f(0)}},
                                                   QVariantMap{{VDXMPSwatchNameKey, s("K")},
                                                               {VDXMPColorantModeKey, s("CMYK")},
                                                               {VDXMPColorantCyanKey, f(0)},
                                                               {VDXMPColorantMagentaKey, f(0)},
                                                               {VDXMPColorantYellowKey, f(0)},
                                                               {VDXMPColorantBlackKey, f(100)}}}}},
                         QVariantMap{{VDXMPSwatchGroupNameKey, s("Grays")}}}}}},
        PacketCase{
            "ManifestLinkForms",
            "<xmpMM:Manifest><rdf:Seq>"
                + li("<stMfs:linkForm>EmbedByReference</stMfs:linkForm><stMfs:reference rdf:parseType=\"Resource\">"
                     "<stRef:filePath>/Volumes/Art/Logo.eps</stRef:filePath>"
                     "<stRef:instanceID>uuid:1</stRef:instanceID><stRef:documentID>uuid:2</stRef:documentID>"
                     "<stRef:lastURL>file:///ignored.tif</stRef:lastURL></stMfs:reference>"
                     "<xmpMM:placedXResolution>300.00</xmpMM:placedXResolution>"
                     "<xmpMM:placedYResolution>72.5</xmpMM:placedYResolution>"
                     "<xmpMM:placedResolutionUnit>Inches</xmpMM:placedResolutionUnit>")
                + li("<stMfs:linkForm>ReferenceStream</stMfs:linkForm><stMfs:reference rdf:parseType=\"Resource\">"
                     "<stRef:lastURL>file:///Volumes/Art/Logo%20Final.tif</stRef:lastURL>"
                     "<stRef:filePath>/not/this.tif</stRef:filePath></stMfs:reference>")
                + li("<stMfs:linkForm>ReferenceStream</stMfs:linkForm><stMfs:reference rdf:parseType=\"Resource\">"
                     "<stRef:lastURL>not a url</stRef:lastURL></stMfs:reference>")
                + li("<stMfs:linkForm>ReferenceStream</stMfs:linkForm><stMfs:reference rdf:parseType=\"Resource\">"
                     "<stRef:lastURL>http://example.com/art/a.tif</stRef:lastURL></stMfs:reference>")
                + li("<stMfs:linkForm>ReferenceStream</stMfs:linkForm><stMfs:reference rdf:parseType=\"Resource\">"
                     "<stRef:lastURL>Links/B%C3%A9b%C3%A9.psd</stRef:lastURL></stMfs:reference>")
                + li("<stMfs:linkForm>embedByReference</stMfs:linkForm><stMfs:reference rdf:parseType=\"Resource\">"
                     "<stRef:filePath>/Volumes/Art/Lower.eps</stRef:filePath></stMfs:reference>"
                     "<xmpMM:placedResolutionUnit>Inches</xmpMM:placedResolutionUnit>")
                + li("<stMfs:reference rdf:parseType=\"Resource\"><stRef:filePath>/x.eps</stRef:filePath>"
                     "</stMfs:reference>")
                + "</rdf:Seq></xmpMM:Manifest>",
            {{VDXMPManifestKey,
              QVariantList{
                  QVariantMap{{VDXMPManifestLinkFormKey, s("EmbedByReference")},
                              {VDXMPManifestFilePathKey, s("/Volumes/Art/Logo.eps")},
                              {VDXMPManifestInstanceIDKey, s("uuid:1")},
                              {VDXMPManifestDocumentIDKey, s("uuid:2")},
                              {VDXMPManifestPlacedXResolutionKey, f(300)},
                              {VDXMPManifestPlacedYResolutionKey, f(72.5)},
                              {VDXMPManifestPlacedResolutionUnitKey, s("Inches")}},
                  QVariantMap{{VDXMPManifestLinkFormKey, s("ReferenceStream")},
                              {VDXMPManifestLastURLKey, QUrl("file:///Volumes/Art/Logo%20Final.tif")},
                              {VDXMPManifestFilePathKey, s("/Volumes/Art/Logo Final.tif")}},
                  QVariantMap{{VDXMPManifestLinkFormKey, s("ReferenceStream")}},
                  // Another scheme's path does not name a local file.
                  QVariantMap{{VDXMPManifestLinkFormKey, s("ReferenceStream")},
                              {VDXMPManifestLastURLKey, QUrl("http://example.com/art/a.tif")}},
                  QVariantMap{{VDXMPManifestLinkFormKey, s("ReferenceStream")},
                              {VDXMPManifestLastURLKey, QUrl("Links/B%C3%A9b%C3%A9.psd")},
                              {VDXMPManifestFilePathKey, s("Links/B\xC3\xA9" "b\xC3\xA9.psd")}},
                  QVariantMap{{VDXMPManifestLinkFormKey, s("embedByReference")},
                              {VDXMPManifestPlacedResolutionUnitKey, s("Inches")}}}}}},
        PacketCase{"EmptyManifestLeftOut", "<xmpMM:Manifest><rdf:Seq/></xmpMM:Manifest>", {}}),
    [](const auto &row) { return std::string(row.param.name); });

// --- Dates ---

struct DateCase {
    const char *name;
    // Used for three properties at once, so one row checks the creation, modification and metadata
    // dates together.
    std::string text;
    // The moment in UTC, or no value when the text must not convert and the three date keys have
    // to be absent.
    std::optional<QDateTime> instant;
};

class DateTable : public ::testing::TestWithParam<DateCase> {};

// Places a format ahead of the dates and a font list behind them. Both must survive whatever the
// date text is, which shows that a refused date neither ends the reading nor discards what was
// already read.
TEST_P(DateTable, ConvertsOrLeavesTheKeyOutAndReadingGoesOn)
{
    const DateCase &c = GetParam();
    StdoutCapture out;
    const std::string body = "<dc:format>application/pdf</dc:format><xmp:CreateDate>" + c.text
        + "</xmp:CreateDate><xmp:ModifyDate>" + c.text + "</xmp:ModifyDate><xmp:MetadataDate>" + c.text
        + "</xmp:MetadataDate><xmpTPg:Fonts><rdf:Bag>" + li("<stFnt:fontName>Helvetica</stFnt:fontName>")
        + "</rdf:Bag></xmpTPg:Fonts>";
    const auto info = reader().infoFromPacket(packet(body));
    ASSERT_TRUE(info);
    // This part is expected in every row; the date keys are added below just for the rows that
    // convert.
    QVariantMap expected{{VDXMPFormatKey, s("application/pdf")},
                         {VDXMPFontsKey, QVariantList{QVariantMap{{VDXMPFontNameKey, s("Helvetica")}}}}};
    // Without an instant the keys stay out of the map, so a date that converts by mistake shows up
    // as an unexpected key.
    if (c.instant) {
        expected.insert(VDXMPCreateDateKey, *c.instant);
        expected.insert(VDXMPModifyDateKey, *c.instant);
        expected.insert(VDXMPMetadataDateKey, *c.instant);
    }
    EXPECT_SAME_INFO(*info, expected);
    // A refused date is silent, unlike a property that should be an array and is not, for which
    // the XmpErrors tests expect an error line.
    EXPECT_EQ(out.take(), "");
}

// The zone offset is subtracted to reach UTC: 15:17:48 at -07:00 is 22:17:48, and 00:11:12 at
// +05:30 falls back to 18:41:12 on the previous day. Texts that lack a time, a zone or seconds do
// not convert, and neither does a fraction of a second. A second of zero counts as no seconds at
// all, so 15:18:00 is refused just as 15:18 is.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateTable,
    ::testing::Values(DateCase{"ZoneWest", "2005-09-07T15:17:48-07:00", utc(2005, 9, 7, 22, 17, 48)},
                      DateCase{"ZoneEast", "2024-01-02T10:11:12+02:00", utc(2024, 1, 2, 8, 11, 12)},
                      DateCase{"ZoneWithMinutes", "2024-01-02T00:11:12+05:30", utc(2024, 1, 1, 18, 41, 12)},
                      DateCase{"Utc", "2024-02-29T23:59:59Z", utc(2024, 2, 29, 23, 59, 59)},
                      // Whole minutes are written without seconds and do not convert.
                      DateCase{"WholeMinuteWithoutSeconds", "2005-09-07T15:18-07:00", std::nullopt},
                      DateCase{"WholeMinuteWithSeconds", "2005-09-07T15:18:00-07:00", std::nullopt},
                      DateCase{"FractionalSeconds", "2024-01-02T10:11:12.5Z", std::nullopt},
                      DateCase{"NoZone", "2024-01-02T10:11:12", std::nullopt},
                      DateCase{"DateOnly", "2024-01-02", std::nullopt},
                      DateCase{"YearOnly", "2024", std::nullopt},
                      // Texts the toolkit refuses: only the key is lost, not the fonts after it.
                      DateCase{"Empty", "", std::nullopt},
                      DateCase{"NotADate", "yesterday", std::nullopt},
                      // The toolkit would clamp these fields to other dates.
                      DateCase{"BadMonth", "2024-13-02T10:11:12Z", std::nullopt},
                      DateCase{"BadDay", "2023-02-30T10:11:12Z", std::nullopt},
                      DateCase{"BadHour", "2024-01-02T25:11:12Z", std::nullopt},
                      DateCase{"BadSecond", "2024-01-02T10:11:61Z", std::nullopt}),
    [](const auto &row) { return std::string(row.param.name); });

// Feeds dateFromXMPDate with records directly, without packet text, so that combinations which
// parsing might reject or alter first are checked against the rule itself.
TEST(XmpDates, RecordRuleNeedsDateTimeZoneAndWholeSeconds)
{
    using kestora::inspection::xmp::XmpDateRecord;
    // The valid record from which the failing ones are derived. Its values sit on edges: the last
    // day of June, late enough in the evening for the zone offset to carry it into the next month.
    XmpDateRecord full;
    full.year = 2024;
    full.month = 6;
    full.day = 30;
    full.hour = 23;
    full.minute = 30;
    // Has to be nonzero, because a second of 0 makes the record refused.
    full.second = 1;
    // All three flags are needed; the checks below clear them one at a time.
    full.hasDate = full.hasTime = full.hasTimeZone = true;
    // A negative sign means that local time is behind UTC, so the offset is added when converting.
    full.tzSign = -1;
    full.tzHour = 1;
    full.tzMinute = 30;
    // 23:30:01 plus 1:30 is 01:00:01 on the following day, and June has 30 days, so day, month and
    // hour all have to carry.
    EXPECT_EQ(VDXMPReader::dateFromXMPDate(full), utc(2024, 7, 1, 1, 0, 1));
    // Works on a fresh copy for each call, so a refusal comes from the one change made and changes
    // do not pile up. The parameter is generic because each lambda passed in has its own type.
    auto changed = [&](auto change) {
        XmpDateRecord d = full;
        change(d);
        return VDXMPReader::dateFromXMPDate(d);
    };
    EXPECT_FALSE(changed([](XmpDateRecord &d) { d.hasDate = false; }));
    EXPECT_FALSE(changed([](XmpDateRecord &d) { d.hasTime = false; }));
    EXPECT_FALSE(changed([](XmpDateRecord &d) { d.hasTimeZone = false; }));
    // The smallest possible fraction is enough for a refusal; it is not rounded away.
    EXPECT_FALSE(changed([](XmpDateRecord &d) { d.nanoSecond = 1; }));
    // Matches the WholeMinuteWithSeconds row of the date table.
    EXPECT_FALSE(changed([](XmpDateRecord &d) { d.second = 0; }));
    // June 31 must be refused rather than rolled over to July 1.
    EXPECT_FALSE(changed([](XmpDateRecord &d) { d.day = 31; }));
    EXPECT_FALSE(changed([](XmpDateRecord &d) { d.month = 0; }));
    // Hour 24 is not accepted as the midnight that ends the day.
    EXPECT_FALSE(changed([](XmpDateRecord &d) { d.hour = 24; }));
    // An offset out of range is refused too, although the date and time fields themselves are
    // valid.
    EXPECT_FALSE(changed([](XmpDateRecord &d) { d.tzHour = 99; }));
    // A zero sign with a zero offset means UTC, so the local fields come back unshifted.
    // hasTimeZone stays true here, and that is what tells UTC from a record without a zone.
    EXPECT_EQ(changed([](XmpDateRecord &d) { d.tzSign = 0, d.tzHour = 0, d.tzMinute = 0; }),
              utc(2024, 6, 30, 23, 30, 1));
}

// --- Toolkit errors ---

// A property of the wrong form costs only its own key (with its error line); what the packet
// holds after it, the fonts and the manifest above all, is still read.
TEST(XmpErrors, AMalformedPropertyLeavesOutOnlyItsOwnKey)
{
    // One array property in two spellings. The malformed one has plain text where the array
    // belongs, which is still valid XMP, so the packet parses and the error appears only when the
    // property is read as an array.
    struct Piece {
        QString key;
        std::string wellFormed;
        std::string malformed;
        // What the well-formed spelling yields under the key. The malformed one yields no key at
        // all, not an empty list.
        QVariant value;
    };
    // Covers the array properties with struct items and, with the plate names, one whose items are
    // plain strings. A further array property can be covered by adding a row, as the loop below
    // derives both packet and expectation from this list.
    const Piece pieces[] = {
        {VDXMPThumbnailsKey,
         "<xmp:Thumbnails><rdf:Alt>" + li("<xmpGImg:format>PNG</xmpGImg:format>") + "</rdf:Alt></xmp:Thumbnails>",
         "<xmp:Thumbnails>PNG</xmp:Thumbnails>", QVariantList{QVariantMap{{VDXMPThumbnailFormatKey, s("PNG")}}}},
        {VDXMPFontsKey,
         "<xmpTPg:Fonts><rdf:Bag>" + li("<stFnt:fontName>Helvetica</stFnt:fontName>") + "</rdf:Bag></xmpTPg:Fonts>",
         "<xmpTPg:Fonts>Helvetica</xmpTPg:Fonts>", QVariantList{QVariantMap{{VDXMPFontNameKey, s("Helvetica")}}}},
        {VDXMPPlateNamesKey, "<xmpTPg:PlateNames><rdf:Seq><rdf:li>Cyan</rdf:li></rdf:Seq></xmpTPg:PlateNames>",
         "<xmpTPg:PlateNames>Cyan</xmpTPg:PlateNames>", QStringList{"Cyan"}},
        {VDXMPSwatchGroupsKey,
         "<xmpTPg:SwatchGroups><rdf:Seq>" + li("<xmpG:groupName>Default</xmpG:groupName>")
             + "</rdf:Seq></xmpTPg:SwatchGroups>",
         "<xmpTPg:SwatchGroups>Default</xmpTPg:SwatchGroups>",
         QVariantList{QVariantMap{{VDXMPSwatchGroupNameKey, s("Default")}}}},
        {VDXMPManifestKey,
         "<xmpMM:Manifest><rdf:Seq>"
             + li("<stMfs:linkForm>EmbedByReference</stMfs:linkForm><stMfs:reference rdf:parseType=\"Resource\">"
                  "<stRef:filePath>/Art/logo.eps</stRef:filePath></stMfs:reference>")
             + "</rdf:Seq></xmpMM:Manifest>",
         "<xmpMM:Manifest>/Art/logo.eps</xmpMM:Manifest>",
         QVariantList{QVariantMap{{VDXMPManifestLinkFormKey, s("EmbedByReference")},
                                  {VDXMPManifestFilePathKey, s("/Art/logo.eps")}}}},
    };
    // Simple properties that are well formed in every round, so there is something to keep that
    // does not depend on reading arrays.
    const std::string head = "<dc:format>application/pdf</dc:format><xmpTPg:NPages>1</xmpTPg:NPages>";
    const QVariantMap headInfo{{VDXMPFormatKey, s("application/pdf")}, {VDXMPNPagesKey, i(1)}};
    // Each round spoils one piece and leaves the others intact. As the bad piece moves from first
    // to last, there are rounds with intact arrays before it, behind it, or on both sides.
    for (const Piece &bad : pieces) {
        // Adds the key of the spoiled piece to failure messages, which would otherwise look alike
        // for all rounds.
        SCOPED_TRACE(bad.key.toStdString());
        std::string body = head;
        QVariantMap expected = headInfo;
        for (const Piece &piece : pieces) {
            // Pieces are told apart by address, which works because both loops refer to the
            // elements of the same array and do not copy them.
            body += &piece == &bad ? piece.malformed : piece.wellFormed;
            if (&piece != &bad)
                expected.insert(piece.key, piece.value);
        }
        // Created anew in each round, so the output checked below belongs to this packet alone.
        StdoutCapture out;
        const auto info = reader().infoFromPacket(packet(body));
        ASSERT_TRUE(info);
        EXPECT_SAME_INFO(*info, expected);
        // The exact text also pins the count: the property is reported once, and the intact ones
        // print nothing.
        EXPECT_EQ(out.take(), "ERROR: The named property is not an array\n");
    }
}

// Inside an item too: a group whose colorants are a simple value keeps its name.
TEST(XmpErrors, AMalformedFieldLeavesOutOnlyThatField)
{
    // The group must stay in the list with its name while its colorants key is missing, and the
    // fonts after the group must still be read. The error inside the item thus ends neither the
    // item, nor the list, nor the packet.
    StdoutCapture out;
    const auto info = reader().infoFromPacket(packet(
        "<xmpTPg:SwatchGroups><rdf:Seq>"
        + li("<xmpG:groupName>Spot</xmpG:groupName><xmpG:Colorants>PANTONE 185 C</xmpG:Colorants>")
        + "</rdf:Seq></xmpTPg:SwatchGroups><xmpTPg:Fonts><rdf:Bag>"
        + li("<stFnt:fontName>Courier</stFnt:fontName>") + "</rdf:Bag></xmpTPg:Fonts>"));
    ASSERT_TRUE(info);
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
    // the commas in the initializer would otherwise split it into several macro arguments.
    EXPECT_SAME_INFO(*info, (QVariantMap{{VDXMPSwatchGroupsKey, QVariantList{QVariantMap{{VDXMPSwatchGroupNameKey, s("Spot")}}}},
                                         {VDXMPFontsKey, QVariantList{QVariantMap{{VDXMPFontNameKey, s("Courier")}}}}}));
    EXPECT_EQ(out.take(), "ERROR: The named property is not an array\n");
}

// The result is empty in the sense of no information at all, which callers can tell from the empty
// map of a packet that parses but holds no known property.
TEST(XmpErrors, TextThatIsNotXmpDoesNotParse)
{
    EXPECT_FALSE(reader().infoFromPacket("<html>not a packet"));
}

// --- Conversions ---

TEST(XmpConversions, IntegersLikeAtoi)
{
    using kestora::inspection::xmp::xmpInt;
    // Leading blanks and one sign are accepted, then digits up to the first other character:
    // "12.9" gives 12 and "0x10" gives 0, as x ends the number. In "- 3" the blank after the sign
    // leaves no digits, so the result is 0. Values that do not fit stop at the limits of int, a
    // case for which C leaves atoi undefined.
    const std::pair<const char *, int> cases[] = {
        {"256px", 256}, {"", 0}, {"  \t-12", -12}, {"+7", 7}, {"px256", 0}, {"- 3", 0},
        {"99999999999", 2147483647}, {"-99999999999", -2147483648}, {"12.9", 12}, {"0x10", 0}};
    // The quotes in the message make empty texts and leading blanks visible when a row fails.
    for (const auto &[text, value] : cases)
        EXPECT_EQ(xmpInt(text), value) << "'" << text << "'";
}

TEST(XmpConversions, FloatsLikeAtofInAnyLocale)
{
    using kestora::inspection::xmp::xmpFloat;
    // Text after the number is ignored, and text without a number gives 0. The comma in "612,5"
    // ends the number, so the result is 612 and not 612.5. Exponents beyond the range give
    // infinity or 0 instead of an error, and hexadecimal floats are read too: "0x1p4" is 1 times 2
    // to the power 4, or 16. The finite expected values are exact in binary, so plain equality is
    // enough.
    const std::pair<const char *, float> cases[] = {
        {"612.5", 612.5f}, {" -0.25mm", -0.25f}, {"1e3", 1000.0f}, {"", 0.0f}, {"abc", 0.0f},
        {".5", 0.5f}, {"5.", 5.0f}, {"1e999", std::numeric_limits<float>::infinity()}, {"1e-999", 0.0f},
        {"0x1p4", 16.0f}, {"+3", 3.0f}, {"612,5", 612.0f}};
    for (const auto &[text, value] : cases)
        EXPECT_EQ(xmpFloat(text), value) << "'" << text << "'";
}

TEST(XmpConversions, BooleansAreTrueInAnyCase)
{
    using kestora::inspection::xmp::xmpBool;
    // Case is ignored, but the text must be the whole word true.
    EXPECT_TRUE(xmpBool("True"));
    EXPECT_TRUE(xmpBool("TRUE"));
    EXPECT_TRUE(xmpBool("true"));
    // Digits do not count as a truth value; the second font of the Fonts row relies on the same
    // rule and expects false for "1".
    EXPECT_FALSE(xmpBool("1"));
    EXPECT_FALSE(xmpBool("yes"));
    // Unlike the number conversions, this one does not skip leading blanks.
    EXPECT_FALSE(xmpBool(" true"));
    EXPECT_FALSE(xmpBool(""));
}

TEST(XmpConversions, LastUrlRules)
{
    using kestora::inspection::xmp::xmpFilePathFromURL;
    using kestora::inspection::xmp::xmpURL;
    // Parsing is strict: blanks, angle brackets, the bar, the backslash and raw non-ASCII bytes
    // are refused unless percent-encoded, and so are incomplete or non-hex escapes such as %2 and
    // %zz. Text that is refused here leaves the last URL key out of a manifest item.
    for (const char *refused : {"not a url", "", "file:///a b.tif", "file:///a%zz.tif", "file:///a%2", "file:///a<b>",
                                "file:///caf\xC3\xA9.tif", "file:///a|b", "file:///a\\b"})
        EXPECT_FALSE(xmpURL(refused)) << "'" << refused << "'";
    // Chains the two steps used for a manifest link. It returns no value both for a refused URL
    // and for an accepted URL without a local path, so the expectations below cannot tell the two
    // apart; refusal is checked by the loop above.
    const auto path = [&](const char *text) -> std::optional<QString> {
        const auto url = xmpURL(text);
        return url ? xmpFilePathFromURL(*url) : std::nullopt;
    };
    // The path is percent-decoded, so %20 becomes a blank, whereas the URL kept in the manifest
    // row stays encoded.
    EXPECT_EQ(path("file:///Volumes/Art/Logo%20Final.tif"), QString("/Volumes/Art/Logo Final.tif"));
    // The scheme is compared without regard to case.
    EXPECT_EQ(path("FILE:///x.tif"), QString("/x.tif"));
    // The host localhost is accepted and does not become part of the path.
    EXPECT_EQ(path("file://localhost/x.tif"), QString("/x.tif"));
    // A relative reference has no scheme and passes as a relative path.
    EXPECT_EQ(path("Links/a.tif"), QString("Links/a.tif"));
    EXPECT_EQ(path("http://example.com/a.tif"), std::nullopt);
    EXPECT_EQ(path("ftp://example.com/a.tif"), std::nullopt);
    // Decoded bytes that are not UTF-8 give no path.
    EXPECT_EQ(path("file:///a%FF.tif"), std::nullopt);
    // A file URL with a host but no path names no file, so it gives no value rather than an empty
    // string.
    EXPECT_EQ(path("file://host"), std::nullopt);
}

TEST(XmpFontNames, SubsetTagsRemoved)
{
    // A tag is six capital letters right before the plus sign. In "XYZABCDEF+Name" the six letters
    // ABCDEF match, and the XYZ ahead of them is dropped as well. Five letters, small letters or a
    // digit among them make no tag, and the name stays whole. A tag with nothing behind it leaves
    // an empty name, and in a tagged name the text from a line break onwards is cut.
    const std::pair<const char *, const char *> cases[] = {
        {"ABCDEF+Helvetica", "Helvetica"},
        {"Helvetica-Bold", "Helvetica-Bold"},
        {"XYZABCDEF+Name", "Name"}, // text ahead of the tag goes too
        {"ABCDE+Short", "ABCDE+Short"},
        {"abcdef+Lower", "abcdef+Lower"},
        {"ABCDEF+", ""},
        {"ABCDEF+Two\nLines", "Two"},
        {"ABC1EF+Digit", "ABC1EF+Digit"},
        {"AABCDEF+Name", "Name"},
        {"", ""}};
    for (const auto &[name, cleaned] : cases)
        EXPECT_EQ(VDXMPReader::_cleanedEmbeddedFontName(QString::fromUtf8(name)), QString::fromUtf8(cleaned)) << name;
    // The bytes E2 80 A8 are U+2028, the Unicode line separator, which ends the name just as a
    // newline does. The accented letter before it must survive.
    EXPECT_EQ(VDXMPReader::_cleanedEmbeddedFontName(QString::fromUtf8("ABCDEF+Caf\xC3\xA9\xE2\x80\xA8rest")),
              QString::fromUtf8("Caf\xC3\xA9"));
}

TEST(XmpKeys, FiftyEightConstantsWithTheirTexts)
{
    const QStringList &keys = VDXMPInfoKeyConstants();
    // Adding or removing a key constant requires changing this number, which guards against a
    // constant that is declared but missing from the list.
    EXPECT_EQ(keys.size(), 58);
    // The texts are pinned as literals, because the other tests use the constants on both sides
    // and would not notice a changed text.
    EXPECT_EQ(VDXMPThumbnailsKey, "thumbnails");
    EXPECT_EQ(VDXMPManifestPlacedResolutionUnitKey, "placedResolutionUnit");
    EXPECT_EQ(VDXMPColorantLKey, "L");
    // Titles are the key texts when the string table has none.
    for (const QString &key : keys)
        EXPECT_EQ(VDXMPReader::localizedTitleForKey(key), key);
    // A text that is not a key is handed back as it is, not turned into an empty title.
    EXPECT_EQ(VDXMPReader::localizedTitleForKey("NotAKey"), "NotAKey");
}

// --- Locale ---

// Numbers must not follow the process locale, which Qt sets from the user's environment: under
// a German LC_NUMERIC the C library reads "612.5" as 612.
using GermanNumericLocale = kestora::test::GermanNumericLocaleTest;

TEST_F(GermanNumericLocale, FloatsStillUseTheDot)
{
    // Each number has a fraction, so a conversion that follows the locale would stop at the dot
    // and give 612, 0 and 12. The values pass through both a struct property and array items.
    const auto info = reader().infoFromPacket(
        packet("<xmpTPg:MaxPageSize rdf:parseType=\"Resource\"><stDim:w>612.5</stDim:w></xmpTPg:MaxPageSize>"
               "<xmpTPg:Colorants><rdf:Seq>"
               + li("<xmpG:mode>CMYK</xmpG:mode><xmpG:tint>0.5</xmpG:tint><xmpG:cyan>12.75</xmpG:cyan>")
               + "</rdf:Seq></xmpTPg:Colorants>"));
    ASSERT_TRUE(info);
    EXPECT_SAME_INFO(*info,
                     (QVariantMap{{VDXMPMaxPageSizeKey, QVariantMap{{VDXMPMaxPageSizeWidthKey, f(612.5)}}},
                                  {VDXMPColorantsKey, QVariantList{QVariantMap{{VDXMPColorantModeKey, s("CMYK")},
                                                                               {VDXMPColorantTintKey, f(0.5)},
                                                                               {VDXMPColorantCyanKey, f(12.75)}}}}}));
}

} // namespace
