/*
 * Checks that changes on disk in a font folder reach the registry and are announced as
 * notifications. Each test builds a FontFolderWatcher over the fixture's folder, and most then
 * change files and run a Qt event loop until the watcher reports a rebuild. The results are read
 * from the registry, the list of watched directories and the notification names collected in the
 * fixture. The watcher has to exist before the files change, and events must be processed for it
 * to notice, except where rescanNow is called directly.
 */
#include "platform/core/NotificationCenter.h"
#include "platform/fonts/FontFolderWatcher.h"
#include "tests/fixtures/fonts/FontFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestora::platform;
using namespace kestora::test::fonts;
using kestora::test::writeFile;

namespace {

// Members are destroyed in reverse order, so the folder outlives the registry built from it.
// Watchers are local to each test and are gone before any of these members.
class FontFolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry = folder.registry();
        ASSERT_TRUE(registry);
        center.addObserver(QString(), nullptr, [this](const Notification &n) { posted.append(n.name); });
    }

    // Runs the event loop until the watcher has rebuilt count times, or a generous limit passed.
    int waitForRescans(FontFolderWatcher &watcher, int count)
    {
        // Counts just the rebuilds signalled from here on, so call it straight after the change,
        // with no event processing in between. After ten seconds it returns however many came, and
        // a result below count tells the caller it timed out.
        int rescans = 0;
        QEventLoop loop;
        // Using the loop as the context object ends the connection when the loop is destroyed, so
        // the lambda can't run later with references to dead locals.
        QObject::connect(&watcher, &FontFolderWatcher::rescanned, &loop, [&](bool) {
            if (++rescans >= count)
                loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return rescans;
    }

    // Lets events run for a while (to see that nothing more happens).
    static void settle(int milliseconds)
    {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }

    FontFolder folder;
    std::shared_ptr<FontRegistry> registry;
    NotificationCenter center;
    QStringList posted;
};

TEST_F(FontFolderWatcherTest, WatchesTheRegistryFolders)
{
    FontFolderWatcher watcher(registry, &center);
    EXPECT_TRUE(watcher.watchedDirectories().contains(folder.fontsDir()));
    EXPECT_EQ(watcher.settleInterval(), FontFolderWatcher::kDefaultSettleMilliseconds);
}

TEST_F(FontFolderWatcherTest, ABurstOfChangesRebuildsOnceAndAnnouncesBothNames)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSerif"));
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSans-Bold"));
    FontFolderWatcher watcher(registry, &center);
    // The interval leaves room for both copies to fall within one burst.
    watcher.setSettleInterval(300);
    const std::uint64_t before = registry->generation();

    folder.add(dejaVu("DejaVuSerif"));
    folder.add(dejaVu("DejaVuSans-Bold"));
    ASSERT_EQ(waitForRescans(watcher, 1), 1);
    // Twice the settle interval, long enough for a second rebuild to show up in the exact
    // comparisons below.
    settle(600);

    // An exact list: both names, in this order, once each for two added fonts.
    EXPECT_EQ(posted, (QStringList{QStringLiteral("ATS_DB_Changed"), QStringLiteral("ATS_DB_Changed_256")}));
    EXPECT_EQ(registry->generation(), before + 1);
    EXPECT_EQ(registry->facesForPostScriptName(QStringLiteral("DejaVuSerif")).size(), 1u);
    EXPECT_EQ(registry->facesForPostScriptName(QStringLiteral("DejaVuSans-Bold")).size(), 1u);
}

TEST_F(FontFolderWatcherTest, ANewSubfolderIsWatchedAfterTheRebuild)
{
    KESTORA_REQUIRE_FONT_FILE(liberation("LiberationSerif-Regular"));
    FontFolderWatcher watcher(registry, &center);
    watcher.setSettleInterval(50);
    ASSERT_TRUE(QDir(folder.fontsDir()).mkdir(QStringLiteral("family")));
    // Creating the empty directory is enough to cause a rebuild, and the rebuild is what adds the
    // directory to the watches.
    ASSERT_EQ(waitForRescans(watcher, 1), 1);
    const QString subfolder = folder.pathInFonts(QStringLiteral("family"));
    EXPECT_TRUE(watcher.watchedDirectories().contains(subfolder));

    // A font copied into the new folder is seen through that folder's watch.
    posted.clear();
    folder.add(liberation("LiberationSerif-Regular"), QStringLiteral("family/LiberationSerif-Regular.ttf"));
    ASSERT_EQ(waitForRescans(watcher, 1), 1);
    EXPECT_EQ(registry->facesForPostScriptName(QStringLiteral("LiberationSerif")).size(), 1u);
    EXPECT_TRUE(posted.contains(QStringLiteral("ATS_DB_Changed")));
}

// A new user's ~/.local/share/fonts does not exist until the first font is installed into it.
TEST_F(FontFolderWatcherTest, TheFirstFontInstalledIntoAFolderThatDidNotExistIsAnnounced)
{
    KESTORA_REQUIRE_FONT_FILE(dejaVu("DejaVuSerif"));
    ASSERT_TRUE(QDir(folder.fontsDir()).removeRecursively());
    // The fixture's registry was built while the folder still existed, so this test needs a new
    // one made after the removal.
    const std::shared_ptr<FontRegistry> fresh = folder.registry();
    ASSERT_TRUE(fresh);
    FontFolderWatcher watcher(fresh, &center);
    watcher.setSettleInterval(100);
    const QString parent = QFileInfo(folder.fontsDir()).path();
    // With the folder missing, its parent is watched in its place, so that its creation can be
    // noticed.
    EXPECT_EQ(watcher.watchedDirectories(), QStringList{parent});

    // Other files coming and going beside it are no font change.
    ASSERT_TRUE(writeFile(parent + QStringLiteral("/notes.txt"), "x"));
    // Four times the settle interval, so an unwanted announcement would have had time to arrive.
    settle(400);
    EXPECT_TRUE(posted.isEmpty());

    ASSERT_FALSE(folder.add(dejaVu("DejaVuSerif")).isEmpty());
    // At least one, because creating the folder and writing the font may be noticed separately.
    ASSERT_GE(waitForRescans(watcher, 1), 1);
    EXPECT_TRUE(posted.contains(QStringLiteral("ATS_DB_Changed")));
    EXPECT_EQ(fresh->facesForPostScriptName(QStringLiteral("DejaVuSerif")).size(), 1u);
    // Once the folder exists the watch moves to it and the parent is dropped.
    EXPECT_EQ(watcher.watchedDirectories(), QStringList{folder.fontsDir()});
}

TEST_F(FontFolderWatcherTest, PostsOnTheDistributedCentreByDefault)
{
    QStringList distributed;
    // The default centre is shared beyond this test and the callback refers to a local list, so
    // the observation must not outlast this scope.
    ScopedObservation observation(
        DistributedNotificationCenter::defaultCenter(),
        DistributedNotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ATS_DB_Changed_256"), nullptr,
            [&](const Notification &n) { distributed.append(n.name); }));
    FontFolderWatcher watcher(registry);
    // No event loop runs between this call and the checks, so the notification has to be delivered
    // before it returns.
    watcher.rescanNow();
    EXPECT_EQ(distributed, QStringList{QStringLiteral("ATS_DB_Changed_256")});
    EXPECT_TRUE(posted.isEmpty());
}

} // namespace
