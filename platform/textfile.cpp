#include "platform/textfile.h"

#include "platform/codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace platform::textfile {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Replaces the file through a temporary file in the same folder that is renamed over it only
// after every byte has been written; on any failure the temporary file is removed.
//
// QSaveFile buffers small writes and flushes them inside commit(), which renames the temporary
// file even when that flush failed (a full disk would leave an empty or cut file and report
// success). So nothing is buffered, and any error of the write cancels the rename.
bool replaceWith(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    // Unbuffered: every byte goes to the device in write(), whose error then names the cause.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, f.errorString());
        return false;
    }
    errno = 0;
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const int errorNumber = errno;
        setError(error, errorNumber != 0 ? QString::fromLocal8Bit(std::strerror(errorNumber)) : f.errorString());
        f.cancelWriting();
        f.commit();  // discards the temporary file
        return false;
    }
    if (!f.commit()) {
        setError(error, f.errorString());
        return false;
    }
    return true;
}

}  // namespace

std::optional<QByteArray> readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    // A read that failed part way gave only the start of the file.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QByteArray joinLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += cp1252::encode(line);
        bytes += "\r\n";
    }
    return bytes;
}

std::optional<QStringList> readLines(const QString &path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    return splitLines(*bytes);
}

QStringList splitLines(const QByteArray &b)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] != '\n' && b[i] != '\r')
            continue;
        lines.append(cp1252::decode(b.mid(start, i - start)));
        if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < b.size())
        lines.append(cp1252::decode(b.mid(start)));
    return lines;
}

std::optional<QString> readAll(const QString &path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    return cp1252::decode(*bytes);
}

bool writeLines(const QString &path, const QStringList &lines, QString *error)
{
    return replaceWith(path, joinLines(lines), error);
}

bool writeAll(const QString &path, const QString &text, QString *error)
{
    return replaceWith(path, cp1252::encode(text), error);
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    return replaceWith(path, bytes, error);
}

bool createNew(const QString &path, const QString &text, QString *error, bool *exists)
{
    if (exists)
        *exists = false;
    QFile f(path);
    // NewOnly creates the file exclusively: an existing file is never opened, so never replaced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (exists)
            *exists = QFile::exists(path);
        setError(error, f.errorString());
        return false;
    }
    const QByteArray bytes = cp1252::encode(text);
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        setError(error, f.errorString());
        f.close();
        f.remove();
        return false;
    }
    return true;
}

bool renameNew(const QString &from, const QString &to, QString *error, bool *exists)
{
    if (exists)
        *exists = false;
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    int result = ::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: the look and the rename are two steps.
        if (QFileInfo(to).exists() || QFileInfo(to).isSymLink())
            errno = EEXIST;
        else
            result = ::rename(f.constData(), t.constData());
    }
    if (result == 0)
        return true;
    const int errorNumber = errno;
    if (exists)
        *exists = errorNumber == EEXIST;
    setError(error, QString::fromLocal8Bit(std::strerror(errorNumber)));
    return false;
}

namespace {

QString guardKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

std::optional<QStringList> ReadGuard::readLines(const QString &path)
{
    std::optional<QStringList> lines = textfile::readLines(path);
    noteRead(path, lines.has_value() || !QFileInfo::exists(path));
    return lines;
}

std::optional<QString> ReadGuard::readAll(const QString &path)
{
    std::optional<QString> text = textfile::readAll(path);
    noteRead(path, text.has_value() || !QFileInfo::exists(path));
    return text;
}

void ReadGuard::noteRead(const QString &path, bool read)
{
    if (read)
        held_.remove(guardKey(path));
    else
        held_.insert(guardKey(path));
}

bool ReadGuard::isHeld(const QString &path) const
{
    return held_.contains(guardKey(path));
}

bool ReadGuard::refuse(const QString &path, QString *error) const
{
    if (!isHeld(path))
        return false;
    setError(error, path + QStringLiteral(" could not be read, so it was not overwritten"));
    return true;
}

bool ReadGuard::writeLines(const QString &path, const QStringList &lines, QString *error) const
{
    return !refuse(path, error) && textfile::writeLines(path, lines, error);
}

bool ReadGuard::writeAll(const QString &path, const QString &text, QString *error) const
{
    return !refuse(path, error) && textfile::writeAll(path, text, error);
}

}  // namespace platform::textfile
