// kestora-bench-scan: the document scanner over files, and how its cost compares with inflating.
//
//   kestora-bench-scan [--set "KEY=VALUE"]... FILE...
//       Runs the application's document scanner (its registered defaults, each overridable with
//       --set, e.g. --set "Enable Deep Scanning=YES") on each file in turn and prints for each:
//           file: PATH
//           font: NAME        (one line per entry of the fonts list, in its order)
//           placed: PATH      (placed images)
//           embedded: PATH    (embedded images)
//           result: scanned | refused | unreadable
//           seconds: S        (the whole scan of the file, XMP reading and font look-ups included)
//       Why a document was read only in part or not at all goes to the error stream. Exit 0 when
//       every file got a result line.
//   kestora-bench-scan --generate DIR
//       Writes three large documents into DIR (a PDF-based Illustrator document with about 200 MB
//       of compressed private data, a legacy PostScript-based Illustrator document of similar
//       size, an EPS with a large binary preview; twenty fonts installed for them in DIR/Fonts)
//       and scans each in a child process, printing "generated: PATH", the child's lines and
//       "peak-rss-mb: N" of the child; for the PDF-based document also "inflate-seconds: S" (zlib
//       inflating the same compressed bytes in one pass into a buffer allocated beforehand) and
//       "ratio: R" (scan seconds / inflate seconds). Goals: ratio at most 1.5; peak memory at
//       most the compressed plus inflated private data plus 64 MB.

#include "ScanBenchFixtures.h"

#include "app/DefaultsTable.h"
#include "inspection/VDDocumentScanner.h"
#include "platform/core/Defaults.h"
#include "platform/fonts/FontRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using kestora::platform::Defaults;

namespace {

// The child of --generate finds the fixture fonts through this fontconfig file.
constexpr const char *kFontConfigVariable = "KESTORA_BENCH_SCAN_FONT_CONFIG";

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void print(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

int usage()
{
    say(QStringLiteral("usage: kestora-bench-scan [--set \"KEY=VALUE\"]... FILE...\n"
                       "       kestora-bench-scan --generate DIR"));
    return 2;
}

// "YES" and "NO" as the defaults write booleans, numbers as numbers, anything else as text.
QVariant defaultsValue(const QString &text)
{
    if (text == QLatin1String("YES"))
        return true;
    if (text == QLatin1String("NO"))
        return false;
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber)
        return number;
    return text;
}

// --- FILE... -------------------------------------------------------------------------------------

int scanFiles(const QStringList &settings, const QStringList &files)
{
    if (const char *config = std::getenv(kFontConfigVariable)) {
        QString error;
        std::shared_ptr<kestora::platform::FontRegistry> registry =
            kestora::platform::FontRegistry::fromConfigFile(QString::fromLocal8Bit(config), &error);
        if (!registry) {
            say(QStringLiteral("font configuration: ") + error);
            return 1;
        }
        kestora::platform::FontRegistry::setShared(registry);
    }
    QTemporaryDir scratch;
    Defaults defaults(scratch.filePath(QStringLiteral("defaults.ini")));
    kestora::app::KSRegisterDefaults(defaults);
    for (const QString &setting : settings) {
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return usage();
        defaults.setObject(defaultsValue(setting.mid(equals + 1)), setting.left(equals));
    }
    kestora::inspection::ScannerServices services = kestora::inspection::ScannerServices::standard();
    services.defaults = &defaults;
    const kestora::inspection::ScopedScannerServices scope(std::move(services));

    int results = 0;
    for (const QString &file : files) {
        print(QStringLiteral("file: ") + file);
        std::fflush(stdout);
        QObject document;
        kestora::inspection::ScanLists lists;
        kestora::inspection::ScanDetails details;
        QElapsedTimer timer;
        timer.start();
        const bool accepted = VDQNScanDocumentAtPath(&document, file, lists, &details);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        for (const KSDocFileRef &font : lists.fonts)
            print(QStringLiteral("font: ") + font->name());
        for (const KSDocFileRef &image : lists.placed)
            print(QStringLiteral("placed: ") + image->path());
        for (const KSDocFileRef &image : lists.embedded)
            print(QStringLiteral("embedded: ") + image->path());
        const char *result = !accepted ? "refused" : details.couldNotRead ? "unreadable" : "scanned";
        print(QStringLiteral("result: ") + QLatin1String(result));
        print(QStringLiteral("seconds: %1").arg(seconds, 0, 'f', 3));
        for (const QString &note : details.notes)
            say(file + QStringLiteral(": ") + note);
        std::fflush(stdout);
        ++results;
    }
    return results == files.size() ? 0 : 1;
}

// --- --generate DIR ------------------------------------------------------------------------------

struct ChildScan {
    QStringList lines;
    double seconds = -1;
    double peakMegabytes = 0;
    bool ok = false;
};

// Scans path in a child process (this program), reading its lines and its peak memory.
ChildScan scanInChild(const QString &program, const QString &path, const QString &fontConfig)
{
    ChildScan scan;
    int output[2];
    if (::pipe(output) != 0)
        return scan;
    const QByteArray programBytes = QFile::encodeName(program);
    const QByteArray pathBytes = QFile::encodeName(path);
    const QByteArray configBytes = QFile::encodeName(fontConfig);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::setenv(kFontConfigVariable, configBytes.constData(), 1);
        ::execl(programBytes.constData(), programBytes.constData(), pathBytes.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    if (child < 0) {
        ::close(output[0]);
        return scan;
    }
    QByteArray text;
    char buffer[65'536];
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, n);
    }
    ::close(output[0]);
    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    scan.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    scan.peakMegabytes = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        scan.lines << line;
        if (line.startsWith(QLatin1String("seconds: ")))
            scan.seconds = line.mid(9).toDouble();
    }
    return scan;
}

