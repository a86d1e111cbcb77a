// The format decision: which route a document takes by its creator tool and by its first bytes,
// and what the entry does on each route.

#include "ScannerEntryTestSupport.h"

#include "inspection/ByteSource.h"
#include "inspection/VDDocumentScanner.h"
#include "inspection/XmpInfoKeys.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace kestora::inspection;
using namespace kestora::test::scanner;

namespace {

// Turns a route into text so that EXPECT_STREQ can print readable words on failure. A new route
// needs its own case here: two routes without one would both become "?" and compare as equal.
const char *routeName(CreatorRoute route)
{
    switch (route) {
    case CreatorRoute::XMPInformation:
        return "XMP";
    case CreatorRoute::FileScan:
        return "file";
    case CreatorRoute::Refusal:
        return "refusal";
    }
    return "?";
}

// One row of the creator table. The text is kept as a plain literal and turned into a QString with
// fromUtf8 just before the call.
struct CreatorCase {
    const char *creator;
    CreatorRoute route;
};

constexpr CreatorRoute XMP = CreatorRoute::XMPInformation;
constexpr CreatorRoute File = CreatorRoute::FileScan;
constexpr CreatorRoute Refuse = CreatorRoute::Refusal;

TEST(CreatorRouteTest, EachCreatorToolTakesItsRoute)
{
    // Near neighbours are listed on purpose, since a prefix alone does not settle the route: CS2
    // is read from the file but CS2 with a platform is refused, and CS5.1 goes by its information
    // while CS5.5 is refused. Numbers count as a whole: 123.0 passes the limit of 24, though its
    // first two digits would give 12.
    const CreatorCase cases[] = {
        // CS3 to CS6 by their exact names.
        {"Adobe Illustrator CS3", XMP},
        {"Adobe Illustrator CS4", XMP},
        {"Adobe Illustrator CS5", XMP},
        {"Adobe Illustrator CS5.1", XMP},
        {"Adobe Illustrator CS6", XMP},
        // CS6 and CC with a platform or year after them; CC alone is not a version.
        {"Adobe Illustrator CS6 (Macintosh)", XMP},
        {"Adobe Illustrator CS6 (Windows)", XMP},
        {"Adobe Illustrator CC 2017 (Macintosh)", XMP},
        {"Adobe Illustrator CC 23.0 (Windows)", XMP},
        {"Adobe Illustrator CC", File},
        // Versions 24 and later, with and without minor version and platform.
        {"Adobe Illustrator 24", XMP},
        {"Adobe Illustrator 24.1 (Macintosh)", XMP},
        {"Adobe Illustrator 25.0 (Windows)", XMP},
        {"Adobe Illustrator 26.0 (Macintosh)", XMP},
        {"Adobe Illustrator 27.9", XMP},
        {"Adobe Illustrator 28.0 (Windows)", XMP},
        {"Adobe Illustrator 29.2.1 (Macintosh)", XMP},
        {"Adobe Illustrator 123.0", XMP},
        {"Adobe Illustrator 23.0 (Macintosh)", File},
        {"Adobe Illustrator 2", File},
        {"Adobe Illustrator ", File},
        // The two other tools.
        {"Esko", XMP},
        {"Esko ArtPro", XMP},
        {"EskoArtwork DeskPack", XMP},
        {"esko ArtPro", File},
        {"ODLPAI", XMP},
        {"ODLPAI 2", File},
        // Old versions, read from the file.
        {"Illustrator", File},
        {"illustrator", File},
        {"Adobe Illustrator 8.0", File},
        {"Adobe Illustrator 9.0.2", File},
        {"Adobe Illustrator 10.0.3", File},
        {"Adobe Illustrator CS", File},
        {"Adobe Illustrator CS2", File},
        // Versions the system does not support.
        {"Adobe Illustrator CS2 (Macintosh)", Refuse},
        {"Adobe Illustrator CS5.5", Refuse},
        {"Adobe Illustrator CS (Windows)", Refuse},
        {"Adobe Illustrator CSX", Refuse},
        // Everything else: exact comparison, so case and spacing matter.
        {"adobe illustrator cs6", File},
        {"Adobe  Illustrator CS6", File},
        {"Adobe InDesign CS2 (4.0)", File},
        {"Adobe Photoshop CS2 Macintosh", File},
        {"", File},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The quotes around
    // the creator make the empty row and the row ending in a space recognisable in the message.
    for (const CreatorCase &c : cases)
        EXPECT_STREQ(routeName(routeForCreatorTool(QString::fromUtf8(c.creator))), routeName(c.route))
            << "creator \"" << c.creator << "\"";
}

// The bytes are a std::string because a header may contain zero bytes. A row with zeros inside its
// literal must pass the length too, as the DOS EPS row does with 8, or the string would end at the
// first zero.
struct HeaderCase {
    const char *what;
    std::string bytes;
    FileFormat format;
};

// Puts the marker directly after the head, so it lands at offset 32 only if the head is exactly 32
// bytes long. A caller with its own head has to pad it: "%!PS-Adobe-3.0" is 14 characters and gets
// 18 spaces.
std::string at32(const std::string &marker, const std::string &head = std::string(32, 'x'))
{
    return head + marker + "rest";
}

TEST(FileFormatTest, FirstBytesChooseTheFileScan)
{
    // Only offsets 0 and 32 count, so markers at 1 and 30 give None. PDF is preferred over
    // PostScript even when PostScript stands at 0 and PDF at 32. The four-byte rows stop before
    // the dash, which shows that "%PDF" alone is not enough, at either offset.
    const HeaderCase cases[] = {
        {"PDF at 0", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", FileFormat::PDF},
        {"PDF at 32", at32("%PDF-1.5"), FileFormat::PDF},
        {"PDF at both", "%PDF-1.4" + std::string(24, ' ') + "%PDF-1.4", FileFormat::PDF},
        {"PostScript at 0, PDF at 32", at32("%PDF-", "%!PS-Adobe-3.0" + std::string(18, ' ')), FileFormat::PDF},
        {"PostScript at 0", "%!PS-Adobe-3.0 EPSF-3.0\r", FileFormat::PostScript},
        {"PostScript at 32 only", at32("%!PS-Adobe-3.0"), FileFormat::PostScript},
        {"DOS EPS header", std::string("\xC5\xD0\xD3\xC6\x1E\x00\x00\x00", 8) + std::string(40, '\0'),
         FileFormat::PostScript},
        {"PostScript at 30", std::string(30, 'x') + "%!PS-Adobe", FileFormat::None},
        {"PDF at 1", " %PDF-1.4", FileFormat::None},
        {"lower case", "%pdf-1.4", FileFormat::None},
        {"four bytes", "%PDF", FileFormat::None},
        {"four bytes at 32", std::string(32, 'x') + "%PDF", FileFormat::None},
        {"empty file", "", FileFormat::None},
        {"JPEG", "\xFF\xD8\xFF\xE0", FileFormat::None},
    };
    for (const HeaderCase &c : cases) {
        const MemoryByteSource source(c.bytes);
        // Both sides are cast to int so that a failure prints plain numbers for the enum; the
        // row's name tells which case it was.
        EXPECT_EQ(int(fileFormatOfFile(source)), int(c.format)) << c.what;
    }
}

// --- The entry on each route -----------------------------------------------------------------

class ScanEntryTest : public ::testing::Test {
protected:
    // Stands for the document being scanned. The tests use its address only: it is handed to the
    // scan, StatusRecorder is attached to it, and the refusal panel must report the same pointer.
    QObject document;
    ScriptedServices services;
    ScanLists lists;
    ScanDetails details;

    // Has to happen before a scan starts: the paths in these tests are entries in the maps of the
    // scripted services, not files on disk.
    void SetUp() override { services.install(); }

    // An empty list leaves its key out altogether, so a test that passes no fonts or manifest gets
    // information without that key, not with an empty list under it.
    QVariantMap infoWithCreator(const QString &creator, const QVariantList &fonts = {},
                                const QVariantList &manifest = {})
    {
        QVariantMap info{{VDXMPCreatorToolKey, creator}};
        if (!fonts.isEmpty())
            info.insert(VDXMPFontsKey, fonts);
        if (!manifest.isEmpty())
            info.insert(VDXMPManifestKey, manifest);
        return info;
    }
    // The information holds fonts as a list of maps, so each name is wrapped in a map of its own
    // under the font name key.
    static QVariantList fontItems(const QStringList &names)
    {
        QVariantList items;
        for (const QString &name : names)
            items << QVariantMap{{VDXMPFontNameKey, name}};
        return items;
    }
    // Every item is given the link form for a file kept outside the document, which is why the
    // tests expect these paths among the placed files and not the embedded ones.
    static QVariantList manifestItems(const QStringList &paths)
    {
        QVariantList items;
        for (const QString &path : paths)
            items << QVariantMap{{VDXMPManifestLinkFormKey, QStringLiteral("EmbedByReference")},
                                 {VDXMPManifestFilePathKey, path}};
        return items;
    }
};

// With opens false the path is never entered in the scripted files, so opening it fails. The
// routes are the whole expected sequence of scans: an empty list means none ran, and a second scan
// would show as an extra element.
struct FileScanCase {
    const char *what;
    bool opens;
    std::string bytes;
    std::vector<ScriptedServices::Route> routes;
    bool couldNotRead;
};

// No information is scripted here, so there is no creator tool and the file route is taken. The
// entry answers true even for a file it cannot read; that outcome shows only in
// details.couldNotRead.
TEST_F(ScanEntryTest, FileScanRunsOneScanByTheFirstBytes)
{
    using R = ScriptedServices::Route;
    const FileScanCase cases[] = {
        {"PDF", true, "%PDF-1.6\r%", {R::PDF}, false},
        {"PDF at 0 and 32: one PDF scan", true, "%PDF-1.4" + std::string(24, ' ') + "%PDF-1.4", {R::PDF}, false},
        {"PostScript at 32", true, at32("%!PS-Adobe-3.0 EPSF-3.0"), {R::PostScript}, false},
        {"DOS EPS", true, std::string("\xC5\xD0\xD3\xC6", 4) + std::string(60, '\x01'), {R::PostScript}, false},
        {"four-byte file", true, "%PDF", {}, true},
        {"neither marker", true, "GIF89a........", {}, true},
        {"cannot be opened", false, "", {}, true},
    };
    const QString path = QStringLiteral("/art/file.ai");
    for (const FileScanCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Both must be emptied for each row. Bytes left from the row before would let the "cannot
        // be opened" row open a file, and routes collects the scans of successive calls.
        services.files.clear();
        services.routes.clear();
        if (c.opens)
            services.files.insert(path, c.bytes);
        EXPECT_TRUE(VDQNScanDocumentAtPath(&document, path, lists, &details));
        EXPECT_EQ(services.routes, c.routes);
        EXPECT_EQ(details.route, CreatorRoute::FileScan);
        EXPECT_TRUE(details.fileScanAttempted);
        EXPECT_EQ(details.couldNotRead, c.couldNotRead);
    }
}

TEST_F(ScanEntryTest, WithoutACreatorToolTheFileIsScanned)
{
    const QString path = QStringLiteral("/art/a.eps");
    services.files.insert(path, "%!PS-Adobe-3.0\r");
    const QVariantMap withoutCreator{{VDXMPFormatKey, QStringLiteral("application/postscript")},
                                     {VDXMPFontsKey, fontItems({QStringLiteral("Helvetica")})}};
    // The key is present but holds a number instead of text, which must count as having no
    // creator.
    const QVariantMap creatorNotText{{VDXMPCreatorToolKey, 12}};
    // Four forms of a missing creator: no information at all, an empty map, a map with other keys
    // only, and a creator that is not text. The optional keeps the first two apart.
    for (const std::optional<QVariantMap> &info :
         {std::optional<QVariantMap>(), std::optional<QVariantMap>(QVariantMap()),
          std::optional<QVariantMap>(withoutCreator), std::optional<QVariantMap>(creatorNotText)}) {
        // Without this the second pass would compare two recorded scans with one, and information
        // from the pass before could stay in place.
        services.routes.clear();
        services.xmpInfo.clear();
        if (info)
            services.xmpInfo.insert(path, *info);
        EXPECT_TRUE(VDQNScanDocumentAtPath(&document, path, lists, &details));
        EXPECT_EQ(services.routes, std::vector{ScriptedServices::Route::PostScript});
        // Fonts named by information without a creator are not taken from it.
        EXPECT_TRUE(lists.fonts.empty());
    }
}

TEST_F(ScanEntryTest, XMPRouteTakesTheInformationAndLeavesTheFileAlone)
{
    const QString path = QStringLiteral("/art/poster.ai");
    services.xmpInfo.insert(path, infoWithCreator(QStringLiteral("Adobe Illustrator 27.0 (Macintosh)"),
                                                  fontItems({QStringLiteral("MyriadPro-Regular")}),
                                                  manifestItems({QStringLiteral("/art/links/photo.tif")})));
    // The file can be opened and would yield a different font, so reading it by mistake would show
    // up in the font list as well as in openedPaths.
    services.files.insert(path, "%PDF-1.6");
    services.pdfFonts = QStringList{QStringLiteral("FromTheFile")};

    // An entry from an earlier scan. The list must hold only MyriadPro-Regular afterwards, so the
    // entry has to clear the lists before it fills them.
    lists.fonts.push_back(KSDocFile::docFileWithPath(QStringLiteral("Left over"), KSDocTypeFont));
    EXPECT_TRUE(VDQNScanDocumentAtPath(&document, path, lists, &details));
    EXPECT_EQ(namesOf(lists.fonts), QStringList{QStringLiteral("MyriadPro-Regular")});
    EXPECT_EQ(pathsOf(lists.placed), QStringList{QStringLiteral("/art/links/photo.tif")});
    EXPECT_TRUE(lists.embedded.empty());
    EXPECT_TRUE(services.openedPaths.isEmpty());
    EXPECT_EQ(details.route, CreatorRoute::XMPInformation);
    EXPECT_FALSE(details.fileScanAttempted);
    EXPECT_FALSE(details.couldNotRead);
}

TEST_F(ScanEntryTest, DeepScanningAddsTheFileTextAfterTheInformation)
{
    services.defaults.set(VDQNEnableDeepScanningDefaultsKey, true);
    const QString path = QStringLiteral("/art/cs4.ai");
    services.xmpInfo.insert(path, infoWithCreator(QStringLiteral("Adobe Illustrator CS4"),
                                                  fontItems({QStringLiteral("Helvetica"), QStringLiteral("Futura")}),
                                                  manifestItems({QStringLiteral("/art/a.tif")})));
    services.files.insert(path, "%PDF-1.5");
    // Futura comes with a subset prefix of six letters and a plus. Without the prefix it equals a
    // font the information already named, so it must not be added again; Courier is new and goes
    // to the end.
    services.pdfFonts = QStringList{QStringLiteral("ABCDEF+Futura"), QStringLiteral("Courier")};
    // Attached before the scan, because it can only record messages sent while it exists.
    StatusRecorder status(&document);

    EXPECT_TRUE(VDQNScanDocumentAtPath(&document, path, lists, &details));
    EXPECT_EQ(namesOf(lists.fonts),
              (QStringList{QStringLiteral("Helvetica"), QStringLiteral("Futura"), QStringLiteral("Courier")}));
    // The order shows the two stages: fonts and images of the information first, then what the
    // file adds. The repeated Futura sends no second message, and the image is announced by its
    // file name without the folder.
    EXPECT_EQ(status.messages(), (QStringList{QStringLiteral("Found font: Helvetica"), QStringLiteral("Found font: Futura"),
                                              QStringLiteral("Found image: a.tif"), QStringLiteral("Found font: Courier")}));
    EXPECT_EQ(services.routes, std::vector{ScriptedServices::Route::PDF});
    EXPECT_TRUE(details.fileScanAttempted);
    EXPECT_FALSE(details.couldNotRead);
}

TEST_F(ScanEntryTest, DeepScanningOfAnUnreadableFileKeepsTheInformation)
{
    services.defaults.set(VDQNEnableDeepScanningDefaultsKey, true);
    const QString path = QStringLiteral("/art/cc.ai");
    services.xmpInfo.insert(path, infoWithCreator(QStringLiteral("Adobe Illustrator CC 2015"),
                                                  fontItems({QStringLiteral("Helvetica")})));
    // No bytes are scripted for this path, so the deep scan fails to open it. The attempt still
    // appears in openedPaths, but couldNotRead stays false because the information has already
    // given an answer, unlike on the file route.
    EXPECT_TRUE(VDQNScanDocumentAtPath(&document, path, lists, &details));
    EXPECT_EQ(namesOf(lists.fonts), QStringList{QStringLiteral("Helvetica")});
    EXPECT_EQ(services.openedPaths, QStringList{path});
    EXPECT_FALSE(details.couldNotRead);
}

TEST_F(ScanEntryTest, RefusalShowsThePanelAndReadsNothing)
{
    // Holds a presenter that records what it is asked to show, for the length of this test.
    ScopedPresenter panel;
    const QString path = QStringLiteral("/Volumes/Work/Old Job/label.ai");
    services.xmpInfo.insert(path, infoWithCreator(QStringLiteral("Adobe Illustrator CS2 (Macintosh)"),
                                                  fontItems({QStringLiteral("Helvetica")}),
                                                  manifestItems({QStringLiteral("/a.tif")})));
    services.files.insert(path, "%PDF-1.4");
    // Left over from an earlier scan: a refusal must empty the lists too, or the caller would see
    // files of another document.
    lists.placed.push_back(KSDocFile::docFileWithPath(QStringLiteral("/left/over.tif"), KSDocTypeImage));
    StatusRecorder status(&document);

    EXPECT_FALSE(VDQNScanDocumentAtPath(&document, path, lists, &details));
    EXPECT_TRUE(lists.isEmpty());
    EXPECT_TRUE(services.openedPaths.isEmpty());
    EXPECT_TRUE(services.routes.empty());
    EXPECT_TRUE(status.names().isEmpty());
    EXPECT_EQ(details.route, CreatorRoute::Refusal);
    EXPECT_FALSE(details.couldNotRead);
    // ASSERT, because the lines below read element 0 and must not run on an empty list.
    ASSERT_EQ(panel.presenter->shown.size(), 1u);
    EXPECT_EQ(panel.presenter->shown[0].title, QStringLiteral("label.ai"));
    EXPECT_EQ(panel.presenter->shown[0].creator, QStringLiteral("Adobe Illustrator CS2 (Macintosh)"));
    EXPECT_EQ(panel.presenter->shown[0].document, &document);
    EXPECT_TRUE(panel.presenter->shown[0].onMainThread);
}

// No ScopedPresenter is created here, so there is nothing to show the panel. The refusal must
// still return false without opening the file.
TEST_F(ScanEntryTest, RefusalWithoutAPresenterStillAnswersNo)
{
    const QString path = QStringLiteral("/a/b.ai");
    services.xmpInfo.insert(path, infoWithCreator(QStringLiteral("Adobe Illustrator CS5.5")));
    EXPECT_FALSE(VDQNScanDocumentAtPath(&document, path, lists, &details));
    EXPECT_TRUE(services.openedPaths.isEmpty());
}

TEST_F(ScanEntryTest, PanelOfAWorkerScanIsShownOnTheMainThread)
{
    ScopedPresenter panel;
    const QString path = QStringLiteral("/jobs/old.eps");
    services.xmpInfo.insert(path, infoWithCreator(QStringLiteral("Adobe Illustrator CS5.5")));

    // Atomic because the worker sets it while the main thread polls it. The answer can be a plain
    // bool: it is written before finished is set and read only after the join.
    std::atomic<bool> finished = false;
    bool answer = true;
    // The scan runs off the main thread while the panel has to appear on it. Joining straight away
    // would leave both threads waiting for each other, so the main thread handles events until
    // finished is set. The fourth argument is left out, as the details are optional.
    std::thread worker([&] {
        answer = VDQNScanDocumentAtPath(&document, path, lists);
        finished = true;
    });
    // The worker waits for the main thread, which keeps handling its events meanwhile.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The flag is set inside the worker, so the thread may still be ending when the loop stops. It
    // must be joined before its std::thread is destroyed, which would otherwise terminate the
    // program.
    worker.join();

    EXPECT_FALSE(answer);
    ASSERT_EQ(panel.presenter->shown.size(), 1u);
    EXPECT_TRUE(panel.presenter->shown[0].onMainThread);
    EXPECT_EQ(panel.presenter->shown[0].title, QStringLiteral("old.eps"));
}

} // namespace
