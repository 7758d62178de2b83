// The real client with its program folder on a small tmpfs that fills up while messages arrive and
// new users announce themselves, then a quit: every file is as it was or a whole newer version,
// none is empty, and the failed save is reported. And a run killed on a nearly full disk, started
// again: every message of both runs is on disk once after the quit.
#include "netlab.h"

#include "tests/support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/statvfs.h>

namespace {

QString keyLine(const QString &key, const QString &value) { return QStringLiteral("[%1]=%2").arg(key, -20).arg(value); }

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putLines(const QString &path, const QStringList &lines)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString &l : lines)
        f.write(l.toLatin1() + "\r\n");
}

// Whole: the settings writer's 29 lines ending in "End"; users: user entries only; groups: name
// tags first; buttons: 24 records; history: its end marker.
bool whole(const QString &name, const QByteArray &bytes)
{
    if (bytes.isEmpty() || !bytes.endsWith("\r\n"))
        return false;
    const QStringList lines = QString::fromLatin1(bytes.chopped(2)).split(QStringLiteral("\r\n"));
    if (name == QLatin1String("settings.txt"))
        return lines.size() == 29 && lines.first().startsWith(u"Tavix Instant Messaging v") && lines.last() == u"End";
    if (name == QLatin1String("users.txt")) {
        static const QRegularExpression entry(QStringLiteral("^\\[[^\\]]+\\]=.+$"));
        for (const QString &l : lines)
            if (!entry.match(l).hasMatch())
                return false;
        return true;
    }
    if (name == QLatin1String("groups.txt"))
        return lines.size() >= 10 && lines.first().startsWith(u"[Group01name  ]=");
    if (name == QLatin1String("buttons.txt"))
        return lines.size() == 24;
    if (name == QLatin1String("hist.dat"))
        return bytes.contains("\r\n--END--\r\n");
    return true;
}

qint64 freeBytes(const QString &folder)
{
    struct statvfs st {};
    return ::statvfs(QFile::encodeName(folder).constData(), &st) == 0 ? qint64(st.f_bavail) * qint64(st.f_bsize) : -1;
}

}  // namespace

