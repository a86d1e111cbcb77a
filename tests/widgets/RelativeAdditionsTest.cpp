/*
 * Checks the calendar-day count between two moments in a given zone and the localized texts that
 * say when a moment was. The day count comes first, with a table of wall-clock pairs around
 * midnight and the clock changes, then with one pair of moments read in two zones. The text tests
 * then fix "now" at a known morning and compare today, yesterday and older dates with the expected
 * wording. Zones, locales and "now" are passed in explicitly, so no expectation rests on the
 * machine's clock or settings. A zone that can't be loaded skips the test instead of failing it.
 */
#include "widgets/RelativeAdditions.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kestora::widgets;

namespace {

// Reports validity through ok instead of skipping here: GTEST_SKIP returns from the function it
// stands in, and this one has to return a zone.
QTimeZone zoneOrSkip(const char *id, bool *ok)
{
    const QTimeZone zone{QByteArray(id)};
    *ok = zone.isValid();
    return zone;
}

// Has to be a macro so that the return inside GTEST_SKIP leaves the test body itself. It expands
// to several statements, so it can't be the unbraced body of an if or a loop. The names are pasted
// from var, which lets one test load two zones.
#define ZONE_OR_SKIP(var, id)                                                                   \
    bool var##Ok = false;                                                                       \
    const QTimeZone var = zoneOrSkip(id, &var##Ok);                                             \
    if (!var##Ok)                                                                               \
        GTEST_SKIP() << "time zone " << (id) << " is not installed (tzdata)"

QDateTime at(const QTimeZone &zone, int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), zone);
}

// One row: two wall-clock readings and the day count expected between them, positive when the
// first lies earlier and -1 when it is tomorrow. Dates and times stay apart from the zone because
// the table is built at namespace scope, before a test can find out whether the zone loads.
struct DayCase {
    const char *zone;
    QDate dateDay;
    QTime dateTime;
    QDate otherDay;
    QTime otherTime;
    int64_t days;
    const char *why;
};

// Calendar days are counted on the calendar in the given zone: the days on which the clocks
// change (23 and 25 hours long) count as one day like any other. Dividing the seconds between
// two local midnights by 86400 would call 2024-03-10 "Today" on 2024-03-11 in New York.
const DayCase dayCases[] = {
    {"America/New_York", {2024, 5, 6}, {0, 1}, {2024, 5, 6}, {23, 0}, 0, "earlier the same day"},
    {"America/New_York", {2024, 5, 5}, {23, 59}, {2024, 5, 6}, {0, 0}, 1, "a minute before midnight"},
    {"America/New_York", {2024, 5, 7}, {8, 0}, {2024, 5, 6}, {9, 0}, -1, "tomorrow"},
    {"America/New_York", {2024, 5, 4}, {12, 0}, {2024, 5, 6}, {9, 0}, 2, "two days ago"},
    {"America/New_York", {2024, 3, 10}, {12, 0}, {2024, 3, 11}, {9, 0}, 1, "the 23-hour spring-forward day"},
    {"America/New_York", {2024, 3, 10}, {12, 0}, {2024, 3, 12}, {9, 0}, 2, "two days across spring-forward"},
    {"America/New_York", {2024, 3, 10}, {1, 30}, {2024, 3, 10}, {23, 0}, 0, "within spring-forward day"},
    {"America/New_York", {2024, 11, 3}, {12, 0}, {2024, 11, 4}, {0, 30}, 1, "the 25-hour fall-back day"},
    {"America/New_York", {2024, 11, 2}, {23, 0}, {2024, 11, 4}, {23, 0}, 2, "two days across fall-back"},
    {"Europe/Berlin", {2024, 3, 31}, {12, 0}, {2024, 4, 1}, {9, 0}, 1, "the 23-hour spring-forward day"},
    {"Europe/Berlin", {2024, 3, 30}, {12, 0}, {2024, 4, 1}, {9, 0}, 2, "two days across spring-forward"},
    {"Europe/Berlin", {2024, 10, 27}, {12, 0}, {2024, 10, 28}, {0, 10}, 1, "the 25-hour fall-back day"},
    {"Europe/Berlin", {2024, 10, 27}, {2, 30}, {2024, 10, 27}, {23, 0}, 0, "within fall-back day"},
};

TEST(CalendarDaysAgo, CountsCalendarDaysInTheGivenZone)
{
    for (const DayCase &c : dayCases) {
        SCOPED_TRACE(std::string(c.zone) + ": " + c.why);
        // A missing zone ends the whole test here, so the rows after it don't run either.
        ZONE_OR_SKIP(zone, c.zone);
        const QDateTime date(c.dateDay, c.dateTime, zone);
        const QDateTime other(c.otherDay, c.otherTime, zone);
        EXPECT_EQ(calendarDaysAgoSinceDate(date, other, zone), c.days);
    }
}

TEST(CalendarDaysAgo, DependsOnTheZoneNotOnTheProcess)
{
    ZONE_OR_SKIP(newYork, "America/New_York");
    ZONE_OR_SKIP(berlin, "Europe/Berlin");
    // 22:00 in New York on the 5th is 04:00 on the 6th in Berlin.
    const QDateTime date = at(newYork, 2024, 5, 5, 22, 0);
    // 10:00 in Berlin is 04:00 the same morning in New York. There the date falls on the 5th and
    // now on the 6th, which gives 1; in Berlin both fall on the 6th, which gives 0.
    const QDateTime now = at(berlin, 2024, 5, 6, 10, 0);
    EXPECT_EQ(calendarDaysAgoSinceDate(date, now, newYork), 1);
    EXPECT_EQ(calendarDaysAgoSinceDate(date, now, berlin), 0);
}

TEST(RelativeFinderDescription, NamesTodayAndYesterdayAndOtherwiseTheLongDate)
{
    ZONE_OR_SKIP(zone, "America/New_York");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Two days after the New York clocks went forward. The March 10 row lies 41 hours and 15
    // minutes back, less than two full days, yet counts as two calendar days and so gets its date.
    const QDateTime now = at(zone, 2024, 3, 12, 9, 0);
    struct Case {
        QDateTime date;
        QString day;
    } cases[] = {
        {at(zone, 2024, 3, 12, 0, 1), QStringLiteral("Today")},
        {at(zone, 2024, 3, 11, 23, 59), QStringLiteral("Yesterday")},
        // Across the short day: still "Yesterday", never "Today".
        {at(zone, 2024, 3, 11, 12, 0), QStringLiteral("Yesterday")},
        {at(zone, 2024, 3, 10, 15, 45), QStringLiteral("March 10, 2024")},
        // A date in the future gets its date, not "Tomorrow".
        {at(zone, 2024, 3, 13, 15, 45), QStringLiteral("March 13, 2024")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        const QString text = relativeFinderDescription(c.date, now, english, zone);
        // The time half is taken from shortTimeText, so this test pins the day word and the comma
        // without depending on the locale's spacing before AM or PM.
        EXPECT_EQ(text, c.day + QStringLiteral(", ") + shortTimeText(c.date, english, zone));
    }
}

TEST(RelativeFinderDescription, UsesTheLongDateWithoutWeekdayAndTheShortTime)
{
    ZONE_OR_SKIP(zone, "Europe/Berlin");
    const QDateTime date = at(zone, 2024, 3, 3, 15, 45);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(longDateText(date, english, zone), QStringLiteral("March 3, 2024"));
    // ICU separates the time from its AM/PM with a narrow no-break space; the digits and the
    // marker are what matter.
    const QString time = shortTimeText(date, english, zone);
    EXPECT_TRUE(time.startsWith(QStringLiteral("3:45"))) << time.toStdString();
    EXPECT_TRUE(time.endsWith(QStringLiteral("PM"))) << time.toStdString();

    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(longDateText(date, german, zone), QStringLiteral("3. März 2024"));
    EXPECT_EQ(shortTimeText(date, german, zone), QStringLiteral("15:45"));
    // The zone chosen is the one the time is told in.
    ZONE_OR_SKIP(newYork, "America/New_York");
    // On March 3 neither zone is on summer time, so New York is six hours behind: 15:45 becomes
    // 09:45. Between the two spring changes, March 10 and 31, the gap would be five.
    EXPECT_EQ(shortTimeText(date, german, newYork), QStringLiteral("09:45"));
}

TEST(RelativeMediumDescription, NamesTodayAndYesterdayAndOtherwiseTheMediumDateWithSeconds)
{
    ZONE_OR_SKIP(zone, "America/New_York");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime now = at(zone, 2024, 3, 12, 9, 0);
    struct Case {
        QDateTime date;
        QString day;
    } cases[] = {
        {at(zone, 2024, 3, 12, 0, 1), QStringLiteral("Today, ")},
        {at(zone, 2024, 3, 11, 12, 0), QStringLiteral("Yesterday, ")},
        {at(zone, 2024, 3, 10, 15, 45), QStringLiteral("Mar 10, 2024, ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        // at() sets whole minutes, so the seconds are added here. No row has 7 as its minute, so
        // ":07" can't come from anything but the seconds.
        const QString text = relativeMediumDescription(c.date.addSecs(7), now, english, zone);
        EXPECT_TRUE(text.startsWith(c.day)) << text.toStdString();
        // The medium time carries the seconds, unlike the short one of the lists.
        const QString time = text.mid(c.day.size());
        EXPECT_TRUE(time.contains(QStringLiteral(":07"))) << text.toStdString();
    }
}

} // namespace
