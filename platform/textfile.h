#pragma once
// Text files of the programs: Windows-1252 bytes, CR LF line ends, rewritten whole and atomically.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform::textfile {

// The lines of a file. A line ends at CR LF, LF or a lone CR; a last line without a break counts.
// Gives nullopt when the file cannot be opened or read whole.
std::optional<QStringList> readLines(const QString &path);

// The lines of bytes already read, split as readLines splits a file.
QStringList splitLines(const QByteArray &bytes);

// The bytes writeLines writes for the lines: each in the code page, followed by CR LF.
QByteArray joinLines(const QStringList &lines);

// The file's bytes as they are; nullopt when it cannot be opened or a read fails part way.
std::optional<QByteArray> readBytes(const QString &path);

// The whole file as text (no line splitting); nullopt when it cannot be opened or read whole.
std::optional<QString> readAll(const QString &path);

// Writes each line followed by CR LF, replacing the file atomically (a temporary file renamed over
// the old one), so a failing write leaves the old file as it was. False and *error on failure.
bool writeLines(const QString &path, const QStringList &lines, QString *error = nullptr);

// Writes the text as it stands (no line ends added), atomically as writeLines.
bool writeAll(const QString &path, const QString &text, QString *error = nullptr);

// Writes the bytes as they are (a file that is not code-page text), atomically as writeLines.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Writes the text as it stands into a new file; false (and *error) when a file of that name
// already exists or the file cannot be written, which then leaves nothing behind. *exists tells
// the first case apart, so that a caller can pick another name.
bool createNew(const QString &path, const QString &text, QString *error = nullptr, bool *exists = nullptr);

// Gives the file `from` the name `to` in one step, never replacing a file of that name: false (and
// *error) when `to` exists, which *exists then tells, or when the rename fails; `from` then stays.
bool renameNew(const QString &from, const QString &to, QString *error = nullptr, bool *exists = nullptr);

// The files a program could not read in this run. A file that exists but could not be read is
// never overwritten by the same run: what it holds is unknown here, so a rewrite would trade it
// for defaults or for this run's part alone. A later read that succeeds lifts the hold (the user
// mended the file). A file that was never read is not held, nor one that is not there: nothing of
// it can be lost.
class ReadGuard {
public:
    // readLines and readAll that remember whether the file could be read (a missing file gives
    // nullopt and is not held).
    std::optional<QStringList> readLines(const QString &path);
    std::optional<QString> readAll(const QString &path);
    // Records the outcome of a read made another way.
    void noteRead(const QString &path, bool read);
    bool isHeld(const QString &path) const;
    // writeLines and writeAll that refuse a held file: false and *error naming it, the file untouched.
    bool writeLines(const QString &path, const QStringList &lines, QString *error = nullptr) const;
    bool writeAll(const QString &path, const QString &text, QString *error = nullptr) const;

private:
    bool refuse(const QString &path, QString *error) const;
    QSet<QString> held_;
};

}  // namespace platform::textfile
