/*
 * Checks that each date and time formatter in common gives the expected text, and empty text for
 * an invalid moment. formats() names each formatter by a pattern label; patterns_data lays out
 * rows of label, moment and expected text, and patterns finds the formatter by the row's label and
 * compares. names checks the month and weekday abbreviation tables, one index past each end
 * included. initTestCase first sets a German default locale, so every check also shows that the
 * output does not follow the locale.
 */
#include "common/datetimeformat.h"

#include <QtTest>

#include <functional>
#include <map>

using namespace common;

namespace {

using Format = std::function<QString(const QDateTime &)>;

// Built once. The keys are the labels the patterns_data rows use, and a row whose label is missing
// here fails at the lookup in patterns. The chat notice joins chatTime, which ends in a blank,
// with chatDate: 14:05 on 7 March 2009 gives 2:05 pm 3/7/09.
const std::map<QString, Format> &formats()
{
    static const std::map<QString, Format> f = {
        {"mm-dd-yy:", [](const QDateTime &d) { return logLineDate(d.date()); }},
        {"hh:nna/p:", [](const QDateTime &d) { return logLineTime(d.time()); }},
        {"log stamp", [](const QDateTime &d) { return logLineStamp(d); }},
        {"yymmdd", [](const QDateTime &d) { return fileNameDate(d.date()); }},
        {"hhnnss", [](const QDateTime &d) { return fileNameTime(d.time()); }},
        {"yyyymmddhhnnss", [](const QDateTime &d) { return historyKey(d); }},
        {"mm/dd/yy hh:mm am/pm", [](const QDateTime &d) { return historyDate(d); }},
        {"hh:mm am/pm", [](const QDateTime &d) { return clockTime(d.time()); }},
        {"ddd mmm d, yyyy", [](const QDateTime &d) { return savedFileDate(d.date()); }},
        {"h:nn am/pm", [](const QDateTime &d) { return savedFileTime(d.time()); }},
        {"h:nn am/pm + blank", [](const QDateTime &d) { return chatTime(d.time()); }},
        {"m/d/yy", [](const QDateTime &d) { return chatDate(d.date()); }},
        {"chat notice", [](const QDateTime &d) { return chatTime(d.time()) + chatDate(d.date()); }},
        {"mmm dd, yy", [](const QDateTime &d) { return logListDate(d.date()); }},
        {"ddd", [](const QDateTime &d) { return logListWeekday(d.date()); }},
    };
    return f;
}

// Seconds default to 0, and the moment is in local time, which is what QDateTime gives with no
// time spec.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

}  // namespace

class TstDateTimeFormat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void patterns_data();
    void patterns();
    void names();
    void invalidGivesEmpty();
};

