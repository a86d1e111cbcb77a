// kestora-bench-collect: how fast a collect copies, and a collect of a collection file from the
// command line.
//
//   kestora-bench-collect --generate DIR [--gb N]
//       Generates a collection of about N GB (default 1) in a few thousand files under DIR —
//       Illustrator documents placing linked images and using fonts copied into a font folder of
//       its own —, scans it, then times the collect's copying (from the worker's start to the end
//       of its copying) against `cp -a` of the same files into a new folder on the same file
//       system, five times each, alternating. Prints the medians and their ratio, then the
//       medians of the processor time each took (the whole collect, main thread included, and
//       the cp process) and their ratio, which a loaded machine inflates less.
//   kestora-bench-collect COLLECTION DEST
//       Scans the collection file's documents and collects them into DEST with the registered
//       defaults, revealing nothing and going on at every confirmation; prints the copy log, one
//       line per file, and names on the error stream the files the folder lacks. Exit 0: every
//       file is in the folder; 1: a file failed, an entry's file can't be found or the collect was
//       refused; 2: bad arguments.

#include "app/DefaultsTable.h"
#include "document/CollectOperation.h"
#include "document/CollectionFile.h"
#include "document/CollectionTree.h"
#include "document/ScanOrchestrator.h"
#include "document/StatusSheet.h"
#include "inspection/VDDocumentScanner.h"
#include "platform/core/Defaults.h"
#include "platform/core/MainThread.h"
#include "platform/files/Files.h"
#include "platform/fonts/FontRegistry.h"
#include "tests/support/fixtures/DocumentFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace files = kestora::platform::files;
using kestora::platform::Defaults;

namespace {

constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// A collection without a window: its documents, its tree, and the scan's calls into it.
class BenchHost : public ScanHost {
public:
    QObject *scanDocumentObject() const override { return const_cast<QObject *>(&document); }
    KSDocFileList scanDocFiles() const override { return docFiles; }
    KSDocFileRef scanCurrDocFile() const override { return {}; }
    QString scanSortKey() const override { return QStringLiteral("SortByName"); }
    void scanUpdateCollectionFiles() override { rebuild(); }
    void scanMarkEdited() override {}

    void rebuild()
    {
        scanDocFilesForErrors(docFiles, resolvedCollectionFolderNames(*defaults));
        tree.rebuild(docFiles);
    }

    QObject document;
    KSDocFileList docFiles;
    CollectionTree tree;
    const Defaults *defaults = nullptr;
};

// Goes on at every question, shows nothing, reports alerts on the error stream.
class BatchPrompts : public CollectPrompts {
public:
    bool confirm(const QString &, const QString &, const QString &, const QString &) override { return true; }
    QString chooseDestination(const QString &, const QString &, const QString &) override { return {}; }
    void showAlert(const QString &title, const QString &message, const QString &) override
    {
        say(title + QStringLiteral(": ") + message);
        ++alerts;
    }
    bool revealFolder(const QString &) override { return true; }
    void beep() override {}
    int alerts = 0;
};

// A scanned collection and what collects it.
class BenchCollection {
public:
    explicit BenchCollection(const QString &defaultsPath)
        : defaults(defaultsPath), queue(&host.document), orchestrator(host, sheet, queue, &defaults),
          collect(prompts, sheet, queue, &defaults)
    {
        kestora::app::KSRegisterDefaults(defaults);
        host.defaults = &defaults;
        defaults.setBool(kRevealFolderAfterCollectionKey, false);
        collect.setFinishedHandler([this](const CollectResult &r) {
            result = r;
            done = true;
        });
    }

    void add(const QString &path)
    {
        host.docFiles.push_back(KSDocFile::docFileWithPath(path, KSDocTypeDocument));
    }

    void scan()
    {
        kestora::inspection::ScannerServices services = kestora::inspection::ScannerServices::standard();
        services.defaults = &defaults;
        kestora::inspection::ScopedScannerServices scope(std::move(services));
        orchestrator.scanDocumentsInArray(host.docFiles);
        drain();
        host.rebuild();
    }

