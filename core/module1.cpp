/*
 * Looks up users in the client's directory, the main window's userlist of "address=name" entries,
 * and checks presence datagrams before their parts reach it. entryAddress and entryName split an
 * entry at its first "=". ResolveUser matches names in upper case, while knowsAddress and
 * GetMemberName compare against the stored address as it stands. parsePresence accepts a datagram
 * only when its marker, both length bounds, the address form and a one-line name all pass.
 */
#include "core/module1.h"

#include "core/client.h"
#include "core/frmmain.h"
#include "common/displayname.h"
#include "platform/codec.h"

namespace Module1 {

QString entryAddress(const QString &entry)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    // Split at the first "=": "[AB]=Bob" gives "[AB]" here and "Bob" from entryName; with no "="
    // both give an empty string.
    return eq < 0 ? QString() : entry.left(eq);
}

QString entryName(const QString &entry)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

bool isUserAddress(const QString &text)
{
    // At least one character must stand between the brackets, so "[]" fails.
    if (text.size() < 3 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']')))
        return false;
    for (int i = 1; i < text.size() - 1; ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('=') || ch == QLatin1Char(']') || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return false;
    }
    return true;
}

bool isPresenceMarker(const QString &datagram)
{
    // A datagram shorter than three characters yields a shorter view, which no marker equals.
    const QStringView marker = QStringView(datagram).left(3);
    return marker == QueryMarker || marker == ReplyMarker || marker == SignOffMarker;
}

std::optional<Presence> parsePresence(const QString &datagram)
{
    if (!isPresenceMarker(datagram))
        return std::nullopt;
    const int pos = int(datagram.indexOf(QLatin1Char('=')));
    // The address runs from after the marker to the first "=": "***[AB]=bob" gives pos 7, address
    // "[AB]" and, once upper-cased, name "BOB".
    if (pos < 0 || !common::withinNameBound(QStringView(datagram).mid(3, pos - 3)) ||
        !common::withinNameBound(QStringView(datagram).mid(pos + 1)))
        return std::nullopt;
    Presence p{datagram.left(3), platform::cp1252::toUpper(datagram.mid(3, pos - 3)),
               platform::cp1252::toUpper(datagram.mid(pos + 1))};
    // Only a well-formed address and a one-line name are taken: anything else could match or
    // forge directory entries and users-file lines.
    if (!isUserAddress(p.address) || p.name.contains(QLatin1Char('\r')) || p.name.contains(QLatin1Char('\n')) ||
        p.name.contains(QChar(0)))
        return std::nullopt;
    return p;
}

void ResolveUser(Client &client, QString &name)
{
    const QString wanted = platform::cp1252::toUpper(name);
    // "All" is everyone: a peer who calls itself ALL never receives what is meant for all.
    if (common::isAllName(wanted)) {
        name = QStringLiteral("[ALL]");
        return;
    }
    // When names repeat, the first entry whose name matches wins.
    for (const QString &entry : client.frmMain->userlist) {
        // An entry without "=" (a hand-edited users file) names nobody.
        if (!entry.contains(QLatin1Char('=')))
            continue;
        if (platform::cp1252::toUpper(entryName(entry)) == wanted) {
            name = platform::cp1252::toUpper(entryAddress(entry));
            return;
        }
    }
    name = QStringLiteral("[---]");
}

bool knowsAddress(const Client &client, const QString &address)
{
    for (const QString &entry : client.frmMain->userlist)
        if (entry.contains(QLatin1Char('=')) && entryAddress(entry) == address)
            return true;
    return false;
}

void GetMemberName(Client &client, QString &line)
{
    // The 16-character tag is skipped; a shorter line leaves an empty address.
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
