/*
 * Builds and matches the fixed-width key lines of the settings files. settingsKeyField makes the
 * 23-character field for a key, and settingsKeyLine appends a value with its line breaks
 * flattened. Readers test a line by comparing its first 23 characters with the field of the key
 * they want, so writing and look-up share one field builder.
 */
#include "common/settingskey.h"

namespace common {

bool isSettingsKey(QStringView key)
{
    return key.size() <= SettingsKeyWidth;
}

QString settingsKeyField(QStringView key)
{
    QString field;
    field.reserve(SettingsKeyFieldLength);
    field += QLatin1Char('[');
    field += key;
    // "MY NAME" has 7 characters and gets 13 blanks, giving "[MY NAME             ]=", 23
    // characters long.
    if (key.size() < SettingsKeyWidth)
        field += QString(SettingsKeyWidth - key.size(), QLatin1Char(' '));
    field += QLatin1String("]=");
    return field;
}

QString settingsKeyLine(QStringView key, QStringView value)
{
    QString line = settingsKeyField(key);
    line.reserve(line.size() + value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\r')) {
            // A CR followed by LF is taken as one break and gives a single blank, so "a\r\nb"
            // becomes "a b", not "a  b".
            if (i + 1 < value.size() && value[i + 1] == QLatin1Char('\n'))
                ++i;
            line += QLatin1Char(' ');
        } else if (c == QLatin1Char('\n')) {
            line += QLatin1Char(' ');
        } else {
            line += c;
        }
    }
    return line;
}

bool matchesSettingsKey(QStringView line, QStringView key)
{
    // A key that is too long would build a field that never matches, and a line shorter than the
    // field cannot contain it. Both cases are refused before the field is built.
    if (!isSettingsKey(key) || line.size() < SettingsKeyFieldLength)
        return false;
    return line.left(SettingsKeyFieldLength) == settingsKeyField(key);
}

std::optional<QString> settingsKeyValue(QStringView line, QStringView key)
{
    if (!matchesSettingsKey(line, key))
        return std::nullopt;
    // The value is taken untrimmed, so trailing blanks stay part of it.
    return line.mid(SettingsKeyFieldLength).toString();
}

}  // namespace common
