#pragma once
// The chat datagrams: recipient + "}" + sender's name + "> " + body, nothing escaped. Every
// datagram is broadcast, so each copy keeps only what is addressed to it or to all.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace chatproto {

inline const QString All = QStringLiteral("ALL");
inline const QString SignedOn = QStringLiteral("Signed On");
inline const QString SignedOff = QStringLiteral("Signed Off");
// The body of a presence reply, and how it is found inside a datagram.
inline const QString PresenceBody = QStringLiteral("|~\\%");
inline const QString PresenceTag = QStringLiteral("> |~\\%");

// Datagrams shorter than this are dropped on arrival.
inline constexpr int MinDatagramLength = 3;

// The sender prefix: the name + "> ".
inline QString prefix(const QString &name) { return name + QStringLiteral("> "); }

// "h:nn am/pm " + "m/d/yy", as the notices and the status line write the moment.
QString stamp(const QDateTime &when);

// "ALL}" + prefix + "Signed On (" + stamp + ")".
QString signOnNotice(const QString &prefix, const QDateTime &when);
// "ALL}" + prefix + "Signed Off (" + stamp + ")"; the port change's form has a blank more
// before "Signed Off".
QString signOffNotice(const QString &prefix, const QDateTime &when, bool portChangeForm = false);
// The answer to a sign-on from a user not listed yet: newcomer + "}" + prefix + "|~\%".
QString presenceReply(const QString &newcomer, const QString &prefix);
// recipient + "}" + prefix + text.
QString chatLine(const QString &recipient, const QString &prefix, const QString &text);

// A datagram taken apart: the text before its first "}" and the sender between that "}" and the
// first ">". brace is the position of the first "}".
struct Parts {
    QString recipient;
    QString sender;
    qsizetype brace = -1;
};
// Nothing when the datagram has no "}", no ">", or its first ">" stands before its first "}".
std::optional<Parts> takeApart(const QString &datagram);

// Addressed to `myname` or to one of `otherNames` (ignoring case), or to "ALL", and not sent by
// `myname` (with case).
bool isForMe(const Parts &parts, const QString &myname, const QStringList &otherNames = {});

// A sender's name that the user list takes: one that shows as a name, within the display-name
// bound (the rules of common/displayname.h), without the characters that take a datagram apart
// (an answer to "ALL}EVE" would read as a line to everyone from another name).
bool listable(const QString &sender);

// A display name must not hold the characters that take a datagram apart.
bool nameAllowed(const QString &name);

// Why the chat cannot take a display name, or an empty text when it can: a name that does not
// pass nameAllowed, or one the suite's display-name rule refuses. The name box asks again on it,
// and a name read from a file that it refuses counts as no name.
QString nameRefusal(const QString &name);

// A port answer: a whole number from 1 to 65535, else nothing.
std::optional<int> portNumber(const QString &answer);

}  // namespace chatproto
