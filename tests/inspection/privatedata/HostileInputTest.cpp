// The compressed data's inflater, and documents cut short, corrupt or built to make the scan
// loop: nothing is read outside the file, nothing hangs, and what is intact is still found.

#include "PrivateDataTestSupport.h"

#include "inspection/StreamDecoders.h"

#include <string>
#include <vector>

namespace kestora::test::privatedata {
namespace {

using DecodingExtensions::IncrementalInflater;

std::string inflateInSteps(std::string_view data, std::size_t step, std::size_t expected = 0,
                           std::size_t ceiling = std::size_t{1} << 30, bool *failed = nullptr)
{
    IncrementalInflater inflater(expected, ceiling);
    for (std::size_t at = 0; at < data.size(); at += step)
        inflater.feed(data.substr(at, step));
    if (failed)
        *failed = inflater.failed();
    return std::string(inflater.output());
}

TEST(PrivateDataInflater, StretchSizeDoesNotMatter)
{
    const std::string plain = mixedContent(300'000, 11);
    const std::string data = zlibCompress(plain);
    for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{65'536}, data.size()}) {
        bool failed = true;
        // A tiny first capacity makes the buffer grow many times.
        EXPECT_EQ(inflateInSteps(data, step, 1, std::size_t{1} << 30, &failed), plain) << step;
        EXPECT_FALSE(failed);
    }
}

TEST(PrivateDataInflater, AgreesWithTheFlateDecoder)
{
    const std::string plain = mixedContent(50'000, 2);
    const std::string data = zlibCompress(plain);
    std::string corrupt = data;
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x2A;
    const std::string inputs[] = {
        data,
        data.substr(0, data.size() / 3),    // truncated: what was inflated stays
        data + "trailing junk",             // input after the stream's end is ignored
        corrupt,
        "xx not zlib at all",
        std::string("\x78\xBB\0\0\0\0", 6),  // asks for a preset dictionary
        "",
    };
    for (const std::string &input : inputs) {
        const std::optional<std::string> expected = DecodingExtensions::initWithFlateData(input);
        IncrementalInflater inflater;
        inflater.feed(input);
        EXPECT_EQ(inflater.failed(), !expected) << input.size();
        EXPECT_EQ(std::string(inflater.output()), expected.value_or(std::string())) << input.size();
    }
    IncrementalInflater inflater;
    inflater.feed(data);
    EXPECT_TRUE(inflater.complete());
}

TEST(PrivateDataInflater, OutputBeyondTheCeilingFails)
{
    const std::string data = zlibCompress(std::string(200'000, 'a'));
    bool failed = false;
    EXPECT_EQ(inflateInSteps(data, 100, 0, 100'000, &failed), "");
    EXPECT_TRUE(failed);
    EXPECT_EQ(inflateInSteps(data, 100, 0, 200'000, &failed).size(), 200'000u);
    EXPECT_FALSE(failed);
}

// The inflater and the whole-data decoder share one core: at and around the ceiling, and for a
// first capacity that is too small, too large or beyond the ceiling, they give the same answer.
TEST(PrivateDataInflater, AgreesWithTheFlateDecoderAtTheCeiling)
{
    const std::string plain = mixedContent(150'000, 5);
    const std::string data = zlibCompress(plain);
    for (const std::size_t ceiling : {plain.size() - 1, plain.size(), plain.size() + 1, std::size_t{70'000}}) {
        const std::optional<std::string> whole = DecodingExtensions::initWithFlateData(data, ceiling);
        ASSERT_EQ(whole.has_value(), ceiling >= plain.size()) << ceiling;
        for (const std::size_t expected : {std::size_t{0}, std::size_t{1}, plain.size(), plain.size() * 2}) {
            for (const std::size_t step : {std::size_t{1'000}, data.size()}) {
                bool failed = false;
                EXPECT_EQ(inflateInSteps(data, step, expected, ceiling, &failed), whole.value_or(std::string()))
                    << ceiling << " " << expected << " " << step;
                EXPECT_EQ(failed, !whole) << ceiling << " " << expected << " " << step;
            }
        }
    }
}

std::string compressedDocument(const std::string &text, std::size_t pieceSize)
{
    PrivateDataOptions options;
    options.roundtripVersion = 17;
    options.pieceSize = pieceSize;
    return IllustratorPdfFixture(text, options).bytes();
}

const TextDocumentFixture kDocument{{"ArialMT"}, {{0}}};

// What stands after the cut is lost; what stands before it is found.
TEST_F(PrivateDataTest, MissingLastPieceKeepsTheTextBeforeIt)
{
    const std::string text = kDocument.privateDataText() + mixedContent(20'000, 9) + placedFileText("/Art/a.tif", true);
    PrivateDataOptions options;
    options.roundtripVersion = 17;
    options.pieceSize = 2'000;
    IllustratorPdfFixture fixture(text, options);
    ASSERT_GE(fixture.pieces().size(), 3u);
    fixture.pdf().setObject(fixture.privateDataObjects().back(), "<< /Missing true >>");

    const ScanResult result = scanBytes(fixture.bytes());
    EXPECT_EQ(result.found, (Found{{"ArialMT"}, {}, {}}));
    ASSERT_EQ(result.report.turns.size(), 1u);
    EXPECT_TRUE(result.report.turns.front().compressed);
    EXPECT_LT(result.report.turns.front().textLength, text.size());
}

TEST_F(PrivateDataTest, CorruptCompressedDataGivesAnEmptyText)
{
    PrivateDataOptions options;
    options.roundtripVersion = 16;
    IllustratorPdfFixture clean(kDocument.privateDataText() + legacyFontText("Courier", 16), options);
    std::string stored = clean.storedPrivateData();
    // The same document with its deflate data spoilt right after the zlib header.
    const std::size_t data = stored.find("AI12_CompressedData") + 19 + 2;
    std::string bytes = clean.bytes();
    const std::size_t at = bytes.find(stored.substr(0, data + 4));
    ASSERT_NE(at, std::string::npos);
    bytes[at + data] = '\xFF';
    bytes[at + data + 1] = '\xFF';

    const ScanResult result = scanBytes(bytes);
    EXPECT_EQ(result.found, Found{});
    ASSERT_EQ(result.report.turns.size(), 1u);
    EXPECT_TRUE(result.report.turns.front().inflateFailed);
    EXPECT_EQ(result.report.turns.front().textLength, 0u);
}

// A file cut anywhere: nothing outside it is read, and without its "startxref" nothing is
// found and no progress is posted.
TEST_F(PrivateDataTest, TruncatedFilesScanToTheEnd)
{
    const std::string bytes =
        compressedDocument(kDocument.privateDataText() + mixedContent(5'000, 4) + rasterText("/Art/r.psd", false), 900);
    for (std::size_t length = 0; length < bytes.size(); length += 37) {
        ProgressRecorder progress(nullptr);
        const ScanResult result = scanBytes(bytes.substr(0, length));
        if (!result.report.tableFound) {
            EXPECT_TRUE(progress.fractions().empty()) << length;
        }
        for (const double fraction : progress.fractions())
            EXPECT_LT(fraction, 1.0);
        EXPECT_TRUE(result.found.placed.isEmpty()) << length;
    }
    EXPECT_EQ(scanBytes(bytes).found, (Found{{"ArialMT"}, {}, {"/Art/r.psd"}}));
}

// Many text documents without their end in a turn whose pieces stop early: the objects after
// the turn are walked once, not once per text document.
TEST_F(PrivateDataTest, TextDocumentsWithoutEndDoNotMultiplyReads)
{
    std::string text;
    for (int k = 0; k < 2'000; ++k)
        text += "/AI11TextDocument : /ASCII85Decode ,\r%87cUR" + std::to_string(k) + "\r";
    PrivateDataOptions options;
    options.roundtripVersion = 12;
    options.pieceSize = 200;
    IllustratorPdfFixture fixture(text, options);
    const std::size_t pieces = fixture.pieces().size();
    ASSERT_GE(pieces, 20u);
    // The third piece is no stream: the compressed data ends after two.
    for (std::size_t k = 2; k < pieces; ++k)
        fixture.pdf().setObject(fixture.privateDataObjects()[k], "<< /NotAPiece " + std::to_string(k) + " >>");

    const inspection::MemoryByteSource source{fixture.bytes()};
    inspection::ScanLists lists;
    const inspection::PrivateDataScanReport report = inspection::scanPrivateData(nullptr, source, lists);
    ASSERT_FALSE(report.turns.empty());
    EXPECT_GT(report.turns.front().textLength, 1'000u);
    EXPECT_EQ(report.turns.front().lastObject, 1u);
    EXPECT_LT(source.readCount(), 4 * pieces + 40) << pieces;
}

// A dictionary that names the same object for every key, and objects that overlap.
TEST_F(PrivateDataTest, RepeatedAndOverlappingObjects)
{
    PrivateDataOptions options;
    options.roundtripVersion = 11;
    options.keyOrder = {1, 1, 1, 2, 2};
    IllustratorPdfFixture fixture(kDocument.privateDataText() + legacyFontText("Courier", 11), options);
    const ScanResult result = scanBytes(fixture.bytes());
    EXPECT_EQ(result.found.fonts, (QStringList{"ArialMT", "Courier"}));
}

} // namespace
} // namespace kestora::test::privatedata
