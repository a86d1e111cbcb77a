// The locate sheet's controller: which entries it walks, navigation, the title, scopes both
// ways, one search per entry, result rows and buttons, the hand-over to the delegate, and how
// the sheet ends.

#include "document/LocateFileController.h"

#include "model/KSDocFileConstants.h"
#include "platform/core/Defaults.h"
#include "platform/files/FileSearch.h"
#include "platform/fonts/FontRegistry.h"
#include "tests/fixtures/fonts/FontFixture.h"
#include "tests/support/TestSupport.h"
#include "widgets/KSPreviewPanel.h"
#include "widgets/SegmentedControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using kestora::platform::FileSearch;
using namespace kestora::test;
using Scope = LocateFileController::Scope;

namespace {

// Plays the document's part when a path is handed over, and records what it was given and what the
// table showed at that moment.
class FakeDelegate : public LocateFileController::Delegate {
public:
    // The result reads as the name says: true means the path could not be set.
    bool locateFileControllerPathCouldNotBeSet(LocateFileController &controller, const QString &path,
                                               const KSDocFileRef &entry) override
    {
        handed.append(path);
        if (!refuse) {
            entry->setPath(path); // drops the entry's search, as the document's re-pointing does
            entry->updateFileInfo();
        }
        // Read after the entry has been re-pointed, when its search is already gone. If the table
        // had emptied by then, an empty string would be recorded and the test would notice.
        QAbstractItemModel *rows = controller.resultsTableView()->model();
        shown.append(rows->rowCount() > 0 ? rows->data(rows->index(0, 1)).toString() : QString());
        return refuse;
    }
    QStringList handed;
    QStringList shown; // the results table's first row while the delegate had the path
    bool refuse = false;
};

// Gives each test a controller with its outside services replaced: searching, the file panel,
// revealing and beeping all end in members that a test can set or read.
class LocateFileControllerTest : public TempDirTest {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<kestora::platform::Defaults>(path("defaults.ini"));
        // Made with new and held by a QPointer as well, because the controller releases itself
        // once its sheet has ended. The plain pointer may dangle after that; the guard turns null.
        controller = new LocateFileController(&delegate, defaults.get());
        guard = controller;
        LocateFileController::Services services;
        // The search of each entry runs over the test's own tree only.
        services.startSearch = [this](FileSearch &search) {
            // Counted before the search runs, so attempts that fail to start are listed too.
            starts.append(search.fileName());
            search.setSearchRoots({path("tree")});
            search.setUsesIndex(false);
            // With searchStarts off, execute() is not reached and the controller is told that the
            // search didn't start.
            return searchStarts && search.execute();
        };
        services.chooseFile = [this](QWidget *, const QString &prompt, const QString &message,
                                     const QStringList &filters) {
            panelTexts = {prompt, message};
            panelFilters = filters;
            return panelAnswer;
        };
        services.reveal = [this](const QString &p) {
            revealed.append(p);
            return true;
        };
        services.beep = [this] { ++beeps; };
        controller->setServices(services);
        parentWindow.resize(800, 600);
        parentWindow.show();
    }
    // Deletes the controller if the test left it alive; if it has already gone, the guard is null
    // and the delete does nothing.
    void TearDown() override { delete guard.data(); }

