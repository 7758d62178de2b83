// The real client killed (SIGKILL) while its running log moves into a closed log: right after
// "Save Log Now", halfway through the move at start-up and at the quit (held there by strace), and
// on a disk that fills up after the save. After a new start and a quit every message stands on
// disk once.
#include "netlab.h"

#include "tests/support/smalldisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A program folder with the settings and users files of a known user, and its logs folder.
void prepareFolder(const QString &app)
{
    QVERIFY(QDir().mkpath(app + "/logs"));
    putBytes(app + "/settings.txt", (settingsLines().join("\r\n") + "\r\n").toLatin1());
    putBytes(app + "/users.txt", "[PC2\\BOB]=BOB\r\n");
}

QStringList closedLogs(const QString &app)
{
    return QDir(app + "/logs").entryList({QStringLiteral("log????????????.txt")}, QDir::Files, QDir::Name);
}

// Everything the log files hold: logtemp.txt and every closed log.
QString allLogs(const QString &app)
{
    QByteArray bytes = bytesOf(app + "/logs/logtemp.txt");
    for (const QString &name : closedLogs(app))
        bytes += bytesOf(app + "/logs/" + name);
    return QString::fromLatin1(bytes);
}

// The texts that do not stand exactly once in the logs, each with the number of times it does.
QString notOnce(const QString &logs, const QStringList &texts)
{
    QStringList out;
    for (const QString &t : texts)
        if (const qsizetype n = logs.count(t); n != 1)
            out << QStringLiteral("%1: %2 times").arg(t.trimmed()).arg(n);
    return out.join(QStringLiteral("; "));
}

QString message(int i) { return QStringLiteral("message %1 ").arg(i, 3, 10, QLatin1Char('0')); }

QStringList messages(int from, int to)
{
    QStringList out;
    for (int i = from; i < to; ++i)
        out << message(i);
    return out;
}

// Bob on the second desktop, sending to Alice's client.
struct Bob {
    NetPeer peer;
    Bob(NetLab &lab) : peer(lab, lab.host(1))
    {
        QCOMPARE(peer.call("new t"), "ok");
        QCOMPARE(peer.call("bind t 4112"), "ok 4112");
    }
    void send(ClientDriver &alice, int from, int to, int padding)
    {
        for (int i = from; i < to; ++i) {
            const QString text = QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> ") + message(i) + QString(padding, u'x');
            QCOMPARE(peer.call("send t 255.255.255.255 4111 " + NetPeer::hex(text.toLatin1())), "ok");
        }
        QCOMPARE(alice.call("idle 60000", 90000), "ok");
    }
};

