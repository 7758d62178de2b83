// The real client with its program folder on a small tmpfs that fills up while messages arrive and
// new users announce themselves, then a quit: every file is as it was or a whole newer version,
// none is empty, and the failed save is reported. And a run killed on a nearly full disk, started
// again: every message of both runs is on disk once after the quit.
#include "netlab.h"

#include "tests/support/smalldisk.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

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
        putLines(app + "/settings.txt", settingsLines());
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

        // The quit's save failed and said so, naming the files.
        const QStringList boxes = alice.dump("boxes");
        const QString notSaved = QStringLiteral("Error :Cannot save %1/users.txt: No space left on device\r\n"
                                                "Cannot save %1/settings.txt: No space left on device\r\nError #75").arg(app);
        QVERIFY2(boxes.contains(notSaved), qPrintable(boxes.join(" | ")));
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

    // The real client, started as at login ("/m"), with a start-up step that fails before the
    // users file is read, or a settings file it cannot read: a new user joins and the stored users,
    // the own line with its display name among them, are all still in users.txt, before and after
    // the client ends; the failed step is named on the error output.
    void failedStartStepKeepsTheUsers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        const QString registry = QStringLiteral("Failed to set registry value");
        QTest::newRow("a file in place of the autostart folder") << "autostart file" << registry;
        QTest::newRow("autostart folder read-only") << "autostart read-only" << registry;
        QTest::newRow("autostart folder full") << "autostart full" << registry;
        QTest::newRow("registry.json a folder") << "registry folder" << registry;
        QTest::newRow("settings.txt a folder") << "settings folder" << "Cannot read ";
    }
    void failedStartStepKeepsTheUsers()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        InstalledClient alice;
        const QString app = alice.app();
        const QString config = alice.home() + "/.config";
        const QString autostart = config + "/autostart";
        QVERIFY(QDir().mkpath(autostart));
        QVERIFY(QDir().mkpath(config + "/tavix"));
        QVERIFY(QDir().mkpath(alice.home() + "/tmp"));
        putLines(app + "/settings.txt", settingsLines(QStringLiteral("ALICE LEE"), true));
        const QStringList users{"[PC1\\ALICE]=ALICE LEE", "[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL", "[PC4\\DAVE]=DAVE"};
        putLines(app + "/users.txt", users);

        std::optional<filelimits::SmallDisk> disk;
        std::optional<filelimits::ReadOnlyBind> readOnly;
        if (fault == "autostart file") {
            QVERIFY(QDir().rmdir(autostart));
            putLines(autostart, {"not a folder"});
        } else if (fault == "autostart read-only") {
            readOnly.emplace(autostart);
            QVERIFY(readOnly->ok());
        } else if (fault == "autostart full") {
            disk.emplace(autostart, QStringLiteral("16k"));
            QVERIFY2(disk->mounted(), "cannot mount a tmpfs");
            QVERIFY(disk->fill());
        } else if (fault == "registry folder") {
            QVERIFY(QDir().mkpath(config + "/tavix/registry.json"));
        } else {
            QVERIFY(QFile::remove(app + "/settings.txt"));
            QVERIFY(QDir().mkpath(app + "/settings.txt"));
        }

        NetPeer eve(lab, lab.host(1));
        QCOMPARE(eve.call("new t"), "ok");
        QCOMPARE(eve.call("bind t 4112"), "ok 4112");
        QProcessEnvironment env = alice.env();
        env.insert("TMPDIR", alice.home() + "/tmp");
        QProcess *client = lab.start(lab.host(0), alice.program(), {"/m"}, env);
        QVERIFY(client->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(alice.runningLog().contains("Tavix IM.\t\r\n---"), 30000);

        QCOMPARE(eve.call("send t 255.255.255.255 4111 " + NetPeer::hex("**-[PC9\\EVE]=EVE")), "ok");
        const QStringList withEve = QStringList(users) << "[PC9\\EVE]=EVE";
        const QByteArray expected = (withEve.join("\r\n") + "\r\n").toLatin1();
        QTRY_COMPARE_WITH_TIMEOUT(bytesOf(app + "/users.txt"), expected, 30000);

        client->terminate();
        QVERIFY(client->waitForFinished(30000));
        QCOMPARE(bytesOf(app + "/users.txt"), expected);
        const QString errors = QString::fromLocal8Bit(client->readAllStandardError());
        QVERIFY2(errors.contains("Start-up: " + told), qPrintable(errors));
    }

    // Scratch folders that settings saves cut off by a kill left behind (an earlier version's in
    // the temporary folder, this version's beside the file) are gone after the next start; the
    // settings file keeps its values.
    void killedSettingsSaveLeavesNothingAfterTheNextStart()
    {
        NetLab lab(1);
        NETLAB_REQUIRE(lab);
        InstalledClient alice;
        const QString tavix = alice.home() + "/.config/tavix";
        const QString temp = alice.home() + "/tmp";
        QVERIFY(QDir().mkpath(tavix + "/appsettings.ini.save-Q1w2E3"));
        QVERIFY(QDir().mkpath(temp + "/tavixim-a1B2c3"));
        putLines(tavix + "/appsettings.ini", {"[DRELMO]", "Tavix%20IM\\HomePageAddress=http://intranet.example/tavix"});
        putLines(tavix + "/appsettings.ini.save-Q1w2E3/new.ini", {"[DRELMO]"});
        for (const char *f : {"new.ini", "check.ini"})
            putLines(temp + "/tavixim-a1B2c3/" + f, {"[DRELMO]"});
        // Another user's scratch folder is left alone.
        QVERIFY(QDir().mkpath(temp + "/tavixim-z9Y8x7"));
        putLines(temp + "/tavixim-z9Y8x7/new.ini", {"[DRELMO]"});
        QVERIFY(::chown(QFile::encodeName(temp + "/tavixim-z9Y8x7").constData(), 4242, 4242) == 0);

        QProcessEnvironment env = alice.env();
        env.insert("TMPDIR", temp);
        QProcess *client = lab.start(lab.host(0), alice.program(), {"/m"}, env);
        QVERIFY(client->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(alice.runningLog().contains("Tavix IM.\t\r\n---"), 30000);
        QCOMPARE(QDir(tavix).entryList({"appsettings.ini*"}, QDir::AllEntries | QDir::Hidden), QStringList{"appsettings.ini"});
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"tavixim-z9Y8x7"});
        const QByteArray ini = bytesOf(tavix + "/appsettings.ini");
        QVERIFY2(ini.contains("HomePageAddress=http://intranet.example/tavix") && ini.contains("IM\\Path="), ini.constData());
        client->terminate();
        QVERIFY(client->waitForFinished(30000));
    }

    // The client is killed on a nearly full disk, once or again and again, each run started anew
    // carrying the log before it over, which no whole copy of it fits beside; after the last run
    // the user quits. Every message of every run stands on disk once, and a history that could not
    // be saved was told.
    void killedRunsOnANearlyFullDiskKeepEveryMessage_data()
    {
        QTest::addColumn<int>("freeKiB");
        QTest::addColumn<int>("kills");
        QTest::addColumn<int>("perRun");        // messages in each killed run
        QTest::addColumn<int>("length");        // their padding
        QTest::addColumn<int>("lastRun");       // messages in the run that quits
        QTest::addColumn<int>("lastLength");
        QTest::newRow("8 KB free, killed once") << 8 << 1 << 50 << 40 << 30 << 100;
        QTest::newRow("16 KB free, killed 14 times") << 16 << 14 << 8 << 60 << 8 << 60;
    }
    void killedRunsOnANearlyFullDiskKeepEveryMessage()
    {
        QFETCH(int, freeKiB);
        QFETCH(int, kills);
        QFETCH(int, perRun);
        QFETCH(int, length);
        QFETCH(int, lastRun);
        QFETCH(int, lastLength);
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        QTemporaryDir folder;
        const QString app = folder.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(app));
        filelimits::SmallDisk disk(app, QStringLiteral("256k"));
        QVERIFY2(disk.mounted(), "cannot mount a tmpfs");
        QDir().mkpath(app + "/logs");
        putLines(app + "/settings.txt", settingsLines());
        putLines(app + "/users.txt", {"[PC2\\BOB]=BOB"});
        putLines(app + "/hist.dat", {" 1 ", "0,0,0", R"("20260101090000","01/01/26 09:00 am","To","Bob","","stored","","0","0","")",
                                     "--END--", ""});
        const QByteArray storedHistory = bytesOf(app + "/hist.dat");

        NetPeer bob(lab, lab.host(1));
        QCOMPARE(bob.call("new t"), "ok");
        QCOMPARE(bob.call("bind t 4112"), "ok 4112");
        auto message = [](int run, int i) { return QStringLiteral("BOB> run %1 message %2 ").arg(run, 2, 10, QLatin1Char('0')).arg(i, 2, 10, QLatin1Char('0')); };
        auto messages = [&](ClientDriver &alice, int run, int count, int padding) {
            for (int i = 0; i < count; ++i) {
                const QString text = QStringLiteral("[PC2\\BOB][PC1\\ALICE]") + message(run, i) + QString(padding, u'x');
                QCOMPARE(bob.call("send t 255.255.255.255 4111 " + NetPeer::hex(text.toLatin1())), "ok");
            }
            QCOMPARE(alice.call("idle 60000", 90000), "ok");
        };

        QStringList figures;
        for (int run = 0; run < kills; ++run) {
            ClientDriver alice(lab, lab.host(0), "PC1", "alice", app);
            QCOMPARE(alice.call("start " + ClientDriver::hex("alice")), "ok");
            if (run == 0) {
                QVERIFY2(disk.fill(), "the tmpfs did not fill up");
                QVERIFY(disk.release(freeKiB * 1024));
                figures << QStringLiteral("free at the first start %1 B").arg(filelimits::freeBytes(app));
            }
            messages(alice, run, perRun, length);
            figures << QStringLiteral("kill %1: logtemp.txt %2 B, free %3 B")
                           .arg(run + 1).arg(QFileInfo(app + "/logs/logtemp.txt").size()).arg(filelimits::freeBytes(app));
            QCOMPARE(::kill(pid_t(alice.processId()), SIGKILL), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!alice.running(), 10000);
        }
        ClientDriver alice(lab, lab.host(0), "PC1", "alice", app);
        QCOMPARE(alice.call("start " + ClientDriver::hex("alice")), "ok");
        messages(alice, kills, lastRun, lastLength);
        figures << QStringLiteral("free before the quit %1 B").arg(filelimits::freeBytes(app));
        QCOMPARE(alice.call("close no"), "ok");
        const QStringList boxes = alice.dump("boxes");

        QByteArray logs = bytesOf(app + "/logs/logtemp.txt");
        const QStringList closed = QDir(app + "/logs").entryList({QStringLiteral("log????????????.txt")}, QDir::Files);
        for (const QString &name : closed)
            logs += bytesOf(app + "/logs/" + name);
        const QString text = QString::fromLatin1(logs);
        int onDisk = 0;
        for (int run = 0; run <= kills; ++run)
            for (int i = 0; i < (run < kills ? perRun : lastRun); ++i) {
                const int times = int(text.count(message(run, i)));
                QVERIFY2(times == 1, qPrintable(message(run, i) + QStringLiteral("stands %1 times").arg(times)));
                ++onDisk;
            }
        QCOMPARE(int(text.count(QStringLiteral("Tavix IM.\t\r\n"))), kills + 1);
        QCOMPARE(int(text.count(QStringLiteral("Tavix IM shutdown correctly."))), kills);
        QCOMPARE(int(text.count(QStringLiteral("Tavix IM Closed."))), 1);
        // The history: saved whole, or left as stored and the user told.
        const QByteArray history = bytesOf(app + "/hist.dat");
        const bool historyTold = !boxes.filter(QStringLiteral("Cannot save ") + app + QStringLiteral("/hist.dat")).isEmpty();
        QVERIFY2(history.contains(message(kills, lastRun - 1).toLatin1()) || (history == storedHistory && historyTold),
                 qPrintable(boxes.join(" | ")));
        figures << QStringLiteral("messages on disk %1 (logtemp.txt %2 B, %3 closed logs)")
                       .arg(onDisk).arg(QFileInfo(app + "/logs/logtemp.txt").size()).arg(closed.size());
        figures << QStringLiteral("boxes: ") + boxes.join(QStringLiteral(" | ")).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        qInfo("%s", qPrintable(figures.join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestClientFullDisk)
#include "tst_client_fulldisk.moc"
