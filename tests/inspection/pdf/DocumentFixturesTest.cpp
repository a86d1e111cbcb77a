// The test-document generator writes what the scanner tests believe it writes.
#include "tests/support/fixtures/DocumentFixtures.h"

#include "inspection/StreamDecoders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kestora::test;
using namespace std::string_literals;

namespace {

// Builds the value from the highest byte down, so the bytes 1E 00 00 00 give 30. The cast to
// unsigned char keeps bytes from 0x80 up from being sign-extended into the higher bits. Four bytes
// must follow at, since the view's operator[] checks no range.
std::uint32_t littleEndian32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

} // namespace

TEST(DocumentFixtures, EncodersRoundTripThroughTheDecoders)
{
    // Lengths 1 to 5 cover every remainder of ASCII85's four-byte groups: 1, 2 and 3 leave a short
    // last group, 4 fills one exactly and 5 starts another.
    for (const std::size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 1000u, 70'000u}) {
        const std::string bytes = mixedContent(length, static_cast<std::uint32_t>(length) + 1);
        EXPECT_EQ(DecodingExtensions::initWithFlateData(zlibCompress(bytes)), std::optional<std::string>(bytes))
            << length;
        if (length > 0) { // "~>" alone decodes as a whole, and fails
            EXPECT_EQ(DecodingExtensions::initWithASCII85String(ascii85Digits(bytes) + "~>"),
                      std::optional<std::string>(bytes))
                << length;
        }
    }
    // Four zero bytes have the one-letter short form z. The s suffix is needed because a plain
    // literal would end at its first NUL.
    EXPECT_EQ(ascii85Digits("\0\0\0\0"s), "z");
    EXPECT_EQ(ascii85Digits("Hello World!"), "87cURD]i,\"Ebo80");
    // The mixed content compresses at a realistic ratio.
    const std::string sample = mixedContent(1'000'000);
    const double ratio = double(sample.size()) / double(zlibCompress(sample).size());
    EXPECT_GT(ratio, 2.0) << ratio;
    EXPECT_LT(ratio, 4.0);
}

TEST(DocumentFixtures, TextDocumentHoldsItsFontSetAndRuns)
{
    // The second argument names fonts by index. Font 1 comes before font 0 there, and the text
    // must keep that order, not the order of the font list.
    TextDocumentFixture document{{"ArialMT", "MyriadPro-Regular"}, {{1}, {0, 2}}};
    const std::string decoded = document.decodedText();
    EXPECT_NE(decoded.find("/FontSet"), std::string::npos);
    // The name is UTF-16 with the high byte first, behind the byte order mark FE FF. Without the s
    // suffix the search string would stop right after the mark.
    EXPECT_NE(decoded.find("/Name (\xFE\xFF\0A\0r\0i\0a\0l\0M\0T)"s), std::string::npos);
    EXPECT_NE(decoded.find("/ParagraphRun << "), std::string::npos);
    EXPECT_LT(decoded.find("/Font 1 "), decoded.find("/Font 0 "));
    EXPECT_NE(decoded.find("/OriginalNormalStyleFeatures"), std::string::npos);

    for (const LineEnd lineEnd : {LineEnd::CR, LineEnd::LF, LineEnd::CRLF}) {
        const std::string eol(lineEndText(lineEnd));
        const std::string text = document.privateDataText(lineEnd, 20);
        const std::string marker = "/AI11TextDocument : /ASCII85Decode ," + eol + "%";
        // These two checks end the test on failure because the substr below subtracts both lengths
        // from the size, which would wrap around on a shorter text.
        ASSERT_EQ(text.substr(0, marker.size()), marker);
        ASSERT_TRUE(text.ends_with("~>" + eol));
        // Removing every line end + "%" leaves the ASCII85 text of the decoded document.
        std::string digits = text.substr(marker.size(), text.size() - marker.size() - eol.size());
        // A percent sign is also an ordinary ASCII85 digit, so it is removed only right after a
        // line end. The closing ~> stays in digits as the end mark for the decoder.
        for (std::size_t at; (at = digits.find(eol + "%")) != std::string::npos;)
            digits.erase(at, eol.size() + 1);
        EXPECT_EQ(DecodingExtensions::initWithASCII85String(digits), std::optional<std::string>(decoded));
    }
}

