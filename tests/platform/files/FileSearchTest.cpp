// The file-name search: exact names over a generated tree, live delivery, stopping, unreadable
// folders, link loops, the scopes read from a mounts table, and the plocate index.

#include "platform/files/FileSearch.h"
#include "platform/files/SearchScopes.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include <unistd.h>

using namespace kestora::platform;
using namespace kestora::test;

namespace {

// Fixture for the search tests. TempDirTest supplies the root() and path() that the helpers build
// on, so each tree lies under the temporary folder.
class FileSearchTest : public TempDirTest {
protected:
    // Creates missing parent folders first, so a test can name a deep path in one call. It returns
    // the full path for comparing with hits; a failed write is recorded by EXPECT_TRUE but does
    // not end the test.
    QString makeFile(const QString &relative)
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        EXPECT_TRUE(writeFile(p, "data")) << p.toStdString();
        return p;
    }
    // ASSERT_TRUE returns from the function it stands in, so this helper has to be void; a failure
    // leaves the helper, not the calling test.
    void makeFolder(const QString &relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }

    // Runs a walk-only search rooted at roots to its finish; the found paths as a set.
    QSet<QString> find(FileSearch &search, const QStringList &roots)
    {
        // Roots and index use are settled before execute(), since a search without a root or scope
        // refuses to start.
        search.setSearchRoots(roots);
        search.setUsesIndex(false);
        EXPECT_TRUE(search.execute());
        // The event loop has to run here for the results to arrive. The wait gives up after 20
        // seconds, and the check below then reports an unfinished walk instead of letting the test
        // hang.
        processEventsUntil([&] { return search.isGatheringComplete(); }, 20000);
        EXPECT_TRUE(search.isGatheringComplete());
        return QSet<QString>(search.resultPaths().begin(), search.resultPaths().end());
    }
};

struct NameCase {
    const char *name;
};

class FileSearchNames : public FileSearchTest, public ::testing::WithParamInterface<NameCase> {};

} // namespace

// Builds a tree with three expected hits, the file at the top, the same name three folders down
// and a link to it, among near misses that a looser match would let in.
TEST_P(FileSearchNames, FindsExactlyFilesOfThatName)
{
    const QString name = QString::fromUtf8(GetParam().name);
    const QString top = makeFile(name);
    const QString deep = makeFile(QStringLiteral("a/b/c/") + name);
    // For logo.tif the decoys are a/xlogo.tif, a/logo.tif.bak and a/b/LOGO.TIFQ: one fails if the
    // start of the name is not anchored, one if the end is not, and the last differs in both case
    // and length.
    makeFile(QStringLiteral("a/x") + name);
    makeFile(QStringLiteral("a/") + name + QStringLiteral(".bak"));
    makeFile(QStringLiteral("a/b/") + name.toUpper() + QStringLiteral("Q"));
    makeFolder(QStringLiteral("d/") + name); // a folder of that name is no hit
    makeFolder(QStringLiteral("l"));
    // A link that leads to a regular file counts as a hit under the link's own path, so l/ plus
    // the name is expected beside the file it points to.
    ASSERT_EQ(::symlink(QFile::encodeName(deep).constData(), QFile::encodeName(path("l/") + name).constData()), 0);
    makeFolder(QStringLiteral("e"));
    // The target does not exist, so this link has the right name but leads to no file and must
    // stay out of the hits.
    ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(path("e/") + name).constData()), 0);

    FileSearch search(name);
    const QSet<QString> hits = find(search, {root()});
    EXPECT_EQ(hits, (QSet<QString>{top, deep, path("l/") + name}));
    // The set built by find() folds duplicates together, so the length of the list is compared
    // with it to show that no path was reported twice.
    EXPECT_EQ(search.resultPaths().size(), hits.size()) << "a hit is listed once";
}

// Besides a plain name, these hold blanks, quotes, a backslash, glob and regular expression
// characters and non-ASCII letters, which would break a search that took the name as a pattern or
// a shell word.
INSTANTIATE_TEST_SUITE_P(Names, FileSearchNames,
                         ::testing::Values(NameCase{"logo.tif"}, NameCase{"with blank.eps"},
                                           NameCase{"quote\"d 'both'.ai"}, NameCase{"back\\slash.pdf"},
                                           NameCase{"star*.psd"}, NameCase{"[x]^$.(y)|z+?{1}.png"},
                                           NameCase{"Über café ☕.tif"}));

TEST_F(FileSearchTest, NoHitStillFinishesOnceAndSaysComplete)
{
    makeFile(QStringLiteral("a/other.tif"));
    FileSearch search(QStringLiteral("logo.tif"));
    int finishes = 0;
    FileSearch *reported = nullptr;
    QObject::connect(&search, &FileSearch::finished, [&](FileSearch *s) {
        ++finishes;
        reported = s;
    });
    EXPECT_TRUE(find(search, {root()}).isEmpty());
    // The predicate is never true, so this keeps handling events for the full 300 ms; a second
    // finished signal still on its way would be counted.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(reported, &search);
    EXPECT_FALSE(search.execute()) << "a finished search is not run again";
}

