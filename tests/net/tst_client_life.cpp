// The real tavixim in network namespaces, started as a user starts it (with "/m", so that no box
// waits for an answer): the start-up's two queries and the answers to a query, a listening port
// already in use, no route at start and the network coming back; and the quit's one sign-off.
#include "netlab.h"

#include "platform/codec.h"

#include "tests/support/crashedlock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString keyLine(const QString &key, const QString &value) { return QStringLiteral("[%1]=%2").arg(key, -20).arg(value); }

using Installed = InstalledClient;

// A desktop for the real client: Xvfb on one of the displays :120-:129 and, when asked for, a
// window manager (icewm, which also hosts the tray). Empty `missing` when it runs.
struct Desktop {
    QString display;
    QString missing;
    QProcess server, wm;
    QTemporaryDir home;

    explicit Desktop(bool windowManager = true)
    {
        for (const char *tool : {"Xvfb", "icewm", "xwininfo", "xdotool", "xprop"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing += QString::fromLatin1(tool) + QLatin1Char(' ');
        if (!missing.isEmpty())
            return;
        for (int n = 120; n <= 129 && display.isEmpty(); ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
            if (!server.waitForStarted(5000))
                continue;
            const QString d = QStringLiteral(":%1").arg(n);
            if (waitFor([&] { return tool("xprop", {"-display", d, "-root"}).exitCode == 0; }, 10000))
                display = d;
            else
                stop(server);
        }
        if (display.isEmpty()) {
            missing = QStringLiteral("a free display of :120-:129");
            return;
        }
        if (!windowManager)
            return;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), display);
        e.insert(QStringLiteral("HOME"), home.path());
        wm.setProcessEnvironment(e);
        wm.start(QStringLiteral("icewm"), {});
        // The window manager is ready once it names itself on the root window.
        if (!waitFor([&] { return tool("xprop", {"-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"}).out.contains("window id"); }, 20000))
            missing = QStringLiteral("a running icewm");
    }
    ~Desktop()
    {
        stop(wm);
        stop(server);
    }
    static void stop(QProcess &p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(5000))
            p.kill();
        p.waitForFinished(5000);
    }
    template <typename F> static bool waitFor(F condition, int limitMs)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > limitMs)
                return false;
            QTest::qWait(100);
        }
        return true;
    }
    struct Out { int exitCode = -1; QByteArray out; };
    static Out tool(const char *program, const QStringList &args, const QString &display = QString())
    {
        QProcess p;
        if (!display.isEmpty()) {
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("DISPLAY"), display);
            p.setProcessEnvironment(e);
        }
        p.start(QString::fromLatin1(program), args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return {p.exitCode(), p.readAllStandardOutput()};
    }
    // Windows of the client of the given size: their ids.
    QStringList windows(const QString &size) const
    {
        QStringList ids;
        const QByteArray tree = tool("xwininfo", {"-display", display, "-root", "-tree"}).out;
        for (const QByteArray &line : tree.split('\n')) {
            const QString l = QString::fromLatin1(line).trimmed();
            if (l.contains(QStringLiteral("(\"tavixim\"")) && l.contains(QLatin1Char(' ') + size + QLatin1Char('+')))
                ids << l.section(QLatin1Char(' '), 0, 0);
        }
        return ids;
    }
    bool viewable(const QString &id) const
    {
        return tool("xwininfo", {"-display", display, "-id", id}).out.contains("Map State: IsViewable");
    }
    // The main window (547 x 358 pixels), viewable.
    QString mappedMainWindow() const
    {
        for (const QString &id : windows(QStringLiteral("547x358")))
            if (viewable(id))
                return id;
        return QString();
    }
    // A program's environment on this desktop.
    QProcessEnvironment env(QProcessEnvironment e) const
    {
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        e.insert(QStringLiteral("DISPLAY"), display);
        return e;
    }
    bool click(const QString &window, int x, int y) const
    {
        return tool("xdotool", {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"}, display).exitCode == 0;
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

    // What a killed run left of its lock in the runtime folder: the client starts at once all the
    // same and announces itself.
    void lockLeftByACrashDoesNotBlockTheStart_data()
    {
        QTest::addColumn<QString>("leftover");
        for (const QString &leftover : crashedlock::leftovers())
            QTest::newRow(qPrintable(leftover)) << leftover;
    }
    void lockLeftByACrashDoesNotBlockTheStart()
    {
        QFETCH(QString, leftover);
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        NetPeer bob(lab, lab.host(1));
        QCOMPARE(bob.call("new l"), "ok");
        QCOMPARE(bob.call("bind l 4111"), "ok 4111");

        Installed alice;
        QVERIFY(crashedlock::leave(QStringLiteral("tavixim"), alice.home() + QStringLiteral("/run"), leftover));
        QProcess *client = lab.start(lab.host(0), alice.program(), {QStringLiteral("/m")}, alice.env());
        QVERIFY(client->waitForStarted(10000));
        QCOMPARE(bob.receiveTexts("l", 2, 4).count("***[PC1\\ALICE]=ALICE"), 2);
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
        // The running log of an earlier run that did not quit outlives this early end.
        const QByteArray earlier = "01-02-26:09:00a:Msg from Bob\t\r\nhello there\r\n---\r\n";
        {
            QFile f(alice.app() + QStringLiteral("/logs/logtemp.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        QProcess *client = lab.start(lab.host(0), alice.app() + QStringLiteral("/tavixim"), {QStringLiteral("/m")}, alice.env());
        QVERIFY(client->waitForFinished(60000));
        // Ended by its own port-in-use handling, not by a crash.
        QCOMPARE(client->exitStatus(), QProcess::NormalExit);
        QCOMPARE(client->exitCode(), 0);
        QVERIFY(bob.receiveTexts("l", 0, 2).isEmpty());   // nothing was sent
        QCOMPARE(alice.runningLog().toLatin1(), earlier);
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

    // Started without "/m" under a window manager, the main window is mapped at every start; a
    // click on the tray icon brings the hidden window back every time.
    void mainWindowIsMappedAtEveryStart()
    {
        Desktop desk;
        if (!desk.missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + desk.missing));
        NetLab lab(1);
        NETLAB_REQUIRE(lab);
        Installed alice;
        const QProcessEnvironment env = desk.env(alice.env());

        constexpr int Starts = 20;
        QStringList unmapped;
        for (int i = 0; i < Starts; ++i) {
            QProcess *client = lab.start(lab.host(0), alice.app() + QStringLiteral("/tavixim"), {}, env);
            QVERIFY(client->waitForStarted(10000));
            QString id;
            Desktop::waitFor([&] { return !(id = desk.mappedMainWindow()).isEmpty(); }, 60000);
            if (id.isEmpty())
                unmapped << QString::number(i + 1);
            if (i == Starts - 1 && !id.isEmpty()) {
                // Minimise to the tray, then a click on the tray icon, three times.
                for (int round = 0; round < 3; ++round) {
                    QVERIFY(desk.click(id, 503, 10));   // the minimise button
                    QVERIFY2(Desktop::waitFor([&] { return !desk.viewable(id); }, 30000), "still shown after minimise");
                    QStringList icons;
                    for (const char *size : {"24x24", "22x22", "16x16", "32x32", "20x20"})
                        icons += desk.windows(QString::fromLatin1(size));
                    QVERIFY2(!icons.isEmpty(), "no tray icon");
                    QVERIFY(desk.click(icons.first(), 5, 5));
                    QVERIFY2(Desktop::waitFor([&] { return desk.viewable(id); }, 30000),
                             qPrintable(QStringLiteral("not shown by the tray click, round %1").arg(round + 1)));
                }
            }
            client->terminate();
            QVERIFY(client->waitForFinished(60000));
        }
        QVERIFY2(unmapped.isEmpty(), qPrintable(QStringLiteral("not mapped at starts ") + unmapped.join(QLatin1Char(','))));
    }

    // Without a notification area a "/m" start leaves the window on the screen (minimised where a
    // window manager can minimise it), never hidden beyond reach.
    void withoutATrayHostTheHiddenStartStaysReachable()
    {
        Desktop desk(false);
        if (!desk.missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + desk.missing));
        NetLab lab(1);
        NETLAB_REQUIRE(lab);
        Installed alice;
        const QProcessEnvironment env = desk.env(alice.env());
        QProcess *client = lab.start(lab.host(0), alice.app() + QStringLiteral("/tavixim"), {QStringLiteral("/m")}, env);
        QVERIFY(client->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(alice.runningLog().contains(QStringLiteral("Tavix IM.\t")), 90000);
        QString id;
        QVERIFY2(Desktop::waitFor([&] { return !(id = desk.mappedMainWindow()).isEmpty(); }, 60000),
                 "the main window is not on the screen");
        // It stays there: the housekeeping tick does not hide it either.
        QTest::qWait(6000);
        QVERIFY(desk.viewable(id));
        client->terminate();
        QVERIFY(client->waitForFinished(60000));
    }
};

QTEST_GUILESS_MAIN(TestClientLife)
#include "tst_client_life.moc"
