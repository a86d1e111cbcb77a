#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kestora::test {

// The folder of sample files written by other programs, beside the project; empty when absent.
QString corpusDir();

// The path of a corpus file; calls GTEST_SKIP in the caller when the corpus is not there.
#define KESTORA_CORPUS_FILE(var, relative)                                              \
    const QString var = ::kestora::test::corpusPath(relative);                          \
    if (var.isEmpty())                                                                  \
        GTEST_SKIP() << "corpus file " << (relative) << " not found: ../shared/corpus is absent"

QString corpusPath(const QString &relative);

// A path inside the project's source tree (tests run with the tree as their working folder, and
// KESTORA_SOURCE_DIR names it); independent of how the compiler spelled __FILE__.
QString sourcePath(const QString &relative);

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);

// Runs the calling thread's event loop until done() holds or timeoutMs have passed, for tests of
// work delivered through queued calls; the caller checks the outcome itself.
void processEventsUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// A named pipe made at path. Code that opens it for reading would wait for a writer: run that
// code through finishesWithin, which opens the write end (release) when the time is up, so that
// a fault shows as a failed test, not as a test run that never ends.
class NamedPipe {
public:
    explicit NamedPipe(const QString &path);
    bool made() const { return m_made; }
    const QString &path() const { return m_path; }
    // Lets a reader that is waiting in open go on (it then reads the end of the file at once).
    void release() const;

private:
    QString m_path;
    bool m_made = false;
};

// Runs work on a thread of its own; true when it ended within timeoutMs. Otherwise release is
// called to let it end, the thread is joined, and the answer is false.
bool finishesWithin(int timeoutMs, const std::function<void()> &work, const std::function<void()> &release);

// Runs each test with the process's numbers in German (LC_NUMERIC de_DE.UTF-8: a decimal
// comma), as Qt leaves them when the user's environment is German. When the system has no
// German locale it is made with localedef into a temporary LOCPATH; the test is skipped when
// that fails too. The C locale is back when the test ends.
class GermanNumericLocaleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    bool m_setLocPath = false;
};

// A fresh temporary folder that is removed when the fixture ends.
class TempDirTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString root() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

} // namespace kestora::test
