// kestora-bench-info DIR [--vs-pdftoppm]
//     Asks the record manager for the records of every file in DIR at once, as fast arrowing
//     through a list would, waits until every record has announced both of its loads, and prints
//     "files:", "failed:" (files whose information or preview load failed, or that got no
//     preview), "seconds:", "threads-peak:" (the most threads the process ran at once) and
//     "peak-rss-mb:".
//     With --vs-pdftoppm it also times, over the PDF and Illustrator files of DIR that carry no
//     XMP thumbnail, the manager's previews against `pdftoppm -singlefile -scale-to 615 -png`
//     run one process per core, three times each, and prints "pdftoppm-files:",
//     "preview-seconds:", "pdftoppm-seconds:" (medians) and "ratio:" (preview over pdftoppm).

#include "bench/PeakMemory.h"
#include "inspection/KSDocFileInfoManager.h"
#include "inspection/VDXMPReader.h"
#include "inspection/XmpInfoKeys.h"
#include "model/KSDocFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using kestora::platform::Notification;

namespace {

const QStringList kDocumentSuffixes = {QStringLiteral("ai"), QStringLiteral("pdf"), QStringLiteral("eps"),
                                       QStringLiteral("indd"), QStringLiteral("qxp"), QStringLiteral("ps")};

int threadsNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return 0;
}

KSDocFileRef entryFor(const QString &path)
{
    const bool document = kDocumentSuffixes.contains(QFileInfo(path).suffix().toLower());
    return KSDocFile::docFileWithPath(path, document ? KSDocTypeDocument : KSDocTypeImage);
}

QStringList filesOf(const QString &dir)
{
    QStringList files;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files | QDir::Readable, QDir::Name))
        files.append(info.absoluteFilePath());
    return files;
}

struct RunResult {
    double seconds = 0;
    int failed = 0;
    int threadsPeak = 0;
};

