#include "model/KSDate.h"

#include "platform/files/FileAttributes.h"

#include <cmath>

KSDate KSDate::fromFileTime(const kestora::platform::FileTime &time)
{
    // Whole seconds and the fraction are added last, so the rounding is the same every time.
    const double whole = double(time.seconds - ReferenceDateOffset);
    return KSDate(whole + double(time.nanoseconds) * 1e-9);
}

KSDate KSDate::fromDateTime(const QDateTime &when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    return KSDate(double(ms - ReferenceDateOffset * 1000) / 1000.0);
}

std::optional<KSDate> KSDate::fromSeconds(double secondsSinceReferenceDate)
{
    if (!isShowable(secondsSinceReferenceDate))
        return std::nullopt;
    return KSDate(secondsSinceReferenceDate);
}

QDateTime KSDate::toDateTime() const
{
    // Far outside the showable years the milliseconds would not even fit an integer.
    if (!isShowable())
        return {};
    const double ms = std::floor(m_seconds * 1000.0 + 0.5);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms) + ReferenceDateOffset * 1000, Qt::UTC);
}

QString KSDate::description() const
{
    if (!isShowable())
        return {};
    return toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

bool KSDate::isEqualToDate(const KSDate &other) const
{
    return std::fabs(m_seconds - other.m_seconds) <= Tolerance;
}

int KSDate::compare(const KSDate &a, const KSDate &b)
{
    if (a.isEqualToDate(b))
        return 0;
    return a.m_seconds < b.m_seconds ? -1 : 1;
}
