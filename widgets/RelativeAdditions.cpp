/*
 * Turns a moment into wording by pairing a day part with a time part. The two relative
 * descriptions first ask relativeDayWord, which compares calendar days in the given zone; when it
 * answers nothing, the day is written out as a date. Dates and times both come from icuFormat, one
 * call for each half. Nothing is kept between calls: each icuFormat opens and closes its own ICU
 * formatter.
 */
#include "widgets/RelativeAdditions.h"

#include "platform/core/Localization.h"

#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <memory>

namespace kestora::widgets {

namespace {

// UDAT_NONE for one style leaves that half out, so callers here ask for a date or a time, not
// both. The time style comes first, as in udat_open.
QString icuFormat(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle, const QDateTime &date,
                  const QLocale &locale, const QTimeZone &zone)
{
    const QByteArray localeName = locale.name().toUtf8();
    // An invalid zone becomes the system's for ICU. The id stays in a named string because utf16()
    // points into it while the formatter is opened.
    const QString zoneId = QString::fromUtf8(zone.isValid() ? zone.id() : QTimeZone::systemTimeZoneId());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, void (*)(UDateFormat *)> formatter(
        udat_open(timeStyle, dateStyle, localeName.constData(), reinterpret_cast<const UChar *>(zoneId.utf16()),
                  static_cast<int32_t>(zoneId.size()), nullptr, 0, &status),
        udat_close);
    if (U_FAILURE(status) || !formatter) {
        // ICU without data for the locale: Qt's own wording still names the day and the time.
        const QDateTime local = date.toTimeZone(zone);
        return timeStyle == UDAT_NONE ? locale.toString(local.date(), QLocale::LongFormat)
                                      : locale.toString(local.time(), QLocale::ShortFormat);
    }
    const UDate when = static_cast<UDate>(date.toMSecsSinceEpoch());
    UChar buffer[128];
    status = U_ZERO_ERROR;
    const int32_t length = udat_format(formatter.get(), when, buffer, 128, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the length the whole text needs, so one retry is enough: a text
        // of 140 units gets a string of 140. That leaves no room for a terminator, which ICU
        // reports as a warning, and U_FAILURE does not count warnings.
        std::u16string longer(static_cast<size_t>(length), u'\0');
        status = U_ZERO_ERROR;
        udat_format(formatter.get(), when, reinterpret_cast<UChar *>(longer.data()), length, nullptr, &status);
        return U_FAILURE(status) ? QString() : QString::fromStdU16String(longer);
    }
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

} // namespace

int64_t calendarDaysAgoSinceDate(const QDateTime &date, const QDateTime &other, const QTimeZone &zone)
{
    const QDate day = date.toTimeZone(zone).date();
    const QDate otherDay = other.toTimeZone(zone).date();
    if (!day.isValid() || !otherDay.isValid())
        return 0;
    // Times of day play no part: 23:59 on March 3 against 00:01 on March 4 gives 1.
    return day.daysTo(otherDay);
}

QString longDateText(const QDateTime &date, const QLocale &locale, const QTimeZone &zone)
{
    return icuFormat(UDAT_NONE, UDAT_LONG, date, locale, zone);
}

QString shortTimeText(const QDateTime &date, const QLocale &locale, const QTimeZone &zone)
{
    return icuFormat(UDAT_SHORT, UDAT_NONE, date, locale, zone);
}

namespace {

// "Yesterday" or "Today" through the string table; none for any other day.
QString relativeDayWord(const QDateTime &date, const QDateTime &now, const QTimeZone &zone)
{
    const int64_t days = calendarDaysAgoSinceDate(date, now, zone);
    if (days == 1)
        return platform::localizedString("Yesterday");
    if (days == 0)
        return platform::localizedString("Today");
    return {};
}

} // namespace

QString relativeMediumDescription(const QDateTime &date, const QDateTime &now, const QLocale &locale,
                                  const QTimeZone &zone)
{
    QString day = relativeDayWord(date, now, zone);
    if (day.isEmpty())
        day = icuFormat(UDAT_NONE, UDAT_MEDIUM, date, locale, zone);
    // The halves are formatted apart, so the separator is this comma, not the one of the locale's
    // combined pattern.
    return platform::format(QStringLiteral("%@, %@"), day, icuFormat(UDAT_MEDIUM, UDAT_NONE, date, locale, zone));
}

QString relativeFinderDescription(const QDateTime &date, const QDateTime &now, const QLocale &locale,
                                  const QTimeZone &zone)
{
    QString day = relativeDayWord(date, now, zone);
    if (day.isEmpty())
        day = longDateText(date, locale, zone);
    return platform::format(QStringLiteral("%@, %@"), day, shortTimeText(date, locale, zone));
}

QString relativeFinderDescription(const QDateTime &date)
{
    return relativeFinderDescription(date, QDateTime::currentDateTime(), QLocale::system(), QTimeZone::systemTimeZone());
}

} // namespace kestora::widgets
