// kestora-bench-locate --generate DIR [--files N]
//     Makes a tree of N empty files (default 1,000,000; fewer when DIR's file system lacks the
//     inodes or space) in nested folders, one of them named uniquely half-way through the tree.
// kestora-bench-locate DIR
//     After one untimed run of each, times the file-name search rooted at DIR to "gathering
//     complete" against `find DIR -name NAME`, alternating three times, and prints the medians
//     "search-seconds:", "find-seconds:", "ratio:" and "first-hit-seconds:", and whether an
//     index (plocate) was present.

#include "platform/files/FileSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

using kestora::platform::FileSearch;

namespace {

const QString kSoughtName = QStringLiteral("sought-unique-name.tif");
constexpr int kFilesPerFolder = 100;
constexpr int kFoldersPerFolder = 20;

long long fitFileCount(const QString &dir, long long wanted)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(dir).constData(), &fs) != 0)
        return wanted;
    // Each file takes an inode; folders add a few percent; keep a tenth of the room free.
    const long long inodes = (long long)fs.f_favail * 9 / 10;
    const long long blocks = (long long)fs.f_bavail * 9 / 10; // directory blocks
    const long long room = std::min(inodes, blocks * 16);
    if (fs.f_favail != 0 && room < wanted) {
        std::fprintf(stderr, "only room for %lld files in %s; making that many\n", room, qPrintable(dir));
        return std::max(0LL, room);
    }
    return wanted;
}

int generate(const QString &dir, long long files)
{
    QDir().mkpath(dir);
    files = fitFileCount(dir, files);
    const long long folders = std::max(1LL, (files + kFilesPerFolder - 1) / kFilesPerFolder);
    long long made = 0;
    for (long long f = 0; f < folders; ++f) {
        // Folder f sits under its parent folder f / kFoldersPerFolder: a wide, few-levels tree.
        QStringList parts;
        for (long long n = f; n > 0; n /= kFoldersPerFolder)
            parts.prepend(QStringLiteral("d%1").arg(n % kFoldersPerFolder));
        const QString folder = dir + u'/' + parts.join(u'/') + QStringLiteral("/f%1").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < kFilesPerFolder && made < files; ++i, ++made) {
            const QString name = made == files / 2 ? kSoughtName : QStringLiteral("file%1.tif").arg(made);
            const int fd = ::open(QFile::encodeName(folder + u'/' + name).constData(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0) {
                std::fprintf(stderr, "cannot make a file in %s\n", qPrintable(folder));
                return 1;
            }
            ::close(fd);
        }
    }
    std::printf("files: %lld\nfolders: %lld\nsought: %s\n", made, folders, qPrintable(kSoughtName));
    return 0;
}

struct SearchRun {
    double total = 0;
    double firstHit = -1;
    qsizetype hits = 0;
};

SearchRun runSearch(const QString &dir)
{
    FileSearch search(kSoughtName);
    search.setSearchRoots({dir});
    QElapsedTimer timer;
    SearchRun run;
    QObject::connect(&search, &FileSearch::updated, [&] {
        if (run.firstHit < 0)
            run.firstHit = timer.nsecsElapsed() / 1e9;
    });
    timer.start();
    if (!search.execute())
        return run;
    while (!search.isGatheringComplete())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    run.total = timer.nsecsElapsed() / 1e9;
    run.hits = search.resultCount();
    return run;
}

double runFind(const QString &dir)
{
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.start(QStringLiteral("find"), {dir, QStringLiteral("-name"), kSoughtName});
    find.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--generate")) {
        long long files = 1000000;
        const int at = int(args.indexOf(QStringLiteral("--files")));
        if (at >= 0 && at + 1 < args.size())
            files = args[at + 1].toLongLong();
        return generate(args[1], files);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kestora-bench-locate --generate DIR [--files N] | kestora-bench-locate DIR\n");
        return 2;
    }
    const QString dir = QDir(args[0]).absolutePath();
    runSearch(dir); // untimed: warms the caches for both
    runFind(dir);
    std::vector<double> searches, finds, firsts;
    qsizetype hits = 0;
    for (int i = 0; i < 3; ++i) {
        const SearchRun run = runSearch(dir);
        searches.push_back(run.total);
        firsts.push_back(run.firstHit);
        hits = run.hits;
        finds.push_back(runFind(dir));
    }
    const double s = median(searches), f = median(finds);
    std::printf("search-seconds: %.3f\nfind-seconds: %.3f\nratio: %.3f\nfirst-hit-seconds: %.3f\nhits: %lld\n"
                "index: %s\n",
                s, f, f > 0 ? s / f : 0.0, median(firsts), (long long)hits,
                FileSearch::indexProgram().isEmpty() ? "absent" : "plocate present");
    return 0;
}
