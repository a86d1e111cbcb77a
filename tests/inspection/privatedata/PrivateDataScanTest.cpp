// Whole PDF-based Illustrator documents, generated: private data of each version class, plain
// and compressed, cut into pieces in every framing Illustrator and other writers use, with a
// text document, legacy fonts and placed and embedded images; the turns and the progress.

#include "PrivateDataTestSupport.h"

#include "inspection/PostScriptScanner.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kestora::test::privatedata {
namespace {

const TextDocumentFixture kTextDocument{{"ArialMT", "MyriadPro-Regular"}, {{1}, {0}, {2}}};
const QStringList kTextDocumentFonts{"MyriadPro-Regular", "ArialMT"};
constexpr std::string_view kLegacyFont = "Helvetica-Bold";
constexpr std::string_view kPlacedPath = "/Art/logo.tif";
constexpr std::string_view kRasterPath = "/Art/photo.psd";

// What Illustrator keeps in its private data: a header, a text document, a legacy font, a
// linked placed file and an embedded raster.
std::string privateText(int version, LineEnd lineEnd)
{
    const std::string eol(lineEndText(lineEnd));
    return "%!PS-Adobe-3.0" + eol + "%%Creator: Adobe Illustrator(R) 17.0" + eol + "%%AI8_CreatorVersion: 17.0" +
           eol + kTextDocument.privateDataText(lineEnd) + legacyFontText(kLegacyFont, version, lineEnd) +
           placedFileText(kPlacedPath, true, lineEnd) + rasterText(kRasterPath, false, lineEnd) + "%%EOF" + eol;
}

struct VersionCase {
    const char *name;
    int version;
    LineEnd textLineEnd;
    StreamStyle style;
    std::size_t pieceSize;
    std::string plainPrefix;  // before the compressed-data marker, as a piece of its own
    bool textDocumentsRead;
};

void PrintTo(const VersionCase &c, std::ostream *out) { *out << c.name; }

const VersionCase kVersionCases[] = {
    {"V10Plain", 10, LineEnd::CR, StreamStyle::mac(), 200, "", false},
    {"V11PlainAcrossPieces", 11, LineEnd::CR, StreamStyle::mac(), 150, "", true},
    {"V11PlainLineFeeds", 11, LineEnd::LF, StreamStyle::lineFeeds(), 150, "", true},
    {"V12MarkerFirst", 12, LineEnd::CR, StreamStyle::mac(), 97, "", true},
    {"V12AfterPlainPiece", 12, LineEnd::CR, StreamStyle::windows(), 120, "%%AIMetaData plain piece\r", true},
    {"V12LineFeeds", 12, LineEnd::CRLF, StreamStyle::lineFeeds(), 64, "", true},
    {"V15CrLf", 15, LineEnd::CRLF, StreamStyle::windows(), 256, "", true},
    {"V16LineFeeds", 16, LineEnd::LF, StreamStyle::lineFeeds(), 100, "", true},
    {"V17OnePiece", 17, LineEnd::CR, StreamStyle::mac(), 65'536, "", true},
    {"V18NoTextDocuments", 18, LineEnd::CR, StreamStyle::mac(), 300, "", false},
};

class VersionClassTest : public PrivateDataTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionClassTest, FindsFontsAndImagesOfTheVersion)
{
    const VersionCase &c = GetParam();
    const std::string text = privateText(c.version, c.textLineEnd);
    PrivateDataOptions options;
    options.roundtripVersion = c.version;
    options.style = c.style;
    options.pieceSize = c.pieceSize;
    options.plainPrefix = c.plainPrefix;
    if (!c.plainPrefix.empty())
        options.pieceSizes = {c.plainPrefix.size()};
    IllustratorPdfFixture fixture(text, options);
    ASSERT_GT(fixture.pieces().size(), c.pieceSize < 1000 ? 2u : 0u);

    ProgressRecorder progress(nullptr);
    const ScanResult result = scanBytes(fixture.bytes());

    Found expected;
    if (c.textDocumentsRead)
        expected.fonts = kTextDocumentFonts;
    expected.fonts << QString::fromLatin1(kLegacyFont);
    expected.placed << QString::fromLatin1(kPlacedPath);
    expected.embedded << QString::fromLatin1(kRasterPath);
    EXPECT_EQ(result.found, expected);

