// A thread across three real clients: Alice writes to Bob, Bob answers from his message window,
// Alice's window shows the quoted thread with her part black, she answers again; Carol sees
// nothing. Every datagram is checked byte for byte on the wire.
#include "netlab.h"

#include <QTest>

namespace {

QString h(const QString &s) { return ClientDriver::hex(s); }

const QString A = QStringLiteral("[PC1\\ALICE]");
const QString B = QStringLiteral("[PC2\\BOB]");

}  // namespace

class TestMsgwinThread : public QObject {
    Q_OBJECT

private slots:
    void answerFromTheWindowQuotesTheThread()
    {
        NetLab lab(4);
        NETLAB_REQUIRE(lab);
        NetPeer wire(lab, lab.host(3));
        QCOMPARE(listenOnClientPort(wire), (QStringList{"ok", "ok 4111"}));
        const auto messages = [&wire](int expected = 0) { return messagesHeard(wire, expected); };

        ClientDriver a(lab, lab.host(0), "PC1", "alice"), b(lab, lab.host(1), "PC2", "bob"),
            c(lab, lab.host(2), "PC3", "carol");
        QCOMPARE(startClients({{&a, "alice"}, {&b, "bob"}, {&c, "carol"}}), QStringList(6, "ok"));
        QTRY_VERIFY_WITH_TIMEOUT(a.dump("users").contains("shown:Bob"), 20000);
        messages(0);

        QCOMPARE(a.call("select " + h("Bob")), "ok");
        QCOMPARE(a.call("send " + h("lunch today?")), "ok");
        QCOMPARE(messages(1), QStringList{A + B + "ALICE> lunch today?"});
        QTRY_COMPARE_WITH_TIMEOUT(b.dump("window 0").value(0), QStringLiteral("1"), 20000);
        QStringList bw = b.dump("window 0");
        QVERIFY(bw[1].startsWith(QLatin1String("Alice Msg ")));
        QCOMPARE(bw[2], QStringLiteral("Alice"));
        QCOMPARE(bw[4], QStringLiteral("ALICE> lunch today?"));
        QCOMPARE(bw[6], QString());   // all Alice's: red

        // Bob answers from the window, which closes.
        QCOMPARE(b.call("answer 0 " + h("yes, at noon")), "ok");
        QCOMPARE(messages(1), QStringList{B + A + "ALICE> lunch today?\r\nBOB> yes, at noon"});
        QCOMPARE(b.dump("window 0").value(0), QStringLiteral("0"));
        QVERIFY(b.dump("popups").isEmpty());
        QVERIFY(b.dump("log").last().endsWith("Msg to   ALICE\t\r\nALICE> lunch today?\r\nBOB> yes, at noon\r\n---"));

        // Alice is shown the thread: her line black, Bob's red.
        QTRY_COMPARE_WITH_TIMEOUT(a.dump("window 0").value(0), QStringLiteral("1"), 20000);
        QStringList aw = a.dump("window 0");
        QCOMPARE(aw[2], QStringLiteral("Bob"));
        QCOMPARE(aw[4], QStringLiteral("ALICE> lunch today?\r\nBOB> yes, at noon"));
        QCOMPARE(aw[6], QStringLiteral("0-19"));   // the line break is no character of the text

        // And she answers in turn: the whole thread is quoted again.
        QCOMPARE(a.call("answer 0 " + h("great")), "ok");
        QCOMPARE(messages(1), QStringList{A + B + "ALICE> lunch today?\r\nBOB> yes, at noon\r\nALICE> great"});
        QTRY_COMPARE_WITH_TIMEOUT(b.dump("window 0").value(4),
                                  QStringLiteral("ALICE> lunch today?\r\nBOB> yes, at noon\r\nALICE> great"), 20000);
        QCOMPARE(b.dump("window 0").value(6), QStringLiteral("20-37"));

        QCOMPARE(c.call("idle 10000"), "ok");
        QVERIFY(c.dump("popups").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMsgwinThread)
#include "tst_msgwin_thread.moc"
