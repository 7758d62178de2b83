#pragma once
// Look-ups shared by the client's windows.
#include <QString>

#include <optional>

class Client;

namespace Module1 {

// A display name (any letter case) to the user's address by the directory; "[ALL]" for "ALL",
// whatever the directory holds; "[---]" otherwise.
void ResolveUser(Client &client, QString &name);

// A groups-file member line (a 16-character tag, then the address) to the member's display name,
// or "not found".
void GetMemberName(Client &client, QString &line);

// The address part (before the first "=") and the name part (after it) of a directory entry.
QString entryAddress(const QString &entry);
QString entryName(const QString &entry);

// True when an entry of the directory has exactly this address.
bool knowsAddress(const Client &client, const QString &address);

// True for "[" + at least one character without "=", "]" or control characters + "]".
bool isUserAddress(const QString &text);

// A presence datagram's parts: its marker, the address and the name, both in upper case.
inline const QString QueryMarker = QStringLiteral("***");
inline const QString ReplyMarker = QStringLiteral("**-");
inline const QString SignOffMarker = QStringLiteral("-**");
struct Presence {
    QString marker;
    QString address;
    QString name;
};
bool isPresenceMarker(const QString &datagram);
// The parts of a presence datagram; nothing when it is malformed (no "=", an address that is not
// a user address, a name with a line break or NUL, either part beyond the display-name bound).
std::optional<Presence> parsePresence(const QString &datagram);

}  // namespace Module1

namespace Module1 {
// Gives message window n (0..9) back to the pool and recounts the free windows.
void ReleasePopup(Client &client, int n);
}  // namespace Module1
