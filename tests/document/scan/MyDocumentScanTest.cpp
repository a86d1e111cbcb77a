// Scanning plugged into the collection document: adding a document scans it on the document's
// queue, the tree rebuild keeps the read failures until a scan reads the file, the run ends with
// the document edited.

#include "tests/document/scan/ScanHarness.h"

#include "document/MyDocument.h"
#include "platform/fonts/FontRegistry.h"
#include "platform/ui/DocumentTypes.h"
#include "tests/fixtures/fonts/FontFixture.h"
#include "tests/support/fixtures/DocumentFixtures.h"

using namespace kestora::test::scan;
using kestora::platform::FontRegistry;
namespace fonts = kestora::test::fonts;

namespace {

// Runs one poster and one unreadable file through a collection document that has scanning hooks
// attached, and follows their status through scans and tree rebuilds. The helper supplies the
// document types, so that the ai extension is known to the document. Adding the files queues the
// scans, draining the queue performs them, and the entries returned by the add are then checked in
// place. The shared font registry and the scanner services are global state, so they are set up
// before the document is created.
std::shared_ptr<const kestora::platform::DocumentTypes> illustratorTypes()
{
    kestora::platform::DocumentType collection;
    collection.name = QStringLiteral("DocumentType");
    collection.role = kestora::platform::DocumentType::Role::Editor;
    collection.extensions = {QStringLiteral("kestora")};
    kestora::platform::DocumentType illustrator;
    illustrator.name = QStringLiteral("IllustratorType");
    illustrator.role = kestora::platform::DocumentType::Role::Viewer;
    illustrator.extensions = {QStringLiteral("ai")};
    return std::make_shared<const kestora::platform::DocumentTypes>(
        std::vector<kestora::platform::DocumentType>{collection, illustrator});
}

} // namespace

TEST(MyDocumentScanTest, AddedDocumentsAreScannedOnTheDocumentsQueue)
{
    KESTORA_REQUIRE_FONT_FILE(fonts::dejaVu(QStringLiteral("DejaVuSans")));
    fonts::FontFolder folder;
    folder.add(fonts::dejaVu(QStringLiteral("DejaVuSans")));
    // The registry is shared by the whole process. It must know the fixture font before the scan
    // starts, and it is reset at the end so that later tests do not see this folder.
    FontRegistry::setShared(folder.registry());

    QTemporaryDir dir;
    kestora::platform::Defaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    defaults.setBool(QStringLiteral("Scan Document When Added"), true);
    defaults.setBool(kScanPlacedImagesForFontsKey, true);
    kestora::inspection::ScannerServices services = kestora::inspection::ScannerServices::standard();
    services.defaults = &defaults;
    // The scanner services are replaced for as long as this object lives. It is declared after
    // defaults, which the services point to, and before the document, so it is destroyed in
    // between.
    kestora::inspection::ScopedScannerServices scope(std::move(services));

    kestora::test::EpsFixture poster;
    poster.setIllustratorCreator("8.0");
    poster.addDocumentFonts({"DejaVuSans"});
    const QString posterPath = dir.filePath(QStringLiteral("Poster.ai"));
    ASSERT_TRUE(poster.write(posterPath));
    const QString brokenPath = dir.filePath(QStringLiteral("Broken.ai"));
    // Plain text without a PostScript header, so the file exists but cannot be parsed.
    ASSERT_TRUE(kestora::test::writeFile(brokenPath, QByteArrayLiteral("nothing to read")));

    MyDocumentServices documentServices;
    documentServices.hooks = std::make_shared<ScanningDocumentHooks>();
    documentServices.defaults = &defaults;
    documentServices.documentTypes = illustratorTypes();
    MyDocument document(documentServices);
    const KSDocFileList added = document.addDocumentsFromPathsInArray({posterPath, brokenPath});
    ASSERT_EQ(added.size(), 2u);
    DocumentRunQueue &queue = MyDocumentScanning::of(document).runQueue();
    // Adding only queues the work; nothing has been scanned until the queue is drained.
    EXPECT_TRUE(queue.isBusy());
    // Taken after the add, so changes made by adding are not counted. The run over two documents
    // must then raise the count by exactly one, not once per document.
    const int changesBefore = document.changeCount();
    ASSERT_TRUE(drain(queue));
    EXPECT_EQ(document.changeCount(), changesBefore + 1);

    EXPECT_EQ(shape(added[0]), QStringLiteral("Fonts[DejaVuSans]"));
    EXPECT_EQ(added[0]->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(added[1]->statusLevel(), KSStatusLevelCannotParse);
    // Another rebuild keeps the read failure.
    document.updateCollectionFiles();
    EXPECT_EQ(added[1]->statusLevel(), KSStatusLevelCannotParse);
    EXPECT_FALSE(MyDocumentScanning::of(document).sheet().isOpen());

    // The file is readable now: its next scan clears the mark, and rebuilds don't bring it back.
    ASSERT_TRUE(poster.write(brokenPath));
    // The same entry is scanned again after its file was overwritten with the poster's content.
    // Rewriting the file does not clear the mark; a scan that reads it does.
    document.scanDocumentsInArray({added[1]});
    ASSERT_TRUE(drain(queue));
    EXPECT_FALSE(added[1]->couldNotRead());
    EXPECT_EQ(added[1]->statusLevel(), KSStatusLevelOK);
    document.updateCollectionFiles();
    EXPECT_EQ(added[1]->statusLevel(), KSStatusLevelOK);
    FontRegistry::setShared(nullptr);
}
