/*
 * Checks a typed display name against the suite's rules and turns the first rule it breaks into
 * the message a box shows. displayNameRefusal runs the checks in a fixed order: code page, then
 * length, then whether the name shows, then the reserved name. A name that breaks several rules is
 * told only about the first; an empty result means the name is accepted.
 */
#include "common/displayname.h"

#include "platform/codec.h"

namespace common {

bool withinNameBound(QStringView text)
{
    // Counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as two.
    return text.size() <= MaxDisplayNameLength;
}

bool showsAsName(QStringView name)
{
    // An empty name, or one made only of blanks, leaves this false and is refused.
    bool printable = false;
    for (const QChar ch : name) {
        // A control character refuses the name at once, wherever it stands, even after printable
        // characters.
        if (ch.category() == QChar::Other_Control)
            return false;
        printable = printable || (ch.isPrint() && !ch.isSpace());
    }
    return printable;
}

bool isAllName(const QString &name)
{
    // Upper-cases with the code page's mapping, so "all", "All" and "aLL" all match. A name with
    // blanks around it does not match.
    return platform::cp1252::toUpper(name) == QLatin1String("ALL");
}

QString codePageRefusal(const QString &text, QStringView what)
{
    const QString bad = platform::cp1252::firstUnencodable(text);
    if (bad.isEmpty())
        return QString();
    return QStringLiteral("The ") + what.toString() + QStringLiteral(" cannot contain the character \"") + bad +
           QStringLiteral("\".\r\nOnly Western European (Windows-1252) characters can be used.");
}

QString reservedNameRefusal(const QString &name)
{
    if (!isAllName(name))
        return QString();
    return QStringLiteral("The name ALL is kept for messages to all users.\r\nPlease choose another name.");
}

QString displayNameRefusal(const QString &name)
{
    // The code-page check comes first, so an unencodable character is reported before the length
    // or shape rules are tried.
    if (const QString refusal = codePageRefusal(name); !refusal.isEmpty())
        return refusal;
    if (!withinNameBound(name))
        return QStringLiteral("The name is too long: at most ") + QString::number(MaxDisplayNameLength) +
               QStringLiteral(" characters.");
    if (!showsAsName(name))
        return QStringLiteral("The name must show: at least one letter, digit or sign, and no tab or other control "
                              "character.");
    return reservedNameRefusal(name);
}

}  // namespace common
