#include "platform/singleinstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <pwd.h>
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
    : lock_(std::make_unique<QLockFile>(lockPath(programName, lockFolder)))
{
    // A copy may run for weeks: the lock is stale only when its process is gone, never by age.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryLock()
{
    if (lock_->isLocked())
        return true;
    if (lock_->tryLock(0))
        return true;
    if (lock_->error() == QLockFile::LockFailedError)
        return false;
    // The lock file cannot be written at all (folder missing or read-only). That says nothing about
    // another copy, and refusing here would keep the program from ever starting, so let it run.
    qWarning("SingleInstance: cannot create the lock file %s; starting without it",
             qPrintable(lock_->fileName()));
    return true;
}

bool SingleInstance::isLocked() const
{
    return lock_->isLocked();
}

}  // namespace platform
