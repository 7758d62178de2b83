#include "core/logline.h"

#include "common/datetimeformat.h"

namespace LogLine {

namespace {
// Every line break of a text as CR LF, so that the log files stay CR LF text and an entry reads
// back as it was written (a lone CR or LF would count as a break of its own).
QString crlf(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out += QStringLiteral("\r\n");
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

QString stamp(const QDateTime &now)
{
    return common::logLineStamp(now);
}

QString message(const QDateTime &now, const QString &kind, const QString &party, const QString &text)
{
    return stamp(now) + kind + crlf(party) + QStringLiteral("\t\r\n") + crlf(text) + QStringLiteral("\r\n---");
}

QString event(const QDateTime &now, const QString &text)
{
    return stamp(now) + crlf(text) + QStringLiteral("\t\r\n---");
}

QString note(const QDateTime &now, const QString &text)
{
    return stamp(now) + crlf(text);
}

QString fileName(const QDateTime &now)
{
    return QStringLiteral("log") + common::fileNameDate(now.date()) + common::fileNameTime(now.time()) +
           QStringLiteral(".txt");
}

}  // namespace LogLine