TEST_F(FileSearchTest, HitsArriveAsUpdatesBeforeTheFinish)
{
    const QString hit = makeFile(QStringLiteral("a/b/logo.tif"));
    FileSearch search(QStringLiteral("logo.tif"));
    QStringList seenAtUpdate;
    bool finishedBeforeUpdate = false;
    bool finished = false;
    QObject::connect(&search, &FileSearch::updated, [&](FileSearch *s) {
        seenAtUpdate = s->resultPaths();
        // Copies the flag as it stands when the update arrives. Had finished been sent first, it
        // would already be true here and the check after the search would fail.
        finishedBeforeUpdate = finished;
    });
    QObject::connect(&search, &FileSearch::finished, [&] { finished = true; });
    find(search, {root()});
    EXPECT_EQ(seenAtUpdate, QStringList{hit});
    EXPECT_FALSE(finishedBeforeUpdate);
    EXPECT_EQ(search.resultPathAtIndex(0), hit);
    // An index past the end or below zero gives an empty string, so a caller can ask without
    // checking the count first.
    EXPECT_TRUE(search.resultPathAtIndex(1).isEmpty());
    EXPECT_TRUE(search.resultPathAtIndex(-1).isEmpty());
}

TEST_F(FileSearchTest, HeldBackUpdatesKeepIndexesUntilEnabled)
{
    makeFile(QStringLiteral("a/logo.tif"));
    FileSearch search(QStringLiteral("logo.tif"));
    search.setSearchRoots({root()});
    search.setUsesIndex(false);
    // Updates are held back before the start, so nothing can slip through between execute() and
    // this call.
    search.disableUpdates();
    ASSERT_TRUE(search.execute());
    // Waits out the whole 400 ms, time for a tree of one file to be walked. The count must still
    // be 0 and the search not complete, because the finish is held back along with the hits.
    processEventsUntil([] { return false; }, 400);
    EXPECT_EQ(search.resultCount(), 0);
    EXPECT_FALSE(search.isGatheringComplete());
    search.enableUpdates();
    processEventsUntil([&] { return search.isGatheringComplete(); });
    EXPECT_EQ(search.resultCount(), 1);
}

TEST_F(FileSearchTest, StopInTheMiddleNeverWaitsAndSendsNothingMore)
{
    makeFile(QStringLiteral("slow/logo.tif"));
    makeFile(QStringLiteral("fast/logo.tif"));
    // The walker reading "slow" sits there (as in a hung mount) until the test lets it go.
    struct Gate {
        // Atomic because the opener sets and reads these flags on the walker's thread while the
        // test uses them from its own.
        std::atomic<bool> entered{false};
        std::atomic<bool> open{false};
    };
    // The opener holds its own reference to the gate, so the flags stay valid for a walker that
    // still looks at them after the test body has ended.
    auto gate = std::make_shared<Gate>();
    const QByteArray slow = QFile::encodeName(path("slow"));
    FileSearch search(QStringLiteral("logo.tif"));
    search.setDirectoryOpener([gate, slow](const QByteArray &folder) {
        if (folder == slow) {
            gate->entered = true;
            while (!gate->open)
                ::usleep(1000);
        }
        return ::opendir(folder.constData());
    });
    int signalsAfterStop = 0;
    bool stopped = false;
    // Signals before the stop are legitimate, so the shared slot adds 1 only once stopped is set.
    const auto count = [&] { signalsAfterStop += stopped ? 1 : 0; };
    QObject::connect(&search, &FileSearch::updated, count);
    QObject::connect(&search, &FileSearch::progressed, count);
    QObject::connect(&search, &FileSearch::finished, count);
    search.setSearchRoots({root()});
    search.setUsesIndex(false);
    ASSERT_TRUE(search.execute());
    // The stop has to come while the walker is truly inside the blocked folder; without this wait
    // it might come before the walker got there and prove nothing.
    processEventsUntil([&] { return gate->entered.load(); });
    ASSERT_TRUE(gate->entered);
    // The gate opens only after this call returns. If stop() waited for the walker, the two would
    // wait for each other and the test would hang here.
    search.stop();
    stopped = true;
    EXPECT_FALSE(search.isStarted());
    gate->open = true;
    processEventsUntil([] { return false; }, 400);
    EXPECT_EQ(signalsAfterStop, 0);
    EXPECT_FALSE(search.isGatheringComplete());
}

