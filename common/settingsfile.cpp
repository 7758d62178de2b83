/*
 * Loads a settings file into memory once and answers key look-ups from the lines it holds. read
 * sets the status and path, and keeps the lines only when reading succeeded. value and values scan
 * every line with settingsKeyValue, so when a key appears more than once, the Pick rule decides
 * which line wins, not where the line stands.
 */
#include "common/settingsfile.h"

#include "common/settingskey.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>

namespace common {

SettingsFile SettingsFile::read(const QString &folder, QStringView fileName)
{
    SettingsFile file;
    file.path_ = QDir(folder).filePath(fileName.toString());
    const QFileInfo info(file.path_);
    // A missing file keeps an empty line list, so every look-up gives nullopt and headerLine gives
    // an empty text.
    if (!info.exists()) {
        file.status_ = Status::Missing;
        return file;
    }
    std::optional<QStringList> lines;
    // A folder of that name is never opened: lines stays empty and the file counts as unreadable.
    if (!info.isDir())
        lines = platform::textfile::readLines(file.path_);
    if (!lines) {
        file.status_ = Status::Unreadable;
        return file;
    }
    file.status_ = Status::Read;
    file.lines_ = std::move(*lines);
    return file;
}

SettingsFile SettingsFile::fromLines(QStringList lines)
{
    SettingsFile file;
    file.status_ = Status::Read;
    file.lines_ = std::move(lines);
    return file;
}

std::optional<QString> SettingsFile::value(QStringView key, Pick pick) const
{
    std::optional<QString> found;
    for (const QString &line : lines_) {
        std::optional<QString> v = settingsKeyValue(line, key);
        if (!v)
            continue;
        // First returns the first matching line even when its value is empty.
        if (pick == Pick::First)
            return v;
        // With values "ann" then "", LastNonEmpty gives "ann" while Last gives "".
        if (pick == Pick::LastNonEmpty && v->isEmpty())
            continue;
        found = std::move(v);
    }
    return found;
}

QString SettingsFile::value(QStringView key, const QString &fallback, Pick pick) const
{
    return value(key, pick).value_or(fallback);
}

QStringList SettingsFile::values(QStringView key) const
{
    QStringList out;
    for (const QString &line : lines_) {
        if (std::optional<QString> v = settingsKeyValue(line, key))
            out << std::move(*v);
    }
    return out;
}

}  // namespace common
