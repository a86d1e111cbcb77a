// The parsers on their own: DSC header comments, the legacy font markers and the placed and
// raster images, over small texts in every line-end form.

#include "PostScriptTestSupport.h"

#include "inspection/ByteScanner.h"
#include "inspection/PostScriptScanner.h"
#include "tests/support/fixtures/DocumentFixtures.h"

#include <string>
#include <string_view>

namespace kestora::test::postscript {
namespace {

using inspection::ByteScanner;
using inspection::ScanLists;

// "\n" in a case's text stands for the line end under test.
std::string withLineEnds(std::string_view text, LineEnd lineEnd)
{
    // Built by appending, because under CRLF one "\n" grows to two bytes: "a\nb" goes in as three
    // characters and comes out as "a\r\n" plus "b", four in all.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += lineEndText(lineEnd);
        else
            out.push_back(c);
    }
    return out;
}

// Joins the PostScript fixture with a line-end parameter. GetParam() has a value just inside a
// running parameterised test, so the case tables hold plain "\n" texts and each test converts them
// through text() right before parsing. The expected names are the same for CR, LF and CRLF, so a
// parser that handles one form differently fails under that form's test name.
class LineEndTest : public PostScriptTest, public ::testing::WithParamInterface<LineEnd> {
protected:
    std::string text(std::string_view withNewlines) const { return withLineEnds(withNewlines, GetParam()); }
};

// --- DSC comments ---

struct DSCCase {
    const char *label;
    const char *header;
    // Text handed over separately from the header. It matters when the header says "(atend)", and
    // "" stands for a document that has no trailer.
    const char *trailer;
    // Filled in the order fonts, placed paths, embedded paths. The DSC parser gets no embedded
    // list, so the third one is empty in every row, and a bare {} means that nothing at all may be
    // found.
    Found expected;
};

// Adds nothing to its base. It exists so that these tests form a suite of their own, which can be
// instantiated by name below.
class DSCCommentsTest : public LineEndTest {};

TEST_P(DSCCommentsTest, ReadsFilesAndFontsOfEveryListComment)
{
    // Some rows fix rules that are easy to break. In the row where every font comment says
    // "(atend)", the trailer gives the resources first, yet the expected fonts run DocumentFonts,
    // then DocumentNeededFonts, then DocumentNeededResources: the order goes by kind of comment
    // and not by place in the text. In a resource list the type counts per line, so "%%+ procset X
    // 1 0" adds nothing while the "%%+ font Symbol" after it adds Symbol. A comment such as
    // "%%Title:" closes the list, and a later "%%+" no longer belongs to it.
    const DSCCase cases[] = {
        {"continued list", "%%DocumentFonts: Helvetica\n%%+ Times-Roman\n%%EndComments", "",
         {{"Helvetica", "Times-Roman"}, {}, {}}},
        {"several names on one line", "%%DocumentFonts: Helvetica Times-Roman\t Courier \n%%+ Symbol  CMR10\n%%EndComments",
         "", {{"Helvetica", "Times-Roman", "Courier", "Symbol", "CMR10"}, {}, {}}},
        {"needed fonts", "%%DocumentNeededFonts: Helvetica Courier\n%%+ Symbol\n%%EndComments", "",
         {{"Helvetica", "Courier", "Symbol"}, {}, {}}},
        {"needed resources: fonts only",
         "%%DocumentNeededResources: font Helvetica Times-Bold\n%%+ procset Adobe_level2_AI5 1.2 0\n%%+ font Symbol\n"
         "%%+ file /Art/x.eps\n%%+ fontset NotAFont\n%%EndComments",
         "", {{"Helvetica", "Times-Bold", "Symbol"}, {}, {}}},
        {"needed resources after another type", "%%DocumentNeededResources: procset P 1 0\n%%+ font\n%%+ font Courier\n",
         "", {{"Courier"}, {}, {}}},
        {"a font named by several comments is listed once",
         "%%DocumentFonts: Helvetica\n%%DocumentNeededFonts: Helvetica Courier\n"
         "%%DocumentNeededResources: font Courier Helvetica Symbol\n%%EndComments",
         "", {{"Helvetica", "Courier", "Symbol"}, {}, {}}},
        {"atend for every font comment",
         "%%DocumentNeededResources: (atend)\n%%DocumentFonts: (atend)\n%%DocumentNeededFonts: (atend)\n%%EndComments",
         "\n%%DocumentNeededResources: font Courier\n%%+ procset X 1 0\n%%+ font Symbol\n"
         "%%DocumentFonts: Helvetica Times-Roman\n%%DocumentNeededFonts: Helvetica\n%%+ Zapf-Dingbats\n",
         {{"Helvetica", "Times-Roman", "Zapf-Dingbats", "Courier", "Symbol"}, {}, {}}},
        {"file paths keep their blanks", "%%DocumentFiles: Macintosh HD:My Art:logo final.eps\n%%EndComments", "",
         {{}, {"/Volumes/Macintosh HD/My Art/logo final.eps"}, {}}},
        {"empty value is not the next line",
         "%%DocumentFonts: \n%%DocumentNeededFonts: \n%%DocumentFiles:\n%%Pages: 1\n%%EndComments", "", {}},
        {"trailing blanks dropped", "%%DocumentFonts:   Helvetica \t \n%%+ Courier  \n%%EndComments", "",
         {{"Helvetica", "Courier"}, {}, {}}},
        {"continuation after an empty first value", "%%DocumentFonts:\n%%+ Symbol\n%%EndComments", "",
         {{"Symbol"}, {}, {}}},
        {"list ends at another comment", "%%DocumentFonts: Helvetica\n%%Title: x\n%%+ NotAFont\n%%EndComments", "",
         {{"Helvetica"}, {}, {}}},
        {"files are converted from HFS",
         "%%DocumentFiles: Macintosh HD:Art:logo.eps\n%%+ /Users/me/photo.tif\n%%EndComments", "",
         {{}, {"/Volumes/Macintosh HD/Art/logo.eps", "/Users/me/photo.tif"}, {}}},
        {"files and fonts in either order", "%%DocumentFonts: Courier\n%%DocumentFiles: a.eps\n%%EndComments", "",
         {{"Courier"}, {"a.eps"}, {}}},
        {"atend read from the trailer",
         "%%DocumentFonts: (atend)\n%%DocumentFiles: (atend)\n%%EndComments",
         "\n%%DocumentFiles: Work:x.tif\n%%DocumentFonts: Helvetica\n%%+ Symbol\n%%EOF\n",
         {{"Helvetica", "Symbol"}, {"/Volumes/Work/x.tif"}, {}}},
        {"atend without a trailer names nothing", "%%DocumentFonts: (atend)\n%%EndComments", "", {}},
        {"atend in the trailer names nothing", "%%DocumentFonts: (AtEnd)\n%%EndComments",
         "\n%%DocumentFonts: (atend)\n", {}},
        {"trailer without the comment", "%%DocumentFonts: (atend)\n%%EndComments", "\n%%Pages: 1\n", {}},
        {"comment at the very end", "%%DocumentFonts: Helvetica", "", {{"Helvetica"}, {}, {}}},
    };
    for (const DSCCase &c : cases) {
        // Fresh lists for each case, since the parser adds to what it is given and names from an
        // earlier row would otherwise fail the comparison.
        ScanLists lists;
        // The result must be true even for the rows that find nothing, so it does not tell whether
        // names were found. Header and trailer both go through text(), which keeps their line ends
        // alike.
        EXPECT_TRUE(VDQNScanDSCComments(nullptr, text(c.header), lists.fonts, lists.placed, text(c.trailer)));
        EXPECT_EQ(Found::of(lists), c.expected) << c.label;
    }
}

// Runs the suite once per line end. lineEndName supplies the suffix of each test name, which
// GoogleTest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(LineEnds, DSCCommentsTest, ::testing::Values(LineEnd::CR, LineEnd::LF, LineEnd::CRLF),
                         lineEndName);