TEST_F(FileSearchTest, DroppingARunningSearchLeavesItsWalkerHarmless)
{
    makeFile(QStringLiteral("slow/logo.tif"));
    // Both flags are shared with the opener, because the walker goes on reading them after the
    // search object in the inner block is gone.
    auto open = std::make_shared<std::atomic<bool>>(false);
    auto entered = std::make_shared<std::atomic<bool>>(false);
    const QByteArray slow = QFile::encodeName(path("slow"));
    {
        FileSearch search(QStringLiteral("logo.tif"));
        search.setDirectoryOpener([open, entered, slow](const QByteArray &folder) {
            if (folder == slow) {
                *entered = true;
                while (!*open)
                    ::usleep(1000);
            }
            return ::opendir(folder.constData());
        });
        search.setSearchRoots({root()});
        search.setUsesIndex(false);
        ASSERT_TRUE(search.execute());
        processEventsUntil([&] { return entered->load(); });
    } // destroyed while its walker is stuck
    *open = true;
    // The released walker now runs on without its search. There is no value to compare: the test
    // passes if nothing crashes while late events are handled.
    processEventsUntil([] { return false; }, 200);
    SUCCEED();
}

TEST_F(FileSearchTest, MissingRootFinishesWithoutHits)
{
    FileSearch search(QStringLiteral("logo.tif"));
    // find() also checks that the search completes, so a root that does not exist must end in a
    // normal finish and not in an endless wait.
    EXPECT_TRUE(find(search, {path("not-there")}).isEmpty());
}

TEST_F(FileSearchTest, CannotStartWithoutNameOrPlace)
{
    // The braces matter: with round brackets this line would declare a function taking a function,
    // not create a search.
    FileSearch unnamed{QString()};
    unnamed.setSearchRoots({root()});
    EXPECT_FALSE(unnamed.execute());
    FileSearch nowhere(QStringLiteral("logo.tif"));
    EXPECT_FALSE(nowhere.execute()) << "no scopes and no roots";
    FileSearch slash(QStringLiteral("a/logo.tif"));
    slash.setSearchRoots({root()});
    EXPECT_FALSE(slash.execute()) << "a file name never holds a slash";
}

TEST_F(FileSearchTest, UnreadableFolderIsSkippedAndTheWalkGoesOn)
{
    makeFile(QStringLiteral("locked/logo.tif"));
    makeFile(QStringLiteral("locked/inner/logo.tif"));
    const QString open = makeFile(QStringLiteral("open/logo.tif"));
    const QByteArray locked = QFile::encodeName(path("locked"));
    FileSearch search(QStringLiteral("logo.tif"));
    // The return type is spelled out because the two returns, nullptr and a DIR pointer, would not
    // deduce to one type. Failing in the opener also works when the tests run as root, whom
    // permission bits would not stop.
    search.setDirectoryOpener([locked](const QByteArray &folder) -> DIR * {
        if (folder == locked) {
            errno = EACCES;
            return nullptr;
        }
        return ::opendir(folder.constData());
    });
    // locked/inner/logo.tif is missing too, since the walk can reach inner only through the folder
    // that failed to open.
    EXPECT_EQ(find(search, {root()}), QSet<QString>{open});
}

