/*
 * Gives tests their file look-ups, bounded waits and a German number locale. A missing corpus
 * shows as an empty path, which the corpus macro turns into a skip. The waits come in two kinds:
 * processEventsUntil polls on the calling thread while running its events, and finishesWithin puts
 * blocking work on another thread and uses a release callback, such as that of NamedPipe, to get
 * it unstuck.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestora::test {

QString corpusDir()
{
    QString dir = qEnvironmentVariable("KESTORA_CORPUS_DIR");
    if (dir.isEmpty()) {
        const QString source = qEnvironmentVariable("KESTORA_SOURCE_DIR", QDir::currentPath());
        dir = source + QStringLiteral("/../shared/corpus");
    }
    // The canonical path resolves the ".." of the fallback, so callers get one absolute folder.
    return QFileInfo(dir).isDir() ? QDir(dir).canonicalPath() : QString();
}

QString sourcePath(const QString &relative)
{
    return qEnvironmentVariable("KESTORA_SOURCE_DIR", QDir::currentPath()) + QLatin1Char('/') + relative;
}

QString corpusPath(const QString &relative)
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        return {};
    const QString path = dir + QLatin1Char('/') + relative;
    return QFileInfo::exists(path) ? path : QString();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure, as does the -1 that write returns on error.
    return file.write(bytes) == bytes.size();
}

void processEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

NamedPipe::NamedPipe(const QString &path) : m_path(path)
{
    m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

void NamedPipe::release() const
{
    // Without blocking: with no reader waiting this fails at once, which is what is wanted.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

bool finishesWithin(int timeoutMs, const std::function<void()> &work, const std::function<void()> &release)
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool inTime = done.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
    // Release is repeated every 50 ms because one call may come before the work blocks, or the
    // work may block again; join would otherwise wait for ever.
    while (!inTime && done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        release();
    thread.join();
    return inTime;
}

void GermanNumericLocaleTest::SetUp()
{
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        const std::string dir = ::testing::TempDir() + "kestora-locales";
        const std::string command =
            "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", dir.c_str(), 1);
            m_setLocPath = true;
        }
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            GTEST_SKIP() << "no German locale and localedef could not make one";
    }
    // With a decimal comma, atof stops at the dot of "612.5" and gives 612. A result of 612.5
    // would mean that the test runs with ordinary numbers and proves nothing.
    ASSERT_EQ(std::atof("612.5"), 612.0) << "the locale trap is not active";
}

void GermanNumericLocaleTest::TearDown()
{
    std::setlocale(LC_NUMERIC, "C");
    // LOCPATH is removed only if SetUp set it, so a later test does not search the temporary
    // folder.
    if (m_setLocPath)
        unsetenv("LOCPATH");
}

} // namespace kestora::test
