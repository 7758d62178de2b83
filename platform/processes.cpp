#include "platform/processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray readProcFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();  // /proc files report no size: read to the end
}

// The real uid from the "Uid:" line of /proc/PID/status (real, effective, saved, file system).
std::optional<uid_t> realUid(qint64 pid)
{
    const QByteArray status = readProcFile(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        bool ok = false;
        const uint uid = fields.value(0).toUInt(&ok);
        if (ok)
            return uid_t(uid);
    }
    return std::nullopt;
}

QString baseName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// The executable's file name; when the link is unreadable (a zombie, a kernel thread), the first
// argument of the command line, then the kernel's short command name.
QString exeNameOf(qint64 pid)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    QString exe = QFile::symLinkTarget(proc + QStringLiteral("exe"));
    if (!exe.isEmpty()) {
        // A binary replaced or removed while running shows as "path (deleted)".
        if (exe.endsWith(u" (deleted)") && !QFileInfo::exists(exe))
            exe.chop(10);
        return baseName(exe);
    }
    const QByteArray cmdline = readProcFile(proc + QStringLiteral("cmdline"));
    const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0'));
    if (!argv0.isEmpty())
        return baseName(QString::fromLocal8Bit(argv0));
    return QString::fromLocal8Bit(readProcFile(proc + QStringLiteral("comm")).trimmed());
}

bool ownedByUs(qint64 pid)
{
    const std::optional<uid_t> uid = realUid(pid);
    return uid && *uid == ::getuid();
}

QString withoutExe(const QString &name)
{
    return name.endsWith(u".exe", Qt::CaseInsensitive) ? name.chopped(4) : name;
}

}  // namespace

QList<ProcessInfo> Processes::list() const
{
    QList<ProcessInfo> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid <= 0 || !ownedByUs(pid))
            continue;
        ProcessInfo info;
        info.pid = pid;
        info.exeName = exeNameOf(pid);
        // A process that ended while the table was read has nothing left to show.
        if (!info.exeName.isEmpty())
            out.append(info);
    }
    return out;
}

bool Processes::terminate(qint64 pid)
{
    // kill() with 0 or a negative number signals whole process groups or every process; the
    // pid is also checked against the owner so that root never ends another user's program.
    if (pid <= 0 || pid == QCoreApplication::applicationPid() || !ownedByUs(pid))
        return false;
    return ::kill(pid_t(pid), SIGTERM) == 0;
}

bool Processes::sameProgram(const QString &exeName, const QString &wanted)
{
    const QString a = withoutExe(exeName);
    const QString b = withoutExe(wanted);
    return !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool Processes::isRunning(const QString &wanted) const
{
    const QList<ProcessInfo> procs = list();
    return std::any_of(procs.cbegin(), procs.cend(),
                       [&](const ProcessInfo &p) { return sameProgram(p.exeName, wanted); });
}

int Processes::terminateAll(const QString &wanted)
{
    const qint64 self = QCoreApplication::applicationPid();
    int ended = 0;
    for (const ProcessInfo &p : list()) {
        if (p.pid != self && sameProgram(p.exeName, wanted) && terminate(p.pid))
            ++ended;
    }
    return ended;
}

bool FakeProcesses::terminate(qint64 pid)
{
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (table[i].pid == pid) {
            table.removeAt(i);
            terminated.append(pid);
            return true;
        }
    }
    return false;
}

}  // namespace platform
