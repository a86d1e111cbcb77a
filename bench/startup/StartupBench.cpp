// kestora-bench-startup [RUNS]
//     Starts a private Xvfb, then launches the program (built beside this benchmark) RUNS times
//     (5 by default) after one discarded run, which fills fontconfig's cache: first with no
//     settings file, then reopening a collection of 10,000 documents written by
//     kestora-bench-collection. Each run is timed from its launch to the line the program prints
//     when its document window first paints (KESTORA_REPORT_FIRST_PAINT), then ended. Prints the
//     medians as "empty-seconds: S" and "reopen-seconds: S", and every run's time on stderr.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

void printError(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
}

// A virtual screen of its own, so the runs neither need nor disturb a desktop.
class VirtualScreen {
public:
    bool start()
    {
        // -displayfd makes the server choose a free display and write its number to us.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                 QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000))
            return false;
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        while (!number.contains('\n') && waited.elapsed() < 10000) {
            m_server.waitForReadyRead(200);
            number += m_server.readAllStandardOutput();
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return number.contains('\n');
    }
    ~VirtualScreen()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
    }
    const QString &display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// One launch: seconds to the first paint, or nothing when the program never reported it.
std::optional<double> timeToFirstPaint(const QString &display, const QString &configHome, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("KESTORA_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer timer;
    timer.start();
    program.start(QStringLiteral(KESTORA_PROGRAM), arguments);
    std::optional<double> seconds;
    QByteArray output;
    while (timer.elapsed() < 60000 && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(50);
        output += program.readAllStandardOutput();
        if (output.contains("first-paint\n")) {
            seconds = double(timer.nsecsElapsed()) / 1e9;
            break;
        }
    }
    program.kill();
    program.waitForFinished(5000);
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    bool ok = true;
    const int runs = args.isEmpty() ? 5 : args.first().toInt(&ok);
    if (!ok || runs < 1) {
        printError(QStringLiteral("usage: kestora-bench-startup [RUNS]"));
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        printError(QStringLiteral("cannot make a temporary folder"));
        return 1;
    }
    const QString collection = work.filePath(QStringLiteral("10000 documents.kestora"));
    QProcess writer;
    writer.start(QStringLiteral(KESTORA_COLLECTION_WRITER), {QStringLiteral("--write"), QStringLiteral("10000"), collection});
    if (!writer.waitForFinished(120000) || writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
        printError(QStringLiteral("cannot write the collection: %1").arg(QString::fromLocal8Bit(writer.readAllStandardError())));
        return 1;
    }

    VirtualScreen screen;
    if (!screen.start()) {
        printError(QStringLiteral("cannot start Xvfb (is the xvfb package installed?)"));
        return 1;
    }

    struct Series {
        const char *label;
        QStringList arguments;
        std::vector<double> seconds;
    } series[] = {{"empty", {}, {}}, {"reopen", {collection}, {}}};
    for (int run = 0; run <= runs; ++run) {
        for (Series &s : series) {
            // A settings folder of its own each time: no settings file, nothing remembered.
            QTemporaryDir configHome(work.filePath(QStringLiteral("config-XXXXXX")));
            const std::optional<double> seconds = timeToFirstPaint(screen.display(), configHome.path(), s.arguments);
            if (!seconds) {
                printError(QStringLiteral("%1 run %2: the document window never painted").arg(QLatin1String(s.label)).arg(run));
                return 1;
            }
            printError(QStringLiteral("%1 run %2: %3 s%4")
                           .arg(QLatin1String(s.label))
                           .arg(run)
                           .arg(*seconds, 0, 'f', 3)
                           .arg(run == 0 ? QStringLiteral(" (discarded)") : QString()));
            if (run > 0)
                s.seconds.push_back(*seconds);
        }
    }
    for (const Series &s : series)
        std::printf("%s-seconds: %.3f\n", s.label, median(s.seconds));
    return 0;
}