// The patterns are English whatever the locale: a German default locale must change nothing.
void TstDateTimeFormat::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TstDateTimeFormat::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");

    const QDateTime july4 = at(2025, 7, 4, 13, 5, 12);      // 1 pm hour, single-digit month and day
    const QDateTime midnight = at(2009, 3, 7, 0, 5, 3);     // five past midnight, year 2009
    const QDateTime noon = at(2009, 12, 31, 12, 30, 0);     // half past noon, two-digit month/day
    const QDateTime lastMinute = at(2009, 12, 31, 23, 59, 59);
    const QDateTime morning = at(2008, 1, 5, 9, 0, 0);
    const QDateTime newYear = at(2010, 1, 1, 0, 0, 0);

    struct Row { const char *pattern; const char *name; QDateTime when; const char *expected; };
    // The twelve-hour forms show hour 0 as 12 a and hour 12 as 12 p. Midnight's 00:05 gives
    // 12:05a: and july4's 13:05 gives 01:05p:, while hhnnss keeps 24 hours and gives 130512.
    const Row rows[] = {
        {"mm-dd-yy:", "1 pm", july4, "07-04-25:"},
        {"mm-dd-yy:", "2009", midnight, "03-07-09:"},
        {"mm-dd-yy:", "two digits", noon, "12-31-09:"},
        {"hh:nna/p:", "1 pm", july4, "01:05p:"},
        {"hh:nna/p:", "after midnight", midnight, "12:05a:"},
        {"hh:nna/p:", "after noon", noon, "12:30p:"},
        {"hh:nna/p:", "morning", morning, "09:00a:"},
        {"hh:nna/p:", "last minute", lastMinute, "11:59p:"},
        {"hh:nna/p:", "midnight", newYear, "12:00a:"},
        {"log stamp", "1 pm", july4, "07-04-25:01:05p:"},
        {"log stamp", "midnight", midnight, "03-07-09:12:05a:"},
        {"yymmdd", "1 pm", july4, "250704"},
        {"yymmdd", "2009", midnight, "090307"},
        {"hhnnss", "24-hour", july4, "130512"},
        {"hhnnss", "after midnight", midnight, "000503"},
        {"hhnnss", "last second", lastMinute, "235959"},
        {"yyyymmddhhnnss", "1 pm", july4, "20250704130512"},
        {"yyyymmddhhnnss", "2009 midnight", midnight, "20090307000503"},
        {"mm/dd/yy hh:mm am/pm", "1 pm", july4, "07/04/25 01:05 pm"},
        {"mm/dd/yy hh:mm am/pm", "after midnight", midnight, "03/07/09 12:05 am"},
        {"mm/dd/yy hh:mm am/pm", "after noon", noon, "12/31/09 12:30 pm"},
        {"hh:mm am/pm", "1 pm", july4, "01:05 pm"},
        {"hh:mm am/pm", "midnight", newYear, "12:00 am"},
        {"hh:mm am/pm", "noon", noon, "12:30 pm"},
        {"hh:mm am/pm", "morning", morning, "09:00 am"},
        {"hh:mm am/pm", "last minute", lastMinute, "11:59 pm"},
        {"ddd mmm d, yyyy", "single-digit day", july4, "Fri Jul 4, 2025"},
        {"ddd mmm d, yyyy", "2009", midnight, "Sat Mar 7, 2009"},
        {"ddd mmm d, yyyy", "two-digit day", noon, "Thu Dec 31, 2009"},
        {"h:nn am/pm", "1 pm", july4, "1:05 pm"},
        {"h:nn am/pm", "after midnight", midnight, "12:05 am"},
        {"h:nn am/pm", "after noon", noon, "12:30 pm"},
        {"h:nn am/pm", "morning", morning, "9:00 am"},
        {"h:nn am/pm + blank", "1 pm", july4, "1:05 pm "},
        {"h:nn am/pm + blank", "midnight", newYear, "12:00 am "},
        {"m/d/yy", "single digits", midnight, "3/7/09"},
        {"m/d/yy", "two digits", noon, "12/31/09"},
        {"m/d/yy", "new year", newYear, "1/1/10"},
        {"chat notice", "2:05 pm", at(2009, 3, 7, 14, 5), "2:05 pm 3/7/09"},
        {"mmm dd, yy", "two-digit day", lastMinute, "Dec 31, 09"},
        {"mmm dd, yy", "single-digit day", morning, "Jan 05, 08"},
        {"ddd", "Thursday", lastMinute, "Thu"},
        {"ddd", "Saturday", morning, "Sat"},
        {"ddd", "Sunday", at(2009, 3, 8, 0, 0), "Sun"},
        {"ddd", "Monday", at(2009, 3, 9, 0, 0), "Mon"},
    };
    // Each row is named pattern, colon, name, for instance hh:nna/p: 1 pm, so a failure points to
    // both.
    for (const Row &r : rows)
        QTest::addRow("%s: %s", r.pattern, r.name) << QString::fromLatin1(r.pattern) << r.when
                                                   << QString::fromLatin1(r.expected);
}

void TstDateTimeFormat::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    const auto f = formats().find(pattern);
    // QVERIFY2 names the missing label instead of going on to call through the end iterator.
    QVERIFY2(f != formats().end(), qPrintable(pattern));
    QCOMPARE(f->second(when), expected);
}

void TstDateTimeFormat::names()
{
    QStringList months;
    // 0 and 13 lie one past each end of 1 to 12, and both must give empty text.
    for (int m = 0; m <= 13; ++m)
        months << monthAbbreviation(m);
    QCOMPARE(months, QStringList({"", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
                                  "Oct", "Nov", "Dec", ""}));
    QStringList days;
    // Days run from 1 for Monday to 7 for Sunday, as QDate::dayOfWeek counts them, so 0 and 8 must
    // give empty text.
    for (int d = 0; d <= 8; ++d)
        days << weekdayAbbreviation(d);
    QCOMPARE(days, QStringList({"", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", ""}));
}

void TstDateTimeFormat::invalidGivesEmpty()
{
    // A default QDateTime has neither a valid date nor a valid time, so every formatter, whichever
    // part it reads, must return empty text.
    for (const auto &[pattern, format] : formats())
        QVERIFY2(format(QDateTime()).isEmpty(), qPrintable(pattern));
}

QTEST_GUILESS_MAIN(TstDateTimeFormat)
#include "tst_datetimeformat.moc"
