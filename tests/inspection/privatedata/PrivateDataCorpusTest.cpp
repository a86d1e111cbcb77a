// Real PDF-based Illustrator documents: each scans to the end with nothing found (none holds a
// live font or a named image), its private data inflates completely and yields its one text
// document.

#include "PrivateDataTestSupport.h"

#include "inspection/VDXMPReader.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

namespace kestora::test::privatedata {
namespace {

struct CorpusCase {
    const char *file;
    std::int32_t version;
    std::size_t objects;
    std::size_t inflatedLength;
    std::size_t textDocuments;
};

void PrintTo(const CorpusCase &c, std::ostream *out) { *out << c.file; }

const CorpusCase kCorpusCases[] = {
    {"illustrator/runc-icon-color.ai", 16, 5, 819'977, 1},
    {"illustrator/runc-horizontal-black.ai", 16, 5, 824'451, 1},
    // Five embedded rasters with empty names "()": they name nothing.
    {"illustrator/oci-icon-color.ai", 17, 10, 1'442'729, 1},
    // Version 12: a plain first piece, the marker at the start of the second.
    {"xmp-sdk/BlueSquare.ai", 12, 10, 1'289'004, 1},
};

class PrivateDataCorpusTest : public PrivateDataTest, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(PrivateDataCorpusTest, InflatesCompletelyAndFindsNothing)
{
    const CorpusCase &c = GetParam();
    KESTORA_CORPUS_FILE(path, c.file);
    const auto file = inspection::FileByteSource::open(path);
    ASSERT_TRUE(file);

    ProgressRecorder progress(nullptr);
    inspection::ScanLists lists;
    const inspection::PrivateDataScanReport report = inspection::scanPrivateData(nullptr, *file, lists);
    EXPECT_EQ(Found::of(lists), Found{});

    EXPECT_TRUE(report.tableFound);
    EXPECT_EQ(report.version, c.version);
    EXPECT_EQ(report.objectCount, c.objects);
    ASSERT_EQ(report.turns.size(), 1u);
    const inspection::PrivateDataTurn &turn = report.turns.front();
    EXPECT_EQ(turn.firstObject, 0u);
    EXPECT_EQ(turn.lastObject, c.objects - 1);
    EXPECT_TRUE(turn.compressed);
    EXPECT_EQ(turn.textLength, c.inflatedLength);
    EXPECT_EQ(turn.textDocuments, c.textDocuments);
    // At the pace of a real clock: at most one post per 0.1 s, each 1% beyond the one before.
    expectProgressSteps(progress.fractions());
}

// As the application runs it: the XMP information first, then, with deep scanning on, the file.
TEST_P(PrivateDataCorpusTest, ThroughTheEntryWithDeepScanning)
{
    KESTORA_CORPUS_FILE(path, GetParam().file);
    QTemporaryDir dir;
    platform::Defaults defaults(dir.filePath("defaults.ini"));
    defaults.setBool(VDQNEnableDeepScanningDefaultsKey, true);
    inspection::ScannerServices services;
    services.xmpInfoAtPath = [](const QString &file) -> std::optional<QVariantMap> {
        const std::shared_ptr<VDXMPReader> reader = VDXMPReader::sharedReader();
        return reader ? reader->infoAtPath(file) : std::nullopt;
    };
    services.openFile = [](const QString &file) -> std::unique_ptr<inspection::ByteSource> {
        return inspection::FileByteSource::open(file);
    };
    services.scanPDF = [](QObject *document, const inspection::ByteSource &file, inspection::ScanLists &lists,
                          inspection::ScanContext &context) { VDQNScanPDFDocument(document, file, lists, context); };
    services.defaults = &defaults;
    const inspection::ScopedScannerServices scope(std::move(services));

    ProgressRecorder progress(nullptr);
    inspection::ScanLists lists;
    inspection::ScanDetails details;
    EXPECT_TRUE(VDQNScanDocumentAtPath(nullptr, path, lists, &details));
    EXPECT_TRUE(details.fileScanAttempted);
    EXPECT_EQ(details.fileFormat, inspection::FileFormat::PDF);
    EXPECT_FALSE(details.couldNotRead);
    EXPECT_EQ(Found::of(lists), Found{});
    expectProgressSteps(progress.fractions());
}

// A CC document with live text stores its text document in a compact numeric-key form, whose
// font set also lists fonts the text does not use. With the creator tool hidden the file scan
// runs, and only the encoding lines of the fonts in use may name fonts.
TEST_F(PrivateDataTest, CompactTextDocumentGivesOnlyTheFontsInUse)
{
    KESTORA_CORPUS_FILE(path, "illustrator/requests-logo.ai");
    const std::shared_ptr<VDXMPReader> reader = VDXMPReader::sharedReader();
    ASSERT_TRUE(reader);
    std::optional<QVariantMap> info = reader->infoAtPath(path);
    ASSERT_TRUE(info);
    info->remove(VDXMPCreatorToolKey);

    inspection::ScannerServices services;
    services.xmpInfoAtPath = [&](const QString &) { return info; };
    services.openFile = [](const QString &file) -> std::unique_ptr<inspection::ByteSource> {
        return inspection::FileByteSource::open(file);
    };
    services.scanPDF = [](QObject *document, const inspection::ByteSource &file, inspection::ScanLists &lists,
                          inspection::ScanContext &context) { VDQNScanPDFDocument(document, file, lists, context); };
    const inspection::ScopedScannerServices scope(std::move(services));

    inspection::ScanLists lists;
    inspection::ScanDetails details;
    EXPECT_TRUE(VDQNScanDocumentAtPath(nullptr, path, lists, &details));
    EXPECT_EQ(details.route, inspection::CreatorRoute::FileScan);
    EXPECT_EQ(details.fileFormat, inspection::FileFormat::PDF);
    Found found = Found::of(lists);
    found.fonts.sort();
    EXPECT_EQ(found, (Found{{"OperatorMonoSSm-BookItalic", "Palatino-Bold"}, {}, {}}));
}

INSTANTIATE_TEST_SUITE_P(Corpus, PrivateDataCorpusTest, ::testing::ValuesIn(kCorpusCases),
                         [](const ::testing::TestParamInfo<CorpusCase> &param) {
                             std::string name = param.param.file;
                             name = name.substr(name.find('/') + 1);
                             std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
                             return name;
                         });

} // namespace
} // namespace kestora::test::privatedata