    CollectOperation::Request request() const
    {
        CollectOperation::Request request;
        request.docFiles = host.docFiles;
        request.collFiles = host.tree.collFiles();
        request.totalCollSize = host.tree.totalCollSize();
        request.displayName = QStringLiteral("Bench");
        request.windowTitle = request.displayName;
        return request;
    }

    // Collects into destination and waits for the end.
    CollectResult collectTo(const QString &destination)
    {
        done = false;
        const CollectOperation::Request request = this->request();
        if (CollectOperation::hasErrors(request.docFiles))
            say(QStringLiteral("note: a document carries a warning or an error; going on"));
        collect.collectToPath(request, destination);
        drain();
        return done ? result : CollectResult{};
    }

    // Waits as the application's event loop does, asleep until the worker hands something over:
    // a loop that keeps asking for events would take a core and the event queue's lock from the
    // worker it measures. The timer wakes it to look at the queue now and then.
    void drain()
    {
        QTimer wake;
        wake.start(5);
        while (queue.isBusy() || kestora::platform::Worker::runningCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    Defaults defaults;
    BenchHost host;
    StatusSheetModel sheet;
    DocumentRunQueue queue;
    ScanOrchestrator orchestrator;
    BatchPrompts prompts;
    CollectOperation collect;
    CollectResult result;
    bool done = false;
};

QString logWithLineFeeds(QString log)
{
    log.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return log;
}

// --- COLLECTION DEST -----------------------------------------------------------------------------

int collectCollectionFile(const QString &collectionPath, const QString &destination)
{
    QFile file(collectionPath);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read %1: %2").arg(collectionPath, file.errorString()));
        return 1;
    }
    const auto contents = CollectionFile::read(file.readAll());
    if (!contents) {
        say(QStringLiteral("%1 is no collection file: %2").arg(collectionPath, contents.error().message));
        return 1;
    }
    QTemporaryDir scratch;
    BenchCollection collection(scratch.filePath(QStringLiteral("defaults.ini")));
    collection.host.docFiles = contents->docFiles;
    collection.scan();
    // The collection's own settings name the instructions file and fill it.
    CollectOperation::Request request;
    request.docFiles = collection.host.docFiles;
    request.collFiles = collection.host.tree.collFiles();
    request.totalCollSize = collection.host.tree.totalCollSize();
    request.settings = contents->settings;
    request.displayName = QFileInfo(collectionPath).fileName();
    request.windowTitle = QFileInfo(collectionPath).completeBaseName();
    collection.done = false;
    collection.collect.collectToPath(request, QFileInfo(destination).absoluteFilePath());
    collection.drain();
    const CollectResult &result = collection.result;
    std::fputs(qPrintable(logWithLineFeeds(result.copyLog)), stdout);
    std::fflush(stdout);
    for (const QString &missing : result.missingFiles)
        say(QStringLiteral("missing from the folder: ") + missing);
    return collection.done && result.isComplete() ? 0 : 1;
}

// --- --generate DIR [--gb N] ---------------------------------------------------------------------

struct Generated {
    QStringList documents;
    quint64 bytes = 0;
    int files = 0;
};

bool copyFontFiles(const QString &fontsDir, QStringList &fontNames, Generated &generated)
{
    // Type 1 fonts bring a printer-font file (the outline) beside their metrics; TrueType fonts
    // are one file.
    struct Font {
        const char *name;
        const char *file;
        const char *printerFile;
    };
    const Font fonts[] = {
        {"NimbusSans-Regular", "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm",
         "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"},
        {"NimbusSans-Bold", "/usr/share/fonts/type1/urw-base35/NimbusSans-Bold.afm",
         "/usr/share/fonts/type1/urw-base35/NimbusSans-Bold.t1"},
        {"NimbusRoman-Regular", "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.afm",
         "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1"},
        {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr},
        {"DejaVuSans-Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", nullptr},
        {"LiberationSerif", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", nullptr},
    };
    for (const Font &font : fonts) {
        bool copied = true;
        for (const char *source : {font.file, font.printerFile}) {
            if (!source)
                continue;
            const QString target = fontsDir + QLatin1Char('/') + QFileInfo(QString::fromUtf8(source)).fileName();
            if (!QFile::exists(source) || !QFile::copy(QString::fromUtf8(source), target)) {
                copied = false;
                continue;
            }
            generated.bytes += quint64(QFileInfo(target).size());
            ++generated.files;
        }
        if (copied)
            fontNames << QString::fromUtf8(font.name);
    }
    return !fontNames.isEmpty();
}

bool writeFontConfig(const QString &configDir, const QString &fontsDir, QString *configPath)
{
    QDir().mkpath(configDir);
    *configPath = configDir + QStringLiteral("/fonts.conf");
    const QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                        "<fontconfig>\n  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n</fontconfig>\n")
                             .arg(fontsDir.toHtmlEscaped(), (configDir + QStringLiteral("/cache")).toHtmlEscaped());
    QFile file(*configPath);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
}

// Documents, images and fonts of about targetBytes under sourceDir: 40 documents each placing
// 50 images (2,000 images) and using two of the fonts.
bool generate(const QString &sourceDir, const QString &configDir, double targetBytes, Generated &generated)
{
    const QString linksDir = sourceDir + QStringLiteral("/Links");
    const QString fontsDir = sourceDir + QStringLiteral("/Fonts");
    QDir().mkpath(linksDir);
    QDir().mkpath(fontsDir);
    QStringList fontNames;
    if (!copyFontFiles(fontsDir, fontNames, generated)) {
        say(QStringLiteral("no font files found to copy (fonts-urw-base35, fonts-dejavu-core)"));
        return false;
    }
    QString configPath;
    if (!writeFontConfig(configDir, fontsDir, &configPath))
        return false;
    QString error;
    std::shared_ptr<kestora::platform::FontRegistry> registry =
        kestora::platform::FontRegistry::fromConfigFile(configPath, &error);
    if (!registry) {
        say(QStringLiteral("font configuration: ") + error);
        return false;
    }
    kestora::platform::FontRegistry::setShared(registry);

    constexpr int kDocuments = 40;
    constexpr int kImagesPerDocument = 50;
    constexpr int kImages = kDocuments * kImagesPerDocument;
    const double budget = std::max(0.0, targetBytes - double(generated.bytes));
    // Documents take a tenth, images the rest; the sizes vary around the mean.
    const auto documentSize = std::size_t(budget * 0.1 / kDocuments);
    const auto imageMean = std::size_t(budget * 0.9 / kImages);
    const std::string pool = kestora::test::mixedContent(std::max<std::size_t>(imageMean * 2, 1 << 20) + 4096, 7);

    for (int i = 0; i < kImages; ++i) {
        const std::size_t size = imageMean / 2 + (std::size_t(i) * 7919) % (imageMean + 1);
        const QString image = QStringLiteral("%1/image-%2.tif").arg(linksDir).arg(i, 4, 10, QLatin1Char('0'));
        if (!kestora::test::writeBytes(image, std::string_view(pool).substr(std::size_t(i) % 4096, size)))
            return false;
        generated.bytes += size;
        ++generated.files;
    }
    for (int d = 0; d < kDocuments; ++d) {
        kestora::test::EpsFixture document(kestora::test::LineEnd::CR);
        document.setIllustratorCreator("8.0");
        document.addDocumentFonts({fontNames.at(d % fontNames.size()).toStdString(),
                                   fontNames.at((d + 1) % fontNames.size()).toStdString()});
        std::vector<std::string> placed;
        for (int k = 0; k < kImagesPerDocument; ++k)
            placed.push_back(QStringLiteral("%1/image-%2.tif")
                                 .arg(linksDir)
                                 .arg(d * kImagesPerDocument + k, 4, 10, QLatin1Char('0'))
                                 .toStdString());
        document.addDocumentFiles(placed);
        document.addRawBody(std::string_view(pool).substr(std::size_t(d) * 13 % 4096,
                                                          std::min(documentSize, pool.size() - 4096)));
        const QString path = QStringLiteral("%1/Document-%2.ai").arg(sourceDir).arg(d, 2, 10, QLatin1Char('0'));
        if (!document.write(path))
            return false;
        generated.documents << path;
        generated.bytes += quint64(QFileInfo(path).size());
        ++generated.files;
    }
    return true;
}

// User and system time of this process (RUSAGE_SELF) or of its waited-for children.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int benchmark(const QString &dir, double gigabytes)
{
    if (!QDir().mkpath(dir)) {
        say(QStringLiteral("cannot make %1").arg(dir));
        return 1;
    }
    const std::optional<quint64> free = files::freeSpace(dir);
    if (free && double(*free) < 3.0 * gigabytes * kGigabyte) {
        const double lowered = double(*free) / 3.0 / kGigabyte * 0.95;
        say(QStringLiteral("%1 has room for %2 GB only; %3 GB need three times that. Lowering to %4 GB.")
                .arg(dir)
                .arg(double(*free) / kGigabyte, 0, 'f', 2)
                .arg(gigabytes)
                .arg(lowered, 0, 'f', 2));
        gigabytes = lowered;
    }
    if (gigabytes < 0.001) {
        say(QStringLiteral("not enough room in %1").arg(dir));
        return 1;
    }
    const QString runDir = QDir(dir).filePath(QStringLiteral("kestora-bench-collect-%1").arg(::getpid()));
    const QString sourceDir = runDir + QStringLiteral("/source");
    const QString outDir = runDir + QStringLiteral("/out");
    QDir().mkpath(outDir);
    Generated generated;
    say(QStringLiteral("generating %1 GB in %2").arg(gigabytes).arg(sourceDir));
    if (!generate(sourceDir, runDir + QStringLiteral("/fontconfig"), gigabytes * kGigabyte, generated)) {
        QDir(runDir).removeRecursively();
        return 1;
    }
    BenchCollection collection(runDir + QStringLiteral("/defaults.ini"));
    collection.defaults.setBool(kIncludeInstructionsKey, true);
    for (const QString &document : generated.documents)
        collection.add(document);
    collection.scan();
    if (qEnvironmentVariableIsSet("KESTORA_BENCH_VERBOSE")) {
        for (const KSDocFileRef &doc : collection.host.docFiles)
            say(doc->name() + QStringLiteral(": ") + QString::number(doc->statusLevel()) + QStringLiteral(" ")
                + doc->statusMessage() + QStringLiteral(" children ") + QString::number(doc->numberOfAllChildren()));
    }
    const int documents = int(collection.host.tree.documentsGroup()->numberOfChildren());
    const int images = int(collection.host.tree.imagesGroup()->numberOfChildren());
    const int fonts = int(collection.host.tree.fontsGroup()->numberOfChildren());
    say(QStringLiteral("generated %1 files, %2 MB; scanned: %3 documents, %4 images, %5 font files to collect (%6 MB)")
            .arg(generated.files)
            .arg(double(generated.bytes) / 1048576.0, 0, 'f', 1)
            .arg(documents)
            .arg(images)
            .arg(fonts)
            .arg(double(collection.host.tree.totalCollSize()) / 1048576.0, 0, 'f', 1));

    // KESTORA_BENCH_COLLECTION_FILE: also save the scanned collection there (for trying the
    // COLLECTION DEST form on it; the generated files are then kept).
    const QString saveAs = qEnvironmentVariable("KESTORA_BENCH_COLLECTION_FILE");
    if (!saveAs.isEmpty()) {
        const auto bytes = CollectionFile::write(CollectionSettings{}, collection.host.docFiles);
        QFile out(saveAs);
        if (!bytes || !out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size())
            say(QStringLiteral("could not save the collection to ") + saveAs);
    }

    std::vector<double> collectTimes;
    std::vector<double> cpTimes;
    std::vector<double> collectCpu;
    std::vector<double> cpCpu;
    int status = 0;
    // Five rounds: on a busy machine a round now and then waits for the disk, and the median
    // of five leaves such a round out on either side.
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds && status == 0; ++round) {
        ::sync();
        const QString collectDest = outDir + QStringLiteral("/collect-%1").arg(round);
        const double selfBefore = cpuSeconds(RUSAGE_SELF);
        const CollectResult result = collection.collectTo(collectDest);
        collectCpu.push_back(cpuSeconds(RUSAGE_SELF) - selfBefore);
        if (!result.isComplete()) {
            say(QStringLiteral("the collect did not copy every file (%1 failed, %2 missing from the folder)")
                    .arg(result.failed)
                    .arg(result.missingFiles.size()));
            status = 1;
            break;
        }
        collectTimes.push_back(result.copySeconds);
        QDir(collectDest).removeRecursively();

        ::sync();
        const QString cpDest = outDir + QStringLiteral("/cp-%1").arg(round);
        QElapsedTimer timer;
        const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        timer.start();
        const int cp = QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), sourceDir, cpDest});
        cpTimes.push_back(double(timer.nsecsElapsed()) / 1e9);
        cpCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - childrenBefore);
        if (cp != 0) {
            say(QStringLiteral("cp -a failed"));
            status = 1;
        }
        QDir(cpDest).removeRecursively();

        // The platform copy alone, file after file on this thread: what the collect adds to it.
        ::sync();
        const QString plainDest = outDir + QStringLiteral("/plain-%1").arg(round);
        QDir().mkpath(plainDest);
        const std::vector<CollectItem> items = collection.collect.makePlan(collection.request(), plainDest).items;
        timer.restart();
        for (const CollectItem &item : items)
            files::copyItem(item.path, plainDest + QLatin1Char('/') + QFileInfo(item.path).fileName());
        say(QStringLiteral("round %1: platform copy alone %2 s").arg(round + 1).arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 3));
        QDir(plainDest).removeRecursively();
        say(QStringLiteral("round %1: collect %2 s (cpu %3 s), cp -a %4 s (cpu %5 s)")
                .arg(round + 1)
                .arg(collectTimes.back(), 0, 'f', 3)
                .arg(collectCpu.back(), 0, 'f', 3)
                .arg(cpTimes.back(), 0, 'f', 3)
                .arg(cpCpu.back(), 0, 'f', 3));
    }
    if (saveAs.isEmpty())
        QDir(runDir).removeRecursively();
    else
        say(QStringLiteral("kept %1 for %2").arg(sourceDir, saveAs));
    kestora::platform::FontRegistry::setShared(nullptr);
    if (status != 0)
        return status;
    const double collectSeconds = median(collectTimes);
    const double cpSeconds = median(cpTimes);
    std::printf("collect-seconds: %.3f\ncp-seconds: %.3f\nratio: %.3f\n", collectSeconds, cpSeconds,
                cpSeconds > 0 ? collectSeconds / cpSeconds : 0.0);
    const double collectCpuSeconds = median(collectCpu);
    const double cpCpuSeconds = median(cpCpu);
    std::printf("collect-cpu-seconds: %.3f\ncp-cpu-seconds: %.3f\ncpu-ratio: %.3f\n", collectCpuSeconds, cpCpuSeconds,
                cpCpuSeconds > 0 ? collectCpuSeconds / cpCpuSeconds : 0.0);
    return 0;
}

int usage()
{
    say(QStringLiteral("usage: kestora-bench-collect --generate DIR [--gb N]\n"
                       "       kestora-bench-collect COLLECTION DEST"));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--generate")) {
        if (args.size() != 2 && args.size() != 4)
            return usage();
        double gigabytes = 1.0;
        if (args.size() == 4) {
            bool ok = false;
            gigabytes = args.at(3).toDouble(&ok);
            if (args.at(2) != QLatin1String("--gb") || !ok || gigabytes <= 0)
                return usage();
        }
        return benchmark(args.at(1), gigabytes);
    }
    if (args.size() != 2 || args.first().startsWith(QLatin1String("--")))
        return usage();
    return collectCollectionFile(args.at(0), args.at(1));
}
