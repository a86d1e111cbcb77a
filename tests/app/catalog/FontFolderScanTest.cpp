/*
 * Runs the folder scan over real font files and made-up suitcases in a temporary folder, first
 * directly on the test's own connection, then through the worker on a thread and connection of its
 * own. A test puts files below fonts/, names the folders to walk with saveFolders(), scans, and
 * checks the files taken, the rows stored or the report. The worker tests steer the scan from its
 * file callback, which runs during the walk and can hold it, stop it or slow it down. They learn
 * of its end from the finish callback, which carries the report.
 */
#include "CatalogFixtures.h"

#include "app/catalog/CatalogScanWorker.h"
#include "app/catalog/FontFolderScan.h"
#include "tests/fixtures/fonts/FontFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <mutex>

#include <sys/stat.h>

using namespace kestora::catalog;
using namespace kestora::test;
using namespace kestora::test::catalog;
using namespace kestora::test::fonts;

namespace {

// Three real font files. Expected rows below rely on the first two having the PostScript names
// StandardSymbolsPS and D050000L.
const QString SymbolFont = urwOpenType(QStringLiteral("StandardSymbolsPS"));
const QString DingbatsFont = urwOpenType(QStringLiteral("D050000L"));
const QString MonoFont = urwOpenType(QStringLiteral("NimbusMonoPS-Regular"));

// Keeps the files to scan in fonts/, apart from the support folder, so a walk never meets the
// catalogue's own database file.
class FontFolderScanTest : public CatalogTest {
protected:
    void SetUp() override
    {
        for (const QString &font : {SymbolFont, DingbatsFont, MonoFont})
            KESTORA_REQUIRE_FONT_FILE(font);
        ASSERT_TRUE(QDir().mkpath(fonts()));
    }

    QString fonts() const { return path(QStringLiteral("fonts")); }
    QString inFonts(const QString &relative) const { return fonts() + QLatin1Char('/') + relative; }

    // Makes the folders above the target first, since QFile::copy() does not. It also refuses to
    // overwrite, so a test can use each relative name only once. The check is an EXPECT because an
    // ASSERT can't be used in a function that returns a value.
    QString copy(const QString &font, const QString &relative)
    {
        const QString target = inFonts(relative);
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(font, target)) << qPrintable(target);
        return target;
    }

    // Runs a scan on this thread's connection; the files the walk took, relative to fonts/.
    QStringList scan(ScanReport *report = nullptr)
    {
        QStringList taken;
        // A new scan object for each call, so the report covers this run alone.
        FontFolderScan scan(db());
        scan.setFileObserver([&](const QString &file) { taken << QDir(fonts()).relativeFilePath(file); });
        const ScanReport done = scan.scanSavedDirectories();
        EXPECT_TRUE(done.committed);
        if (report)
            *report = done;
        // Sorted so that the expected lists need not depend on the order of the walk. The
        // comparison is by character code, which puts capitals before small letters.
        taken.sort();
        return taken;
    }
};

