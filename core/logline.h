#pragma once
// Entries of the running log and the names of closed log files.
#include <QDateTime>
#include <QString>

namespace LogLine {

QString stamp(const QDateTime &now);   // "mm-dd-yy:" + "hh:nna/p:", 16 characters
// Kind is "Msg to   ", "Fwd to   " or "Msg from " (9 characters).
QString message(const QDateTime &now, const QString &kind, const QString &party, const QString &text);
QString event(const QDateTime &now, const QString &text);   // ends with TAB, CR LF and "---"
QString note(const QDateTime &now, const QString &text);    // nothing after the text
QString fileName(const QDateTime &now);                     // "log" + yymmdd + hhnnss + ".txt"

}  // namespace LogLine
