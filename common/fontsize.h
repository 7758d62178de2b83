#pragma once
// The message font size of settings.txt (MESSAGEFONTSIZE): one rule for the preferences window that
// takes it typed, the client's reader and the transfer utility that takes it from another desktop.
#include <QString>
#include <QStringView>
#include <optional>

namespace common {

// The sizes every window can show: the span of the standard point sizes.
inline constexpr int MinMessageFontSize = 1, MaxMessageFontSize = 72;

// The size the text spells: a whole number from 1 to 72 in plain digits, at most two of them
// ("8", "08", "72"); nullopt for anything else ("", "0", "73", "999", "-5", " 12", "12pt", "abc").
std::optional<int> messageFontSize(QStringView text);

// Why the preferences window cannot save the typed size, or an empty text when it can.
QString messageFontSizeRefusal(QStringView text);

}  // namespace common