    // Creates the folders on the way as well. The content is just a few bytes, so tests that need
    // a real picture write over it.
    QString makeFile(const QString &relative)
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        EXPECT_TRUE(writeFile(p, "data"));
        return p;
    }
    // The folder "gone" is not created by the fixture, so the entry counts as missing.
    KSDocFileRef missingImage(const QString &name)
    {
        return KSDocFile::docFileWithPath(path(QStringLiteral("gone/") + name), KSDocTypeImage);
    }
    // Waits for the current entry's search alone. An entry without a search doesn't satisfy the
    // condition.
    void waitForSearch()
    {
        processEventsUntil([this] {
            const KSDocFileRef e = controller->currentDocFile();
            return e && e->hasQuery() && e->query()->isGatheringComplete();
        });
    }
    // Calls updateUI() itself, so the buttons are up to date when the test looks at them.
    void selectRow(int row)
    {
        controller->resultsTableView()->selectRow(row);
        controller->updateUI();
    }

    std::unique_ptr<kestora::platform::Defaults> defaults;
    FakeDelegate delegate;
    LocateFileController *controller = nullptr;
    QPointer<LocateFileController> guard;
    QMainWindow parentWindow;
    QStringList starts;
    bool searchStarts = true;
    QStringList panelTexts;
    QStringList panelFilters;
    QString panelAnswer;
    QStringList revealed;
    int beeps = 0;
};

} // namespace

// The list handed in may mix present files, groups and missing files. One entry is left here, so
// both arrows are off.
TEST_F(LocateFileControllerTest, KeepsOnlyMissingEntriesAndDisablesNavigationForOne)
{
    const KSDocFileRef present = KSDocFile::docFileWithPath(makeFile("here.tif"), KSDocTypeImage);
    const KSDocFileRef group = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup);
    const KSDocFileRef missing = missingImage("logo.tif");
    ASSERT_TRUE(controller->showWithDocFiles({present, group, missing}, &parentWindow));
    EXPECT_EQ(controller->missingDocFiles(), KSDocFileList{missing});
    EXPECT_EQ(controller->currentDocFile(), missing);
    EXPECT_FALSE(controller->missingDocFileIndexSegmented()->isEnabledForSegment(0));
    EXPECT_FALSE(controller->missingDocFileIndexSegmented()->isEnabledForSegment(1));
    EXPECT_EQ(controller->window()->windowModality(), Qt::WindowModal);
    EXPECT_GE(controller->window()->minimumWidth(), 540);
    EXPECT_GE(controller->window()->minimumHeight(), 400);
    EXPECT_FALSE(controller->quickLookButton()->isHidden()) << "the preview panel is always there";
}

