#pragma once

// A point in time as collection files keep it: seconds since 2001-01-01 00:00:00 UTC, as a
// double. File times are converted to it one way only (fromFileTime), so the same file time
// always gives the same value; two dates count as the same within one microsecond, so that a
// date read back from a file (or taken from a file system with coarser times) is not seen as a
// change. Only years 1 to 9999 can be shown: a date outside them (as a damaged file may hold)
// counts as no date at all.

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

namespace kestora::platform {
struct FileTime;
}

class KSDate {
public:
    // Seconds between 1970-01-01 and 2001-01-01 (UTC).
    static constexpr qint64 ReferenceDateOffset = 978307200;
    static constexpr double Tolerance = 1e-6;
    // 0001-01-01 00:00:00 UTC and 10000-01-01 00:00:00 UTC, in seconds since the reference date.
    static constexpr double EarliestSeconds = -63113904000.0;
    static constexpr double EndSeconds = 252423993600.0;

    KSDate() = default;
    explicit KSDate(double secondsSinceReferenceDate) : m_seconds(secondsSinceReferenceDate) {}

    static KSDate fromFileTime(const kestora::platform::FileTime &time);
    static KSDate fromDateTime(const QDateTime &when);
    // Nothing for a time outside years 1 to 9999 (NaN and infinities included).
    static std::optional<KSDate> fromSeconds(double secondsSinceReferenceDate);

    // Within years 1 to 9999.
    bool isShowable() const { return isShowable(m_seconds); }
    static bool isShowable(double secondsSinceReferenceDate)
    {
        return secondsSinceReferenceDate >= EarliestSeconds && secondsSinceReferenceDate < EndSeconds;
    }

    double secondsSinceReferenceDate() const { return m_seconds; }
    QDateTime toDateTime() const; // UTC, to the millisecond; invalid when not showable

    // The default text form of a date: "2026-12-21 12:38:02 +0000", in UTC; empty when not
    // showable.
    QString description() const;

    // Equal within one microsecond.
    bool isEqualToDate(const KSDate &other) const;
    friend bool operator==(const KSDate &a, const KSDate &b) { return a.isEqualToDate(b); }
    // -1 when a is earlier, 1 when later, 0 when equal within the tolerance.
    static int compare(const KSDate &a, const KSDate &b);

private:
    double m_seconds = 0.0;
};

Q_DECLARE_METATYPE(KSDate)