TEST_F(FontFolderScanTest, TheWalkTakesFontFilesByTypeOrExtensionAndFollowsNoLink)
{
    copy(SymbolFont, QStringLiteral("Symbol.otf"));
    copy(DingbatsFont, QStringLiteral("CAPS.OTF"));
    copy(MonoFont, QStringLiteral("sub/Mono.ttf"));
    copy(SymbolFont, QStringLiteral("sub/deeper/Collection.ttc"));
    ASSERT_TRUE(writeFile(inFonts(QStringLiteral("notes.txt")), "text"));
    ASSERT_TRUE(writeFile(inFonts(QStringLiteral("Symbol.otf.bak")), "old"));
    // Neither this file nor the next has an extension, so only the type code in the sidecar can
    // get them taken.
    ASSERT_TRUE(writeSuitcase(inFonts(QStringLiteral("Suitcase")), suitcaseFork({helveticaFamily().bytes()})));
    ASSERT_TRUE(writeSuitcase(inFonts(QStringLiteral("HelveBol")), {}, "LWFN"));
    // An alias file that looks like a font by its name.
    copy(MonoFont, QStringLiteral("Alias.ttf"));
    // The type code outweighs the extension: with "slnk" in its sidecar the file is passed over
    // although it ends in .ttf and holds a real font.
    ASSERT_TRUE(writeTypeCode(inFonts(QStringLiteral("Alias.ttf")), "slnk"));
    // Following these links would take Symbol.otf a second time, and the files in sub even without
    // recursion.
    ASSERT_TRUE(QFile::link(inFonts(QStringLiteral("Symbol.otf")), inFonts(QStringLiteral("Link.otf"))));
    ASSERT_TRUE(QFile::link(inFonts(QStringLiteral("sub")), inFonts(QStringLiteral("linked-folder"))));
    // Opening a pipe for reading blocks until something writes to it, so the walk has to judge by
    // the kind of file before it opens anything.
    ASSERT_EQ(::mkfifo(QFile::encodeName(inFonts(QStringLiteral("Pipe.ttf"))).constData(), 0600), 0);

    const QStringList own{QStringLiteral("CAPS.OTF"), QStringLiteral("HelveBol"), QStringLiteral("Suitcase"),
                          QStringLiteral("Symbol.otf")};
    saveFolders({{fonts(), QStringLiteral("F")}});
    EXPECT_EQ(scan(), own);
    // Taken is not the same as stored: HelveBol was taken for its type, but its empty fork gives
    // no name and so no row.
    EXPECT_EQ(storedFiles(), QSet<QString>({inFonts(QStringLiteral("CAPS.OTF")), inFonts(QStringLiteral("Suitcase")),
                                            inFonts(QStringLiteral("Symbol.otf"))}));

    saveFolders({{fonts(), QStringLiteral("T")}});
    QStringList withSubfolders = own;
    withSubfolders << QStringLiteral("sub/Mono.ttf") << QStringLiteral("sub/deeper/Collection.ttc");
    withSubfolders.sort();
    EXPECT_EQ(scan(), withSubfolders);

    // Any value but "T" is no recursion.
    saveFolders({{fonts(), QStringLiteral("t")}});
    EXPECT_EQ(scan(), own);
}

TEST_F(FontFolderScanTest, EveryFaceOfAFileAndEveryFamilyOfASuitcaseIsStored)
{
    const QString collection = inFonts(QStringLiteral("Pair.ttc"));
    // One file with two faces, in the order given here; each face must get a row with the
    // collection's path.
    ASSERT_TRUE(writeFile(collection, fontCollection({readFile(SymbolFont), readFile(DingbatsFont)})));
    const QString suitcase = inFonts(QStringLiteral("Helvetica"));
    ASSERT_TRUE(writeSuitcase(suitcase, suitcaseFork({helveticaFamily().bytes()})));
    const QString single = copy(SymbolFont, QStringLiteral("Symbol.otf"));
    saveFolders({{fonts(), QStringLiteral("F")}});

    ScanReport report;
    scan(&report);
    // Ids follow the order in which names were stored: file by file, then face by face within a
    // file. The family lists its bold style at two sizes, which still makes one row.
    // StandardSymbolsPS appears twice because it lies in two files.
    EXPECT_EQ(fontRows(), (QList<std::pair<QString, QString>>{
                              {QStringLiteral("Helvetica"), suitcase},
                              {QStringLiteral("Helvetica-Bold"), suitcase},
                              {QStringLiteral("Helvetica-BoldOblique"), suitcase},
                              {QStringLiteral("StandardSymbolsPS"), collection},
                              {QStringLiteral("D050000L"), collection},
                              {QStringLiteral("StandardSymbolsPS"), single}}));
    // Three names from the suitcase, two from the collection and one from the single font.
    EXPECT_EQ(report.namesStored, 6);

    FontFolderScan direct(db());
    // Called on its own, this reads only a file's data. The suitcase keeps its family in the
    // sidecar's fork and its data is empty, hence the no below.
    EXPECT_TRUE(direct.scanFontFile(single));
    EXPECT_FALSE(direct.scanFontFile(suitcase)) << "a suitcase's data holds no font";
    EXPECT_FALSE(direct.scanFontFile(inFonts(QStringLiteral("missing.otf"))));
    EXPECT_EQ(fontRows().size(), 6) << "finding them again adds no row";
}

