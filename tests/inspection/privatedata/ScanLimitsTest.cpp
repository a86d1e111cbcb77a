// What keeps a hostile or huge document from hanging or exhausting the scan: begin markers
// without their end, private dictionaries naming thousands of pieces, compressed bombs behind
// many entries, private data beyond the memory limit, cross-reference streams, deep "/Prev"
// chains, and the run's Cancel.

#include "PrivateDataTestSupport.h"

#include "inspection/PostScriptScanner.h"
#include "inspection/StreamDecoders.h"
#include "platform/core/NotificationCenter.h"

#include <QElapsedTimer>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kestora::test::privatedata {
namespace {

// The least of a few timings of one scan, in seconds of this thread's processor time (a busy
// machine stretches wall time, not that).
double bestSeconds(const std::function<void()> &scan)
{
    const auto cpuSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double start = cpuSeconds();
        scan();
        best = std::min(best, cpuSeconds() - start);
    }
    return best;
}

// --- Time grows with the input, not faster ---------------------------------------------------

struct GrowthCase {
    const char *name;
    // The document for a size factor (1 and 4).
    std::function<std::string(std::size_t)> document;
};

void PrintTo(const GrowthCase &c, std::ostream *out) { *out << c.name; }

std::string compressedPrivateData(const std::string &text, int version = 17)
{
    PrivateDataOptions options;
    options.roundtripVersion = version;
    options.pieceSize = 4'096;
    return IllustratorPdfFixture(text, options).bytes();
}

