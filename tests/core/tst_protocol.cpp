// The transport: binding, discovery, port and name changes, the reset, and what crosses the segment.
#include "testclient.h"

#include "common/settingskey.h"
#include "platform/udpsocket.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestProtocol : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // Collects the text of every datagram the segment has carried, in the order they were sent.
    QStringList sent() const
    {
        QStringList out;
        for (const auto &s : segment.sent)
            out << s.text;
        return out;
    }

private slots:
    // Runs after each test function, so pending traffic from one test never reaches the sent()
    // checks of the next.
    void cleanup() { segment.flush(); segment.sent.clear(); }

    void bindingSetsBothSockets()
    {
        TestClient t(segment);
        // Listening port 5001 and sending port 5002.
        t.start(QStringLiteral("alice"), 5001, 5002);
        FrmMain &m = t.main();
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Open));
        QCOMPARE(m.SckUDP->localPort, 5001);
        QCOMPARE(m.SckUDP->remotePort, 5002);
        // The ports are crossed: the sending socket is bound to the sending port and addressed to
        // broadcast on the listening port, while the listening socket points back at the sending
        // port.
        QCOMPARE(m.SckUDP1->localPort, 5002);
        QCOMPARE(m.SckUDP1->remotePort, 5001);
        QCOMPARE(m.SckUDP1->remoteHost, QStringLiteral("255.255.255.255"));
        m.getusers_Click();
        segment.flush();
        QCOMPARE(segment.sent.last().fromPort, 5002);
        QCOMPARE(segment.sent.last().toPort, 5001);
        QCOMPARE(segment.sent.last().to, QStringLiteral("255.255.255.255"));
        // A user query is "***" followed by "[machine\\NAME]=NAME", with the login uppercased:
        // alice on PC1 gives "***[PC1\\ALICE]=ALICE".
        QCOMPARE(segment.sent.last().text, QStringLiteral("***[PC1\\ALICE]=ALICE"));
        // Sending the query alone does not count any users; usercount is still "0".
        QCOMPARE(m.usercount, QStringLiteral("0"));
    }

    void ownQueryIsHeardAndAnswered()
    {
        TestClient t(segment);
        t.start(QStringLiteral("alice"));
        t.main().getusers_Click();
        segment.flush();
        // The broadcast reaches the sender's own listening socket and waits in cue until it is
        // dispatched.
        QCOMPARE(t.main().cue, QStringList({"***[PC1\\ALICE]=ALICE"}));
        t.dispatchAll();
        segment.flush();
        // A new user (itself): answered twice, and the answers come back to it.
        QCOMPARE(sent(), QStringList({"***[PC1\\ALICE]=ALICE", "**-[PC1\\ALICE]=ALICE", "**-[PC1\\ALICE]=ALICE"}));
        // The user list stores the identity without the "***" or "**-" prefix.
        QCOMPARE(t.main().userlist, QStringList({"[PC1\\ALICE]=ALICE"}));
    }

    void clientsHearEachOtherOnlyOnTheSameListeningPort()
    {
        TestClient a(segment, QStringLiteral("10.0.0.1"), QStringLiteral("PC1"), QStringLiteral("alice"));
        TestClient b(segment, QStringLiteral("10.0.0.2"), QStringLiteral("PC2"), QStringLiteral("bob"));
        TestClient c(segment, QStringLiteral("10.0.0.3"), QStringLiteral("PC3"), QStringLiteral("carol"));
        a.start(QStringLiteral("alice"), 4111, 4112);
        b.start(QStringLiteral("bob"), 4111, 4200);
        // a and b both listen on 4111; c sends on 4112 like a but listens on 4300, so it must hear
        // nothing of a's broadcast.
        c.start(QStringLiteral("carol"), 4300, 4112);
        a.main().getusers_Click();
        segment.flush();
        QCOMPARE(b.main().cue, QStringList({"***[PC1\\ALICE]=ALICE"}));
        QVERIFY(c.main().cue.isEmpty());
    }

    // Each row gives the typed answer, the listening port expected afterwards, whether
    // settings.txt gets the new port, and the boxes shown after the first prompt.
    void portChange_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("listen");
        QTest::addColumn<bool>("rebound");
        QTest::addColumn<QStringList>("boxes");
        // An empty answer counts as Cancel and keeps 4111.
        QTest::newRow("cancel") << "" << 4111 << false << QStringList();
        QTest::newRow("same port") << "4111" << 4111 << false << QStringList();
        // 4112 is the sending port, so it is refused with a box and nothing is rebound.
        QTest::newRow("the sending port")
            << "4112" << 4111 << false << QStringList{"   Listening and Sending\r\nPorts cannot be the same."};
        QTest::newRow("not a number, asked again, then Cancel")
            << "abc" << 4111 << false
            << QStringList{"Please enter a port number from 1 to 65535.", "Please enter the new Listening Port #:\r\n"};
        QTest::newRow("new port") << "5111" << 5111 << true << QStringList();
        // Only the leading digits are used: "5222xyz" becomes port 5222.
        QTest::newRow("leading digits") << "5222xyz" << 5222 << true << QStringList();
    }
    void portChange()
    {
        QFETCH(QString, answer);
        QFETCH(int, listen);
        QFETCH(bool, rebound);
        QFETCH(QStringList, boxes);
        TestClient t(segment);
        t.start(QStringLiteral("alice"));
        t.dialogs->pushText(answer);
        // For the non-number row the script also answers the refusal box with OK and the second
        // prompt with an empty text, which ends the change.
        if (boxes.value(0).startsWith(QLatin1String("Please enter a port number"))) {
            t.dialogs->pushButton(platform::OK);   // the refusal
            t.dialogs->pushText(QString());        // asked again: the user gives up
        }
        // boxopen is the preferences window's guard; the change must leave it set.
        t.main().boxopen = 1;   // inside the preferences window
        t.main().changeports1_Click();
        QCOMPARE(t.dialogs->shown.first().title, QStringLiteral("Change your Ports"));
        QCOMPARE(t.dialogs->shown.first().text, QStringLiteral("Please enter the new Listening Port #:\r\n"));
        QCOMPARE(t.dialogs->shown.first().defaultText, QStringLiteral("4111"));
        // The first box is the prompt itself; every later box must match the row, so an extra or
        // missing message fails here.
        QCOMPARE(t.dialogs->texts().mid(1), boxes);
        QCOMPARE(t.main().ListenPort, listen);
        QCOMPARE(t.main().SckUDP->localPort, listen);
        QCOMPARE(t.main().SckUDP1->remotePort, listen);
        QCOMPARE(t.main().boxopen, 1);
        const QStringList file = t.readLines(QStringLiteral("settings.txt"));
        // The port line is rewritten only when the socket was actually rebound.
        QCOMPARE(file.contains(common::settingsKeyLine(u"LISTENINGPORT", QString::number(listen))), rebound);
        // Compares against every datagram so far, so the port change must not even announce
        // itself.
        QVERIFY(sent().isEmpty());   // a port change sends nothing
        if (rebound) {
            TestClient b(segment, QStringLiteral("10.0.0.2"), QStringLiteral("PC2"), QStringLiteral("bob"));
            b.start(QStringLiteral("bob"), listen, 4300);
            b.main().getusers_Click();
            segment.flush();
            // bob sends its query on t's new listening port; exactly one queued message shows t
            // now listens there.
            QCOMPARE(t.main().cue.size(), 1);
        }
    }

    void portTakenByAnotherProgramDoesNotEndTheClient()
    {
        TestClient t(segment);
        t.start(QStringLiteral("alice"));
        auto other = t.plat->network->createUdpSocket();
        other->localPort = 6000;
        // Another socket on the same host holds 6000, so binding the sending socket to it must
        // fail.
        other->bind();
        t.dialogs->pushText(QStringLiteral("6000"));
        t.main().changeports2_Click();
        QCOMPARE(t.dialogs->texts().last(), QStringLiteral("Port 6000 is in use."));
        QCOMPARE(t.main().SendPort, 4112);   // the ports it had, bound again
        QCOMPARE(t.main().SckUDP1->state(), int(platform::sock::Open));
        // After the "in use" box the client binds its old sending port 4112 again and keeps
        // running.
        QCOMPARE(t.main().SckUDP1->localPort, 4112);
    }

    void nameChange()
    {
        TestClient t(segment);
        t.start(QStringLiteral("alice"));
        // Spaces, '=' and '>' are kept in the name; only the case changes.
        t.dialogs->pushText(QStringLiteral("bob = the > builder"));
        t.main().Command1_Click();
        QCOMPARE(t.dialogs->shown.first().title, QStringLiteral("Change your Tavix IM Name"));
        QCOMPARE(t.dialogs->shown.first().defaultText, QStringLiteral("ALICE"));
        segment.flush();
        // The announcement keeps the old identity in brackets and puts the new name after '='.
        QCOMPARE(sent(), QStringList({"***[PC1\\ALICE]=BOB = THE > BUILDER"}));
        QVERIFY(t.readLines(QStringLiteral("settings.txt")).contains(common::settingsKeyLine(u"MY NAME", u"BOB = THE > BUILDER")));
        // Cancel changes nothing.
        segment.sent.clear();
        // An empty answer is Cancel: nothing is sent and the label keeps the name set before.
        t.dialogs->pushText(QString());
        t.main().Command1_Click();
        QVERIFY(sent().isEmpty());
        QCOMPARE(t.main().friendlyname->text(), QStringLiteral("BOB = THE > BUILDER"));
    }

    void nameChangeWithoutNetworkKeepsRunning()
    {
        TestClient t(segment, QStringLiteral("10.0.0.9"));
        t.start(QStringLiteral("alice"));
        // With the host offline the announcement cannot be sent; the status line says so, but the
        // new name is still applied.
        segment.setOffline(QStringLiteral("10.0.0.9"), true);
        t.dialogs->pushText(QStringLiteral("zed"));
        t.main().Command1_Click();
        QCOMPARE(t.main().statustext->text(), QStringLiteral("Network Error"));
        QCOMPARE(t.main().friendlyname->text(), QStringLiteral("ZED"));
        segment.setOffline(QStringLiteral("10.0.0.9"), false);
    }

    void resetRebindsAndAnnounces()
    {
        TestClient t(segment);
        t.start(QStringLiteral("alice"));
        // The reset puts "Reset Port" in the status line, broadcasts one user query and leaves the
        // listening socket open.
        t.main().Command6_Click();
        segment.flush();
        QCOMPARE(t.main().statustext->text(), QStringLiteral("Reset Port"));
        QCOMPARE(sent(), QStringList({"***[PC1\\ALICE]=ALICE"}));
        QCOMPARE(t.main().SckUDP->state(), int(platform::sock::Open));
    }

    void socketErrorWritesTheStatusLine()
    {
        TestClient t(segment);
        // The status joins "SCKUDP ERROR", the code and the description with no separators.
        emit t.main().SckUDP->error(10054, QStringLiteral("Connection reset"));
        QCOMPARE(t.main().statustext->text(), QStringLiteral("SCKUDP ERROR10054Connection reset"));
    }

    void wireTextIsWindows1252()
    {
        TestClient a(segment, QStringLiteral("10.0.0.1"));
        TestClient b(segment, QStringLiteral("10.0.0.2"), QStringLiteral("PC2"), QStringLiteral("bob"));
        a.start(QStringLiteral("alice"));
        b.start(QStringLiteral("bob"));
        // é, the euro sign and the curly quotes all exist in Windows-1252, as do CR and LF, so the
        // text must arrive unchanged.
        const QString text = QStringLiteral("[PC1\\ALICE][PC2\\BOB]ALICE> caf\u00e9 \u20ac5 \u201cq\u201d\r\nline");
        a.main().send(text);
        segment.flush();
        QCOMPARE(b.main().cue, QStringList({text}));
    }

    // Nothing reads the sending socket: a flood sent to it is dropped as it arrives, while the
    // listening socket still queues what comes to it.
    void sendingSocketKeepsNothing()
    {
        TestClient t(segment);
        t.start(QStringLiteral("alice"));
        segment.flush();
        // Drains the start-up traffic, so only the flood and the query below arrive.
        t.dispatchAll();
        const std::unique_ptr<platform::Network> peer = segment.host(QStringLiteral("10.0.0.7"));
        const std::unique_ptr<platform::UdpSocket> s = peer->createUdpSocket();
        s->remoteHost = QStringLiteral("10.0.0.1");
        const QString big(60000, QLatin1Char('W'));
        for (int i = 0; i < 200; ++i) {
            s->remotePort = 4112;
            // 200 datagrams of 60000 characters each, all sent to the sending port 4112.
            s->sendData(big);
        }
        s->remotePort = 4111;
        s->sendData(QStringLiteral("***[PC7\\ZED]=ZED"));
        segment.flush();
        QCOMPARE(t.main().SckUDP1->pendingCount(), 0);
        // The query sent to 4111 afterwards is still queued on the listening socket.
        QCOMPARE(t.main().cue, QStringList{"***[PC7\\ZED]=ZED"});
        // The socket still sends.
        t.main().getusers_Click();
        segment.flush();
        QCOMPARE(segment.sent.last().text, QStringLiteral("***[PC1\\ALICE]=ALICE"));
    }

    // A port or name change whose settings cannot be written says so in a box and goes on; the
    // guard of the preferences window stays set.
    void changesWhoseSaveFailsAreReported_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("answer");
        QTest::newRow("listening port") << "listen" << "5111";
        QTest::newRow("sending port") << "send" << "5112";
        QTest::newRow("name") << "name" << "zed";
    }
    void changesWhoseSaveFailsAreReported()
    {
        QFETCH(QString, change);
        QFETCH(QString, answer);
        TestClient t(segment);
        t.start(QStringLiteral("alice"));
        QFile::remove(t.path(QStringLiteral("settings.txt")));
        // A folder at the settings path makes the write fail.
        QVERIFY(QDir().mkpath(t.path(QStringLiteral("settings.txt"))));   // a folder cannot be written
        t.dialogs->pushText(answer);
        FrmMain &m = t.main();
        m.boxopen = 1;
        if (change == QLatin1String("listen"))
            m.changeports1_Click();
        else if (change == QLatin1String("send"))
            m.changeports2_Click();
        else
            m.Command1_Click();
        // Only the prompt and a single error box appear.
        QCOMPARE(t.dialogs->texts().size(), 2);
        // QVERIFY2 prints the actual box text if it does not begin with "Error :".
        QVERIFY2(t.dialogs->texts().last().startsWith(QStringLiteral("Error :")), qPrintable(t.dialogs->texts().last()));
        QCOMPARE(m.boxopen, 1);
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Open));
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Open));
    }

    // Without a route a port change still binds; the name change reports the network error.
    void portChangeWithoutNetwork()
    {
        TestClient t(segment, QStringLiteral("10.0.0.9"));
        t.start(QStringLiteral("alice"));
        // With no route to the host, the change still binds 5111 and saves it; only sending is
        // affected.
        segment.setOffline(QStringLiteral("10.0.0.9"), true);
        t.dialogs->pushText(QStringLiteral("5111"));
        t.main().boxopen = 1;
        t.main().changeports1_Click();
        QCOMPARE(t.main().ListenPort, 5111);
        QCOMPARE(t.main().SckUDP->state(), int(platform::sock::Open));
        QVERIFY(t.readLines(QStringLiteral("settings.txt")).contains(common::settingsKeyLine(u"LISTENINGPORT", u"5111")));
        segment.setOffline(QStringLiteral("10.0.0.9"), false);
    }

    // Both ports taken, the new one and, meanwhile, the old one: the status line tells.
    void portChangeWithBothPortsTaken()
    {
        TestClient t(segment);
        t.start(QStringLiteral("alice"));
        auto host = segment.host(QStringLiteral("10.0.0.1"));
        auto taken = host->createUdpSocket();
        taken->localPort = 6000;
        // A socket on alice's host holds 6000, so the new sending port is refused.
        taken->bind();
        t.dialogs->pushText(QStringLiteral("6000"));
        t.main().boxopen = 1;
        // Another program takes the sending port while the box about the new one is open.
        std::unique_ptr<platform::UdpSocket> thief = host->createUdpSocket();
        platform::ScriptedDialogs::Reply r;
        // onOpen runs while the "in use" box is open and takes 4112, so binding the old port again
        // also fails.
        r.onOpen = [&] {
            thief->localPort = 4112;
            thief->bind();
        };
        t.dialogs->push(r);
        t.main().changeports2_Click();
        QCOMPARE(t.main().SendPort, 4112);
        // SendPort keeps 4112, and the failed bind of the old port shows error 10048 in the status
        // line.
        QCOMPARE(t.main().statustext->text(), QStringLiteral("SCKUDP ERROR10048Address in use"));
    }
};

QTEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
