#pragma once
// The key line of the settings files: "[" + key padded with blanks to 20 characters + "]=" + value.
// A reader compares the first 23 characters of a line, exactly and with case, with the whole key
// field and takes everything after them as the value, untrimmed.
#include <QString>
#include <QStringView>
#include <optional>

namespace common {

inline constexpr int SettingsKeyWidth = 20;        // the key name is padded to this many characters
inline constexpr int SettingsKeyFieldLength = 23;  // "[" + padded key + "]="

// Keys every program reads from the client's settings file.
inline constexpr QStringView MyNameKey = u"MY NAME";

// True when the key fits the padded field (at most 20 characters). A longer key gives a field of
// more than 23 characters, which no reader can ever match, so it must not be written.
bool isSettingsKey(QStringView key);

// "[" + key + blanks up to 20 characters + "]=". A key longer than 20 characters is not padded and
// not cut: the field is then longer than 23 characters and matches no line.
QString settingsKeyField(QStringView key);

// The whole line for key and value. A value cannot hold a line break, so every CR LF, lone CR and
// lone LF in it becomes one blank: a break would split the line and could plant a second key line.
QString settingsKeyLine(QStringView key, QStringView value);

// True when the line's first 23 characters are exactly the key field of `key`.
bool matchesSettingsKey(QStringView line, QStringView key);

// The value of the line when it is a key line of `key` (the rest after the 23rd character, possibly
// empty); nullopt otherwise.
std::optional<QString> settingsKeyValue(QStringView line, QStringView key);

}  // namespace common
