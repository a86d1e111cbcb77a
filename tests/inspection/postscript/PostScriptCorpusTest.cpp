// Real EPS files: both scan to the end with nothing found (neither lists a font or a placed file
// in its header), through the document scanner's entry as the application runs it.

#include "PostScriptTestSupport.h"

#include "inspection/PostScriptScanner.h"
#include "tests/support/TestSupport.h"

namespace kestora::test::postscript {
namespace {

using inspection::FileByteSource;
using inspection::PostScriptRoute;
using inspection::ScanLists;

// The entry with the real file opening and PostScript scan, no XMP information and no font
// look-ups.
Found scanThroughEntry(const QString &path, inspection::ScanDetails &details)
{
    QTemporaryDir dir;
    platform::Defaults defaults(dir.filePath("defaults.ini"));
    inspection::ScannerServices services;
    services.openFile = [](const QString &file) -> std::unique_ptr<inspection::ByteSource> {
        return FileByteSource::open(file);
    };
    services.scanPostScript = [](QObject *document, const inspection::ByteSource &file, ScanLists &lists,
                                 inspection::ScanContext &context) {
        return VDQNScanPostScriptDocument(document, file, lists, context);
    };
    services.defaults = &defaults;
    const inspection::ScopedScannerServices scope(std::move(services));
    ScanLists lists;
    EXPECT_TRUE(VDQNScanDocumentAtPath(nullptr, path, lists, &details));
    return Found::of(lists);
}

TEST(PostScriptCorpus, BlueSquareEPSHasEmptyHeaderLists)
{
    KESTORA_CORPUS_FILE(path, "xmp-sdk/BlueSquare.eps");
    const auto file = FileByteSource::open(path);
    ASSERT_TRUE(file);
    // Illustrator 12: below the raw XMP versions, and an EPS file.
    EXPECT_EQ(inspection::postScriptRouteOf(*file), PostScriptRoute::EPSComments);
    inspection::ScanDetails details;
    // "%%DocumentFonts: " is followed by "%%DocumentNeededFonts: ": an empty value, not a font.
    EXPECT_EQ(scanThroughEntry(path, details), Found{});
    EXPECT_EQ(details.fileFormat, inspection::FileFormat::PostScript);
    EXPECT_FALSE(details.couldNotRead);

    // Its "/FontName /" texts stand inside procedures, never at a line start.
    QuietServices quiet;
    ScanLists lists;
    inspection::scanFontDefinitions(nullptr, *file, lists.fonts);
    EXPECT_EQ(Found::of(lists), Found{});
}

TEST(PostScriptCorpus, PhotoshopEPSWithNestedDocuments)
{
    KESTORA_CORPUS_FILE(path, "exiftool/PostScript.eps");
    const auto file = FileByteSource::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(inspection::postScriptRouteOf(*file), PostScriptRoute::EPSComments);
    inspection::ScanDetails details;
    EXPECT_EQ(scanThroughEntry(path, details), Found{});
    EXPECT_EQ(details.fileFormat, inspection::FileFormat::PostScript);

    // Read as a legacy document, every embedded document counts, the nested one included, and
    // the %BeginPhotoshop data and XMP packet yield nothing.
    QuietServices quiet;
    ScanLists lists;
    inspection::scanLegacyChunks(nullptr, *file, lists);
    inspection::scanFontDefinitions(nullptr, *file, lists.fonts);
    inspection::scanEmbeddedDocuments(nullptr, *file, lists.placed);
    EXPECT_EQ(Found::of(lists),
              (Found{{}, {"Test-Doc1.eps", "Test-Doc2.eps", "Test-Doc2-1.eps", "Test-Doc3.eps"}, {}}));
}

} // namespace
} // namespace kestora::test::postscript
