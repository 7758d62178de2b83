/*
 * Builds every fixed date and time text of the programs from Qt dates and times without consulting
 * the locale. Month and weekday names come from the two English tables, and each pattern is put
 * together from the small padding helpers two, yy, yyyy, hour12 and amPm. Every public function
 * returns an empty text for an invalid input before any helper runs. Some patterns reuse others:
 * logLineStamp joins logLineDate and logLineTime, historyDate ends in clockTime, and chatTime is
 * savedFileTime plus a blank.
 */
#include "common/datetimeformat.h"

#include <array>

namespace common {

namespace {

// Indexed by month - 1; monthAbbreviation checks the range before indexing.
const std::array<const char *, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by dayOfWeek - 1, so Qt's Monday (1) maps to "Mon" and Sunday (7) to "Sun".
const std::array<const char *, 7> Weekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Pads to at least two digits with a leading zero: 5 gives "05" and 12 stays "12". rightJustified
// does not truncate, so 123 stays "123".
QString two(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

// Two-digit year: the last two digits.
QString yy(QDate d)
{
    // Adding 100 before the second modulo keeps the result from 0 to 99 even for a negative year,
    // where C++'s % yields a negative remainder: -5 % 100 is -5, then (-5 + 100) % 100 is 95. 2025
    // gives 25.
    return two(((d.year() % 100) + 100) % 100);
}

QString yyyy(QDate d)
{
    // Years below 1000 get leading zeros: year 987 gives "0987".
    return QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
}

int hour12(QTime t)
{
    // Hours 0 and 12 both give 0 here, and the next line turns that into 12. So 00:05 reads as
    // 12:05 am, 12:30 as 12:30 pm and 13:00 as 1.
    const int h = t.hour() % 12;
    return h == 0 ? 12 : h;
}

bool isPm(QTime t)
{
    // Noon and every later hour count as pm; hour 0 counts as am.
    return t.hour() >= 12;
}

QString amPm(QTime t)
{
    return isPm(t) ? QStringLiteral("pm") : QStringLiteral("am");
}

}  // namespace

QString monthAbbreviation(int month)
{
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(Months[month - 1]);
}

QString weekdayAbbreviation(int dayOfWeek)
{
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    return QString::fromLatin1(Weekdays[dayOfWeek - 1]);
}

QString logLineDate(QDate date)
{
    if (!date.isValid())
        return {};
    // 4 July 2025 gives "07" + "-" + "04" + "-" + "25" + ":", which is "07-04-25:".
    return two(date.month()) + QLatin1Char('-') + two(date.day()) + QLatin1Char('-') + yy(date)
           + QLatin1Char(':');
}

QString logLineTime(QTime time)
{
    if (!time.isValid())
        return {};
    // The half of the day is one letter, a or p, not amPm's two letters. 13:05 has hour12 1,
    // giving "01:05p:"; 00:05 gives "12:05a:".
    return two(hour12(time)) + QLatin1Char(':') + two(time.minute())
           + QLatin1Char(isPm(time) ? 'p' : 'a') + QLatin1Char(':');
}

QString logLineStamp(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    // Each half is eight characters long, so the joined head is always 16.
    return logLineDate(dt.date()) + logLineTime(dt.time());
}

QString fileNameDate(QDate date)
{
    if (!date.isValid())
        return {};
    // No separators and a two-digit year: 4 July 2025 gives "250704".
    return yy(date) + two(date.month()) + two(date.day());
}

QString fileNameTime(QTime time)
{
    if (!time.isValid())
        return {};
    // Uses the 24-hour clock with seconds, unlike the log-line time: 13:05:12 gives "130512".
    return two(time.hour()) + two(time.minute()) + two(time.second());
}

QString historyKey(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    const QDate d = dt.date();
    // The four-digit year comes first and every field is zero-padded, so keys of equal width sort
    // by time as plain text. 4 July 2025 13:05:12 gives "20250704130512".
    return yyyy(d) + two(d.month()) + two(d.day()) + fileNameTime(dt.time());
}

QString historyDate(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    const QDate d = dt.date();
    // The date part uses two-digit fields. The time comes from clockTime, so it ends in the
    // two-letter am/pm.
    return two(d.month()) + QLatin1Char('/') + two(d.day()) + QLatin1Char('/') + yy(d)
           + QLatin1Char(' ') + clockTime(dt.time());
}

QString clockTime(QTime time)
{
    if (!time.isValid())
        return {};
    // The hour is padded to two digits on the 12-hour clock: 13:05 gives "01:05 pm".
    return two(hour12(time)) + QLatin1Char(':') + two(time.minute()) + QLatin1Char(' ')
           + amPm(time);
}

QString savedFileDate(QDate date)
{
    if (!date.isValid())
        return {};
    // Day of month unpadded, year in four digits. 4 July 2025 is a Friday (dayOfWeek 5), so it
    // gives "Fri Jul 4, 2025".
    return weekdayAbbreviation(date.dayOfWeek()) + QLatin1Char(' ')
           + monthAbbreviation(date.month()) + QLatin1Char(' ') + QString::number(date.day())
           + QLatin1String(", ") + yyyy(date);
}

QString savedFileTime(QTime time)
{
    if (!time.isValid())
        return {};
    // Unlike clockTime, the hour is not padded: 13:05 gives "1:05 pm" and 00:05 gives "12:05 am".
    return QString::number(hour12(time)) + QLatin1Char(':') + two(time.minute())
           + QLatin1Char(' ') + amPm(time);
}

QString chatTime(QTime time)
{
    if (!time.isValid())
        return {};
    // The trailing blank lets chatDate's text follow directly.
    return savedFileTime(time) + QLatin1Char(' ');
}

QString chatDate(QDate date)
{
    if (!date.isValid())
        return {};
    // Month and day unpadded, year in two digits: 7 March 2009 gives "3/7/09".
    return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day())
           + QLatin1Char('/') + yy(date);
}

QString logListDate(QDate date)
{
    if (!date.isValid())
        return {};
    // Day padded, year in two digits: 31 December 2009 gives "Dec 31, 09".
    return monthAbbreviation(date.month()) + QLatin1Char(' ') + two(date.day())
           + QLatin1String(", ") + yy(date);
}

QString logListWeekday(QDate date)
{
    if (!date.isValid())
        return {};
    return weekdayAbbreviation(date.dayOfWeek());
}

}  // namespace common
