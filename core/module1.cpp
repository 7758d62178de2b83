#include "core/module1.h"

#include "core/client.h"
#include "core/frmmain.h"
#include "platform/codec.h"

namespace Module1 {

QString entryAddress(const QString &entry)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.left(eq);
}

QString entryName(const QString &entry)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

bool isUserAddress(const QString &text)
{
    if (text.size() < 3 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return false;
    for (int i = 1; i < text.size() - 1; ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('=') || ch == QLatin1Char(']') || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return false;
    }
    return true;
}

void ResolveUser(Client &client, QString &name)
{
    const QString wanted = platform::cp1252::toUpper(name);
    for (const QString &entry : client.frmMain->userlist) {
        // An entry without "=" (a hand-edited users file) names nobody.
        if (!entry.contains(QLatin1Char('=')))
            continue;
        if (platform::cp1252::toUpper(entryName(entry)) == wanted) {
            name = platform::cp1252::toUpper(entryAddress(entry));
            return;
        }
    }
    name = wanted == QLatin1String("ALL") ? QStringLiteral("[ALL]") : QStringLiteral("[---]");
}

void GetMemberName(Client &client, QString &line)
{
    const QString address = platform::cp1252::toUpper(line.mid(16));
    for (const QString &entry : client.frmMain->userlist) {
        if (entry.contains(QLatin1Char('=')) && entryAddress(entry) == address) {
            line = entryName(entry);
            return;
        }
    }
    line = QStringLiteral("not found");
}

}  // namespace Module1