TEST_F(FontFolderScanTest, AScanRemovesTheRowsOfVanishedFilesAndNotesWhenEachFolderWasScanned)
{
    const QString kept = copy(SymbolFont, QStringLiteral("Kept.otf"));
    const QString goes = copy(DingbatsFont, QStringLiteral("Goes.otf"));
    // The second folder does not exist. That must not fail the scan, and the folder still gets its
    // scan time, as the count of two at the end shows.
    saveFolders({{fonts(), QStringLiteral("F")}, {path(QStringLiteral("no such folder")), QStringLiteral("T")}});
    // A row the catalogue holds for a file outside every saved folder, long gone.
    ASSERT_TRUE(upsertFont(db(), QStringLiteral("Old"), path(QStringLiteral("elsewhere/Old.otf"))));
    scan();
    // The Old row is already gone after the first scan, so removal is not limited to files below
    // the saved folders.
    ASSERT_EQ(storedFiles(), QSet<QString>({kept, goes}));

    ASSERT_TRUE(QFile::remove(goes));
    ScanReport report;
    scan(&report);
    EXPECT_EQ(storedFiles(), QSet<QString>({kept}));
    // Only Goes.otf counts here, as Old went with the scan before.
    EXPECT_EQ(report.rowsRemoved, 1);

    std::optional<kestora::platform::ResultSet> rows =
        db().executeQuery(QStringLiteral("SELECT lastScan FROM font_directories"));
    int folders = 0;
    while (rows && rows->next()) {
        ++folders;
        const QString lastScan = rows->value(QStringLiteral("lastScan")).toString();
        EXPECT_NE(lastScan, QStringLiteral("0000-00-00 00:00:00"));
        EXPECT_TRUE(QDateTime::fromString(lastScan, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()) << qPrintable(lastScan);
    }
    EXPECT_EQ(folders, 2);
}

TEST_F(FontFolderScanTest, NestedSavedFoldersAreListedOnceAndOtherAddressesRefused)
{
    copy(SymbolFont, QStringLiteral("a.otf"));
    copy(DingbatsFont, QStringLiteral("sub/b.otf"));
    // a.otf lies in the first and third folders, sub/b.otf in the first and second, and "/./"
    // spells fonts/ another way. Each file must still be taken once.
    saveFolders({{fonts(), QStringLiteral("T")}, {inFonts(QStringLiteral("sub")), QStringLiteral("T")},
                 {fonts() + QStringLiteral("/./"), QStringLiteral("F")}});
    EXPECT_EQ(scan(), QStringList({QStringLiteral("a.otf"), QStringLiteral("sub/b.otf")}));

    FontFolderScan direct(db());
    // Only local folders are walked; a web address is refused and adds nothing to the report.
    EXPECT_FALSE(direct.scanFontsInDirectory(QUrl(QStringLiteral("https://example.org/fonts/")), true));
    // The return value can't tell a walk from a refusal, so the report has to: the two files
    // counted below come from this call.
    EXPECT_FALSE(direct.scanFontsInDirectory(QUrl::fromLocalFile(fonts()), true)) << "the answer is always no";
    EXPECT_EQ(direct.report().filesTaken, 2);
}

// The scan on its own thread and connection, while this thread reads as the panel does.
class CatalogScanWorkerTest : public FontFolderScanTest {
protected:
    void SetUp() override
    {
        // Has to come first: it makes fonts/, which the copies need.
        FontFolderScanTest::SetUp();
        // A skip in the base only returns from the base's SetUp(), so without this check the
        // copies below would still run.
        if (IsSkipped())
            return;
        // The numbered names matter to the stop test, which expects 1.otf to be the file walked
        // first.
        copy(SymbolFont, QStringLiteral("1.otf"));
        copy(DingbatsFont, QStringLiteral("2.otf"));
        copy(MonoFont, QStringLiteral("3.otf"));
        // This also opens the catalogue, so the database file and its tables exist before a worker
        // connects to them by path.
        saveFolders({{fonts(), QStringLiteral("F")}});
    }

    // Waits for the worker's end as the panel does, through its callback.
    static bool finishes(std::future<ScanReport> &done, ScanReport *report)
    {
        // The time limit turns a scan that hangs into a failed test. A future gives up its value
        // once, so this can succeed only once for each.
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return false;
        *report = done.get();
        return true;
    }
};

TEST_F(CatalogScanWorkerTest, ThePanelSeesTheScansRowsWhenItHasCommitted)
{
    CatalogScanWorker worker(catalogue().path());
    // A handshake between the threads: the worker sets secondFile when it reaches the second file,
    // then holds until this thread has counted and sets counted.
    std::promise<void> secondFile, counted;
    std::shared_future<void> goOn = counted.get_future().share();
    int files = 0;
    std::promise<ScanReport> finished;
    std::future<ScanReport> done = finished.get_future();
    ASSERT_TRUE(worker.start([&](const ScanReport &report) { finished.set_value(report); },
                             [&](const QString &) {
                                 // Exactly two, as a promise can be set only once. The third file
                                 // passes straight through.
                                 if (++files == 2) {
                                     secondFile.set_value();
                                     goOn.wait();
                                 }
                             }));
    // The first scan can't have ended by now, since it holds at the second file until counted is
    // set; the refusal does not depend on timing.
    EXPECT_FALSE(worker.start({})) << "one scan at a time";
    ASSERT_EQ(secondFile.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The first file's name is written, but not committed.
    EXPECT_EQ(catalogue().countFonts(QString()), 0);
    counted.set_value();

    ScanReport report;
    ASSERT_TRUE(finishes(done, &report));
    // The future is ready as soon as the callback sets it, perhaps before the worker's thread has
    // ended. The callbacks hold this test's locals by reference, so the thread must be done before
    // they go.
    worker.wait();
    EXPECT_TRUE(report.committed);
    EXPECT_FALSE(report.stopped);
    EXPECT_EQ(catalogue().countFonts(QString()), 3);
}

TEST_F(CatalogScanWorkerTest, AStopEndsTheScanAfterTheFileItReadsAndKeepsWhatItFound)
{
    CatalogScanWorker worker(catalogue().path());
    std::promise<ScanReport> finished;
    std::future<ScanReport> done = finished.get_future();
    // The stop is asked for from inside the scan, at its first file. That file is still read and
    // stored; the other two are never taken.
    ASSERT_TRUE(worker.start([&](const ScanReport &report) { finished.set_value(report); },
                             [&](const QString &) { worker.requestStop(); }));
    ScanReport report;
    ASSERT_TRUE(finishes(done, &report));
    worker.wait();
    // Stopped and committed go together: a stop keeps the work done so far rather than rolling it
    // back.
    EXPECT_TRUE(report.stopped);
    EXPECT_TRUE(report.committed);
    EXPECT_EQ(report.filesTaken, 1);
    EXPECT_EQ(fontRows(), (QList<std::pair<QString, QString>>{{QStringLiteral("StandardSymbolsPS"), inFonts(QStringLiteral("1.otf"))}}));

    // A stopped scan leaves the folder's time alone: it was not scanned to its end.
    std::optional<kestora::platform::ResultSet> rows =
        db().executeQuery(QStringLiteral("SELECT lastScan FROM font_directories"));
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->value(QStringLiteral("lastScan")).toString(), QStringLiteral("0000-00-00 00:00:00"));
}

TEST_F(CatalogScanWorkerTest, AWorkerThatGoesMidScanStopsAndWaitsForIt)
{
    // These two are declared outside the inner scope so that they outlive the worker, whose
    // callbacks use them. The flag is atomic because the worker's thread writes it and this one
    // reads it.
    std::promise<void> started;
    std::atomic<bool> finished{false};
    {
        CatalogScanWorker worker(catalogue().path());
        std::once_flag once;
        ASSERT_TRUE(worker.start([&](const ScanReport &) { finished = true; },
                                 [&](const QString &) {
                                     // The callback runs for each file, but setting a promise a
                                     // second time throws.
                                     std::call_once(once, [&] { started.set_value(); });
                                     // The pause at each file keeps the scan running while the
                                     // scope closes, so the worker really goes in the middle of
                                     // it.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                 }));
        ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
    // The finish callback runs even when the worker is destroyed mid-scan, and before its
    // destructor returns; otherwise the flag could still be false here.
    EXPECT_TRUE(finished) << "the worker was waited for before it went";
}

} // namespace
