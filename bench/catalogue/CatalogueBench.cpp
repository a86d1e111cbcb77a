// kestora-bench-catalogue DIR [--copies N]
//     Indexes every font file under DIR into a fresh catalogue (with --copies N, DIR's files
//     repeated under N folders of a temporary tree, hard-linked where the file system allows, so
//     that the machine's own fonts give a measurable total), and runs fc-scan on exactly the files
//     the catalogue's walk took, given as arguments in batches. Both 5 times; prints the medians
//     "fonts:" (rows stored), "seconds:", "fc-scan-seconds:" and "ratio:" (catalogue / fc-scan).
//     Then "search-ms:": the count plus the first window of 300 rows, median of 5, for a search
//     that matches nothing and one that matches a quarter of 100,000 generated rows.

#include "app/catalog/AssetsDatabase.h"
#include "app/catalog/FontFolderScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace kestora;

namespace {

constexpr int kRuns = 5;
constexpr int kFcScanBatch = 200;
constexpr int kGeneratedRows = 100000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// DIR's regular files under copy-1 … copy-N of root; answers how many files were placed.
long long replicate(const QString &dir, const QString &root, int copies)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    long long placed = 0;
    for (int c = 1; c <= copies; ++c) {
        const QString copy = root + QStringLiteral("/copy-%1/").arg(c);
        for (const QString &file : files) {
            const QString target = copy + file;
            QDir().mkpath(QFileInfo(target).path());
            const QByteArray from = QFile::encodeName(dir + u'/' + file);
            if (::link(from.constData(), QFile::encodeName(target).constData()) == 0
                || QFile::copy(dir + u'/' + file, target))
                ++placed;
        }
    }
    return placed;
}

struct ScanRun {
    double seconds = 0;
    qint64 fonts = 0;
    QStringList taken;
};

ScanRun scanInto(const QString &root)
{
    QTemporaryDir support;
    catalog::AssetsDatabase catalogue(support.path(), support.path());
    platform::Database *db = catalogue.database();
    ScanRun run;
    if (!db)
        return run;
    db->executeUpdate(QStringLiteral("DELETE FROM font_directories"));
    db->executeUpdate(QStringLiteral("INSERT INTO font_directories (directoryPath, recurse) VALUES (?, 'T')"), {root});
    catalog::FontFolderScan scan(*db);
    scan.setFileObserver([&](const QString &path) { run.taken << path; });
    QElapsedTimer timer;
    timer.start();
    scan.scanSavedDirectories();
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.fonts = catalogue.countFonts(QString());
    return run;
}

double runFcScan(const QStringList &files)
{
    QElapsedTimer timer;
    timer.start();
    for (qsizetype at = 0; at < files.size(); at += kFcScanBatch) {
        QProcess fcScan;
        fcScan.setStandardOutputFile(QProcess::nullDevice());
        fcScan.setStandardErrorFile(QProcess::nullDevice());
        fcScan.start(QStringLiteral("fc-scan"), QStringList{QStringLiteral("--format"), QStringLiteral("%{postscriptname}\n")}
                                                    + files.mid(at, kFcScanBatch));
        if (!fcScan.waitForFinished(-1))
            return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

// Count plus the first window, as the panel does when the search changes.
double searchMs(catalog::AssetsDatabase &catalogue, const QString &search)
{
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const qint64 count = catalogue.countFonts(search);
        const QList<QVariantMap> window = catalogue.fontsWindow(search, 0, 300);
        runs.push_back(timer.nsecsElapsed() / 1e6);
        if (count < window.size())
            std::fprintf(stderr, "count %lld below the window's %lld rows\n", (long long)count, (long long)window.size());
    }
    return median(runs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const qsizetype copiesAt = args.indexOf(QStringLiteral("--copies"));
    const int copies = copiesAt >= 0 ? args.value(copiesAt + 1).toInt() : 0;
    QStringList rest = args;
    if (copiesAt >= 0)
        rest.remove(copiesAt, std::min<qsizetype>(2, rest.size() - copiesAt));
    if (rest.size() != 1 || (copiesAt >= 0 && copies <= 0) || !QFileInfo(rest[0]).isDir()) {
        std::fprintf(stderr, "usage: kestora-bench-catalogue DIR [--copies N]\n");
        return 2;
    }
    const QString dir = QDir(rest[0]).absolutePath();

    QTemporaryDir tree;
    QString root = dir;
    if (copies > 0) {
        root = tree.path();
        std::fprintf(stderr, "placed %lld files under %d copies\n", replicate(dir, root, copies), copies);
    }

    std::vector<double> scans, fcScans;
    qint64 fonts = 0;
    QStringList taken;
    for (int i = 0; i < kRuns; ++i) {
        ScanRun run = scanInto(root);
        scans.push_back(run.seconds);
        fonts = run.fonts;
        taken = run.taken;
        fcScans.push_back(runFcScan(taken));
    }
    const double seconds = median(scans), fcSeconds = median(fcScans);
    std::printf("fonts: %lld\nseconds: %.3f\nfc-scan-seconds: %.3f\nratio: %.3f\n", (long long)fonts, seconds, fcSeconds,
                fcSeconds > 0 ? seconds / fcSeconds : 0.0);
    std::fprintf(stderr, "files taken: %lld\n", (long long)taken.size());

    QTemporaryDir support;
    catalog::AssetsDatabase catalogue(support.path(), support.path());
    platform::Database *db = catalogue.database();
    if (!db)
        return 1;
    db->executeStatements(QStringLiteral("BEGIN"));
    for (int i = 0; i < kGeneratedRows; ++i) {
        const QString name = i % 4 == 0 ? QStringLiteral("Quarter%1-Bold").arg(i, 6, 10, QLatin1Char('0'))
                                        : QStringLiteral("Family%1-Regular").arg(i, 6, 10, QLatin1Char('0'));
        catalog::upsertFont(*db, name, QStringLiteral("/fonts/%1/%2.otf").arg(i / 100).arg(name));
    }
    db->executeStatements(QStringLiteral("COMMIT"));
    std::printf("search-ms: none %.2f, quarter %.2f (of %d rows)\n", searchMs(catalogue, QStringLiteral("NoSuchFont")),
                searchMs(catalogue, QStringLiteral("quarter")), kGeneratedRows);
    return 0;
}
