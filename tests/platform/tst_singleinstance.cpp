#include "platform/singleinstance.h"

#include "tests/support/crashedlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr char kHelperVar[] = "TAVIX_TST_LOCK_HELPER";

// A second copy of a program: this test executable started with TAVIX_TST_LOCK_HELPER set to
// "<program>\n<folder>". It reports "locked" or "refused" on its output, then holds on until
// its input closes (or it is killed). A copy that starts a program (startsProgram) starts "sleep"
// detached once it has tried and reports that program's process id on the next line.
class Copy {
public:
    Copy(const QString &program, const QString &folder, bool startsProgram = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kHelperVar, program + '\n' + folder + (startsProgram ? "\nstart" : ""));
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QCoreApplication::applicationFilePath(), {});
    }
    ~Copy()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(30000);
        }
    }
    // "locked" or "refused" once the copy has tried; the next call gives the next line.
    QString answer()
    {
        QElapsedTimer t;
        t.start();
        while (!proc.canReadLine() && t.elapsed() < 30000 && proc.state() != QProcess::NotRunning)
            proc.waitForReadyRead(1000);
        return QString::fromLatin1(proc.readLine()).trimmed();
    }
    bool quit()
    {
        proc.closeWriteChannel();
        return proc.waitForFinished(30000) && proc.exitCode() == 0;
    }
    QProcess proc;
};

QString accountName()
{
    const passwd *pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(getuid());
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

public:
    // The helper mode runs before any test: it takes the lock and waits.
    static void initMain()
    {
        if (!qEnvironmentVariableIsSet(kHelperVar))
            return;
        const QStringList args = qEnvironmentVariable(kHelperVar).split('\n');
        int code = 0;
        {
            int argc = 1;
            char name[] = "lockhelper";
            char *argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            SingleInstance lock(args.value(0), args.value(1));
            const bool ok = lock.tryLock();
            std::cout << (ok ? "locked" : "refused") << std::endl;
            if (args.value(2) == QLatin1String("start")) {
                qint64 pid = 0;
                QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("600")}, QString(), &pid);
                std::cout << pid << std::endl;
            }
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            code = ok == lock.isLocked() ? 0 : 3;
        }
        std::exit(code);
    }

private:
    QTemporaryDir dir_;

