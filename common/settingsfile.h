#pragma once
// The reader of the settings files (the client's settings.txt, which all four programs read, and the
// chat program's own file): the lines as read, the header line and the value of a key.
#include <QString>
#include <QStringList>
#include <optional>

namespace common {

inline constexpr QStringView SettingsFileName = u"settings.txt";

class SettingsFile {
public:
    enum class Status {
        Read,        // the file exists and was read
        Missing,     // no such file: every reader skips its reading steps
        Unreadable,  // it exists but cannot be read (a folder of that name, no permission)
    };

    // Which of several lines of one key gives the value.
    enum class Pick {
        Last,          // the later line wins (the client's reader; the chat program's look-up of MY NAME)
        First,         // the first line wins, empty or not (the log viewer stops at it)
        LastNonEmpty,  // lines with nothing after the key field are skipped, then the later wins
                       // (the transfer utility and the chat program's own file)
    };

    SettingsFile() = default;

    // Reads folder/fileName (Windows-1252, any of CR LF, LF or CR as line end).
    static SettingsFile read(const QString &folder, QStringView fileName = SettingsFileName);
    // A reader over lines already at hand.
    static SettingsFile fromLines(QStringList lines);

    Status status() const { return status_; }
    bool isRead() const { return status_ == Status::Read; }
    const QString &path() const { return path_; }

    // The lines in file order, none removed.
    const QStringList &lines() const { return lines_; }

    // The first line of the file (empty when the file is empty, missing or unreadable).
    QString headerLine() const { return lines_.isEmpty() ? QString() : lines_.first(); }

    // The value of the key by `pick`; nullopt when no line carries it. Every line is looked at, the
    // header included; lines that are not key lines of `key` are skipped.
    std::optional<QString> value(QStringView key, Pick pick = Pick::Last) const;

    // The value, or `fallback` when no line carries the key.
    QString value(QStringView key, const QString &fallback, Pick pick = Pick::Last) const;

    // Every value of the key in file order (empty values included).
    QStringList values(QStringView key) const;

    bool contains(QStringView key) const { return value(key, Pick::First).has_value(); }

private:
    Status status_ = Status::Missing;
    QString path_;
    QStringList lines_;
};

}  // namespace common