// The sheet isn't opened when no entry qualifies. The calls that follow still have to cope with
// having no current entry, because the controller lives on until its deferred deletion.
TEST_F(LocateFileControllerTest, NothingMissingShowsNothingAndReleasesTheController)
{
    const KSDocFileRef present = KSDocFile::docFileWithPath(makeFile("here.tif"), KSDocTypeImage);
    EXPECT_FALSE(controller->showWithDocFiles({present}, &parentWindow));
    EXPECT_EQ(controller->currentDocFile(), nullptr);
    EXPECT_EQ(controller->numberOfRows(), 0);
    controller->setSearchScopeWithSegment(1);
    controller->updateUI();
    EXPECT_FALSE(controller->window()->isVisible());
    // No event loop returns here, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(LocateFileControllerTest, NavigatesTheListWithTitleAndSegments)
{
    // The percent sign checks that the name reaches the title as text and isn't taken for a
    // format.
    const KSDocFileList entries{missingImage("50% off.tif"), missingImage("b.tif"), missingImage("c.tif")};
    ASSERT_TRUE(controller->showWithDocFiles(entries, &parentWindow));
    SegmentedControl *segments = controller->missingDocFileIndexSegmented();
    EXPECT_EQ(controller->titleField()->text(), QStringLiteral("Locate “50% off.tif”"));
    EXPECT_FALSE(segments->isEnabledForSegment(0));
    EXPECT_TRUE(segments->isEnabledForSegment(1));
    // Segment 1 steps forward and segment 0 back. Two steps lead from index 0 to 2, the last
    // entry, where the forward arrow goes off.
    controller->setMissingDocFileIndexWithSegment(1);
    controller->setMissingDocFileIndexWithSegment(1);
    EXPECT_EQ(controller->missingDocFileIndex(), 2);
    EXPECT_TRUE(segments->isEnabledForSegment(0));
    EXPECT_FALSE(segments->isEnabledForSegment(1));
    controller->setMissingDocFileIndexWithSegment(1);
    EXPECT_EQ(controller->missingDocFileIndex(), 2) << "past the last entry nothing moves";
    EXPECT_EQ(controller->titleField()->text(), QStringLiteral("Locate “c.tif”"));
    // An index outside the list is ignored, not moved to the nearest end: after 7 and -1 it is
    // still 2.
    controller->setMissingDocFileIndex(7);
    controller->setMissingDocFileIndex(-1);
    EXPECT_EQ(controller->missingDocFileIndex(), 2);
    controller->setMissingDocFileIndexWithSegment(0);
    EXPECT_EQ(controller->currentDocFile(), entries[1]);
}

// Searches belong to entries, not to the sheet. Going back to an entry shows its old hits, and a
// new scope replaces the search of the current entry alone.
TEST_F(LocateFileControllerTest, EachEntryKeepsItsSearchUntilItsScopeChanges)
{
    const QString hit = makeFile("tree/a/one.tif");
    const KSDocFileList entries{missingImage("one.tif"), missingImage("two.tif")};
    ASSERT_TRUE(controller->showWithDocFiles(entries, &parentWindow));
    waitForSearch();
    EXPECT_EQ(controller->numberOfRows(), 1);
    EXPECT_FALSE(controller->progressIsRunning());
    controller->setMissingDocFileIndex(1);
    controller->setMissingDocFileIndex(0);
    EXPECT_EQ(starts, (QStringList{"one.tif", "two.tif"})) << "a visited entry's search is not run again";
    EXPECT_EQ(controller->numberOfRows(), 1) << "its hits show at once";
    EXPECT_EQ(controller->pathOfItemAtIndex(0), hit);
    // Rows past either end give an empty path, so callers needn't check the range first.
    EXPECT_TRUE(controller->pathOfItemAtIndex(1).isEmpty());
    EXPECT_TRUE(controller->pathOfItemAtIndex(-1).isEmpty());

    // Segment 1 is the computer scope. It differs from the entry's home scope, so one.tif is
    // searched again and appears in the list of starts a second time.
    controller->setSearchScopeWithSegment(1);
    EXPECT_EQ(starts, (QStringList{"one.tif", "two.tif", "one.tif"}));
    EXPECT_EQ(entries[0]->querySearchScopes(), QList<Scope>{Scope::Computer});
    EXPECT_EQ(entries[1]->querySearchScopes(), QList<Scope>{Scope::Home}) << "the other entry keeps its scope";
    controller->setSearchScopeWithSegment(1);
    controller->setSearchScopeWithSegment(7);
    EXPECT_EQ(starts.size(), 3) << "the same scope, or no scope at all, starts nothing";
    EXPECT_EQ(controller->searchScopeSegmented()->selectedSegment(), 1);
}

TEST_F(LocateFileControllerTest, ScopeSegmentsMapBothWays)
{
    const KSDocFileRef entry = missingImage("a.tif");
    ASSERT_TRUE(controller->showWithDocFiles({entry}, &parentWindow));
    // With two scopes in the list the last one decides: Home then Computer selects segment 1,
    // Network then Home selects segment 0.
    struct Case {
        QList<Scope> scopes;
        int segment;
    } cases[] = {
        {{Scope::Network}, 2},
        {{Scope::Home, Scope::Computer}, 1},
        {{Scope::Network, Scope::Home}, 0},
        {{Scope::Home}, 0},
    };
    for (const Case &c : cases) {
        controller->setSearchScopes(c.scopes);
        EXPECT_EQ(controller->searchScopeSegmented()->selectedSegment(), c.segment);
    }
    // The way back gives a list of exactly one scope per segment.
    for (const auto &[segment, scope] : {std::pair{0, Scope::Home}, {1, Scope::Computer}, {2, Scope::Network}}) {
        controller->searchScopeSegmented()->setSelectedSegment(segment);
        EXPECT_EQ(controller->searchScopes(), QList<Scope>{scope});
    }
}

TEST(LocateFileControllerDefaults, StoredScopeChoosesTheFirstSegment)
{
    QTemporaryDir dir;
    struct Case {
        // An invalid QVariant stands for nothing stored. That case and an unknown name both fall
        // back to segment 0, and of two stored scopes the last one is taken again.
        QVariant stored;
        int segment;
    } cases[] = {
        {QVariant(), 0},
        {QVariantList{QStringLiteral("kMDQueryScopeComputer")}, 1},
        {QVariantList{QStringLiteral("kMDQueryScopeNetwork")}, 2},
        {QVariantList{QStringLiteral("kMDQueryScopeComputer"), QStringLiteral("kMDQueryScopeHome")}, 0},
        {QVariantList{QStringLiteral("elsewhere")}, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A settings file of its own for each case, so no stored scope carries over to the next.
        kestora::platform::Defaults defaults(dir.filePath(QString::number(n++) + QStringLiteral(".ini")));
        if (c.stored.isValid())
            defaults.setValue(QStringLiteral("Locate File Default Search Scopes"), c.stored);
        LocateFileController controller(nullptr, &defaults);
        LocateFileController::Services services;
        services.startSearch = [](FileSearch &) { return false; };
        controller.setServices(services);
        const KSDocFileRef entry = KSDocFile::docFileWithPath(dir.filePath(QStringLiteral("gone/a.tif")), KSDocTypeImage);
        controller.showWithDocFiles({entry}, nullptr);
        EXPECT_EQ(controller.searchScopeSegmented()->selectedSegment(), c.segment);
        // Even the two-scope default reaches the entry as a single scope.
        EXPECT_EQ(entry->querySearchScopes().size(), 1);
        // Ends the sheet before the controller goes out of scope. It lives on the stack here, so
        // unlike in the other tests no deferred deletion is delivered.
        controller.cancel();
    }
}

TEST_F(LocateFileControllerTest, ASearchThatCannotStartShowsNothingFound)
{
    // The service now reports failure. The progress display has to stop at once, since no search
    // will ever report that it has finished.
    searchStarts = false;
    ASSERT_TRUE(controller->showWithDocFiles({missingImage("a.tif")}, &parentWindow));
    EXPECT_FALSE(controller->progressIsRunning());
    EXPECT_FALSE(controller->progressIndicator()->isVisible());
    EXPECT_EQ(controller->numberOfRows(), 0);
}

TEST_F(LocateFileControllerTest, ButtonsFollowWhetherTheSelectedHitExists)
{
    const QString hit = makeFile("tree/a.tif");
    ASSERT_TRUE(controller->showWithDocFiles({missingImage("a.tif")}, &parentWindow));
    waitForSearch();
    ASSERT_EQ(controller->numberOfRows(), 1);
    // Reads the two buttons afresh on each call, as their state changes through the test.
    const auto enabled = [this] {
        return QList<bool>{controller->setSelectedButton()->isEnabled(), controller->revealButton()->isEnabled()};
    };
    EXPECT_EQ(enabled(), (QList<bool>{false, false})) << "nothing selected";
    selectRow(0);
    EXPECT_EQ(enabled(), (QList<bool>{true, true}));
    EXPECT_EQ(controller->resultPathControl()->text(), hit);
    controller->revealInFinder();
    EXPECT_EQ(revealed, QStringList{hit});
    // The row stays selected while its file goes away. The next updateUI() has to look at the disk
    // again and not go by the selection alone.
    ASSERT_TRUE(QFile::remove(hit));
    controller->updateUI();
    EXPECT_EQ(enabled(), (QList<bool>{false, false})) << "the hit's file vanished";
}

// Follows two entries to the end of the sheet: the first through a hit in the table, the second
// through the file panel.
TEST_F(LocateFileControllerTest, ChosenHitGoesToTheDelegateAndTheLastOneEndsTheSheet)
{
    const QString hit = makeFile("tree/a.tif");
    const KSDocFileList entries{missingImage("a.tif"), missingImage("b.tif")};
    // Stays 0 until the sheet ends, which lets the test check that settling the first entry
    // doesn't close it.
    int endedWith = 0;
    QObject::connect(controller, &LocateFileController::sheetEnded, [&](int code) { endedWith = code; });
    ASSERT_TRUE(controller->showWithDocFiles(entries, &parentWindow));
    waitForSearch();
    selectRow(0);
    // A refusal changes nothing in the list, so the same hit can be sent again. That is why the
    // delegate sees the path twice.
    delegate.refuse = true;
    controller->useSelectedItem();
    EXPECT_EQ(beeps, 1) << "a refused path beeps";
    EXPECT_EQ(controller->missingDocFiles(), entries);

    delegate.refuse = false;
    controller->useSelectedItem();
    EXPECT_EQ(delegate.handed, (QStringList{hit, hit}));
    EXPECT_EQ(delegate.shown, (QStringList{hit, hit})) << "the chosen hit stays shown behind the delegate's questions";
    EXPECT_EQ(controller->missingDocFiles(), KSDocFileList{entries[1]}) << "the found entry drops out";
    // The index stays at 0 but now means b.tif, which moved up when the first entry dropped out.
    EXPECT_EQ(controller->missingDocFileIndex(), 0);
    EXPECT_EQ(endedWith, 0);

    // The chosen file sits outside the searched tree and ends in .TIFF where the entry has .tif.
    // It is accepted, and as no entry is left the sheet ends by itself.
    panelAnswer = makeFile("picked/b.TIFF");
    controller->specifyLocation();
    EXPECT_EQ(panelTexts, (QStringList{"Select", "Select file for image named:\n\"b.tif\""}));
    EXPECT_EQ(endedWith, LocateFileController::kNoMissingEntryLeft);
    EXPECT_FALSE(controller->window()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "released once its sheet has ended";
}

TEST_F(LocateFileControllerTest, CancelEscAndCloseEndWithTheCancelCode)
{
    // Button, reject() and closing the window each need a fresh controller, since one is used up
    // when its sheet ends. The fixture's own controller isn't shown here and is deleted in
    // TearDown.
    for (int way = 0; way < 3; ++way) {
        auto *c = new LocateFileController(&delegate, defaults.get());
        LocateFileController::Services services;
        services.startSearch = [](FileSearch &) { return false; };
        c->setServices(services);
        int endedWith = 0;
        QObject::connect(c, &LocateFileController::sheetEnded, [&](int code) { endedWith = code; });
        ASSERT_TRUE(c->showWithDocFiles({missingImage("a.tif")}, &parentWindow));
        if (way == 0)
            c->cancelButton()->click();
        else if (way == 1)
            c->window()->reject();
        else
            c->window()->close();
        EXPECT_EQ(endedWith, LocateFileController::kCancelled) << way;
        EXPECT_FALSE(c->window()->isVisible());
        // Frees this round's controller before the next one is made.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(LocateFileControllerPanel, FiltersMatchEquivalentsInEitherCaseAndAllFiles)
{
    // Equivalent extensions share one filter whose title is the first of them, so photo.JPEG is
    // offered under JPG. Patterns are listed in lower and upper case for file systems that tell
    // them apart. In "t)f" the bracket would end the pattern list early, so that path gets the
    // general filter alone, as does a name without an extension.
    struct Case {
        const char *path;
        QStringList filters;
    } cases[] = {
        {"/a/logo.tif", {"TIF (*.tif *.TIF *.tiff *.TIFF)", "All files (*)"}},
        {"/a/photo.JPEG", {"JPG (*.jpg *.JPG *.jpeg *.JPEG)", "All files (*)"}},
        {"/a/art.epsi", {"EPS (*.eps *.EPS *.epsf *.EPSF *.epsi *.EPSI)", "All files (*)"}},
        {"/a/scan.bmp", {"BMP (*.bmp *.BMP)", "All files (*)"}},
        {"/a/odd.t)f", {"All files (*)"}},
        {"/a/noextension", {"All files (*)"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocateFileController::nameFiltersForPath(QString::fromUtf8(c.path)), c.filters) << c.path;
}

// The key handler's result says whether the table should ignore the key, not whether a panel
// opened: it is true in all three calls here, with nothing selected, on opening and on closing.
TEST_F(LocateFileControllerTest, TheSpaceKeyPreviewsTheSelectedHitsInThePanel)
{
    // The pictures' loader reads fonts from a folder of the test's own, not the machine's.
    kestora::test::fonts::FontFolder fontFolder;
    // The registry is shared by the whole process and this one belongs to a local folder, so the
    // last line of the test takes it out again.
    kestora::platform::FontRegistry::setShared(fontFolder.registry());
    const QString first = makeFile("tree/a/b.tif");
    const QString second = makeFile("tree/c/b.tif");
    // Real pictures: the panel shows them as they are.
    QImage picture(40, 30, QImage::Format_RGB32);
    // Both files get the same 40 by 30 picture, so the size check at the end holds whichever hit
    // comes first.
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(first, "TIFF") && picture.save(second, "TIFF"));
    ASSERT_TRUE(controller->showWithDocFiles({missingImage("b.tif")}, &parentWindow));
    waitForSearch();
    ASSERT_EQ(controller->numberOfRows(), 2);
    EXPECT_TRUE(controller->selectedQuickLookItems().isEmpty());
    EXPECT_TRUE(controller->tableViewShouldIgnoreSpaceKey(controller->resultsTableView())) << "the button is there";
    EXPECT_FALSE(KSPreviewPanel::sharedPreviewPanelExists() && KSPreviewPanel::sharedPreviewPanel()->isOpen())
        << "without a selected hit nothing opens";

    controller->resultsTableView()->selectAll();
    controller->updateUI();
    // The order in which the search delivers its hits isn't fixed. The selection is therefore
    // compared with the rows as they stand, and the two files are compared as a set.
    QStringList both{controller->pathOfItemAtIndex(0), controller->pathOfItemAtIndex(1)};
    EXPECT_EQ(controller->selectedQuickLookItems(), both) << "in row order";
    EXPECT_TRUE(QSet<QString>(both.begin(), both.end()) == (QSet<QString>{first, second}));

    controller->window()->activateWindow();
    // Key handling depends on the active window, so the test stops here if the sheet doesn't
    // become active within two seconds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window(), 2000));
    EXPECT_TRUE(controller->tableViewShouldIgnoreSpaceKey(controller->resultsTableView()));
    KSPreviewPanel *panel = KSPreviewPanel::sharedPreviewPanel();
    ASSERT_TRUE(panel->isOpen());
    EXPECT_EQ(panel->numberOfPreviewItems(), 2);
    EXPECT_EQ(panel->currentPreviewItem(), QUrl::fromLocalFile(both[0]));
    // The picture is loaded after the panel has opened. Its size can be checked once the wait is
    // over, for which up to 20 seconds are allowed.
    processEventsUntil([panel] { return !panel->isWaitingForPicture(); }, 20000);
    EXPECT_EQ(panel->shownPicture().size(), QSize(40, 30)) << "the hit itself, not enlarged";
    // The same key closes an open panel, so a second press brings back the first state.
    EXPECT_TRUE(controller->tableViewShouldIgnoreSpaceKey(controller->resultsTableView()));
    EXPECT_FALSE(panel->isOpen());
    kestora::platform::FontRegistry::setShared(nullptr);
}