TEST_F(FileSearchTest, LinkLoopsAndRepeatedRootsAreWalkedOnce)
{
    const QString hit = makeFile(QStringLiteral("a/b/logo.tif"));
    // Seen from a/b, ".." is the folder a, so following up leads back to a; a/top leads back to
    // the root itself. A walk that did not remember visited folders would circle through both.
    ASSERT_EQ(::symlink("..", QFile::encodeName(path("a/b/up")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(root()).constData(), QFile::encodeName(path("a/top")).constData()), 0);
    FileSearch search(QStringLiteral("logo.tif"));
    // The same tree is given three ways: plainly, with a trailing slash, and through a folder that
    // already lies within it. One hit must still come out once.
    const QSet<QString> hits = find(search, {root(), root() + QStringLiteral("/"), path("a")});
    EXPECT_EQ(hits, QSet<QString>{hit});
    EXPECT_EQ(search.resultCount(), 1);
}

TEST(SearchScopes, MountTableGivesRootsAndFoldersNeverEntered)
{
    // The fields are separated by blanks, so a blank inside a mount point is written as the octal
    // escape \040 and has to be decoded. The last line has too few fields and is dropped, which
    // leaves nine entries of ten lines.
    const QByteArray table = "sysfs /sys sysfs rw 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "/dev/sda1 / ext4 rw 0 0\n"
                             "/dev/sdb1 /media/My\\040Disk ext4 rw 0 0\n"
                             "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                             "server:/export /mnt/nfs\\040share nfs4 rw 0 0\n"
                             "//host/share /home/ann/Share cifs rw 0 0\n"
                             "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
                             "systemd-1 /auto autofs rw 0 0\n"
                             "short line\n";
    const QList<MountEntry> mounts = SearchScopes::parseMountTable(table);
    ASSERT_EQ(mounts.size(), 9);
    EXPECT_EQ(mounts[3].mountPoint, QByteArray("/media/My Disk"));
    EXPECT_EQ(mounts[5].type, QByteArray("nfs4"));

    using Scope = SearchScopes::Scope;
    const QSet<QByteArray> pseudo{"/sys", "/proc", "/sys/fs/cgroup", "/auto"};
    // The gvfs mount counts as network although its type begins with fuse, and /home/ann/Share
    // counts although it lies inside the home folder.
    const QSet<QByteArray> network{"/mnt/nfs share", "/home/ann/Share", "/run/user/1000/gvfs"};
    // Network mounts are pruned unless the Network scope is chosen, when they become roots
    // themselves; pseudo file systems are pruned in each case, even with no scope. The local disk
    // under /media is in neither list, so the Computer walk reaches it from "/".
    struct Case {
        QList<Scope> scopes;
        QList<QByteArray> roots;
        QSet<QByteArray> pruned;
    } cases[] = {
        {{Scope::Home}, {"/home/ann"}, pseudo + network},
        {{Scope::Computer}, {"/"}, pseudo + network},
        {{Scope::Network}, {"/mnt/nfs share", "/home/ann/Share", "/run/user/1000/gvfs"}, pseudo},
        {{Scope::Home, Scope::Network}, {"/home/ann", "/mnt/nfs share", "/home/ann/Share", "/run/user/1000/gvfs"},
         pseudo},
        {{}, {}, pseudo},
    };
    for (const Case &c : cases) {
        // The home folder is passed with a trailing slash and is expected back as "/home/ann"
        // without it.
        const SearchPlan plan = SearchScopes::plan(c.scopes, mounts, "/home/ann/");
        EXPECT_EQ(plan.roots, c.roots);
        EXPECT_EQ(plan.pruned, c.pruned);
    }
}

TEST_F(FileSearchTest, IndexFindsWhatItHoldsWithinTheRoot)
{
    const QString program = FileSearch::indexProgram();
    const QString updatedb = QStandardPaths::findExecutable(QStringLiteral("updatedb.plocate"),
                                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (program.isEmpty() || updatedb.isEmpty())
        GTEST_SKIP() << "plocate is not installed";
    QTemporaryDir dbDir;
    const QString tree = path("tree");
    const QString name = QStringLiteral("odd [1] * name\\.tif");
    const QString hit = makeFile(QStringLiteral("tree/a/") + name);
    const QString other = makeFile(QStringLiteral("tree/b/") + name);
    makeFile(QStringLiteral("tree/a/x") + name);
    makeFile(QStringLiteral("tree/a/") + name + QStringLiteral("x"));
    makeFolder(QStringLiteral("tree/a/c/") + name);
    makeFile(QStringLiteral("tree/ab/") + name); // beside the root, though its path starts alike
    const QString db = dbDir.filePath(QStringLiteral("index.db"));
    QProcess build;
    // The database goes to a file of its own and covers just the test tree, so the system's index
    // is neither needed nor touched.
    build.start(updatedb, {QStringLiteral("-o"), db, QStringLiteral("-U"), tree, QStringLiteral("--require-visibility"),
                           QStringLiteral("no")});
    ASSERT_TRUE(build.waitForFinished(30000));
    ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::remove(other)) << "the index now names a file that is gone";

    FileSearch search(name);
    search.setIndexDatabase(db);
    // With each folder refused, the walk can add nothing, so the hit below can only have come from
    // the index.
    search.setDirectoryOpener([](const QByteArray &) -> DIR * { return nullptr; }); // the index alone
    search.setSearchRoots({path("tree/a")});
    ASSERT_TRUE(search.execute());
    processEventsUntil([&] { return search.isGatheringComplete(); }, 20000);
    // Of the indexed entries, the longer names, the folder of the same name, and the files in
    // tree/b and tree/ab drop out. The last shows that the root is compared by whole folder names,
    // not by leading characters.
    EXPECT_EQ(search.resultPaths(), QStringList{hit});

}

TEST(FileSearchIndexPattern, EveryMetacharacterIsLiteral)
{
    // Most special characters become a bracket set of one, so "." turns into "[.]" and "]" into
    // "[]]". "^" is escaped with a backslash instead, because at the start of a set it would
    // negate it. The outer "^" and "$" tie the pattern to the whole name.
    EXPECT_EQ(FileSearch::indexPatternForFileName(QStringLiteral("a.b*[c]^$\\é")),
              QStringLiteral("^a[.]b[*][[]c[]]\\^[$][\\]é$"));
}
