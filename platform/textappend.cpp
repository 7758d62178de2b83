/*
 * Appends bytes to a file so that a failed append leaves no partial entry: appendWhole encodes the
 * lines with joinLines, and appendBytesWhole records the file's length, writes until every byte is
 * out, and on any failure truncates back to that length.
 */
#include "platform/textappend.h"

#include "platform/textfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::textfile {

bool appendWhole(const QString &path, const QStringList &lines, QString *error)
{
    return appendBytesWhole(path, joinLines(lines), error);
}

bool appendBytesWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    // Fills *error as "<what> <path>: <reason>" when asked, and always gives false.
    auto fail = [&](const QString &what, int number) {
        if (error)
            *error = what + QStringLiteral(" ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(number));
        return false;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(QStringLiteral("Cannot open"), errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(QStringLiteral("Cannot open"), e);
    }
    // O_APPEND puts every write at the end, so this length is where the new bytes start and what a
    // failure cuts back to.
    const off_t before = st.st_size;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted write wrote nothing and is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that stops part way may have left the start of an entry: cut it off again.
            const int e = n < 0 ? errno : ENOSPC;
            while (::ftruncate(fd, before) != 0 && errno == EINTR) {
            }
            ::close(fd);
            return fail(QStringLiteral("Cannot write"), e);
        }
        done += n;
    }
    // A failing close is reported as a write failure, but the appended bytes stay.
    if (::close(fd) != 0)
        return fail(QStringLiteral("Cannot write"), errno);
    return true;
}

}  // namespace platform::textfile
