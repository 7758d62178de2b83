/*
 * Reads environment values, looking in the overrides first and then in the process environment.
 * Each lookup tries the exact name first and then a match that ignores letter case. The four named
 * accessors fall back to Linux sources (the host name, USER, HOME, TMPDIR, /tmp, the password
 * entry). expand() replaces %NAME% references, using those accessors when a referenced variable is
 * empty.
 */
#include "platform/environment.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

// Gives the first of `names` whose value is not empty. A variable set to an empty text counts as
// unset, so the next name is tried; an empty text comes back when none has a value.
QString firstSet(const Environment &env, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString v = env.variable(QString::fromLatin1(name));
        if (!v.isEmpty())
            return v;
    }
    return QString();
}

// The account name of the real user, for a session that exports neither USERNAME nor USER.
QString accountName()
{
    // Looks up the password entry of the real user id; without an entry or a name, the number
    // itself stands in, e.g. "1000".
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::getuid());
}

}  // namespace

Environment::Environment(QMap<QString, QString> overrides) : overrides_(std::move(overrides)) {}

// Variable names are matched as the programs expect them: an exact name first, then ignoring
// letter case. An override set to an empty text hides the process value.
QString Environment::variable(const QString &name) const
{
    if (name.isEmpty())
        return QString();
    if (auto it = overrides_.constFind(name); it != overrides_.cend())
        return *it;
    // A linear scan after the exact miss, so a request for "home" finds an override stored as
    // "HOME".
    for (auto it = overrides_.cbegin(); it != overrides_.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return *it;
    }
    // A process variable that is set but empty returns empty here, before the case-insensitive
    // scan could pick a differently cased key.
    if (qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
        return qEnvironmentVariable(name.toLocal8Bit().constData());
    // The full snapshot is built only after the exact lookup misses; the first key in keys() order
    // that matches without case wins.
    const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
    const QStringList keys = sys.keys();
    for (const QString &key : keys) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return sys.value(key);
    }
    return QString();
}

QString Environment::computerName() const
{
    const QString v = variable(QStringLiteral("COMPUTERNAME"));
    return v.isEmpty() ? QSysInfo::machineHostName() : v;
}

QString Environment::userName() const
{
    const QString v = firstSet(*this, {"USERNAME", "USER"});
    return v.isEmpty() ? accountName() : v;
}

QString Environment::userProfile() const
{
    const QString v = firstSet(*this, {"USERPROFILE", "HOME"});
    return v.isEmpty() ? QDir::homePath() : v;
}

QString Environment::temp() const
{
    const QString v = firstSet(*this, {"TEMP", "TMPDIR"});
    return v.isEmpty() ? QStringLiteral("/tmp") : v;
}

}  // namespace platform

QString platform::Environment::expand(const QString &text) const
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('%'), i);
        // E.g. "a%USERNAME%b": open 1, close 10, name "USERNAME"; "a" and the value are appended,
        // i becomes 11, no further '%' is found, and "b" is appended.
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        QString value = variable(name);
        // Only these four names fall back to their accessors, matched without case, so
        // "%userprofile%" gives HOME or else the home path.
        if (value.isEmpty()) {
            const QString upper = name.toUpper();
            if (upper == QLatin1String("COMPUTERNAME"))
                value = computerName();
            else if (upper == QLatin1String("USERNAME"))
                value = userName();
            else if (upper == QLatin1String("USERPROFILE"))
                value = userProfile();
            else if (upper == QLatin1String("TEMP"))
                value = temp();
        }
        // An unresolved reference keeps its percent signs, and scanning resumes after its closing
        // sign: "%A%B%" with A unset gives "%A%" then "B%" unchanged, so the middle sign is never
        // reused.
        out += value.isEmpty() ? text.mid(open, close - open + 1) : value;
        i = close + 1;
    }
    return out;
}