// Asks manager for every file's record at once and runs the event loop until each has
// announced its information and its preview (or only its preview, when previewsOnly).
RunResult runManager(KSDocFileInfoManager &manager, const QStringList &files, bool previewsOnly)
{
    struct Progress {
        QString path;
        bool dataDone = false, previewDone = false, failed = false;
    };
    std::vector<KSDocFileRef> entries;
    for (const QString &file : files)
        entries.push_back(entryFor(file));

    QHash<const void *, Progress> progress;
    int finished = 0;
    RunResult result;
    const auto isFinished = [&](const Progress &p) { return p.previewDone && (previewsOnly || p.dataDone); };
    manager.registerForNotifications(&progress, [&](const Notification &n) {
        const auto found = progress.find(n.object);
        if (found == progress.end() || isFinished(*found))
            return;
        const auto *record = static_cast<const KSDocFileInfo *>(n.object);
        if (n.name == KSDocFileInfoDataIsAvailable || n.name == KSDocFileInfoDataFailed) {
            found->dataDone = true;
            const std::optional<KSInfoDictionary> info = record->info();
            if (!previewsOnly && (!info || info->isEmpty()))
                found->failed = true;
        } else {
            found->previewDone = true;
            if (n.name == KSDocFileInfoPreviewFailed || record->preview().isNull())
                found->failed = true;
        }
        if (isFinished(*found)) {
            ++finished;
            if (found->failed) {
                ++result.failed;
                std::fprintf(stderr, "failed: %s (%s)\n", qPrintable(found->path), qPrintable(record->description()));
            }
        }
    });

    // Counting threads reads /proc/self/status, which takes the process's memory-map lock that the
    // workers' image allocations need too: only the run that reports the peak pays for it, not
    // the previews timed against pdftoppm.
    QTimer sampler;
    sampler.setInterval(2);
    QObject::connect(&sampler, &QTimer::timeout, [&] { result.threadsPeak = std::max(result.threadsPeak, threadsNow()); });
    if (!previewsOnly)
        sampler.start();

    QElapsedTimer clock;
    clock.start();
    // Every record is made before any announcement can be delivered, so the records' addresses
    // stay unique for the run even though the cache may let the early ones go.
    for (const KSDocFileRef &entry : entries)
        progress.insert(manager.docFileInfoForDocFile(*entry).get(), Progress{entry->path()});
    while (finished < progress.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    result.seconds = clock.nsecsElapsed() / 1e9;
    result.threadsPeak = std::max(result.threadsPeak, threadsNow());
    manager.unregisterForNotifications(&progress);
    return result;
}

bool hasXmpThumbnail(const QString &path)
{
    const std::shared_ptr<VDXMPReader> reader = VDXMPReader::sharedReader();
    if (!reader)
        return false;
    const std::optional<QVariantMap> info = reader->infoAtPath(path);
    return info && !info->value(VDXMPThumbnailsKey).toList().isEmpty();
}

// pdftoppm over files, at most one process per core at a time; seconds, or a negative value
// when a run failed.
double runPdftoppm(const QStringList &files)
{
    QTemporaryDir out;
    const int parallel = std::max(1, QThread::idealThreadCount());
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> running;
    qsizetype next = 0;
    bool failed = false;
    while (next < files.size() || !running.empty()) {
        while (next < files.size() && int(running.size()) < parallel) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("pdftoppm"),
                           {QStringLiteral("-singlefile"), QStringLiteral("-scale-to"), QStringLiteral("615"), QStringLiteral("-png"),
                            files[next], out.filePath(QString::number(next))});
            running.push_back(std::move(process));
            ++next;
        }
        running.front()->waitForFinished(-1);
        if (running.front()->exitStatus() != QProcess::NormalExit || running.front()->exitCode() != 0)
            failed = true;
        running.erase(running.begin());
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    return failed ? -seconds : seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool vsPdftoppm = args.contains(QStringLiteral("--vs-pdftoppm"));
    QStringList dirs = args;
    dirs.removeAll(QStringLiteral("--vs-pdftoppm"));
    if (dirs.size() != 1 || !QFileInfo(dirs.first()).isDir()) {
        std::fprintf(stderr, "usage: kestora-bench-info DIR [--vs-pdftoppm]\n");
        return 2;
    }
    const QStringList files = filesOf(dirs.first());

    RunResult all;
    {
        KSDocFileInfoManager manager;
        all = runManager(manager, files, false);
    }
    std::printf("files: %lld\nfailed: %d\nseconds: %.3f\nthreads-peak: %d\npeak-rss-mb: %.1f\n", (long long)files.size(),
                all.failed, all.seconds, all.threadsPeak, kestora::bench::peakRssMb());
    if (!vsPdftoppm)
        return 0;

    QStringList pdfs;
    for (const QString &file : files) {
        const QString suffix = QFileInfo(file).suffix().toLower();
        if ((suffix == QStringLiteral("pdf") || suffix == QStringLiteral("ai")) && !hasXmpThumbnail(file))
            pdfs.append(file);
    }
    std::printf("pdftoppm-files: %lld\n", (long long)pdfs.size());
    if (pdfs.isEmpty())
        return 0;
    std::vector<double> ours, theirs;
    bool toolFailed = false;
    for (int run = 0; run < 3; ++run) {
        // A fresh manager each run, and no information loads, so only the previews are timed.
        KSDocFileInfoManager::Options options;
        options.sources.fileInfo = [](const QString &) { return std::optional<KSInfoDictionary>(KSInfoDictionary{}); };
        KSDocFileInfoManager manager(std::move(options));
        ours.push_back(runManager(manager, pdfs, true).seconds);
        const double tool = runPdftoppm(pdfs);
        toolFailed = toolFailed || tool < 0;
        theirs.push_back(std::abs(tool));
    }
    if (toolFailed)
        std::fprintf(stderr, "pdftoppm failed on some files\n");
    const double previewSeconds = median(ours), toolSeconds = median(theirs);
    std::printf("preview-seconds: %.3f\npdftoppm-seconds: %.3f\nratio: %.3f\n", previewSeconds, toolSeconds,
                toolSeconds > 0 ? previewSeconds / toolSeconds : 0.0);
    return 0;
}
