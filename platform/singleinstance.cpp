#include "platform/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The real account, not an environment variable: two starts from differently set up sessions of
// one user must meet at the same lock.
QString accountName()
{
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::getuid());
}

// Keeps a name usable as one file name component.
QString fileSafe(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.') ? c : QChar(u'_');
    if (out.isEmpty() || out.startsWith(u'.'))
        out.prepend(u'_');
    return out;
}

QString lockPath(const QString &programName, const QString &lockFolder)
{
    QString folder = lockFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return QDir(folder).filePath(fileSafe(programName) + u'-' + fileSafe(accountName()) + QStringLiteral(".lock"));
}

}  // namespace

SingleInstance::SingleInstance(const QString &programName, const QString &lockFolder)
    : path_(lockPath(programName, lockFolder))
{
}

SingleInstance::~SingleInstance()
{
    if (fd_ < 0)
        return;
    // Removed while still locked, so that no other copy can lock this file once it has gone from
    // the folder (see tryLock); the close then lets the lock go.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

bool SingleInstance::tryLock()
{
    if (fd_ >= 0)
        return true;
    const QByteArray path = QFile::encodeName(path_);
    // A few rounds at most: another round is needed only when the holder removed the file between
    // this copy's open and its lock.
    for (int round = 0; round < 100; ++round) {
        // Not inherited by programs this one starts: they must not hold its lock after it ends. A
        // file that cannot be written is locked all the same.
        const int flags = O_CREAT | O_CLOEXEC | O_NOFOLLOW;
        int fd = ::open(path.constData(), O_RDWR | flags, 0600);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.constData(), O_RDONLY | flags, 0600);
        if (fd < 0)
            break;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return false;
            errno = error;
            break;
        }
        // The lock counts only on the file the folder holds now: a file the holder removed before
        // letting go may be locked here but is no longer the one every copy opens.
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) == 0 && ::stat(path.constData(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            fd_ = fd;
            // The holder's process id, for whoever looks into the folder. The lock does not rest on
            // it: a lock file that cannot be written serves as well.
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            [[maybe_unused]] const bool written =
                ::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), size_t(pid.size())) == pid.size();
            return true;
        }
        ::close(fd);
    }
    // The lock file cannot be made or locked at all (folder missing or read-only). That says
    // nothing about another copy, and refusing here would keep the program from ever starting, so
    // let it run.
    qWarning("SingleInstance: cannot create the lock file %s (%s); starting without it", path.constData(),
             std::strerror(errno));
    return true;
}

bool SingleInstance::isLocked() const
{
    return fd_ >= 0;
}

}  // namespace platform
