#pragma once
// The fixed date and time patterns of the programs, always in English whatever the machine's
// locale. 12-hour clocks write midnight as 12 am and noon as 12 pm. An invalid date or time gives
// an empty text.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace common {

// English names: "Jan" .. "Dec" for month 1..12, "Mon" .. "Sun" for day of week 1..7 (Qt's
// numbering); empty outside those ranges.
QString monthAbbreviation(int month);
QString weekdayAbbreviation(int dayOfWeek);

// Head of a running-log entry: "mm-dd-yy:" and "hh:nna/p:", together 16 characters.
QString logLineDate(QDate date);            // 07-04-25:
QString logLineTime(QTime time);            // 01:05p:   (00:05 is 12:05a:)
QString logLineStamp(const QDateTime &dt);  // 07-04-25:01:05p:

// File names and the message-window pool: yymmdd and hhnnss (24-hour clock).
QString fileNameDate(QDate date);  // 250704
QString fileNameTime(QTime time);  // 130512

// History rows: the key "yyyymmddhhnnss" and the shown date "mm/dd/yy hh:mm am/pm".
QString historyKey(const QDateTime &dt);   // 20250704130512
QString historyDate(const QDateTime &dt);  // 07/04/25 01:05 pm

// "hh:mm am/pm": message-window captions (their last 8 characters) and the log viewer's time column
// ("hh:nn am/pm", the same text).
QString clockTime(QTime time);  // 01:05 pm

// Saved message and log-entry files: "ddd mmm d, yyyy" and "h:nn am/pm".
QString savedFileDate(QDate date);  // Fri Jul 4, 2025
QString savedFileTime(QTime time);  // 1:05 pm

// The chat program's notices: "h:nn am/pm " (with the trailing blank) and "m/d/yy", written one
// after the other: "2:05 pm 3/7/09".
QString chatTime(QTime time);  // "2:05 pm "
QString chatDate(QDate date);  // 3/7/09

// The log viewer's list: "mmm dd, yy" and "ddd".
QString logListDate(QDate date);     // Dec 31, 09
QString logListWeekday(QDate date);  // Thu

}  // namespace common