void kill(ClientDriver &alice)
{
    QVERIFY(alice.processId() > 0);
    QCOMPARE(::kill(pid_t(alice.processId()), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!alice.running(), 30000);
}

// A new start of the client on the folder, then the quit.
void startAndQuit(NetLab &lab, const QString &app)
{
    ClientDriver alice(lab, lab.host(0), "PC1", "alice", app);
    QCOMPARE(alice.call("start " + ClientDriver::hex("alice"), 60000), "ok");
    QCOMPARE(alice.call("close no", 60000), "ok");
}

// Nothing but the running log and closed logs is left in the logs folder.
QStringList strayFiles(const QString &app)
{
    QStringList stray = QDir(app + "/logs").entryList(QDir::Files | QDir::Hidden);
    stray.removeAll(QStringLiteral("logtemp.txt"));
    for (const QString &name : closedLogs(app))
        stray.removeAll(name);
    return stray;
}

bool traced(qint64 pid)
{
    for (const QByteArray &line : bytesOf(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed() != "0";
    return false;
}

}  // namespace

class TestClientKilledLog : public QObject {
    Q_OBJECT

private slots:
    // Messages, View Logs and "Save Log Now" (once, or twice with messages between), then a kill
    // at once: the saved entries are in the closed log and nowhere else.
    void killedRightAfterSaveLogNow_data()
    {
        QTest::addColumn<int>("saves");
        QTest::newRow("one save") << 1;
        QTest::newRow("two saves") << 2;
    }
    void killedRightAfterSaveLogNow()
    {
        QFETCH(int, saves);
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        QTemporaryDir folder;
        const QString app = folder.filePath(QStringLiteral("app"));
        prepareFolder(app);
        Bob bob(lab);
        int sent = 0;
        {
            ClientDriver alice(lab, lab.host(0), "PC1", "alice", app);
            QCOMPARE(alice.call("start " + ClientDriver::hex("alice")), "ok");
            for (int s = 0; s < saves; ++s) {
                bob.send(alice, sent, sent + 5, 40);
                sent += 5;
                QCOMPARE(alice.call("savelog"), "ok");
            }
            kill(alice);
        }
        startAndQuit(lab, app);

        const QString logs = allLogs(app);
        const QString twice = notOnce(logs, messages(0, sent) << "Tavix IM Closed.");
        QVERIFY2(twice.isEmpty(), qPrintable(twice));
        QCOMPARE(int(logs.count(QStringLiteral(" Log Saved.\r\n"))), saves);
        QCOMPARE(strayFiles(app), QStringList());
    }

    // strace holds the client at every rename and removal of logtemp.txt (before and after it); it
    // is killed as soon as a closed log stands in the logs folder, which is where a closed log has
    // been written and logtemp.txt may not yet have given up its entries. At start-up the client
    // closes a log carried over from a killed run (100 messages: past 301 entries with this run's
    // first two), at the quit its own.
    void killedWhileTheLogIsClosed_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("at the start, closing the carried-over log") << true;
        QTest::newRow("at the quit") << false;
    }
    void killedWhileTheLogIsClosed()
    {
        QFETCH(bool, atStart);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("needs strace (Debian package strace)");
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        QTemporaryDir folder;
        const QString app = folder.filePath(QStringLiteral("app"));
        prepareFolder(app);
        const QString temp = app + "/logs/logtemp.txt";
        Bob bob(lab);
        const int count = atStart ? 100 : 5;
        if (atStart) {
            QByteArray earlier = "12-17-26:09:00a:Tavix IM.\t\r\n---\r\n";
            for (int i = 0; i < count; ++i)
                earlier += "12-17-26:09:01a:Msg from BOB\t\r\nBOB> " + message(i).toLatin1() + "\r\n---\r\n";
            putBytes(temp, earlier);
        }
        {
            ClientDriver alice(lab, lab.host(0), "PC1", "alice", app);
            if (!atStart) {
                QCOMPARE(alice.call("start " + ClientDriver::hex("alice")), "ok");
                bob.send(alice, 0, count, 40);
            }
            QVERIFY(closedLogs(app).isEmpty());
            QVERIFY(QFile::exists(temp));
            QProcess tracer;
            const QString calls = QStringLiteral("rename,renameat,renameat2,unlink,unlinkat");
            tracer.start(strace, {"-qq", "-o", "/dev/null", "-p", QString::number(alice.processId()), "-P", temp,
                                  "-e", "trace=" + calls, "-e", "inject=" + calls + ":delay_enter=5s:delay_exit=5s"});
            QVERIFY(tracer.waitForStarted(10000));
            QTRY_VERIFY_WITH_TIMEOUT(traced(alice.processId()), 30000);
            // No answer is waited for: the client is killed on its way.
            alice.call(atStart ? "start " + ClientDriver::hex("alice") : QStringLiteral("close no"), 10);
            QElapsedTimer waited;
            waited.start();
            while (closedLogs(app).isEmpty() && alice.running() && waited.elapsed() < 180000)
                QTest::qWait(10);
            QVERIFY2(!closedLogs(app).isEmpty(), "no closed log was written");
            kill(alice);
            // strace may stay in its delay once its tracee is gone: it has nothing left to hold.
            tracer.kill();
            tracer.waitForFinished(30000);
        }
        startAndQuit(lab, app);

        const QString logs = allLogs(app);
        QStringList once = messages(0, count);
        if (atStart)
            once << "Tavix IM shutdown correctly." << "Tavix IM Closed.";
        const QString twice = notOnce(logs, once);
        QVERIFY2(twice.isEmpty(), qPrintable(twice));
        // The killed quit had added its entry before the log was closed: it stands beside the new one.
        QCOMPARE(int(logs.count(QStringLiteral("Tavix IM Closed."))), atStart ? 1 : 2);
        QCOMPARE(strayFiles(app), QStringList());
    }

    // Five messages, "Save Log Now", then another program takes all but 16 KB of the room that was
    // free before the save, and three more messages arrive; the client is killed. Nothing was told
    // (nothing was lost), and after a start and a quit with room again each message is on disk once.
    void diskFilledAfterSaveLogNow()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        QTemporaryDir folder;
        const QString app = folder.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(app));
        filelimits::SmallDisk disk(app, QStringLiteral("256k"));
        QVERIFY2(disk.mounted(), "cannot mount a tmpfs");
        prepareFolder(app);
        Bob bob(lab);
        const QString other = app + "/other program";
        QStringList boxes;
        {
            ClientDriver alice(lab, lab.host(0), "PC1", "alice", app);
            QCOMPARE(alice.call("start " + ClientDriver::hex("alice")), "ok");
            bob.send(alice, 0, 5, 5000);
            const qint64 room = filelimits::freeBytes(app) - 16 * 1024;
            QVERIFY(room > 0);
            QCOMPARE(alice.call("savelog"), "ok");
            {
                const int fd = ::open(QFile::encodeName(other).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                QVERIFY(fd >= 0);
                const QByteArray chunk(4096, 'o');
                for (qint64 written = 0; written < room;) {
                    const ssize_t n = ::write(fd, chunk.constData(), size_t(qMin<qint64>(chunk.size(), room - written)));
                    if (n <= 0)
                        break;
                    written += n;
                }
                ::close(fd);
            }
            bob.send(alice, 5, 8, 500);
            boxes = alice.dump("boxes");
            kill(alice);
        }
        QVERIFY(QFile::remove(other));
        startAndQuit(lab, app);

        const QString twice = notOnce(allLogs(app), messages(0, 8) << "Tavix IM shutdown correctly." << "Tavix IM Closed.");
        QVERIFY2(twice.isEmpty(), qPrintable(twice));
        QCOMPARE(boxes, QStringList());
        QCOMPARE(strayFiles(app), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestClientKilledLog)
#include "tst_client_killedlog.moc"
