#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kestora::bench {

// The process's peak resident memory so far, in megabytes (0 where /proc does not say).
inline double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace kestora::bench