private slots:
    void secondCopyIsRefused()
    {
        Copy first("tavixim", dir_.path());
        QCOMPARE(first.answer(), QString("locked"));

        SingleInstance here("tavixim", dir_.path());
        QVERIFY(!here.tryLock());
        QVERIFY(!here.isLocked());
        // Another program, or the same one locking elsewhere, is not affected.
        SingleInstance other("tavixchat", dir_.path());
        QVERIFY(other.tryLock());

        // Once the first copy ends normally, the program may start again.
        QVERIFY(first.quit());
        QVERIFY(here.tryLock());
        QVERIFY(here.isLocked());

        Copy third("tavixim", dir_.path());
        QCOMPARE(third.answer(), QString("refused"));
        QVERIFY(third.quit());
    }

    void staleLockOfKilledCopy()
    {
        Copy first("cfgferry", dir_.path());
        QCOMPARE(first.answer(), QString("locked"));
        first.proc.kill();  // SIGKILL: no chance to remove the lock file
        QVERIFY(first.proc.waitForFinished(30000));
        QCOMPARE(QDir(dir_.path()).entryList({"cfgferry*"}, QDir::Files).size(), 1);

        SingleInstance here("cfgferry", dir_.path());
        QVERIFY(here.tryLock());
    }

    // A copy that has run for a long time still holds its lock: age alone never makes it stale.
    void oldLockOfLiveCopyHolds()
    {
        Copy first("tavixlogviewer", dir_.path());
        QCOMPARE(first.answer(), QString("locked"));
        const QStringList files = QDir(dir_.path()).entryList({"tavixlogviewer*"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile f(dir_.filePath(files.first()));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        f.close();

        SingleInstance here("tavixlogviewer", dir_.path());
        QVERIFY(!here.tryLock());
        QVERIFY(first.quit());
    }

    void releasedWhenObjectGoes()
    {
        const QString folder = dir_.filePath("sub/folder");  // made when missing
        {
            SingleInstance a("prog", folder);
            QVERIFY(a.tryLock());
            QVERIFY(a.tryLock());  // asking again while holding it
            const QStringList files = QDir(folder).entryList(QDir::Files);
            QCOMPARE(files.size(), 1);
            QVERIFY(files.first().contains("prog"));
            QVERIFY(files.first().contains(accountName()));

            SingleInstance b("prog", folder);
            QVERIFY(!b.tryLock());
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 0);
        SingleInstance c("prog", folder);
        QVERIFY(c.tryLock());
    }

    // Program names become one plain file name inside the folder.
    void oddProgramName()
    {
        const QString folder = dir_.filePath("odd");
        SingleInstance a("../x/y z", folder);
        QVERIFY(a.tryLock());
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        QVERIFY(!QFile::exists(dir_.filePath("x")));
    }

    void defaultFolderIsRuntimeFolder()
    {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QVERIFY(!runtime.isEmpty());
        const QString name = QString("tavixtest%1").arg(QCoreApplication::applicationPid());
        SingleInstance a(name);
        QVERIFY(a.tryLock());
        QCOMPARE(QDir(runtime).entryList({name + "*"}, QDir::Files).size(), 1);
    }

    // What a copy killed at a bad moment leaves never keeps the program from starting, and the copy
    // that starts then holds the lock as any other.
    void crashLeftoversNeverBlock_data()
    {
        QTest::addColumn<QString>("leftover");
        for (const QString &leftover : crashedlock::leftovers())
            QTest::newRow(qPrintable(leftover)) << leftover;
    }
    void crashLeftoversNeverBlock()
    {
        QFETCH(QString, leftover);
        QTemporaryDir folder;
        QVERIFY(crashedlock::leave("tavixim", folder.path(), leftover));

        Copy first("tavixim", folder.path());
        QCOMPARE(first.answer(), QString("locked"));
        SingleInstance here("tavixim", folder.path());
        QVERIFY(!here.tryLock());
        Copy second("tavixim", folder.path());
        QCOMPARE(second.answer(), QString("refused"));
        QVERIFY(second.quit());
        QVERIFY(first.quit());
        QVERIFY(here.tryLock());
    }

    // Copies started at the same moment: exactly one runs, also over an empty lock left by a
    // crash; where the copy holding the lock ends at that very moment, never more than one.
    void simultaneousStartsLeaveOneRunning()
    {
        for (int round = 0; round < 12; ++round) {
            QTemporaryDir folder;
            std::unique_ptr<Copy> holder;
            if (round % 3 == 1)
                QVERIFY(crashedlock::leave("tavixchat", folder.path(), crashedlock::leftovers().first()));
            if (round % 3 == 2) {
                holder = std::make_unique<Copy>("tavixchat", folder.path());
                QCOMPARE(holder->answer(), QString("locked"));
            }
            std::vector<std::unique_ptr<Copy>> copies;
            for (int i = 0; i < 6; ++i)
                copies.push_back(std::make_unique<Copy>("tavixchat", folder.path()));
            if (holder)
                QVERIFY(holder->quit());
            int locked = 0;
            for (auto &copy : copies) {
                const QString answer = copy->answer();
                QVERIFY2(answer == "locked" || answer == "refused", qPrintable(answer));
                locked += answer == "locked";
            }
            if (holder)
                QVERIFY2(locked <= 1, qPrintable(QString("round %1: %2 copies run").arg(round).arg(locked)));
            else
                QVERIFY2(locked == 1, qPrintable(QString("round %1: %2 copies run").arg(round).arg(locked)));
            // The one that says it runs holds the lock; with none running the program may start.
            SingleInstance here("tavixchat", folder.path());
            QCOMPARE(here.tryLock(), locked == 0);
            for (auto &copy : copies)
                QVERIFY(copy->quit());
        }
    }

    // A program that a copy started does not hold the copy's lock: once the copy is killed, the
    // program starts again while the started one still runs.
    void startedProgramDoesNotHoldTheLock()
    {
        QTemporaryDir folder;
        Copy first("tavixim", folder.path(), true);
        QCOMPARE(first.answer(), QString("locked"));
        const qint64 started = first.answer().toLongLong();
        QVERIFY(started > 0);
        struct EndStarted {
            qint64 pid;
            ~EndStarted() { ::kill(pid_t(pid), SIGKILL); }
        } endStarted{started};
        first.proc.kill();
        QVERIFY(first.proc.waitForFinished(30000));
        QCOMPARE(::kill(pid_t(started), 0), 0);   // still running

        SingleInstance here("tavixim", folder.path());
        QVERIFY(here.tryLock());
    }

    // A folder where no lock file can be made must not keep the program from starting.
    void unusableFolderLetsProgramStart()
    {
        QFile plain(dir_.filePath("plainfile"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        SingleInstance a("prog", plain.fileName() + "/below");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot create the lock file"));
        QVERIFY(a.tryLock());
        QVERIFY(!a.isLocked());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