class TestClientFullDisk : public QObject {
    Q_OBJECT

private slots:
    void fullDiskLosesNoFile()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        QTemporaryDir folder;
        const QString app = folder.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(app));
        filelimits::SmallDisk disk(app, QStringLiteral("64k"));
        QVERIFY2(disk.mounted(), "cannot mount a tmpfs");
        QDir().mkpath(app + "/logs");
        putLines(app + "/settings.txt", {"Tavix Instant Messaging v1.5.3", "Settings file", keyLine("MY NAME", "ALICE"),
                                         keyLine("LISTENINGPORT", "4111"), keyLine("SENDINGPORT", "4112"),
                                         keyLine("STARTWITHWINDOWS", "0"), "End"});
        putLines(app + "/users.txt", {"[PC2\\BOB]=BOB", "[PC7\\ZOE]=ZOE"});
        QStringList groups{"[Group01name  ]=SALES"};
        for (int n = 2; n <= 10; ++n)
            groups << QStringLiteral("[Group%1name  ]=").arg(n, 2, 10, QLatin1Char('0'));
        putLines(app + "/groups.txt", groups << "[Group01member]=[PC2\\BOB]");

        NetPeer bob(lab, lab.host(1));
        QCOMPARE(bob.call("new t"), "ok");
        QCOMPARE(bob.call("bind t 4112"), "ok 4112");
        ClientDriver alice(lab, lab.host(0), "PC1", "alice", app);
        QCOMPARE(alice.call("start " + ClientDriver::hex("alice")), "ok");

        const QStringList files{"settings.txt", "users.txt", "groups.txt", "buttons.txt", "hist.dat"};
        QMap<QString, QByteArray> before;
        for (const QString &f : files)
            before[f] = bytesOf(app + "/" + f);

        // Messages and new users, first with room, then on the full disk.
        int n = 0;
        auto traffic = [&](int count) {
            for (int i = 0; i < count; ++i, ++n) {
                const QString user = QStringLiteral("[PC%1\\USER%1]=USER%1").arg(100 + n);
                QCOMPARE(bob.call("send t 255.255.255.255 4111 " + NetPeer::hex(("**-" + user).toLatin1())), "ok");
                const QString text = QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> message %1 ").arg(n) + QString(300, u'x');
                QCOMPARE(bob.call("send t 255.255.255.255 4111 " + NetPeer::hex(text.toLatin1())), "ok");
            }
            QCOMPARE(alice.call("idle 60000", 90000), "ok");
        };
        traffic(4);
        QVERIFY2(disk.fill(), "the tmpfs did not fill up");
        traffic(12);
        QCOMPARE(alice.dump("users").filter(QStringLiteral("USER")).size(), 16);
        QCOMPARE(alice.call("close no"), "ok");

        // The quit's save failed and said so.
        const QStringList boxes = alice.dump("boxes");
        QVERIFY2(boxes.contains(QStringLiteral("Error :No space left on device\r\nError #75")), qPrintable(boxes.join(" | ")));
        for (const QString &f : files) {
            const QByteArray now = bytesOf(app + "/" + f);
            if (!QFile::exists(app + "/" + f)) {
                QVERIFY2(before[f].isEmpty(), qPrintable(f + " is gone"));
                continue;
            }
            QVERIFY2(now == before[f] || whole(f, now), qPrintable(f + " is cut: " + QString::number(now.size()) + " bytes"));
        }
        // The users known before the disk filled are all still there.
        const QByteArray users = bytesOf(app + "/users.txt");
        for (const char *known : {"[PC2\\BOB]=BOB\r\n", "[PC7\\ZOE]=ZOE\r\n", "[PC100\\USER100]=USER100\r\n"})
            QVERIFY2(users.contains(known), known);
        // Nothing in the folder is left empty.
        for (const QFileInfo &fi : QDir(app).entryInfoList(QDir::Files))
            QVERIFY2(fi.size() > 0 || fi.fileName() == QLatin1String("filler"), qPrintable(fi.fileName() + " is empty"));
        for (const QFileInfo &fi : QDir(app + "/logs").entryInfoList(QDir::Files))
            QVERIFY2(fi.size() > 0, qPrintable("logs/" + fi.fileName() + " is empty"));
    }

    // 8 KB free; 50 messages arrive; the client is killed. Started again it carries the old log
    // over, which no whole copy of it fits beside: 30 more messages, then the quit. Every message
    // of both runs stands on disk once, and the history that could not be saved was told.
    void killedRunOnANearlyFullDiskKeepsEveryMessage()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        QTemporaryDir folder;
        const QString app = folder.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(app));
        filelimits::SmallDisk disk(app, QStringLiteral("256k"));
        QVERIFY2(disk.mounted(), "cannot mount a tmpfs");
        QDir().mkpath(app + "/logs");
        putLines(app + "/settings.txt", {"Tavix Instant Messaging v1.5.3", "Settings file", keyLine("MY NAME", "ALICE"),
                                         keyLine("LISTENINGPORT", "4111"), keyLine("SENDINGPORT", "4112"),
                                         keyLine("STARTWITHWINDOWS", "0"), "End"});
        putLines(app + "/users.txt", {"[PC2\\BOB]=BOB"});
        putLines(app + "/hist.dat", {" 1 ", "0,0,0", R"("20260101090000","01/01/26 09:00 am","To","Bob","","stored","","0","0","")",
                                     "--END--", ""});
        const QByteArray storedHistory = bytesOf(app + "/hist.dat");

        NetPeer bob(lab, lab.host(1));
        QCOMPARE(bob.call("new t"), "ok");
        QCOMPARE(bob.call("bind t 4112"), "ok 4112");
        auto messages = [&](ClientDriver &alice, const QString &run, int count, int length) {
            for (int i = 0; i < count; ++i) {
                const QString text = QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> %1 message %2 ").arg(run).arg(i, 2, 10, QLatin1Char('0')) +
                                     QString(length, u'x');
                QCOMPARE(bob.call("send t 255.255.255.255 4111 " + NetPeer::hex(text.toLatin1())), "ok");
            }
            QCOMPARE(alice.call("idle 60000", 90000), "ok");
        };

        auto first = std::make_unique<ClientDriver>(lab, lab.host(0), "PC1", "alice", app);
        QCOMPARE(first->call("start " + ClientDriver::hex("alice")), "ok");
        QVERIFY2(disk.fill(), "the tmpfs did not fill up");
        QVERIFY(disk.release(8 * 1024));
        const qint64 freeAtStart = freeBytes(app);
        messages(*first, "first", 50, 40);
        const qint64 logAtKill = QFileInfo(app + "/logs/logtemp.txt").size();
        const qint64 freeAtKill = freeBytes(app);
        QCOMPARE(::kill(pid_t(first->processId()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!first->running(), 10000);
        first.reset();

        ClientDriver second(lab, lab.host(0), "PC1", "alice", app);
        QCOMPARE(second.call("start " + ClientDriver::hex("alice")), "ok");
        messages(second, "second", 30, 100);
        const qint64 freeBeforeQuit = freeBytes(app);
        QCOMPARE(second.call("close no"), "ok");
        const QStringList boxes = second.dump("boxes");

        QByteArray logs = bytesOf(app + "/logs/logtemp.txt");
        const QStringList closed = QDir(app + "/logs").entryList({QStringLiteral("log????????????.txt")}, QDir::Files);
        for (const QString &name : closed)
            logs += bytesOf(app + "/logs/" + name);
        const QString text = QString::fromLatin1(logs);
        int onDisk = 0;
        for (const auto &[run, count] : {std::pair{QStringLiteral("first"), 50}, std::pair{QStringLiteral("second"), 30}})
            for (int i = 0; i < count; ++i) {
                const QString message = QStringLiteral("BOB> %1 message %2 ").arg(run).arg(i, 2, 10, QLatin1Char('0'));
                QVERIFY2(text.count(message) == 1, qPrintable(message + QStringLiteral(" stands %1 times").arg(text.count(message))));
                ++onDisk;
            }
        QCOMPARE(text.count(QStringLiteral("Tavix IM.\t\r\n")), 2);
        QCOMPARE(text.count(QStringLiteral("Tavix IM shutdown correctly.")), 1);
        QCOMPARE(text.count(QStringLiteral("Tavix IM Closed.")), 1);
        // The history: saved whole, or left as stored and the user told.
        const QByteArray history = bytesOf(app + "/hist.dat");
        const bool historyTold = !boxes.filter(QStringLiteral("Cannot save ") + app + QStringLiteral("/hist.dat")).isEmpty();
        QVERIFY2(history.contains("second message 29") || (history == storedHistory && historyTold), qPrintable(boxes.join(" | ")));
        qInfo("free at the first start %lld B; running log at the kill %lld B, free %lld B; free before the quit %lld B; "
              "messages on disk %d of 80 (logtemp.txt %lld B, %lld closed logs); boxes: %s",
              freeAtStart, logAtKill, freeAtKill, freeBeforeQuit, onDisk, QFileInfo(app + "/logs/logtemp.txt").size(),
              qint64(closed.size()), qPrintable(boxes.join(QStringLiteral(" | ")).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    }
};

QTEST_GUILESS_MAIN(TestClientFullDisk)
#include "tst_client_fulldisk.moc"
