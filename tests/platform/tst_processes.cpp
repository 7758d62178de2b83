/*
 * Checks the process table helper in three ways: the name rule of sameProgram, the table logic
 * through FakeProcesses, and the real Processes against children started here. Real children are
 * copies of /bin/sleep under chosen names, held by Sleeper, which kills and reaps a child still
 * alive when it goes out of scope. Each real test first waits for its sleepers to start, then
 * builds a Processes and checks what list, isRunning, terminate and terminateAll report about
 * them. Names carry the pid from tag(), so parallel runs pick different names.
 */
#include "platform/processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <grp.h>
#include <unistd.h>

using namespace platform;

namespace {

// A long sleeper under a chosen executable name (a copy of sleep). The names carry this test's
// pid so that tests running side by side never end each other's children.
class Sleeper {
public:
    // Removes any earlier file of that name first, since QFile::copy does not overwrite. The copy
    // is made readable and executable by everyone so that a child switched to another user can
    // still exec it. If the copy fails, nothing is started and started() later reports false.
    Sleeper(const QString &folder, const QString &name, bool otherUser = false)
        : path(QDir(folder).filePath(name))
    {
        QFile::remove(path);
        const bool copied = QFile::copy(QStringLiteral("/bin/sleep"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (otherUser) {
            // The modifier runs in the child between fork and exec. Supplementary groups are
            // dropped before the group id, and the group id is set before the user id, because
            // after setuid the process can no longer change them. Any failure exits the child with
            // 99 rather than letting it run as the test's own user.
            proc.setChildProcessModifier([] {
                if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(99);
            });
        }
        if (copied)
            proc.start(path, {"300"});
    }
    ~Sleeper()
    {
        // A child that is still starting or running is killed, and waitForFinished reaps it so
        // that it does not outlive the test.
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(30000);
        }
    }
    // Waits up to 30 s. It also returns false when the copy failed and start was never called.
    bool started() { return proc.waitForStarted(30000); }
    bool running() const { return proc.state() == QProcess::Running; }
    qint64 pid() const { return proc.processId(); }

    QString path;
    QProcess proc;
};

// True only when the pid is listed under exactly that name. The first entry with the pid decides,
// so a pid listed under another name gives false, just as an absent pid does.
bool listed(const Processes &p, qint64 pid, const QString &name)
{
    for (const ProcessInfo &info : p.list()) {
        if (info.pid == pid)
            return info.exeName == name;
    }
    return false;
}

QString tag()
{
    return QString::number(QCoreApplication::applicationPid());
}

}  // namespace

class TestProcesses : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the rule: letter case is ignored, one trailing .exe on either side is ignored,
    // and otherwise the whole names must match. So a name that only ends with or starts with the
    // wanted one differs. A wanted name that is empty or only the suffix matches nothing.
    void sameProgram_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("same");
        QTest::newRow("identical") << "tavixwatchdog" << "tavixwatchdog" << true;
        QTest::newRow("exe suffix wanted") << "tavixwatchdog" << "TavixWatchdog.exe" << true;
        QTest::newRow("exe suffix on the file") << "TavixWatchdog.EXE" << "tavixwatchdog" << true;
        QTest::newRow("suffix on both") << "a.exe" << "A.Exe" << true;
        QTest::newRow("ends with the name") << "xtavixwatchdog" << "tavixwatchdog.exe" << false;
        QTest::newRow("starts with the name") << "tavixwatchdog2" << "tavixwatchdog" << false;
        QTest::newRow("other suffix") << "tavixwatchdog.bin" << "tavixwatchdog" << false;
        QTest::newRow("exe only stripped once") << "prog" << "prog.exe.exe" << false;
        QTest::newRow("nothing wanted") << "prog" << "" << false;
        QTest::newRow("only the suffix wanted") << "prog" << ".exe" << false;
    }

    void sameProgram()
    {
        QFETCH(QString, exe);
        QFETCH(QString, wanted);
        QFETCH(bool, same);
        QCOMPARE(Processes::sameProgram(exe, wanted), same);
    }

    // This process sits in the table under the wanted name, so the count of 2 shows that
    // terminateAll skips its own pid, besides the non-matching xtavixwatchdog and other. Ended
    // pids are recorded in terminated and removed from table. "watchdog" finding nothing shows
    // there is no substring match.
    void fakeTable()
    {
        const qint64 self = QCoreApplication::applicationPid();
        FakeProcesses p;
        p.table = {{101, "tavixwatchdog"}, {102, "xtavixwatchdog"}, {103, "TAVIXWATCHDOG.EXE"},
                   {self, "tavixwatchdog"}, {104, "other"}};
        QVERIFY(p.isRunning("TavixWatchdog.exe"));
        QVERIFY(!p.isRunning("watchdog"));

        QCOMPARE(p.terminateAll("TavixWatchdog.exe"), 2);
        QCOMPARE(p.terminated, (QList<qint64>{101, 103}));
        QCOMPARE(p.table.size(), 3);  // the suffix match, this process and the other one stay
        // A pid that is not in the table cannot be ended.
        QVERIFY(!p.terminate(999));
        QCOMPARE(p.terminateAll("nothing"), 0);
    }

    // Two real children: only the exact name is ended, the name that merely ends with it stays.
    void endsRealProcessByName()
    {
        QTemporaryDir dir;
        const QString name = "tavixwatchdog" + tag();
        Sleeper exact(dir.path(), name);
        Sleeper longer(dir.path(), "x" + name);
        QVERIFY(exact.started());
        QVERIFY(longer.started());

        Processes p;
        QVERIFY(listed(p, exact.pid(), name));
        QVERIFY(listed(p, longer.pid(), "x" + name));
        // The test process itself is listed, under the file name of its executable.
        QVERIFY(listed(p, QCoreApplication::applicationPid(), QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
        // The wanted name differs in case and carries .exe, yet it matches the exact child only.
        QVERIFY(p.isRunning("TavixWatchdog" + tag() + ".exe"));

        QCOMPARE(p.terminateAll("TavixWatchdog" + tag() + ".exe"), 1);
        // terminateAll returns once the signal is sent, so the child's end is polled for up to 30
        // s.
        QTRY_VERIFY_WITH_TIMEOUT(!exact.running(), 30000);
        QCOMPARE(exact.proc.exitStatus(), QProcess::CrashExit);  // ended by a signal
        QVERIFY(longer.running());
        // Checked after running() has turned false, when QProcess has collected the child, so the
        // ended child must no longer be found by name.
        QVERIFY(!p.isRunning(name));
        QVERIFY(p.isRunning("x" + name));
    }

    // A program whose file was replaced or removed while it runs is still found by its name.
    void deletedExecutableStillFound()
    {
        QTemporaryDir dir;
        const QString name = "tavixupdated" + tag();
        Sleeper s(dir.path(), name);
        QVERIFY(s.started());
        // The file is gone while the child runs, so the listed name cannot come from reading the
        // executable on disk.
        QVERIFY(QFile::remove(s.path));
        Processes p;
        QVERIFY(listed(p, s.pid(), name));
        QCOMPARE(p.terminateAll(name), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!s.running(), 30000);
    }

    void neverThisProcess()
    {
        Processes p;
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // isRunning does find this process, so the zero from terminateAll comes from skipping the
        // own pid and not from a missed match.
        QVERIFY(p.isRunning(self));
        QVERIFY(!p.terminate(QCoreApplication::applicationPid()));
        QCOMPARE(p.terminateAll(self), 0);
    }

    // Another user's process is neither listed nor ended, even when this process could signal it.
    void otherUsersProcessUntouched()
    {
        if (getuid() != 0)
            QSKIP("needs root to start a process under another user");
        QTemporaryDir dir;
        // Others may enter and read the temporary folder, so the child, which no longer owns it,
        // can exec the copy inside.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                              | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        const QString name = "tavixforeign" + tag();
        Sleeper foreign(dir.path(), name, true);
        QVERIFY(foreign.started());

        Processes p;
        for (const ProcessInfo &info : p.list())
            QVERIFY2(info.pid != foreign.pid(), "another user's process was listed");
        QVERIFY(!p.isRunning(name));
        QVERIFY(!p.terminate(foreign.pid()));
        QCOMPARE(p.terminateAll(name), 0);
        // A short wait gives a signal that was sent in error time to end the child before
        // running() is checked.
        QTest::qWait(200);
        QVERIFY(foreign.running());
    }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
