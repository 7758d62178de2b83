#include "core/logline.h"

#include "common/datetimeformat.h"

namespace LogLine {

QString stamp(const QDateTime &now)
{
    return common::logLineStamp(now);
}

QString message(const QDateTime &now, const QString &kind, const QString &party, const QString &text)
{
    return stamp(now) + kind + party + QStringLiteral("\t\r\n") + text + QStringLiteral("\r\n---");
}

QString event(const QDateTime &now, const QString &text)
{
    return stamp(now) + text + QStringLiteral("\t\r\n---");
}

QString note(const QDateTime &now, const QString &text)
{
    return stamp(now) + text;
}

QString fileName(const QDateTime &now)
{
    return QStringLiteral("log") + common::fileNameDate(now.date()) + common::fileNameTime(now.time()) +
           QStringLiteral(".txt");
}

}  // namespace LogLine