const GrowthCase kGrowthCases[] = {
    // A few hundred bytes of markers, read many times over through repeated entries: the
    // gathered text is large and every begin marker in it lacks its end.
    {"PlaceWithoutEnd",
     [](std::size_t f) { return repeatedEntriesPdf("", repeated("%AI5_BeginPlace\r(a)\r", 40), int(200 * f)); }},
    {"RasterWithoutEnd",
     [](std::size_t f) { return repeatedEntriesPdf("", repeated("%AI5_BeginRaster\r(a) 0 XG\r", 40), int(200 * f)); }},
    {"RasterWithoutEndOrName",
     [](std::size_t f) { return repeatedEntriesPdf("", repeated("%AI5_BeginRaster\r", 60), int(200 * f)); }},
    // Text documents without "~>" whose data runs on over all that follow, in both cases of the
    // marker (upper case leaves nothing the ASCII85 decoder would refuse).
    {"TextDocumentsWithoutEnd",
     [](std::size_t f) {
         return compressedPrivateData(repeated("/AI11TextDocument : /ASCII85Decode ,\r%87cURD]i,\"Ebo80\r", 3'000 * f) +
                                      "\rendstream\r");
     }},
    {"UpperCaseTextDocumentsWithoutEnd",
     [](std::size_t f) {
         return compressedPrivateData(repeated("/AI11TEXTDOCUMENT : /ASCII85DECODE ,\r%87CURD]I,\"EBO80\r", 3'000 * f) +
                                      "\rendstream\r");
     }},
    {"LegacyFontsWithoutOperator",
     [](std::size_t f) { return repeatedEntriesPdf("", repeated("/_Helvetica 1 2 3 ", 40), int(200 * f)); }},
    // A private dictionary whose references mostly name objects that do not exist: each is
    // looked up among all records.
    {"ManyMissingReferences",
     [](std::size_t f) {
         PrivateDataOptions options;
         options.roundtripVersion = 10;
         options.pieceSize = 1;
         const std::size_t pieces = 1'500 * f;
         for (std::size_t key = 1; key <= 2 * pieces; ++key)
             options.keyOrder.push_back(int(key));
         return IllustratorPdfFixture(std::string(pieces, 'x'), options).bytes();
     }},
};

class GrowthTest : public PrivateDataTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(GrowthTest, FourTimesTheInputTakesAboutFourTimesAsLong)
{
    const GrowthCase &c = GetParam();
    const std::string small = c.document(1);
    const std::string large = c.document(4);
    const double smallSeconds = bestSeconds([&] { scanBytes(small); });
    const double largeSeconds = bestSeconds([&] { scanBytes(large); });
    // Linear growth gives about 4, quadratic 16; the slack absorbs a busy machine.
    EXPECT_LT(largeSeconds, 9.0 * smallSeconds + 0.05) << smallSeconds << " s, then " << largeSeconds << " s";
    EXPECT_LT(largeSeconds, 20.0);
}

INSTANTIATE_TEST_SUITE_P(PrivateData, GrowthTest, ::testing::ValuesIn(kGrowthCases),
                         [](const ::testing::TestParamInfo<GrowthCase> &param) { return std::string(param.param.name); });

// Skipping a text document whose data the decoder would refuse changes nothing: the documents
// that end properly are still read, also after ones that do not.
TEST_F(PrivateDataTest, TextDocumentsWithoutEndLeaveTheOthersReadable)
{
    const TextDocumentFixture good{{"ArialMT"}, {{0}}};
    const std::string text = repeated("/AI11TextDocument : /ASCII85Decode ,\r%87cURD]i\r", 50) +
                             good.privateDataText() + legacyFontText("Courier", 17);
    const ScanResult result = scanBytes(compressedPrivateData(text));
    EXPECT_EQ(result.found.fonts, (QStringList{"ArialMT", "Courier"}));
    ASSERT_EQ(result.report.turns.size(), 1u);
    EXPECT_EQ(result.report.turns.front().textDocuments, 1u);
}

// --- Memory -------------------------------------------------------------------------------------

// A small file of entries that all point at one compressed stream of zeros: every read of an
// object would inflate it again. The scan ends, holds no more than its limit, and says the
// document was read in part.
TEST_F(PrivateDataTest, EntriesPointingAtOneBombStayWithinTheLimit)
{
    const std::string zeros = zlibCompress(std::string(80u << 20, '\0'), 9);
    const std::string bytes = repeatedEntriesPdf("/Filter/FlateDecode", zeros, 1'000);
    ASSERT_LT(bytes.size(), 200'000u);
    const std::uint64_t limit = inspection::scanMemoryLimitForFileSize(bytes.size());

    QElapsedTimer timer;
    timer.start();
    const ScanResult result = scanBytes(bytes);
    EXPECT_LT(timer.elapsed(), 60'000);
    EXPECT_TRUE(result.report.partlyRead);
    EXPECT_FALSE(result.notes.isEmpty());
    for (const inspection::PrivateDataTurn &turn : result.report.turns)
        EXPECT_LE(turn.textLength, limit);
    EXPECT_EQ(result.found, Found{});
}

// Private data that inflates past the limit keeps what came before it: the fonts and images
// there are found, and the scan says it read the document in part.
TEST_F(PrivateDataTest, PrivateDataPastTheLimitKeepsWhatWasInflated)
{
    const TextDocumentFixture document{{"ArialMT"}, {{0}}};
    const std::string head = document.privateDataText() + legacyFontText("Courier", 17) +
                             placedFileText("/Art/early.tif", true);
    const std::string text = head + std::string(70u << 20, 'a') + placedFileText("/Art/late.tif", true);
    const std::string bytes = compressedPrivateData(text);
    const std::uint64_t limit = inspection::scanMemoryLimitForFileSize(bytes.size());
    ASSERT_LT(limit, text.size());

    const ScanResult result = scanBytes(bytes);
    EXPECT_EQ(result.found, (Found{{"ArialMT", "Courier"}, {"/Art/early.tif"}, {}}));
    ASSERT_EQ(result.report.turns.size(), 1u);
    const inspection::PrivateDataTurn &turn = result.report.turns.front();
    EXPECT_TRUE(turn.memoryCut);
    EXPECT_FALSE(turn.inflateFailed);
    EXPECT_GT(turn.textLength, head.size());
    EXPECT_LE(turn.textLength, limit);
    EXPECT_TRUE(result.report.partlyRead);
    EXPECT_FALSE(result.notes.isEmpty());
}

TEST(ScanMemoryLimit, FollowsTheFileSize)
{
    constexpr std::uint64_t MiB = 1024 * 1024;
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 64 * MiB},           {64 * 1024, 64 * MiB},    {2 * MiB, 64 * MiB},
        {3 * MiB, 96 * MiB},     {20 * MiB, 640 * MiB},    {32 * MiB, 1024 * MiB},
        {500 * MiB, 1024 * MiB}, {~std::uint64_t{0}, 1024 * MiB},
    };
    for (const auto &[size, limit] : cases)
        EXPECT_EQ(inspection::scanMemoryLimitForFileSize(size), limit) << size;
}

// --- File structures this scanner does not read -----------------------------------------------

TEST_F(PrivateDataTest, CrossReferenceStreamIsReportedAsNotReadable)
{
    inspection::ScanContext context(nullptr, 0);
    const ScanResult result = scanBytes(crossReferenceStreamPdf(), &context);
    EXPECT_TRUE(result.report.xref.newestIsCrossReferenceStream);
    EXPECT_FALSE(result.report.tableFound);
    EXPECT_TRUE(context.notReadable());
    ASSERT_EQ(result.notes.size(), 1);
    EXPECT_TRUE(result.notes.front().contains(QStringLiteral("cross-reference"))) << result.notes.front().toStdString();

    // A classic table is read as before and says nothing.
    PdfFixture classic;
    classic.addObject("<</Type /Catalog>>");
    const ScanResult plain = scanBytes(classic.bytes());
    EXPECT_TRUE(plain.report.tableFound);
    EXPECT_FALSE(plain.report.xref.crossReferenceStream);
    EXPECT_TRUE(plain.notes.isEmpty());
}

// Through the scanner's entry the document gets the cannot-parse flag and the note.
TEST_F(PrivateDataTest, CrossReferenceStreamDocumentCouldNotBeRead)
{
    const std::string bytes = crossReferenceStreamPdf();
    inspection::ScannerServices services = inspection::ScannerServices::standard();
    services.xmpInfoAtPath = [](const QString &) { return std::optional<QVariantMap>(); };
    services.openFile = [&](const QString &) -> std::unique_ptr<inspection::ByteSource> {
        return std::make_unique<inspection::MemoryByteSource>(bytes);
    };
    services.fontFilePath = {};
    services.outlineFontFilePath = {};
    services.fontFormatCode = {};
    services.activateFont = {};
    const inspection::ScopedScannerServices scope(std::move(services));
    inspection::ScanLists lists;
    inspection::ScanDetails details;
    EXPECT_TRUE(VDQNScanDocumentAtPath(nullptr, QStringLiteral("/nowhere/new.pdf"), lists, &details));
    EXPECT_EQ(details.fileFormat, inspection::FileFormat::PDF);
    EXPECT_TRUE(details.couldNotRead);
    EXPECT_TRUE(details.needsManualCheck());
    EXPECT_EQ(details.notes.size(), 1);
}

// A "/Prev" chain longer than the reader follows: the older sections are left out, and the scan
// says so.
TEST_F(PrivateDataTest, DeepPrevChainIsReported)
{
    for (const int sections : {kPDFMaxSections, kPDFMaxSections + 5}) {
        SCOPED_TRACE(sections);
        PdfFixture pdf;
        for (int k = 0; k < sections; ++k) {
            pdf.addStream("", legacyFontText("Font" + std::to_string(k), 10));
            pdf.endSection();
        }
        const ScanResult result = scanBytes(pdf.bytes());
        EXPECT_EQ(result.report.xref.sections, kPDFMaxSections);
        EXPECT_EQ(result.report.xref.chainCut, sections > kPDFMaxSections);
        EXPECT_EQ(result.report.partlyRead, sections > kPDFMaxSections);
        EXPECT_EQ(result.notes.isEmpty(), sections <= kPDFMaxSections);
        // The newest sections' fonts are found either way.
        EXPECT_TRUE(result.found.fonts.contains(QStringLiteral("Font%1").arg(sections - 1)));
    }
}

// --- Cancel -------------------------------------------------------------------------------------

// Cancel pressed while the private data is read (here: at the first progress post) stops the
// scan inside its one turn: no turn is reported, nothing is found.
TEST_F(PrivateDataTest, CancelStopsTheScanInsideATurn)
{
    const TextDocumentFixture document{{"ArialMT"}, {{0}}};
    const std::string text = mixedContent(400'000, 3) + document.privateDataText() + legacyFontText("Courier", 17);
    PrivateDataOptions options;
    options.roundtripVersion = 17;
    options.pieceSize = 4'096;
    IllustratorPdfFixture fixture(text, options);

    std::atomic<bool> cancel{false};
    inspection::ScanContext context(nullptr, 0, &cancel);
    context.setClock(steppingClock());
    std::vector<double> posted;
    const std::uint64_t token = platform::NotificationCenter::defaultCenter().addObserver(
        VDQNScanningStatusChangedNotification, nullptr, [&](const platform::Notification &notification) {
            posted.push_back(notification.userInfo.value(VDQNScanningStatusCompleteKey).toDouble());
            cancel = true;
        });
    const ScanResult result = scanBytes(fixture.bytes(), &context);
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_TRUE(result.report.cancelled);
    EXPECT_TRUE(result.report.turns.empty());
    EXPECT_EQ(result.found, Found{});
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_LT(posted.front(), 0.5);

    // Not cancelled, the same document gives its fonts.
    EXPECT_EQ(scanBytes(fixture.bytes()).found.fonts, (QStringList{"ArialMT", "Courier"}));
}

// The legacy chunk passes of the PostScript scan stop at the next chunk once cancelled.
TEST_F(PrivateDataTest, CancelStopsThePostScriptChunkPasses)
{
    EpsFixture legacy(LineEnd::CR, "%!PS-Adobe-3.0");
    legacy.setIllustratorCreator("8.0");
    legacy.addRawBody(repeated("% a comment line of the body\r", 3 * inspection::kLegacyChunkLength / 29));
    legacy.addLegacyFont("Late-Font", 8);
    legacy.addFontDefinition("Defined-Font");
    const inspection::MemoryByteSource source{legacy.bytes()};

    std::atomic<bool> cancel{true};
    inspection::ScanContext cancelled(nullptr, source.size(), &cancel);
    inspection::ScanLists lists;
    VDQNScanPostScriptDocument(nullptr, source, lists, cancelled);
    EXPECT_TRUE(cancelled.cancelled());
    EXPECT_TRUE(lists.isEmpty());

    inspection::ScanContext running(nullptr, source.size());
    VDQNScanPostScriptDocument(nullptr, source, lists, running);
    EXPECT_EQ(Found::of(lists).fonts, (QStringList{"Late-Font", "Defined-Font"}));
}

// --- Progress -----------------------------------------------------------------------------------

TEST(ScanProgress, PostsOnlyAfterOnePercentAndATenthOfASecond)
{
    struct Step {
        int milliseconds; // since the start
        double fraction;
        bool posted;
    };
    const std::vector<Step> steps = {
        {50, 0.20, false},  // too soon
        {100, 0.005, false}, // not far enough
        {100, 0.20, true},
        {150, 0.50, false}, // too soon after the last post
        {199, 0.50, false},
        {200, 0.205, false}, // not 1% beyond the last post
        {200, 0.25, true},
        {900, 1.0, false},  // 1 is never posted
        {900, 0.99, true},
    };
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    const std::chrono::steady_clock::time_point start = *now;
    inspection::ScanContext context;
    context.setClock([now] { return *now; });
    ProgressRecorder progress(nullptr);
    std::vector<double> expected;
    for (const Step &step : steps) {
        *now = start + std::chrono::milliseconds(step.milliseconds);
        context.reportProgress(step.fraction);
        if (step.posted)
            expected.push_back(step.fraction);
        EXPECT_EQ(progress.fractions(), expected) << step.milliseconds << " ms, " << step.fraction;
    }
}

} // namespace
} // namespace kestora::test::privatedata
