// Scans through the real document scanner: generated Illustrator (PostScript) documents that
// use fixture fonts and place images, one of them an EPS file that places itself.

#include "tests/document/scan/ScanHarness.h"

#include "platform/fonts/FontRegistry.h"
#include "tests/fixtures/fonts/FontFixture.h"
#include "tests/support/fixtures/DocumentFixtures.h"

using namespace kestora::test::scan;
using kestora::inspection::ScannerServices;
using kestora::inspection::ScopedScannerServices;
using kestora::platform::FontRegistry;
namespace fonts = kestora::test::fonts;

namespace {

// Runs the scan orchestrator with the standard scanner services on generated files, while a
// recording host and view stand in for the document and its status sheet. The fixture owns the
// whole chain: the host supplies the documents, the queue runs the scans, and the sheet model
// reports progress to the view. A test registers its fonts, installs the services, writes its
// files and adds them to the host before it starts the scan and drains the queue. Results are then
// read from the document entries and from what the host and view recorded.
class ScanEndToEndTest : public ::testing::Test {
protected:
    ScanEndToEndTest()
        : defaults(dir.filePath(QStringLiteral("defaults.ini"))), sheet(&view), queue(&host.document),
          orchestrator(host, sheet, queue, &defaults)
    {
        defaults.setBool(kScanForEmbeddedImagesKey, true);
        defaults.setBool(kScanPlacedImagesForFontsKey, true);
        defaults.setBool(kLocateMissingImagesInSameFolderKey, true);
    }
    // The shared registry outlives a single test, so it is cleared here, which also happens when
    // an assertion ends the test early.
    void TearDown() override { FontRegistry::setShared(nullptr); }

    // The caller must keep the returned object for the whole scan, because the replacement
    // services end with it. They point at the fixture's defaults, which outlive any local variable
    // of a test.
    std::unique_ptr<ScopedScannerServices> install()
    {
        ScannerServices services = ScannerServices::standard();
        services.defaults = &defaults;
        return std::make_unique<ScopedScannerServices>(std::move(services));
    }
    QString path(const QString &relative) const { return dir.filePath(relative); }
    // Goes straight into the host's list, so no document hooks run and nothing is scanned until
    // the orchestrator is told to.
    KSDocFileRef addDocument(const QString &file)
    {
        KSDocFileRef document = KSDocFile::docFileWithPath(file, KSDocTypeDocument);
        host.docFiles.push_back(document);
        return document;
    }

    // The order of these members matters, since they are constructed from top to bottom: defaults
    // needs the folder, the sheet needs the view, the queue needs the host, and the orchestrator
    // needs them all.
    QTemporaryDir dir;
    kestora::platform::Defaults defaults;
    RecordingHost host;
    RecordingView view;
    StatusSheetModel sheet;
    DocumentRunQueue queue;
    ScanOrchestrator orchestrator;
    fonts::FontFolder folder;
};

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

TEST_F(ScanEndToEndTest, AnIllustratorDocumentGetsItsFontsAndImagesAndItsPlacedEpsIsScannedOnce)
{
    KESTORA_REQUIRE_FONT_FILE(fonts::dejaVu(QStringLiteral("DejaVuSans")));
    KESTORA_REQUIRE_FONT_FILE(fonts::urwType1(QStringLiteral("NimbusSans-Bold")));
    const QString dejaVu = folder.add(fonts::dejaVu(QStringLiteral("DejaVuSans")));
    const QString nimbus = folder.add(fonts::urwType1(QStringLiteral("NimbusSans-Bold")));
    // Built after both fonts are added, so that the registry can resolve them. The paths returned
    // by add() are kept to check later which files the names led to.
    std::shared_ptr<FontRegistry> registry = folder.registry();
    ASSERT_TRUE(registry);
    FontRegistry::setShared(registry);
    const auto scope = install();

    // The job folder holds the document, its EPS art and the photo the document lost track of.
    QDir().mkpath(path(QStringLiteral("job")));
    const QString art = path(QStringLiteral("job/art.eps"));
    const QString photo = path(QStringLiteral("job/photo.tif"));
    // This file is never written. The poster refers to it, so the scan has to find photo.tif
    // beside the poster instead.
    const QString lostPhoto = path(QStringLiteral("old/photo.tif"));
    // The literal keeps its final zero byte, so the file holds four bytes: the start of a
    // little-endian TIFF header.
    ASSERT_TRUE(kestora::test::writeFile(photo, QByteArrayLiteral("II*\0")));

    kestora::test::EpsFixture artFile(kestora::test::LineEnd::LF);
    artFile.addDocumentFonts({"NimbusSans-Bold"});
    artFile.addDocumentFiles({utf8(art)}); // places itself
    ASSERT_TRUE(artFile.write(art));

    // The poster uses CR line ends and the art LF, so one scan has to cope with both.
    kestora::test::EpsFixture poster(kestora::test::LineEnd::CR);
    poster.setIllustratorCreator("8.0");
    poster.addDocumentFonts({"DejaVuSans"});
    poster.addDocumentFiles({utf8(art), utf8(lostPhoto)});
    const QString posterPath = path(QStringLiteral("job/Poster.ai"));
    ASSERT_TRUE(poster.write(posterPath));

    const QString brokenPath = path(QStringLiteral("Broken.ai"));
    ASSERT_TRUE(kestora::test::writeFile(brokenPath, QByteArrayLiteral("not a document at all")));

    const KSDocFileRef document = addDocument(posterPath);
    const KSDocFileRef broken = addDocument(brokenPath);
    orchestrator.scanAllDocuments();
    ASSERT_TRUE(drain(queue));

    // The inner art.eps has no brackets: the file lists itself as an image, but that second entry
    // is not expanded. Without this stop, a file that places itself would nest forever.
    EXPECT_EQ(shape(document),
              QStringLiteral("Images[art.eps[Images[art.eps],Fonts[NimbusSans-Bold]],photo.tif],Fonts[DejaVuSans]"));
    const KSDocFileRef images = document->children().at(0);
    const KSDocFileRef artEntry = images->children().at(0);
    EXPECT_EQ(artEntry->path(), art);
    EXPECT_EQ(artEntry->docSubType(), KSDocSubTypeEPSImage);
    // Index 1 is the Fonts group, after Images, as the shape above shows. Comparing paths proves
    // that the font came from the fixture folder and not from an installed copy.
    EXPECT_EQ(artEntry->children().at(1)->children().at(0)->path(), nimbus);
    EXPECT_EQ(document->children().at(1)->children().at(0)->path(), dejaVu);
    // Re-linked in the document's folder.
    EXPECT_EQ(images->children().at(1)->path(), photo);
    EXPECT_TRUE(images->children().at(1)->exists());
    EXPECT_EQ(document->statusLevel(), KSStatusLevelOK) << qPrintable(document->statusMessage());

    EXPECT_FALSE(broken->hasChildren());
    // A failed read still counts as a finished scan. The failure is carried by the status level,
    // not by asking for another scan.
    EXPECT_FALSE(broken->needsScan());
    EXPECT_EQ(broken->statusLevel(), KSStatusLevelCannotParse);

    EXPECT_TRUE(view.descriptions.contains(QStringLiteral("Found font: DejaVuSans"))) << qPrintable(view.descriptions.join('|'));
    EXPECT_EQ(view.titles.front(), QStringLiteral("Scanning: Poster.ai"));
    // Two documents were scanned, one of them without success, yet the host is marked edited once
    // for the whole run.
    EXPECT_EQ(host.edited, 1);
    EXPECT_FALSE(sheet.isOpen());
}