TEST(DocumentFixtures, IllustratorPrivateDataOfEachVersionClass)
{
    const std::string text = "%AI5_BeginLayer\r" + TextDocumentFixture{{"Helvetica"}, {{0}}}.privateDataText();
    const struct {
        int version;
        bool compressed;
    } cases[] = {{10, false}, {11, false}, {12, true}, {13, true}, {17, true}, {22, true}};
    for (const auto &c : cases) {
        PrivateDataOptions options;
        options.roundtripVersion = c.version;
        // Pieces of 16 bytes cut even the 20-byte marker in two, so joining them shows that no
        // byte is lost at a cut.
        options.pieceSize = 16;
        IllustratorPdfFixture ai(text, options);
        const std::string &stored = ai.storedPrivateData();
        EXPECT_EQ(stored.starts_with("%AI12_CompressedData"), c.compressed) << c.version;
        // The marker is 20 characters long with its percent sign, and the zlib data starts right
        // behind it.
        if (c.compressed)
            EXPECT_EQ(DecodingExtensions::initWithFlateData(std::string_view(stored).substr(20)),
                      std::optional<std::string>(text));
        else
            EXPECT_EQ(stored, text);
        std::string joined;
        for (const std::string &piece : ai.pieces()) {
            EXPECT_LE(piece.size(), 16u);
            joined += piece;
        }
        EXPECT_EQ(joined, stored);
        const std::string bytes = ai.bytes();
        // The closing >> makes the number match as a whole and shows that the version is the last
        // key of its dictionary.
        EXPECT_NE(bytes.find("/RoundtripVersion " + std::to_string(c.version) + ">>"), std::string::npos);
        EXPECT_NE(bytes.find("/PieceInfo<</Illustrator 5 0 R>>"), std::string::npos);
    }
}

TEST(DocumentFixtures, PdfSectionsPointAtTheirTables)
{
    PdfFixture pdf;
    const int first = pdf.addObject("<</A 1>>");
    pdf.endSection();
    // Setting the same number in a new section writes a second copy of the object. objectOffset
    // then gives the newer one, which lies behind the first table.
    pdf.setObject(first, "<</A 2>>");
    pdf.endSection();
    pdf.setPrevious(0, 1);
    const std::string bytes = pdf.bytes();
    for (int section = 0; section < pdf.sectionCount(); ++section)
        EXPECT_EQ(bytes.compare(pdf.xrefOffset(section), 5, "xref\r"), 0) << section;
    EXPECT_EQ(bytes.compare(pdf.objectOffset(first), 7, "1 0 obj"), 0);
    EXPECT_NE(bytes.find("/A 2"), std::string::npos);
    EXPECT_GT(pdf.objectOffset(first), pdf.xrefOffset(0));
    char prev[32];
    std::snprintf(prev, sizeof prev, "/Prev %010llu>>", static_cast<unsigned long long>(pdf.xrefOffset(1)));
    EXPECT_NE(bytes.find(prev), std::string::npos); // the first section loops to the second
}

