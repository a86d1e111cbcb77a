#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace kestora::test {

QString corpusDir()
{
    QString dir = qEnvironmentVariable("KESTORA_CORPUS_DIR");
    if (dir.isEmpty()) {
        const QString source = qEnvironmentVariable("KESTORA_SOURCE_DIR", QDir::currentPath());
        dir = source + QStringLiteral("/../shared/corpus");
    }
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

} // namespace kestora::test
