#pragma once
// What a copy of a program killed at a bad moment leaves of its single-instance lock: the lock file
// made but still empty (killed before its first write), and the empty ".rmlock" beside it of a
// removal of a stale lock that was cut short.
#include "platform/singleinstance.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QSysInfo>

#include <sys/wait.h>
#include <unistd.h>

namespace crashedlock {

// The rows of a test table: the leftover's name as the row, the text for leave() as the value.
inline const QStringList &leftovers()
{
    static const QStringList names = {QStringLiteral("empty lock"), QStringLiteral("empty lock and .rmlock"),
                                      QStringLiteral("dead copy's lock and .rmlock")};
    return names;
}

// The path of the lock file that `program` takes in `folder` (found by taking it once and letting
// it go); empty when it could not be taken.
inline QString lockFile(const QString &program, const QString &folder)
{
    QDir().mkpath(folder);
    const QStringList before = QDir(folder).entryList(QDir::Files);
    QString made;
    {
        platform::SingleInstance probe(program, folder);
        if (!probe.tryLock())
            return QString();
        for (const QString &f : QDir(folder).entryList(QDir::Files))
            if (!before.contains(f))
                made = f;
    }
    return made.isEmpty() ? QString() : QDir(folder).filePath(made);
}

// A process id that no process has: a child that has ended and been reaped.
inline qint64 deadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Leaves `leftover` (one of leftovers(); empty for none) for `program` in `folder`; false when the
// files could not be made.
inline bool leave(const QString &program, const QString &folder, const QString &leftover)
{
    if (leftover.isEmpty())
        return true;
    const QString lock = lockFile(program, folder);
    if (lock.isEmpty())
        return false;
    QByteArray held;
    if (leftover.startsWith(QLatin1String("dead copy")))
        held = QByteArray::number(deadPid()) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
    QFile f(lock);
    if (!f.open(QIODevice::WriteOnly) || f.write(held) != held.size())
        return false;
    f.close();
    if (leftover.endsWith(QLatin1String(".rmlock"))) {
        QFile removal(lock + QStringLiteral(".rmlock"));
        if (!removal.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

}  // namespace crashedlock
