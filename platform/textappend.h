#pragma once
// Appending to a text file so that it stays whole: an append either lands completely or the file
// goes back to the length it had before it.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::textfile {

// Appends each line followed by CR LF (Windows-1252 bytes; the file is created when missing). On a
// failed or short write (a full disk, the file size limit) the file is cut back to its length
// before the append, which needs no free space, and false comes back with *error.
bool appendWhole(const QString &path, const QStringList &lines, QString *error = nullptr);

// The same for bytes as they are (nothing added).
bool appendBytesWhole(const QString &path, const QByteArray &bytes, QString *error = nullptr);

}  // namespace platform::textfile
