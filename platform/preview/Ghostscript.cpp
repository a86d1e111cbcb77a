#include "platform/preview/Ghostscript.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace kestora::platform {

QStringList Ghostscript::arguments(const QString &path, double dpi)
{
    const double resolution = std::isfinite(dpi) ? std::clamp(dpi, 1.0, 2400.0) : 72.0;
    return {
        QStringLiteral("-dSAFER"),
        QStringLiteral("-dBATCH"),
        QStringLiteral("-dNOPAUSE"),
        QStringLiteral("-dQUIET"),
        // What the program itself prints must not mix with the picture on standard output.
        QStringLiteral("-sstdout=%stderr"),
        QStringLiteral("-sDEVICE=png16m"),
        QStringLiteral("-dEPSCrop"),
        QStringLiteral("-dFirstPage=1"),
        QStringLiteral("-dLastPage=1"),
        QStringLiteral("-dTextAlphaBits=4"),
        QStringLiteral("-dGraphicsAlphaBits=4"),
        QStringLiteral("-r%1").arg(resolution, 0, 'f', 2),
        QStringLiteral("-sOutputFile=-"),
        QFileInfo(path).absoluteFilePath(),
    };
}

QImage Ghostscript::renderFirstPage(const QString &path, double dpi) const
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};

    // -dSAFER still lets a program write anywhere in Ghostscript's temporary folder (/tmp unless
    // TMPDIR says otherwise). Each run gets an empty folder of its own there, removed afterwards,
    // so a hostile file cannot plant or overwrite files in the shared one.
    QTemporaryDir sandbox;
    if (!sandbox.isValid())
        return {};

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Options from the environment could switch the sandbox off.
    environment.remove(QStringLiteral("GS_OPTIONS"));
    for (const QString &name : {QStringLiteral("TMPDIR"), QStringLiteral("TEMP"), QStringLiteral("TMP")})
        environment.insert(name, sandbox.path());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setProgram(m_options.program);
    process.setArguments(arguments(path, dpi));
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(std::min(m_options.timeoutMs, 10000)))
        return {};

    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    bool abandoned = false;
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = m_options.timeoutMs - clock.elapsed();
        if (left <= 0) {
            abandoned = true;
            break;
        }
        process.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 100)));
        output += process.readAllStandardOutput();
        if (output.size() > m_options.outputLimit) {
            abandoned = true;
            break;
        }
    }
    if (abandoned) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || output.isEmpty())
        return {};
    QImage image;
    if (!image.loadFromData(output, "PNG"))
        return {};
    return image;
}

} // namespace kestora::platform