    // One turn covers every piece and searches the whole private text.
    const std::size_t n = fixture.pieces().size();
    EXPECT_EQ(result.report.version, c.version);
    EXPECT_EQ(result.report.objectCount, n);
    ASSERT_EQ(result.report.turns.size(), 1u);
    const inspection::PrivateDataTurn &turn = result.report.turns.front();
    EXPECT_EQ(turn.firstObject, 0u);
    EXPECT_EQ(turn.lastObject, n - 1);
    EXPECT_EQ(turn.compressed, c.version >= 12);
    EXPECT_EQ(turn.textLength, c.version >= 12 ? text.size() : fixture.storedPrivateData().size());
    EXPECT_EQ(turn.textDocuments, c.textDocumentsRead ? 1u : 0u);
    // Posted while the one turn reads and inflates, not once at its end.
    EXPECT_FALSE(progress.fractions().empty());
    expectProgressSteps(progress.fractions());
}

INSTANTIATE_TEST_SUITE_P(PrivateData, VersionClassTest, ::testing::ValuesIn(kVersionCases),
                         [](const ::testing::TestParamInfo<VersionCase> &param) { return std::string(param.param.name); });

// Compressed pieces are taken byte for byte: a piece that begins with a white-space byte keeps it.
TEST_F(PrivateDataTest, PieceStartingWithWhiteSpaceIsKept)
{
    const std::string text = privateText(16, LineEnd::CR) + mixedContent(30'000, 7);
    for (const int version : {12, 16}) {
        SCOPED_TRACE(version);
        PrivateDataOptions options;
        options.roundtripVersion = version;
        options.pieceSize = 4'000;
        const std::string stored = IllustratorPdfFixture(text, options).storedPrivateData();
        // A white-space byte well inside the zlib data starts the second piece.
        std::size_t cut = 100;
        while (cut < stored.size() && !(stored[cut] == ' ' || (stored[cut] >= 9 && stored[cut] <= 13)))
            ++cut;
        ASSERT_LT(cut, stored.size());
        options.pieceSizes = {cut};
        IllustratorPdfFixture fixture(text, options);
        ASSERT_EQ(fixture.pieces()[1].front(), stored[cut]);

        const ScanResult result = scanBytes(fixture.bytes());
        ASSERT_EQ(result.report.turns.size(), 1u);
        EXPECT_EQ(result.report.turns.front().textLength, text.size());
        EXPECT_EQ(result.found.placed, QStringList{QString::fromLatin1(kPlacedPath)});
    }
}

// A CS2 document: the first private-data object starts with the compressed data and five more
// continue it; one turn covers all six and posts its progress piece by piece.
TEST_F(PrivateDataTest, CS2CompressedGroupIsOneTurn)
{
    const std::string text = privateText(12, LineEnd::CR) + mixedContent(6'000, 3);
    PrivateDataOptions options;
    options.roundtripVersion = 12;
    const std::string stored = IllustratorPdfFixture(text, options).storedPrivateData();
    options.pieceSize = stored.size() / 6 + 1;
    IllustratorPdfFixture fixture(text, options);
    ASSERT_EQ(fixture.pieces().size(), 6u);

    ProgressRecorder progress(nullptr);
    const ScanResult result = scanBytes(fixture.bytes());
    ASSERT_EQ(result.report.turns.size(), 1u);
    EXPECT_TRUE(result.report.turns.front().compressed);
    EXPECT_FALSE(result.report.turns.front().gathered);
    EXPECT_EQ(result.report.turns.front().textLength, text.size());
    EXPECT_GE(progress.fractions().size(), 2u);
    expectProgressSteps(progress.fractions());
    EXPECT_EQ(result.found.fonts, kTextDocumentFonts + QStringList{QString::fromLatin1(kLegacyFont)});
}

// The pieces are read in key order whatever order the dictionary lists them in.
TEST_F(PrivateDataTest, PiecesAreReadInKeyOrder)
{
    const std::string text = privateText(17, LineEnd::CR) + mixedContent(3'000, 5);
    PrivateDataOptions options;
    options.roundtripVersion = 17;
    options.pieceSize = 400;
    const std::size_t pieces = IllustratorPdfFixture(text, options).pieces().size();
    ASSERT_GE(pieces, 4u);
    for (std::size_t key = pieces; key >= 1; --key)
        options.keyOrder.push_back(static_cast<int>(key));
    const ScanResult result = scanBytes(IllustratorPdfFixture(text, options).bytes());
    ASSERT_EQ(result.report.turns.size(), 1u);
    EXPECT_EQ(result.report.turns.front().textLength, text.size());
    EXPECT_EQ(result.found.fonts.size(), 3);
}

// An incremental update that rewrites the private data: the newest section's pieces are read.
TEST_F(PrivateDataTest, IncrementalUpdateReplacesThePieces)
{
    PrivateDataOptions options;
    options.roundtripVersion = 11;
    IllustratorPdfFixture fixture(privateText(11, LineEnd::CR), options);
    ASSERT_EQ(fixture.pieces().size(), 1u);
    fixture.pdf().endSection();
    fixture.pdf().setStream(fixture.privateDataObjects().front(), "",
                            legacyFontText("Symbol", 11) + placedFileText("/Art/new.tif", true));
    const ScanResult result = scanBytes(fixture.bytes());
    EXPECT_EQ(result.found, (Found{{"Symbol"}, {"/Art/new.tif"}, {}}));
}

// A PDF without private data: every object is listed; the first turn gathers every stream and
// only the legacy markers can yield anything.
TEST_F(PrivateDataTest, PdfWithoutPrivateDataGathersEveryStream)
{
    PdfFixture pdf;
    pdf.addObject("<</Type /Catalog /Pages 2 0 R>>");
    pdf.addObject("<</Type /Pages /Kids [] /Count 0>>");
    pdf.addStream("", placedFileText(kPlacedPath, true) + "%AI5_Begin", StreamStyle::lineFeeds());
    // A marker cut over two streams is whole in the gathered text.
    pdf.addStream("", "Raster\r(" + std::string(kRasterPath) + ") 0 XG\r%AI5_EndRaster\r");
    pdf.addStream("", kTextDocument.privateDataText());

    ProgressRecorder progress(nullptr);
    const ScanResult result = scanBytes(pdf.bytes());
    EXPECT_EQ(result.report.version, 0);
    EXPECT_EQ(result.report.objectCount, 5u);
    ASSERT_EQ(result.report.turns.size(), 1u);
    EXPECT_TRUE(result.report.turns.front().gathered);
    EXPECT_EQ(result.report.turns.front().textDocuments, 0u);
    EXPECT_EQ(result.found, (Found{{}, {QString::fromLatin1(kPlacedPath)}, {QString::fromLatin1(kRasterPath)}}));
    EXPECT_FALSE(progress.fractions().empty());
    expectProgressSteps(progress.fractions());
}

// Only the last object of a gathering has a stream: its contents are the turn's text, not lost.
TEST_F(PrivateDataTest, LastObjectsStreamIsGathered)
{
    PdfFixture pdf;
    pdf.addObject("<</Type /Catalog /Pages 2 0 R>>");
    pdf.addObject("<</Type /Pages /Kids [] /Count 0>>");
    pdf.addStream("", placedFileText(kPlacedPath, true));
    const ScanResult result = scanBytes(pdf.bytes());
    ASSERT_EQ(result.report.turns.size(), 1u);
    EXPECT_TRUE(result.report.turns.front().gathered);
    EXPECT_EQ(result.found.placed, QStringList{QString::fromLatin1(kPlacedPath)});
}

// Names written with blanks after their "(" name the file without them, plain and compressed: the
// blanks would otherwise become part of the volume's name.
TEST_F(PrivateDataTest, PlacedAndRasterNamesDropWhiteSpaceAtTheirStart)
{
    for (const int version : {10, 17}) {
        SCOPED_TRACE(version);
        PrivateDataOptions options;
        options.roundtripVersion = version;
        const std::string text = placedFileText("  Macintosh HD:Art:lead.tif", true) +
                                 rasterText("\t Macintosh HD:Art:photo.psd", false) + "%%EOF\r";
        const ScanResult result = scanBytes(IllustratorPdfFixture(text, options).bytes());
        EXPECT_EQ(result.found, (Found{{}, {"/Volumes/Macintosh HD/Art/lead.tif"}, {"/Volumes/Macintosh HD/Art/photo.psd"}}));
    }
}

} // namespace
} // namespace kestora::test::privatedata