TEST(DocumentFixtures, EpsCommentsUseTheChosenLineEnds)
{
    for (const LineEnd lineEnd : {LineEnd::CR, LineEnd::LF, LineEnd::CRLF}) {
        const std::string eol(lineEndText(lineEnd));
        EpsFixture eps(lineEnd);
        eps.setIllustratorCreator("8.0");
        eps.addDocumentFonts({"Helvetica", "Times-Roman"});
        eps.addDocumentFiles({});
        eps.addTrailerComment("DocumentNeededFonts", {"Courier"});
        eps.addPlacedFile("Macintosh HD:Art:logo.eps", true);
        eps.addRaster("photo.tif", false);
        eps.addLegacyFont("Helvetica", 8);
        eps.addFontDefinition("Symbol");
        eps.addEmbeddedDocument("inner.eps");
        const std::string bytes = eps.bytes();
        // Each later font goes on a %%+ line of its own, an empty list leaves the bare keyword,
        // and a trailer comment is announced with (atend) while its value follows after %%Trailer.
        const std::string expectedHeader = "%!PS-Adobe-3.0 EPSF-3.0" + eol + "%%Creator: Adobe Illustrator(R) 8.0" +
                                           eol + "%%DocumentFonts: Helvetica" + eol + "%%+ Times-Roman" + eol +
                                           "%%DocumentFiles:" + eol + "%%DocumentNeededFonts: (atend)" + eol +
                                           "%%EndComments" + eol;
        EXPECT_EQ(bytes.substr(0, expectedHeader.size()), expectedHeader);
        EXPECT_NE(bytes.find("%AI5_BeginPlace" + eol), std::string::npos);
        EXPECT_NE(bytes.find("(Macintosh HD:Art:logo.eps) `" + eol + "%AI5_EndPlace"), std::string::npos);
        EXPECT_NE(bytes.find("(photo.tif) 0 XG" + eol), std::string::npos);
        EXPECT_EQ(bytes.find("XF" + eol), std::string::npos);
        EXPECT_NE(bytes.find(eol + "/_Helvetica 12 12 0 Tf" + eol), std::string::npos);
        EXPECT_NE(bytes.find(eol + "/FontName /Symbol def"), std::string::npos);
        EXPECT_NE(bytes.find(eol + "%%BeginDocument: (inner.eps)" + eol), std::string::npos);
        EXPECT_NE(bytes.find("%%Trailer" + eol + "%%DocumentNeededFonts: Courier" + eol), std::string::npos);
        EXPECT_TRUE(bytes.ends_with("%%EOF" + eol));
        // CR LF files hold both bytes, so only the single-byte line ends can be checked for the
        // absence of the other one.
        if (lineEnd != LineEnd::CRLF) {
            const char other = lineEnd == LineEnd::CR ? '\n' : '\r';
            EXPECT_EQ(bytes.find(other), std::string::npos);
        }
    }
}

TEST(DocumentFixtures, PaddingPlacesTheNextBodyByte)
{
    EpsFixture ps(LineEnd::CR, "%!PS-Adobe-3.0");
    ps.setIllustratorCreator("13.0");
    // The position counts from the start of the file, header comments included, so the raw body
    // added next begins at byte 5,120.
    ps.padBodyTo(5'120);
    ps.addRawBody(xmpPacket({"Helvetica"}, {"/Art/a&b.tif"}, "xap"));
    const std::string bytes = ps.bytes();
    EXPECT_EQ(bytes.compare(5'120, 9, "<?xpacket"), 0);
    EXPECT_NE(bytes.find("<xapTPg:Fonts><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><stFnt:fontName>Helvetica<"),
              std::string::npos);
    EXPECT_NE(bytes.find("<stRef:filePath>/Art/a&amp;b.tif</stRef:filePath>"), std::string::npos);
}

TEST(DocumentFixtures, DosEpsHeaderPointsAtItsSections)
{
    EpsFixture eps;
    eps.addDocumentFonts({"Helvetica"});
    const std::string postScript = eps.bytes();
    const std::string tiff = "II*\0preview"s;
    // 30 puts the PostScript directly behind the 30-byte header; 64 leaves a gap, which shows that
    // the stored offset follows the argument.
    for (const std::uint32_t offset : {30u, 64u}) {
        const std::string bytes = dosEpsBytes(postScript, tiff, offset);
        EXPECT_EQ(bytes.substr(0, 4), "\xC5\xD0\xD3\xC6");
        EXPECT_EQ(littleEndian32(bytes, 4), offset);
        // The header holds pairs of offset and length: PostScript at 4 and 8, the preview at 20
        // and 24. FF FF at 28 stands in the checksum's place and says there is none.
        EXPECT_EQ(littleEndian32(bytes, 8), postScript.size());
        EXPECT_EQ(bytes.substr(littleEndian32(bytes, 4), littleEndian32(bytes, 8)), postScript);
        EXPECT_EQ(bytes.substr(littleEndian32(bytes, 20), littleEndian32(bytes, 24)), tiff);
        EXPECT_EQ(bytes.substr(28, 2), "\xFF\xFF");
    }
}