// zlib alone over the same compressed bytes, in one pass into a buffer allocated beforehand.
double inflateSeconds(const std::string &compressed, std::size_t inflatedSize)
{
    const std::unique_ptr<unsigned char[]> out(new unsigned char[inflatedSize + 1]);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return -1;
    QElapsedTimer timer;
    timer.start();
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = out.get();
    stream.avail_out = uInt(inflatedSize + 1);
    const int rc = inflate(&stream, Z_FINISH);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const bool complete = rc == Z_STREAM_END && stream.total_out == inflatedSize;
    inflateEnd(&stream);
    return complete ? seconds : -1;
}

int generate(const QString &program, const QString &dirPath)
{
    const QDir dir(dirPath);
    if (!QDir().mkpath(dirPath)) {
        say(QStringLiteral("cannot make %1").arg(dirPath));
        return 1;
    }
    QStringList fontNames;
    QString error;
    const QString fontConfig = dir.filePath(QStringLiteral("Fonts/fonts.conf"));
    if (!kestora::bench::installFixtureFonts(dir.filePath(QStringLiteral("Fonts")), fontConfig, fontNames, &error)) {
        say(error);
        return 1;
    }

    int status = 0;
    const auto report = [&](const QString &path, const ChildScan &scan) {
        print(QStringLiteral("generated: ") + path);
        for (const QString &line : scan.lines)
            print(line);
        print(QStringLiteral("peak-rss-mb: %1").arg(qRound64(scan.peakMegabytes)));
        if (!scan.ok) {
            say(QStringLiteral("the scan of %1 did not end well").arg(path));
            status = 1;
        }
    };

    {
        kestora::bench::GeneratedPdf pdf;
        const QString path = dir.filePath(QStringLiteral("Large PDF-based.ai"));
        say(QStringLiteral("writing %1").arg(path));
        if (!kestora::bench::writeIllustratorPdf(path, fontNames, 200u * 1024 * 1024, pdf, &error)) {
            say(error);
            return 1;
        }
        const ChildScan scan = scanInChild(program, path, fontConfig);
        report(path, scan);
        const double inflate = inflateSeconds(pdf.compressed, pdf.inflatedSize);
        print(QStringLiteral("inflate-seconds: %1").arg(inflate, 0, 'f', 3));
        print(QStringLiteral("ratio: %1").arg(inflate > 0 ? scan.seconds / inflate : 0.0, 0, 'f', 3));
        say(QStringLiteral("private data: %1 MB compressed, %2 MB inflated; memory goal %3 MB")
                .arg(double(pdf.compressed.size()) / 1048576.0, 0, 'f', 1)
                .arg(double(pdf.inflatedSize) / 1048576.0, 0, 'f', 1)
                .arg(double(pdf.compressed.size() + pdf.inflatedSize) / 1048576.0 + 64.0, 0, 'f', 1));
        if (inflate <= 0)
            status = 1;
    }
    {
        const QString path = dir.filePath(QStringLiteral("Large legacy.ai"));
        say(QStringLiteral("writing %1").arg(path));
        if (!kestora::bench::writeLegacyIllustrator(path, fontNames, 200u * 1024 * 1024, &error)) {
            say(error);
            return 1;
        }
        report(path, scanInChild(program, path, fontConfig));
    }
    {
        const QString path = dir.filePath(QStringLiteral("Large preview.eps"));
        say(QStringLiteral("writing %1").arg(path));
        if (!kestora::bench::writeEpsWithPreview(path, fontNames, 150u * 1024 * 1024, &error)) {
            say(error);
            return 1;
        }
        report(path, scanInChild(program, path, fontConfig));
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--generate")) {
        if (args.size() != 2)
            return usage();
        return generate(QCoreApplication::applicationFilePath(), args.at(1));
    }
    QStringList settings;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--set")) {
            if (i + 1 >= args.size())
                return usage();
            settings << args.at(++i);
        } else if (args.at(i).startsWith(QLatin1String("--"))) {
            return usage();
        } else {
            files << args.at(i);
        }
    }
    if (files.isEmpty())
        return usage();
    return scanFiles(settings, files);
}