// --- Legacy fonts ---

struct LegacyFontCase {
    const char *label;
    // Selects the rule. Rows below 12 look for "/_name" followed by Tf, rows from 12 on look for
    // "%AI3_BeginEncoding: _name". The pair 11 and 12 pins the switch from both sides with the
    // same kind of line.
    int version;
    const char *text;
    QStringList expected;
};

class LegacyFontsTest : public LineEndTest {};

TEST_P(LegacyFontsTest, FindsEveryMarkerByTheVersionsRule)
{
    // Under the Tf rule, none to three numbers may stand between name and Tf: "/_Symbol Tf" and
    // "/_Helvetica 12 12 0 Tf" count, "/_Baz 1 2 3 4 Tf" does not. Those numbers may follow on the
    // next line. Under the encoding rule a name is cut before its second hyphen, so "_X-Y-Z" gives
    // "X-Y" while "_Helvetica-Bold" has one hyphen and stays whole. A repeated name, such as A in
    // "every marker counts", is listed once.
    const LegacyFontCase cases[] = {
        {"Tf rule", -128, "/_Helvetica 12 12 0 Tf\n", {"Helvetica"}},
        {"no Tf, no font", -128, "/_Foo bar\n/_Baz 1 2 3 4 Tf\n", {}},
        {"fewer numbers", 8, "/_Courier 9 Tf\n/_Symbol Tf\n", {"Courier", "Symbol"}},
        {"name ends at the line end", -128, "/_Helvetica\n12 12 0 Tf\n", {"Helvetica"}},
        {"every marker counts", -128, "/_A 1 Tf /_B 2 Tf\n/_A 3 Tf\n", {"A", "B"}},
        {"below 12 ignores encodings", 11, "%AI3_BeginEncoding: _Helvetica Helvetica\n", {}},
        {"encoding rule", 12, "%AI3_BeginEncoding: _Helvetica-Bold Helvetica-Bold\n", {"Helvetica-Bold"}},
        {"cut before a second hyphen", 17, "%AI3_BeginEncoding: _X-Y-Z X-Y-Z\n", {"X-Y"}},
        {"encoding name ends at the line end", 12, "%AI3_BeginEncoding: _Myriad-Roman\n[/_Myriad-Roman] 0 TE\n",
         {"Myriad-Roman"}},
        {"from 12 the Tf rule is off", 12, "/_Helvetica 12 12 0 Tf\n", {}},
        {"empty encoding name", 12, "%AI3_BeginEncoding: _ x\n", {}},
        {"marker absent", -128, "nothing here\n", {}},
        {"marker at the end", -128, "x /_", {}},
        {"encoding marker at the end", 12, "%AI3_BeginEncoding: _", {}},
    };
    for (const LegacyFontCase &c : cases) {
        // Kept in a named string because its converted length, which differs between CRLF and the
        // other forms, is needed again after the scan.
        const std::string bytes = text(c.text);
        ByteScanner scanner(bytes);
        // Leaves the scanner in the middle of the first marker. "/_Helvetica" starts at offset 0
        // and must still be found, so the parser has to go back to the start by itself and may not
        // rely on where its caller left off.
        scanner.setScanLocation(3);
        ScanLists lists;
        VDQNScanLegacyFonts(nullptr, c.version, scanner, lists.fonts);
        EXPECT_EQ(Found::of(lists).fonts, c.expected) << c.label;
        // The scanner must end up at the end of the text whether or not a marker was found,
        // including a marker cut off by the end.
        EXPECT_EQ(scanner.scanLocation(), bytes.size()) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(LineEnds, LegacyFontsTest, ::testing::Values(LineEnd::CR, LineEnd::LF, LineEnd::CRLF),
                         lineEndName);

// --- Placed and raster images ---

struct PlacedCase {
    const char *label;
    // Chooses the kind of section to read. The parser takes one marker per call, so places and
    // rasters need a call each.
    std::string_view marker;
    const char *text;
    // The second list holds linked files and the third embedded ones; fonts stay empty in these
    // rows.
    Found expected;
};

class PlacedImagesTest : public LineEndTest {};

TEST_P(PlacedImagesTest, TellsLinkedFromEmbedded)
{
    using inspection::kPlaceBeginMarker;
    using inspection::kRasterBeginMarker;
    // A place is linked when a backquote follows the name. A raster is linked when an XF line
    // comes before its own "%AI5_EndRaster"; without that end marker it counts as embedded even if
    // XF is there, whereas a place without an end marker can still be linked. In the escapes row
    // the bytes are Art\\\050Logo\051.eps: the first two backslashes become one, \050 and \051
    // become parentheses, giving Art\(Logo).eps. In "\xCAWork" the W ends the hex escape; a name
    // starting with a letter from A to F would be swallowed by it.
    const PlacedCase cases[] = {
        {"linked HFS path", kPlaceBeginMarker,
         "%AI5_BeginPlace\n[ 1 0 0 1 0 0 ] Xh\n(Macintosh HD:Art:logo.eps) `\n%AI5_EndPlace\n",
         {{}, {"/Volumes/Macintosh HD/Art/logo.eps"}, {}}},
        {"without backquote: embedded", kPlaceBeginMarker, "%AI5_BeginPlace\n(Work:logo.eps) 0\n%AI5_EndPlace\n",
         {{}, {}, {"/Volumes/Work/logo.eps"}}},
        {"name ends the line", kPlaceBeginMarker, "%AI5_BeginPlace\n(logo.tif)\n%AI5_EndPlace\n",
         {{}, {}, {"logo.tif"}}},
        {"inner parentheses and white space kept", kPlaceBeginMarker,
         "%AI5_BeginPlace\n(My (old) file.tif) `\n%AI5_EndPlace\n", {{}, {"My (old) file.tif"}, {}}},
        {"white space at the start dropped", kPlaceBeginMarker,
         "%AI5_BeginPlace\n(  Macintosh HD:Art:lead.tif) `\n%AI5_EndPlace\n",
         {{}, {"/Volumes/Macintosh HD/Art/lead.tif"}, {}}},
        {"tab and no-break space at the start dropped", kRasterBeginMarker,
         "%AI5_BeginRaster\n(\t\xCAWork:r.tif) 0 XG\nXF\n%AI5_EndRaster\n", {{}, {"/Volumes/Work/r.tif"}, {}}},
        {"only white space names nothing", kPlaceBeginMarker, "%AI5_BeginPlace\n(   ) `\n%AI5_EndPlace\n", {}},
        {"escapes decoded", kPlaceBeginMarker, "%AI5_BeginPlace\n(Art\\\\\\050Logo\\051.eps) `\n%AI5_EndPlace\n",
         {{}, {"Art\\(Logo).eps"}, {}}},
        {"no closing parenthesis on the line", kPlaceBeginMarker, "%AI5_BeginPlace\n(broken\n) `\n%AI5_EndPlace\n",
         {}},
        {"empty name", kPlaceBeginMarker, "%AI5_BeginPlace\n() `\n%AI5_EndPlace\n", {}},
        {"every section", kPlaceBeginMarker,
         "%AI5_BeginPlace\n(a.eps) `\n%AI5_EndPlace\n%AI5_BeginPlace\n(b.eps)\n%AI5_EndPlace\n"
         "%AI5_BeginPlace\n(c.eps) `\n",
         {{}, {"a.eps", "c.eps"}, {"b.eps"}}},
        {"marker without a name", kPlaceBeginMarker, "%AI5_BeginPlace\n%AI5_EndPlace\n", {}},
        {"linked raster", kRasterBeginMarker, "%AI5_BeginRaster\n(Work:r.tif) 0 XG\n[ 1 0 0 1 0 0 ] 0 0\nXF\n%AI5_EndRaster\n",
         {{}, {"/Volumes/Work/r.tif"}, {}}},
        {"embedded raster", kRasterBeginMarker, "%AI5_BeginRaster\n(r.tif) 0 XG\n[ 1 ] XI\n%AI5_EndRaster\n",
         {{}, {}, {"r.tif"}}},
        {"raster without end marker", kRasterBeginMarker, "%AI5_BeginRaster\n(r.tif) 0 XG\nXF\n",
         {{}, {}, {"r.tif"}}},
        {"XF of a later raster does not count", kRasterBeginMarker,
         "%AI5_BeginRaster\n(a.tif) 0 XG\n%AI5_EndRaster\n%AI5_BeginRaster\n(b.tif) 0 XG\nXF\n%AI5_EndRaster\n",
         {{}, {"b.tif"}, {"a.tif"}}},
        {"empty raster names list nothing", kRasterBeginMarker, "%AI5_BeginRaster\n() 1 XG\n%AI5_EndRaster\n", {}},
        {"raster marker ignores places", kRasterBeginMarker, "%AI5_BeginPlace\n(p.eps) `\n%AI5_EndPlace\n", {}},
        {"marker at the end", kPlaceBeginMarker, "%AI5_BeginPlace", {}},
        {"parenthesis at the end", kRasterBeginMarker, "%AI5_BeginRaster\n(", {}},
    };
    for (const PlacedCase &c : cases) {
        const std::string bytes = text(c.text);
        ByteScanner scanner(bytes);
        ScanLists lists;
        // Linked and embedded names go to separate lists, so a name sorted into the wrong one
        // fails the comparison below even though it was found.
        VDQNScanPlacedImages(nullptr, scanner, c.marker, lists.placed, lists.embedded);
        EXPECT_EQ(Found::of(lists), c.expected) << c.label;
        // Also holds for texts that break off inside a section, such as the one ending in "(".
        EXPECT_EQ(scanner.scanLocation(), bytes.size()) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(LineEnds, PlacedImagesTest, ::testing::Values(LineEnd::CR, LineEnd::LF, LineEnd::CRLF),
                         lineEndName);

// Both parsers get the same limit, and markers at or after it must be left alone. The text uses
// "\r" directly, as this test has no line-end parameter.
TEST_F(PostScriptTest, MarkerLimitLeavesLaterMarkersToTheNextChunk)
{
    const std::string bytes = "/_A 1 Tf\r%AI5_BeginPlace\r(a.eps) `\r/_B 1 Tf\r%AI5_BeginPlace\r(b.eps) `\r";
    // The first font and place fill 9 + 16 + 10 bytes, so the limit is 35, exactly where "/_B"
    // begins. A marker that starts on the limit therefore already belongs to the next chunk.
    const std::size_t limit = bytes.find("/_B");
    ByteScanner scanner(bytes);
    ScanLists lists;
    VDQNScanLegacyFonts(nullptr, -128, scanner, lists.fonts, limit);
    // Reuses the scanner that the font scan has moved. The place for a.eps lies before the limit
    // and must be found all the same, so the two calls do not depend on each other's end position.
    VDQNScanPlacedImages(nullptr, scanner, inspection::kPlaceBeginMarker, lists.placed, lists.embedded, limit);
    EXPECT_EQ(Found::of(lists), (Found{{"A"}, {"a.eps"}, {}}));
}

} // namespace
} // namespace kestora::test::postscript
