// Whole PostScript documents, generated: the route by the first bytes, EPS headers in every
// line-end form, DOS EPS files, legacy Illustrator documents, the chunk boundaries of the three
// legacy passes, and truncated or hostile input.

#include "PostScriptTestSupport.h"

#include "inspection/PostScriptScanner.h"
#include "tests/support/fixtures/DocumentFixtures.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kestora::test::postscript {
namespace {

using namespace std::string_literals;
using inspection::MemoryByteSource;
using inspection::PostScriptRoute;
using inspection::ScanLists;

// Wraps the bytes in a memory source, so the choice of route can be checked apart from the scan.
// The temporary source lives until the call returns, which is enough because only the enum value
// leaves the function.
PostScriptRoute routeOf(const std::string &bytes)
{
    return inspection::postScriptRouteOf(MemoryByteSource(bytes));
}

// An Illustrator document that holds something for every route: DSC comments, an XMP packet
// after the first 5,120 bytes, and legacy markers in its body.
EpsFixture everyRouteDocument(LineEnd lineEnd, const std::string &firstLine, const std::string &version)
{
    // Each kind of item gets its own names (DSC-Font, Legacy-Font, XMP-Font), so the names in a
    // result tell which route produced them and show that no other route added to it.
    EpsFixture eps(lineEnd, firstLine);
    eps.setIllustratorCreator(version);
    eps.addDocumentFonts({"DSC-Font"});
    eps.addDocumentFiles({"Work:dsc.eps"});
    eps.addLegacyFont("Legacy-Font", 8);
    eps.addPlacedFile("Work:legacy.eps", true);
    // Filling the body to 6,000 bytes first puts the packet past the 5,120-byte mark. Without it
    // the raw XMP route would not report the packet, and the RawXMP cases would fail.
    eps.padBodyTo(6'000);
    // The packet's byte-order mark is a byte above 127 in the legacy chunk.
    eps.addRawBody(xmpPacket({"XMP-Font"}, {"/xmp/placed.tif"}));
    eps.addBodyLine("");
    return eps;
}

// The three lists are fonts, placed files and embedded images. A classic Mac path such as
// Work:dsc.eps comes back as /Volumes/Work/dsc.eps, while the XMP path already starts with a slash
// and stays as it is.
const Found kDSCFinds{{"DSC-Font"}, {"/Volumes/Work/dsc.eps"}, {}};
const Found kLegacyFinds{{"Legacy-Font"}, {"/Volumes/Work/legacy.eps"}, {}};
const Found kXMPFinds{{"XMP-Font"}, {"/xmp/placed.tif"}, {}};

// The parameter is the line end, so each test of this suite runs once with CR, once with LF and
// once with CRLF.
class RouteTest : public PostScriptTest, public ::testing::WithParamInterface<LineEnd> {};

TEST_P(RouteTest, FirstBytesChooseTheRoute)
{
    struct Case {
        const char *label;
        std::string firstLine;
        std::string version;
        PostScriptRoute route;
        Found expected;
    };
    // The rows pin the order of the checks. The creator version comes first: 13.0 goes to raw XMP
    // even with EPSF on the first line, and 16.0.0 does so without it. Below that, 12 and 8.0
    // depend on the first line, where EPSF must follow the Adobe version: "%!PS-Adobe-3.0
    // EPSF-3.0" is an EPS file, "%!PS-EPSF-3.0" is not. A creator without a number, such as CS,
    // does not count as a new version.
    const Case cases[] = {
        {"Illustrator 13 reads raw XMP only", "%!PS-Adobe-3.0 EPSF-3.0", "13.0", PostScriptRoute::RawXMP, kXMPFinds},
        {"Illustrator 16 non-EPS reads raw XMP", "%!PS-Adobe-3.0", "16.0.0", PostScriptRoute::RawXMP, kXMPFinds},
        {"Illustrator 8 EPS reads its header", "%!PS-Adobe-3.0 EPSF-3.0", "8.0", PostScriptRoute::EPSComments,
         kDSCFinds},
        {"Illustrator 12 EPS reads its header", "%!PS-Adobe-3.1 EPSF-3.0", "12", PostScriptRoute::EPSComments,
         kDSCFinds},
        {"no EPSF on the first line: legacy", "%!PS-Adobe-3.0", "8.0", PostScriptRoute::Legacy, kLegacyFinds},
        {"EPSF right after the magic: legacy", "%!PS-EPSF-3.0", "8.0", PostScriptRoute::Legacy, kLegacyFinds},
        {"creator without a number: EPS", "%!PS-Adobe-3.0 EPSF-3.0", "CS", PostScriptRoute::EPSComments,
         kDSCFinds},
    };
    for (const Case &c : cases) {
        const std::string bytes = everyRouteDocument(GetParam(), c.firstLine, c.version).bytes();
        EXPECT_EQ(routeOf(bytes), c.route) << c.label;
        // Checking the finds as well as the route proves that the scan really follows the route
        // that was chosen, because every document holds items for all three.
        EXPECT_EQ(scanPostScript(bytes), c.expected) << c.label;
    }
}

TEST_P(RouteTest, RawXMPIsReadOnlyAfterTheHeader)
{
    EpsFixture eps(GetParam());
    eps.setIllustratorCreator("13.0");
    // The first packet goes in ahead of the filler and so lies in the stretch that the raw XMP
    // route skips. Early-Font must therefore be missing from the result, while the packet after
    // 6,000 bytes is read.
    eps.addRawBody(xmpPacket({"Early-Font"}, {}));
    eps.padBodyTo(6'000);
    // The accented letter is written as the two UTF-8 bytes C3 A9 and has to come back as the
    // single character é, unlike names in legacy chunks, which decode as Mac OS Roman.
    eps.addRawBody(xmpPacket({"Late-Font", "Caf\xC3\xA9-Bold"}, {"/a & b.tif"}, "xap"));
    EXPECT_EQ(scanPostScript(eps.bytes()), (Found{{"Late-Font", QStringLiteral(u"Café-Bold")}, {"/a & b.tif"}, {}}));
}

TEST_P(RouteTest, EPSWithoutEndCommentsGivesNothing)
{
    EpsFixture eps = everyRouteDocument(GetParam(), "%!PS-Adobe-3.0 EPSF-3.0", "8.0");
    // The route is still the EPS one, so an unfinished header gives an empty result. The legacy
    // markers and the XMP packet in the same document must not be used as a fallback.
    eps.omitEndComments();
    EXPECT_EQ(scanPostScript(eps.bytes()), Found{});
}

TEST_P(RouteTest, PostScriptAtOffset32GoesTheLegacyWay)
{
    // The 32 leading bytes move the magic away from the start of the file. The same document at
    // offset 0 would take the EPS route, so here EPSF on its first line must no longer count.
    const std::string bytes = std::string(32, 'x') + everyRouteDocument(GetParam(), "%!PS-Adobe-3.0 EPSF-3.0", "8.0").bytes();
    EXPECT_EQ(routeOf(bytes), PostScriptRoute::Legacy);
    EXPECT_EQ(scanPostScript(bytes), kLegacyFinds);
}

// The TEST_P bodies run only through this instantiation. A new line-end form has to be added to
// each of the instantiations in the file to be covered everywhere.
INSTANTIATE_TEST_SUITE_P(LineEnds, RouteTest, ::testing::Values(LineEnd::CR, LineEnd::LF, LineEnd::CRLF),
                         lineEndName);

// --- EPS ---

class EPSTest : public PostScriptTest, public ::testing::WithParamInterface<LineEnd> {};

TEST_P(EPSTest, HeaderListsInEveryLineEndForm)
{
    EpsFixture eps(GetParam());
    eps.setIllustratorCreator("8.0");
    eps.addComment("DocumentNeededResources", {});
    // The subset prefix of six capitals and a plus sign is dropped, so ABCDEF+Symbol is reported
    // as Symbol.
    eps.addDocumentFonts({"Helvetica", "Times-Roman", "ABCDEF+Symbol"});
    eps.addComment("DocumentNeededFonts", {});
    eps.addDocumentFiles({"Macintosh HD:Art:logo.eps", "/srv/art/photo.tif"});
    // A font definition and an embedded document in the body are bait: the EPS route takes its
    // lists from the header comments, so neither Body-Font nor inner.eps may appear.
    eps.addFontDefinition("Body-Font");
    eps.addEmbeddedDocument("inner.eps");
    EXPECT_EQ(scanPostScript(eps.bytes()), (Found{{"Helvetica", "Times-Roman", "Symbol"},
                                                  {"/Volumes/Macintosh HD/Art/logo.eps", "/srv/art/photo.tif"},
                                                  {}}));
}

// The font comments as EPS writers put them: several names on a line (TeX and plotting
// programs), only the needed fonts (DSC 2.0 writers) or only the needed resources (DSC 3.0), each
// also deferred to the trailer.
TEST_P(EPSTest, FontCommentsOfEveryWriterGiveTheirFonts)
{
    struct Case {
        const char *label;
        std::vector<std::pair<std::string, std::vector<std::string>>> header;
        std::vector<std::pair<std::string, std::vector<std::string>>> trailer;
        QStringList fonts;
    };
    // Names are split at spaces, and only resources of the type font count, so a procset line with
    // its name and version adds nothing. In the last case DocumentFonts gives Helvetica and
    // Times-Roman, and the needed comments add just Courier, since Helvetica is already listed.
    // The expected list begins with the names of DocumentFonts although that comment stands second
    // in the trailer.
    const Case cases[] = {
        {"several names on a line",
         {{"DocumentFonts", {"CMR10 CMMI10 CMSY10", "CMBX12"}}},
         {},
         {"CMR10", "CMMI10", "CMSY10", "CMBX12"}},
        {"only needed fonts", {{"DocumentNeededFonts", {"Helvetica", "Helvetica-Bold Symbol"}}}, {},
         {"Helvetica", "Helvetica-Bold", "Symbol"}},
        {"only needed resources",
         {{"DocumentNeededResources", {"font Times-Roman Times-Bold", "procset Adobe_CoolType_Core 2.31 0", "font Symbol"}},
          {"DocumentSuppliedResources", {"procset Adobe_AGM_Image 1.0 0"}}},
         {},
         {"Times-Roman", "Times-Bold", "Symbol"}},
        {"every comment at the end",
         {},
         {{"DocumentNeededResources", {"procset P 1 0", "font Courier Helvetica"}},
          {"DocumentFonts", {"Helvetica Times-Roman"}},
          {"DocumentNeededFonts", {"Helvetica", "Courier"}}},
         {"Helvetica", "Times-Roman", "Courier"}},
    };
    for (const Case &c : cases) {
        EpsFixture eps(GetParam());
        eps.addComment("Creator", {"a writer"});
        for (const auto &[key, values] : c.header)
            eps.addComment(key, values);
        for (const auto &[key, values] : c.trailer)
            eps.addTrailerComment(key, values);
        // Using a font in the body is not a source of names: the several-names case expects only
        // the CM fonts, without Helvetica.
        eps.addBodyLine("/Helvetica findfont 12 scalefont setfont");
        EXPECT_EQ(scanPostScript(eps.bytes()), (Found{c.fonts, {}, {}})) << c.label;
    }
}

TEST_P(EPSTest, EmptyValuesNameNothing)
{
    EpsFixture eps(GetParam());
    // An empty value must not swallow the comment line that follows it, or the next key would be
    // reported as a font or a file.
    eps.addDocumentFonts({});
    eps.addComment("DocumentNeededFonts", {});
    eps.addDocumentFiles({});
    eps.addComment("DocumentNeededFeatures", {});
    EXPECT_EQ(scanPostScript(eps.bytes()), Found{});
}

TEST_P(EPSTest, AtEndTakesTheTrailersList)
{
    EpsFixture eps(GetParam());
    eps.addTrailerComment("DocumentFonts", {"Helvetica", "Courier"});
    eps.addTrailerComment("DocumentFiles", {"Work:late.tif"});
    // An embedded document's own trailer comes before the file's.
    eps.addBodyLine("%%BeginDocument: (inner.eps)");
    // This inner trailer has a DocumentFonts comment of its own. A search that stopped at the
    // first trailer would report Inner-Font instead of Helvetica and Courier.
    eps.addBodyLine("%%Trailer");
    eps.addBodyLine("%%DocumentFonts: Inner-Font");
    eps.addBodyLine("%%EndDocument");
    eps.addRawBody(std::string(1'000, 'x'));
    eps.addBodyLine("");
    EXPECT_EQ(scanPostScript(eps.bytes()), (Found{{"Helvetica", "Courier"}, {"/Volumes/Work/late.tif"}, {}}));
}

TEST_P(EPSTest, AtEndOutsideTheFinalStretchIsNotRead)
{
    EpsFixture eps(GetParam());
    eps.addTrailerComment("DocumentFonts", {"Helvetica"});
    std::string bytes = eps.bytes();
    // Adding exactly the search length pushes the whole trailer out of the final stretch, however
    // long the document is. The deferred list then stays empty instead of causing a search through
    // the entire file.
    bytes += std::string(inspection::kEPSTrailerSearchLength, '%');
    EXPECT_EQ(scanPostScript(bytes), Found{});
}

INSTANTIATE_TEST_SUITE_P(LineEnds, EPSTest, ::testing::Values(LineEnd::CR, LineEnd::LF, LineEnd::CRLF),
                         lineEndName);

TEST_F(PostScriptTest, DOSEPSIsScannedAtItsPostScriptSection)
{
    EpsFixture eps(LineEnd::CRLF);
    eps.addDocumentFonts({"Helvetica"});
    eps.addDocumentFiles({"/srv/art/logo.tif"});
    eps.addTrailerComment("DocumentNeededFonts", {});
    // The preview carries a font comment as bait, and Preview-Font must never be reported. The s
    // suffix is needed because the text contains a zero byte, at which a plain literal would end.
    const std::string preview = "II*\0\xFF\xD8 %%DocumentFonts: Preview-Font\r\n"s;
    const Found expected{{"Helvetica"}, {"/srv/art/logo.tif"}, {}};
    // Offset 30 puts the PostScript directly behind the 30-byte DOS header, and 4,096 leaves a
    // gap. Offset 32 is the one that sends a file without such a header the legacy way; here the
    // header has to win, or the DSC lists would be lost.
    for (const std::uint32_t offset : {30U, 32U, 4'096U}) {
        const std::string bytes = dosEpsBytes(eps.bytes(), preview, offset);
        EXPECT_EQ(scanPostScript(bytes), expected) << offset;
        const auto section = inspection::dosEPSPostScriptSection(MemoryByteSource(bytes));
        ASSERT_TRUE(section) << offset;
        EXPECT_EQ(section->offset, offset);
        EXPECT_EQ(section->length, eps.bytes().size());
    }
}

TEST_F(PostScriptTest, DOSEPSHeaderOutsideTheFileReadsNothingBeyondIt)
{
    EpsFixture eps;
    eps.addDocumentFonts({"Helvetica"});
    std::string bytes = dosEpsBytes(eps.bytes(), {}, 30);
    // Section offset beyond the end: nothing; a length beyond the end is cut to the file.
    std::string beyond = bytes;
    // Bytes 4 to 7 hold the section offset, lowest byte first. Setting the two low bytes turns 30
    // into 65,535, which is past the end of this small file.
    beyond[4] = '\xFF';
    beyond[5] = '\xFF';
    EXPECT_EQ(scanPostScript(beyond), Found{});
    std::string longer = bytes;
    // Byte 11 is the highest byte of the section length, so the length grows to more than two
    // thousand million bytes. There is no preview behind the section, so cutting the length to the
    // file makes the section end exactly at the last byte.
    longer[11] = '\x7F';
    EXPECT_EQ(scanPostScript(longer), (Found{{"Helvetica"}, {}, {}}));
    const auto section = inspection::dosEPSPostScriptSection(MemoryByteSource(longer));
    ASSERT_TRUE(section);
    EXPECT_EQ(section->offset + section->length, longer.size());
    // Twenty bytes are fewer than the DOS header itself needs, so there is no complete header to
    // follow.
    EXPECT_EQ(scanPostScript(bytes.substr(0, 20)), Found{});
}

// --- Legacy documents ---

class LegacyTest : public PostScriptTest, public ::testing::WithParamInterface<LineEnd> {};

TEST_P(LegacyTest, FindsEveryKindOfLegacyItem)
{
    EpsFixture eps(GetParam(), "%!PS-Adobe-3.0");
    eps.setIllustratorCreator("8.0");
    // Header-Font must not appear in the result: the legacy route looks at the markers in the body
    // and ignores the font comments of the header.
    eps.addDocumentFonts({"Header-Font"});
    eps.addLegacyFont("Helvetica", 8);
    eps.addLegacyFont("Times-Bold", 8);
    // The flag decides the list: a linked item goes to the placed files, one whose data is in the
    // document to the embedded images. The same holds for the rasters below.
    eps.addPlacedFile("Macintosh HD:Links:logo.eps", true);
    eps.addPlacedFile("My (old) file.tif", false);
    eps.addRaster("Work:linked.tif", true);
    eps.addRaster("Work:pasted.tif", false);
    eps.addFontDefinition("Embedded-One");
    eps.addFontDefinition("Embedded-Two");
    eps.addEmbeddedDocument("Inner Doc.eps");
    eps.addEmbeddedDocument("Second.eps");
    // Helvetica is used a second time on purpose; it is listed once, at the place of its first
    // use.
    eps.addLegacyFont("Helvetica", 8);
    EXPECT_EQ(scanPostScript(eps.bytes()),
              (Found{{"Helvetica", "Times-Bold", "Embedded-One", "Embedded-Two"},
                     {"/Volumes/Macintosh HD/Links/logo.eps", "/Volumes/Work/linked.tif", "Inner Doc.eps", "Second.eps"},
                     {"My (old) file.tif", "/Volumes/Work/pasted.tif"}}));
}

TEST_P(LegacyTest, MarkerLinesAreCheckedForTheirLineStartAndEnd)
{
    EpsFixture eps(GetParam(), "%!PS-Adobe-3.0");
    // A marker counts only at a line start, in any letter case, and a font name ends at a tab or a
    // line end as well as at a space. A document name needs its closing parenthesis on the same
    // line, so the one closed on the following line is dropped, as is the empty one. Text after
    // the parenthesis, such as 1.0 EPSF, is ignored.
    eps.addBodyLine("dup /FontName /NotALineStart put");
    eps.addBodyLine("/FontName /Tabbed\tdef");
    eps.addBodyLine("/FontName /AtLineEnd");
    eps.addBodyLine("/fontname /AnyCase def");
    eps.addBodyLine("%%BeginDocument: (versioned.eps) 1.0 EPSF");
    eps.addBodyLine("%%BeginDocument: (unclosed.eps");
    eps.addBodyLine(") not a path");
    eps.addBodyLine("%%BeginDocument: ()");
    eps.addBodyLine("x %%BeginDocument: (not-line-start.eps)");
    EXPECT_EQ(scanPostScript(eps.bytes()), (Found{{"Tabbed", "AtLineEnd", "AnyCase"}, {"versioned.eps"}, {}}));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, LegacyTest, ::testing::Values(LineEnd::CR, LineEnd::LF, LineEnd::CRLF),
                         lineEndName);

// --- Chunk boundaries ---

constexpr std::size_t kMiB = 1'048'576;

// Filler of plain ASCII lines up to exactly length bytes.
std::string filler(std::size_t length)
{
    std::string out;
    out.reserve(length);
    while (out.size() < length) {
        const std::size_t left = length - out.size();
        // The last line is shortened to fit: 100 bytes become one line of 80 and one of 20, each
        // including its CR. At least one byte is left inside the loop, so the subtraction below
        // cannot wrap.
        const std::size_t line = std::min<std::size_t>(left, 80);
        out.append(line - 1, 'x');
        out.push_back('\r');
    }
    return out;
}

// Bytes with text placed at exact offsets over filler.
std::string placeAt(std::size_t size, const std::vector<std::pair<std::size_t, std::string>> &pieces)
{
    // The first line with its CR is 15 bytes long, so size must be at least 15. Each piece
    // replaces as many bytes as it has, which keeps the size and all other offsets, provided that
    // it ends within the text. Where pieces overlap, the later one wins.
    std::string out = "%!PS-Adobe-3.0\r" + filler(size - 15);
    for (const auto &[offset, text] : pieces)
        out.replace(offset, text.size(), text);
    return out;
}

TEST_F(PostScriptTest, LegacyChunksOverlapBy512Bytes)
{
    const RecordingByteSource source(placeAt(2 * kMiB, {}));
    ScanLists lists;
    inspection::scanLegacyChunks(nullptr, source, lists);
    // Each chunk starts 512 bytes before the end of the previous one, so the step is 524,288 - 512
    // = 523,776. The fourth chunk ends at 2,095,616, short of the 2,097,152 bytes in the file, so
    // a fifth read is needed.
    EXPECT_EQ(source.readOffsets(), (std::vector<std::uint64_t>{0, 523'776, 1'047'552, 1'571'328, 2'095'104}));
    EXPECT_LE(source.largestRead(), inspection::kLegacyChunkLength);
}

TEST_F(PostScriptTest, LegacyItemsAcrossAChunkBoundaryAreReadWholeAndOnce)
{
    const std::size_t boundary = inspection::kLegacyChunkLength;
    // The second chunk ends at 2 * boundary - 512, five bytes into the straddling font, which the
    // third chunk then holds whole. The raster at boundary - 480 has its name in both chunks but
    // its XF only in the second. The raster long.tif fits in no single chunk, and the overlap font
    // begins 18 bytes before the second chunk, so only the first one holds it whole.
    const std::string bytes = placeAt(
        2 * kMiB, {
                      {2 * boundary - 512 - 5, "\r/_Straddling-Font 12 12 0 Tf\r"},
                      {boundary - 480, "\r%AI5_BeginRaster\r(Work:r.tif) 0 XG\r" + std::string(600, ' ') + "\rXF\r%AI5_EndRaster\r"},
                      {boundary + 600, "\r%AI5_BeginPlace\r(Work:p.eps) `\r%AI5_EndPlace\r"},
                      // Begins before the third chunk's overlap, ends after the chunk.
                      {3 * boundary - 2 * 512 - 1'000,
                       "\r%AI5_BeginRaster\r(Work:long.tif) 0 XG\rXF\r" + std::string(1'200, ' ') + "\r%AI5_EndRaster\r"},
                      {boundary - 530, "\r/_Overlap-Font 9 Tf\r"},
                  });
    // Each item is expected once, although the overlaps show some of them to two chunks. The file
    // p.eps comes before r.tif even though its marker stands later in the same chunk.
    EXPECT_EQ(scanPostScript(bytes),
              (Found{{"Overlap-Font", "Straddling-Font"},
                     {"/Volumes/Work/p.eps", "/Volumes/Work/r.tif", "/Volumes/Work/long.tif"},
                     {}}));
}

// A Mac OS Roman name or a binary data section is part of its chunk's text: the fonts and markers
// around it are found, and names decode as Mac OS Roman.
TEST_F(PostScriptTest, ChunkWithBytesAbove127IsReadAsMacRomanText)
{
    const std::string binary = "%%BeginData: 8 Binary Bytes\r\0\xFF\x80\xD8\xFF\xE0\x00\x10\r%%EndData\r"s;
    const std::string bytes =
        placeAt(2 * kMiB, {
                              {1'000, "\r/_Early-Font 1 Tf\r\xA9\r/FontName /Kept-Early def\r"},
                              {5'000, binary + "/_After-Binary 12 Tf\r%AI5_BeginPlace\r(Work:\x8Equipe.eps) `\r"},
                              {9'000, "\r%AI5_BeginRaster\r(Work:na\x95ve.tif) 0 XG\r\xFF\xFE\r%AI5_EndRaster\r"},
                              {20'000, "\r/_Caf\x8E-Sans 9 Tf\r"},
                              {1'200'000, "\r/_Later-Font 1 Tf\r"},
                          });
    // Kept-Early stands near the start but comes last, because font definitions are collected in a
    // separate pass after the legacy chunks. In Mac OS Roman 8E is é and 95 is ï. The raster here
    // has no XF line and lands among the embedded images, unlike the rasters with XF in the chunk
    // boundary test.
    EXPECT_EQ(scanPostScript(bytes),
              (Found{{"Early-Font", "After-Binary", QString::fromUtf8("Caf\u00E9-Sans"), "Later-Font", "Kept-Early"},
                     {QString::fromUtf8("/Volumes/Work/\u00E9quipe.eps")},
                     {QString::fromUtf8("/Volumes/Work/na\u00EFve.tif")}}));
}

TEST_F(PostScriptTest, MarkerPassesFindMarkersAcrossChunkBoundaries)
{
    // Marker chunks: [0, 1 MiB), then each starting kMarkerChunkOverlap bytes before the end of
    // the one before.
    const std::size_t secondEnd = 2 * inspection::kMarkerChunkLength - inspection::kMarkerChunkOverlap;
    // The piece at secondEnd - 1 puts its CR on the last byte of the second chunk, so the marker
    // itself starts in the next bytes. It is found only if the following chunk still sees that CR
    // and can tell that a line begins there. The extra 100 bytes leave the file without a round
    // length.
    const std::string bytes = placeAt(3 * kMiB + 100, {
                                                          {kMiB - 5, "\r/FontName /Crossing def\r"},
                                                          {kMiB - 2'000, "\r%%BeginDocument: (early.eps)\r"},
                                                          {secondEnd - 1, "\r/FontName /At-Last-Byte def\r"},
                                                          {2 * kMiB - 5, "\n%%BeginDocument: (crossing doc.eps)\r"},
                                                          {3 * kMiB - 4'000, "\r/FontName /Near-The-End\r"},
                                                      });
    const RecordingByteSource source(bytes);
    ScanLists lists;
    inspection::scanFontDefinitions(nullptr, source, lists.fonts);
    inspection::scanEmbeddedDocuments(nullptr, source, lists.placed);
    EXPECT_EQ(Found::of(lists),
              (Found{{"Crossing", "At-Last-Byte", "Near-The-End"}, {"early.eps", "crossing doc.eps"}, {}}));
    // The bound on a single read keeps the memory use independent of the size of the file.
    EXPECT_LE(source.largestRead(), inspection::kMarkerChunkLength);
}

// --- Truncated and hostile input ---

TEST_F(PostScriptTest, EveryTruncationOfADocumentScansSafely)
{
    EpsFixture legacy(LineEnd::CR, "%!PS-Adobe-3.0");
    legacy.setIllustratorCreator("8.0");
    legacy.addLegacyFont("Helvetica", 8);
    legacy.addPlacedFile("Work:a.eps", true);
    legacy.addRaster("Work:b.tif", true);
    legacy.addFontDefinition("Defined");
    legacy.addEmbeddedDocument("doc.eps");
    EpsFixture eps(LineEnd::LF);
    eps.addTrailerComment("DocumentFonts", {"Helvetica"});
    eps.addDocumentFiles({"Work:a.eps"});
    for (const std::string &whole : {legacy.bytes(), eps.bytes(), dosEpsBytes(eps.bytes(), "tiff")}) {
        // The range includes 0, the empty file, and the full length. Every prefix is scanned from
        // its beginning, so the time grows with the square of the document's size; keep these
        // documents small.
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            const Found found = scanPostScript(whole.substr(0, length));
            // Nothing but (the start of) a name that is there.
            for (const QString &font : found.fonts)
                EXPECT_TRUE(QStringLiteral("Helvetica").startsWith(font) || QStringLiteral("Defined").startsWith(font))
                    << font.toStdString() << " at " << length;
        }
    }
}

TEST_F(PostScriptTest, HostileMarkersEndTheirLoops)
{
    // The cases cover long runs of open parentheses, markers that never end, endless continuation
    // marks and names cut off by the end of the file. Literals with zero bytes need the s suffix
    // to keep their full length. The last case has a DOS header that gives offset 30 and the
    // largest 32-bit length, so adding the two in 32 bits would overflow. Its text begins at byte
    // 12, so offset 30 points into the middle of the first line.
    const std::string cases[] = {
        "%!PS-Adobe-3.0\r" + std::string(5'000, '(') ,
        "%!PS-Adobe-3.0\r" + [] {
            std::string s;
            for (int i = 0; i < 2'000; ++i)
                s += "%AI5_BeginPlace%AI5_BeginRaster/_";
            return s;
        }(),
        "%!PS-Adobe-3.0 EPSF-3.0\r%%DocumentFonts: (atend)\r" + std::string(3'000, '\r') + "%%EndComments",
        "%!PS-Adobe-3.0 EPSF-3.0\r%%DocumentFonts:" + std::string(3'000, '%') + "%%+%%+%%+\r%%EndComments",
        "%!PS-\0\0\0\r/FontName /\0\r%%BeginDocument: (\0)\r"s,
        "%!PS-Adobe-3.0\r\r%%BeginDocument: (",
        "%!PS-Adobe-3.0\r\r/FontName /",
        "\xC5\xD0\xD3\xC6\x1E\0\0\0\xFF\xFF\xFF\xFF%!PS-Adobe-3.0 EPSF-3.0\r"s,
    };
    // The results are not compared: the test passes when every scan returns, and a loop that
    // failed to advance would show up as a hang.
    for (const std::string &bytes : cases)
        scanPostScript(bytes);
    SUCCEED();
}

} // namespace
} // namespace kestora::test::postscript
