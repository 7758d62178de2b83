#pragma once
// The rules for a display name that a user types: what every program of the suite can carry.
#include <QString>
#include <QStringView>

namespace common {

// The longest display name (and presence address) the client takes from a peer; a longer one is
// ignored, so nobody may choose one.
inline constexpr int MaxDisplayNameLength = 256;

// True when the text is no longer than MaxDisplayNameLength.
bool withinNameBound(QStringView text);

// True when the name shows as text: at least one printable character that is not a blank, and no
// control character (a tab, a line break, NUL ...), which a list row shows as a gap or not at all.
bool showsAsName(QStringView name);

// True for the name ALL in any letter case: it always means the all-address, never a user.
bool isAllName(const QString &name);

// Why the code page cannot carry a text the user typed, or an empty text when it can: a character
// it lacks would be sent or stored as "?" and the text would no longer be what the user typed.
// `what` names the text in the message ("name", "group name", "button text" ...). Every text a
// user types that goes into a datagram or a file is checked by this rule where it is typed.
QString codePageRefusal(const QString &text, QStringView what = u"name");

// Why nobody may take the name: ALL (any case) is the all-address; empty text for other names.
QString reservedNameRefusal(const QString &name);

// Why a program cannot take the typed display name, or an empty text when it can: a character
// outside the code page, more than MaxDisplayNameLength characters, a name that does not show
// (showsAsName), or ALL, which always means everyone.
QString displayNameRefusal(const QString &name);

}  // namespace common
