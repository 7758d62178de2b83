#pragma once
// Look-ups shared by the client's windows.
#include <QString>

class Client;

namespace Module1 {

// A display name (any letter case) to the user's address by the directory; "[ALL]" for "ALL" when
// no user has that name; "[---]" otherwise.
void ResolveUser(Client &client, QString &name);

// A groups-file member line (a 16-character tag, then the address) to the member's display name,
// or "not found".
void GetMemberName(Client &client, QString &line);

// The address part (before the first "=") and the name part (after it) of a directory entry.
QString entryAddress(const QString &entry);
QString entryName(const QString &entry);

// True for "[" + at least one character without "=", "]" or control characters + "]".
bool isUserAddress(const QString &text);

}  // namespace Module1

namespace Module1 {
// Gives message window n (0..9) back to the pool and recounts the free windows.
void ReleasePopup(Client &client, int n);
}  // namespace Module1
