// The real tavixim in network namespaces, started as a user starts it (with "/m", so that no box
// waits for an answer): the start-up's two queries and the answers to a query, a listening port
// already in use, no route at start and the network coming back; and the quit's one sign-off.
#include "netlab.h"

#include "platform/codec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString keyLine(const QString &key, const QString &value) { return QStringLiteral("[%1]=%2").arg(key, -20).arg(value); }

// A program folder holding a copy of the programs and a settings file (no first-run prompt), and
// a private home; tavixim runs from there as user alice on PC1.
struct Installed {
    QTemporaryDir dir;
    QString app() const { return dir.filePath(QStringLiteral("app")); }
    Installed()
    {
        const QString bin = qEnvironmentVariable("TAVIX_BIN_DIR");
        QDir().mkpath(app() + QStringLiteral("/logs"));
        QDir().mkpath(dir.filePath(QStringLiteral("home/run")));
        QFile(dir.filePath(QStringLiteral("home/run"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const QString &f : QDir(bin).entryList(QDir::Files))
            QFile::copy(bin + QLatin1Char('/') + f, app() + QLatin1Char('/') + f);
        QFile::setPermissions(app() + QStringLiteral("/tavixim"), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        QStringList lines{QStringLiteral("Tavix Instant Messaging v1.5.3"), QStringLiteral("Settings file"),
                          keyLine("MY NAME", "ALICE"), keyLine("LISTENINGPORT", "4111"), keyLine("SENDINGPORT", "4112"),
                          keyLine("STARTWITHWINDOWS", "0"), QStringLiteral("End")};
        QFile f(app() + QStringLiteral("/settings.txt"));
        f.open(QIODevice::WriteOnly);
        f.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    }
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("COMPUTERNAME"), QStringLiteral("PC1"));
        e.insert(QStringLiteral("USERNAME"), QStringLiteral("alice"));
        e.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("home/run")));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return e;
    }
    QString runningLog() const
    {
        QFile f(app() + QStringLiteral("/logs/logtemp.txt"));
        return f.open(QIODevice::ReadOnly) ? platform::cp1252::decode(f.readAll()) : QString();
    }
};

}  // namespace

class TestClientLife : public QObject {
    Q_OBJECT
private slots:
    void startUpQueriesTwiceAndAnswersQueries()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        NetPeer bob(lab, lab.host(1));
        QCOMPARE(bob.call("new l"), "ok");
        QCOMPARE(bob.call("bind l 4111"), "ok 4111");
        QCOMPARE(bob.call("new t"), "ok");
        QCOMPARE(bob.call("bind t 4112"), "ok 4112");

        Installed alice;
        QProcess *client = lab.start(lab.host(0), alice.app() + QStringLiteral("/tavixim"), {QStringLiteral("/m")}, alice.env());
        QVERIFY(client->waitForStarted(10000));
        const QStringList got = bob.receiveTexts("l", 0, 4);
        QCOMPARE(got.count("***[PC1\\ALICE]=ALICE"), 2);
        // Its own queries come back and are answered: a new user twice, then once.
        QCOMPARE(got.count("**-[PC1\\ALICE]=ALICE"), 3);

        QCOMPARE(bob.call("send t 255.255.255.255 4111 " + NetPeer::hex("***[PC2\\BOB]=BOB")), "ok");
        QCOMPARE(bob.receiveTexts("l", 0, 4), QStringList({"***[PC2\\BOB]=BOB", "**-[PC1\\ALICE]=ALICE", "**-[PC1\\ALICE]=ALICE"}));
        QVERIFY(alice.runningLog().contains(QStringLiteral("Tavix IM.\t\r\n---")));
        QCOMPARE(client->state(), QProcess::Running);
    }

    void listeningPortInUseEndsTheClientQuietly()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        NetPeer squatter(lab, lab.host(0)), bob(lab, lab.host(1));
        QCOMPARE(squatter.call("new s"), "ok");
        QCOMPARE(squatter.call("bind s 4111"), "ok 4111");
        QCOMPARE(bob.call("new l"), "ok");
        QCOMPARE(bob.call("bind l 4111"), "ok 4111");

        Installed alice;
        QProcess *client = lab.start(lab.host(0), alice.app() + QStringLiteral("/tavixim"), {QStringLiteral("/m")}, alice.env());
        QVERIFY(client->waitForFinished(30000));
        QVERIFY(bob.receiveTexts("l", 0, 2).isEmpty());   // nothing was sent
    }

    void noRouteAtStartThenTheNetworkComesBack()
    {
        NetLab lab(1, true);
        NETLAB_REQUIRE(lab);
        Installed alice;
        QProcess *client = lab.start(lab.isolated(), alice.app() + QStringLiteral("/tavixim"), {QStringLiteral("/m")}, alice.env());
        QVERIFY(client->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(alice.runningLog().contains(QStringLiteral("Network Error No route to host.")), 30000);
        QCOMPARE(client->state(), QProcess::Running);
        QVERIFY(!alice.runningLog().contains(QStringLiteral("Network Connection Restored")));

        // A route appears: the 5-second probe finds it.
        const NetLab::Result r = lab.run(lab.isolated(), QStringLiteral("ip"), {"route", "add", "default", "dev", "lo"});
        QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
        QTRY_VERIFY_WITH_TIMEOUT(alice.runningLog().contains(QStringLiteral("Network Connection Restored")), 60000);
    }

    void quitSendsOneSignOff()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        NetPeer bob(lab, lab.host(1));
        QCOMPARE(bob.call("new l"), "ok");
        QCOMPARE(bob.call("bind l 4111"), "ok 4111");
        QCOMPARE(bob.call("new t"), "ok");
        QCOMPARE(bob.call("bind t 4112"), "ok 4112");
        ClientDriver alice(lab, lab.host(0), "PC1", "alice");
        QCOMPARE(alice.call("start " + ClientDriver::hex("alice")), "ok");
        // A message shown gives the history a row to save.
        QCOMPARE(bob.call("send t 255.255.255.255 4111 " + NetPeer::hex("[PC2\\BOB][PC1\\ALICE]BOB> hi")), "ok");
        QTRY_COMPARE_WITH_TIMEOUT(alice.dump("history").size(), 1, 20000);
        bob.receiveTexts("l", 0, 4);

        QCOMPARE(alice.call("close yes"), "ok");   // to the tray: nothing sent
        QVERIFY(bob.receiveTexts("l", 0, 2).isEmpty());
        QCOMPARE(alice.call("close no"), "ok");
        QCOMPARE(bob.receiveTexts("l", 0, 4), QStringList({"-**[PC1\\ALICE]=ALICE"}));
        const QStringList closed = QDir(alice.folder() + "/logs").entryList({"log????????????.txt"});
        QCOMPARE(closed.size(), 1);
        QVERIFY(!QFile::exists(alice.folder() + "/logs/logtemp.txt"));
        QVERIFY(QFile::exists(alice.folder() + "/hist.dat"));
    }
};

QTEST_GUILESS_MAIN(TestClientLife)
#include "tst_client_life.moc"
