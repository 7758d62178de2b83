// The 5-second housekeeping tick: re-discovery, keeping the window in the tray, the network probe
// and recovery, caption and status line. Ticks are run by calling the handler.
#include "lifehelpers.h"

#include "windows/settingsform.h"

#include <QtTest>

using namespace life;

namespace {
// Every log entry written during these runs starts with this stamp prefix.
const QString Stamp = QStringLiteral("03-04-26:01:05p:");
}

class TestHousekeeping : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    std::unique_ptr<TestClient> started(const QString &name = QStringLiteral("ALICE"),
                                        const QString &host = QStringLiteral("10.0.0.1"),
                                        const QMap<QString, QString> &extra = {})
    {
        // Each client may take its own host, which lets setOffline() cut one client off the
        // segment.
        auto t = std::make_unique<TestClient>(segment, host);
        t->writeLines(QStringLiteral("settings.txt"), settingsFile(name, extra));
        start(*t);
        // With the timer stopped, ticks come only from direct calls to Timer1_Timer(), so the
        // counts stay exact.
        t->main().Timer1.stop();   // ticks come from the test
        return t;
    }

private slots:
    // Each slot counts datagrams from its own start, so the record from earlier slots is cleared
    // first.
    void init() { segment.sent.clear(); }

    void rediscoveryAtThe361stCountedTick()
    {
        auto t = started(QStringLiteral("ALICE"), QStringLiteral("10.0.0.1"), {{"AUTOCHECKUSERS", "1"}});
        FrmMain &m = t->main();
        QCOMPARE(m.autocheckusers, 1);
        m.allusers->addItem(QStringLiteral("Bob"));
        const int from = int(segment.sent.size());
        // 360 ticks of 5 seconds each make half an hour. The counter, held as text, reaches "360"
        // without any announcement being sent.
        for (int i = 0; i < 360; ++i)
            m.Timer1_Timer();
        QCOMPARE(m.usercount, QStringLiteral("360"));
        QVERIFY(sent(segment, "***", from).isEmpty());
        QCOMPARE(m.allusers->count(), 1);
        // The 361st tick resets the counter to "0" and empties the user list. It then broadcasts
        // "***", the own address, "=" and the own name.
        m.Timer1_Timer();
        QCOMPARE(m.usercount, QStringLiteral("0"));
        QCOMPARE(m.allusers->count(), 0);
        QCOMPARE(sent(segment, "***", from), QStringList({"***[PC1\\ALICE]=ALICE"}));
        QCOMPARE(m.statustext->text(), QStringLiteral("Tavix - Alice Listening"));
    }

    void countStandsStill_data()
    {
        QTest::addColumn<QString>("autocheck");
        QTest::addColumn<bool>("queued");
        QTest::newRow("datagram waiting at every tick") << "1" << true;
        QTest::newRow("preference off") << "0" << false;
    }
    void countStandsStill()
    {
        QFETCH(QString, autocheck);
        QFETCH(bool, queued);
        auto t = started(QStringLiteral("ALICE"), QStringLiteral("10.0.0.1"), {{"AUTOCHECKUSERS", autocheck}});
        FrmMain &m = t->main();
        // A datagram left in the cue stops the count at every tick. The dispatcher never runs
        // here, so the datagram stays there for all 400 ticks.
        if (queued)
            m.cue << QStringLiteral("***[PC2\\BOB]=BOB");
        const int from = int(segment.sent.size());
        for (int i = 0; i < 400; ++i)
            m.Timer1_Timer();
        QCOMPARE(m.usercount, QStringLiteral("0"));
        QVERIFY(sent(segment, "***", from).isEmpty());
    }

    void captionAndStatusLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("title");
        // The name is proper-cased word by word at blanks only. "JOHN SMITH,JR" therefore gives
        // "Smith,jr".
        QTest::newRow("two words") << "MARY ANN" << false << "Tavix - Mary Ann Listening";
        QTest::newRow("mixed separators") << "JOHN SMITH,JR" << false << "Tavix - John Smith,jr Listening";
        QTest::newRow("socket closed") << "BOB" << true << "Tavix - Bob Closed";
    }
    void captionAndStatusLine()
    {
        QFETCH(QString, name);
        QFETCH(bool, closed);
        QFETCH(QString, title);
        auto t = started(name);
        FrmMain &m = t->main();
        if (closed)
            m.SckUDP->close();
        // The tick overwrites any earlier status text with the caption.
        m.statustext->setText(QStringLiteral("Msg sent to Bob"));
        m.Timer1_Timer();
        QCOMPARE(m.windowTitle(), title);
        QCOMPARE(m.statustext->text(), title);
    }

    void socketStateTexts()
    {
        // Socket states 1 and 2 share the text "Listening".
        const QStringList expected = {"Closed", "Listening", "Listening", "Connection pending", "Resolving host",
                                      "Host resolved", "Connecting", "Connected", "Server is disconnecting", "Error"};
        for (int s = 0; s < 10; ++s)
            QCOMPARE(FrmMain::socketStateText(s), expected[s]);
    }

    void windowStaysInTheTray()
    {
        auto t = started();
        FrmMain &m = t->main();
        // The window is sent to the tray and then shown from outside. The tick must hide it again
        // until showFromTray() is called.
        m.spotmin_Click();
        m.show();
        m.Timer1_Timer();
        QVERIFY(!m.isVisible());
        m.showFromTray();
        m.Timer1_Timer();
        QVERIFY(m.isVisible());
    }

    void networkLostThenRestored()
    {
        const QString host = QStringLiteral("10.0.0.5");
        segment.setOffline(host, true);
        auto t = started(QStringLiteral("ALICE"), host);
        FrmMain &m = t->main();
        QCOMPARE(m.statustext->text(), QStringLiteral("Network Error"));
        const QString lost = Stamp + QStringLiteral("Network Error No route to host.");
        // The start already wrote lost-network entries. Counting from here isolates the ones added
        // by each tick.
        const int lostBefore = int(logEntries(*t).count(lost));

        // Still no route: one entry per tick, lists disabled, the window comes back from the tray.
        m.spotmin_Click();
        for (int i = 1; i <= 2; ++i) {
            m.Timer1_Timer();
            QCOMPARE(int(logEntries(*t).count(lost)), lostBefore + i);
            QCOMPARE(m.statustext->text(), QStringLiteral("Network Error"));
            QVERIFY(!m.allusers->isEnabled());
            QVERIFY(!m.List1->isEnabled());
            QVERIFY(m.isVisible());
        }

        segment.setOffline(host, false);
        const int from = int(segment.sent.size());
        m.Timer1_Timer();
        // On recovery the tick sends the blank probe, then the "***" announcement. It logs the
        // restoration and flushes it to logtemp.txt.
        QCOMPARE(sent(segment, QString(), from), QStringList({" ", "***[PC1\\ALICE]=ALICE"}));
        QCOMPARE(logEntries(*t).last(), Stamp + QStringLiteral("Network Connection Restored"));
        QCOMPARE(t->readLines(QStringLiteral("logs/logtemp.txt")).last(),
                 Stamp + QStringLiteral("Network Connection Restored"));
        QVERIFY(m.allusers->isEnabled());
        QVERIFY(m.List1->isEnabled());
        QCOMPARE(m.statustext->text(), QStringLiteral("Tavix - Alice Listening"));

        // Back to normal: no probe on the next tick.
        const int after = int(segment.sent.size());
        m.Timer1_Timer();
        QCOMPARE(int(segment.sent.size()), after);
    }

    void failedRediscoveryIsTreatedAsALostNetwork()
    {
        const QString host = QStringLiteral("10.0.0.6");
        auto t = started(QStringLiteral("ALICE"), host, {{"AUTOCHECKUSERS", "1"}});
        FrmMain &m = t->main();
        // Setting the counter to "360" makes the next tick the rediscovery tick, and that tick
        // runs while the host is offline.
        m.usercount = QStringLiteral("360");
        segment.setOffline(host, true);
        m.Timer1_Timer();
        segment.setOffline(host, false);
        // The failed broadcast must not end the program. It takes the same path as a lost network.
        QVERIFY(!t->client->menuform->ended);
        QCOMPARE(m.statustext->text(), QStringLiteral("Network Error"));
        QCOMPARE(logEntries(*t).last(), Stamp + QStringLiteral("Network Error No route to host."));
        QVERIFY(!m.allusers->isEnabled());
    }

    void timerRunsTheTick()
    {
        auto t = started(QStringLiteral("CAROL"));
        FrmMain &m = t->main();
        // A real 50 ms timer checks that the timer is wired to the tick handler.
        m.Timer1.setInterval(50);
        m.Timer1.start();
        QTRY_COMPARE_WITH_TIMEOUT(m.statustext->text(), QStringLiteral("Tavix - Carol Listening"), 10000);
    }
};

// The Q_OBJECT class lives in this .cpp file, so the .moc include below is needed for the build.
QTEST_MAIN(TestHousekeeping)
#include "tst_housekeeping.moc"
