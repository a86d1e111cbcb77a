#pragma once

// Relative wording of dates for lists of files: whole calendar days between two moments, and
// "Today, 9:05 AM" / "Yesterday, 9:05 AM" / "March 3, 2024, 9:05 AM". The current moment, the
// locale and the time zone are parameters, so the wording does not depend on the process's TZ.

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cstdint>

namespace kestora::widgets {

// How many calendar days date lies before other in zone: 1 when it is on the day before, 0 on
// the same day, negative when it is later. Counted on the calendar (QDate::daysTo), so a
// 23-hour or 25-hour day counts as one day like any other.
int64_t calendarDaysAgoSinceDate(const QDateTime &date, const QDateTime &other, const QTimeZone &zone);

// The day ("Today", "Yesterday" through the string table, otherwise the long date, also for
// dates in the future), ", ", and the short time of date, as seen at now.
QString relativeFinderDescription(const QDateTime &date, const QDateTime &now, const QLocale &locale,
                                  const QTimeZone &zone);
// The same for the current moment, the system locale and the system time zone.
QString relativeFinderDescription(const QDateTime &date);

// The medium date and time styles with relative wording of the day: "Today, 9:05:30 AM",
// "Yesterday, 9:05:30 AM", otherwise "Mar 3, 2024, 9:05:30 AM", as seen at now.
QString relativeMediumDescription(const QDateTime &date, const QDateTime &now, const QLocale &locale,
                                  const QTimeZone &zone);

// The long date style without the weekday ("March 3, 2024") and the short time style
// ("3:45 PM", with the locale's own spaces) of ICU for locale and zone.
QString longDateText(const QDateTime &date, const QLocale &locale, const QTimeZone &zone);
QString shortTimeText(const QDateTime &date, const QLocale &locale, const QTimeZone &zone);

} // namespace kestora::widgets
