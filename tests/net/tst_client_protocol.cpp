// A real client in one namespace, a peer speaking the protocol in another: discovery, answers to
// queries, a message shown and logged, and an away answer.
#include "netlab.h"

#include "platform/codec.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString hexUtf8(const QString &s) { return ClientDriver::hex(s); }

const QString Cafe = QStringLiteral("caf\u00e9 \u20ac5");

}  // namespace

class TestClientProtocol : public QObject {
    Q_OBJECT
private slots:
    void discoveryMessagesAndAwayAnswer()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        NetPeer bob(lab, lab.host(1));
        QCOMPARE(bob.call("new listen"), "ok");
        QCOMPARE(bob.call("bind listen 4111"), "ok 4111");
        QCOMPARE(bob.call("new talk"), "ok");
        QCOMPARE(bob.call("bind talk 4112"), "ok 4112");

        ClientDriver alice(lab, lab.host(0), QStringLiteral("PC1"), QStringLiteral("alice"));
        QVERIFY2(alice.running(), qPrintable(alice.errorOutput()));
        QCOMPARE(alice.call("start " + hexUtf8("alice")), "ok");

        // Start-up: two queries; the client answers its own (a new user: twice, then once).
        QCOMPARE(bob.call("wait listen 5 20000", 40000), "ok 5");
        QStringList got = bob.receiveTexts("listen");
        QCOMPARE(got.count("***[PC1\\ALICE]=ALICE"), 2);
        QVERIFY(got.count("**-[PC1\\ALICE]=ALICE") >= 2);

        // A query from BOB is answered twice (new user) and BOB is stored.
        QCOMPARE(bob.call("reset listen"), "ok");
        QCOMPARE(bob.call("send talk 255.255.255.255 4111 " + NetPeer::hex("***[PC2\\BOB]=Bob")), "ok");
        QCOMPARE(bob.call("wait listen 3 20000", 40000), "ok 3");   // its own query and two answers
        got = bob.receiveTexts("listen");
        QCOMPARE(got, QStringList({"***[PC2\\BOB]=Bob", "**-[PC1\\ALICE]=ALICE", "**-[PC1\\ALICE]=ALICE"}));
        QCOMPARE(alice.call("idle 10000"), "ok");
        QVERIFY(alice.dump("users").contains("[PC2\\BOB]=BOB"));

        // A message is shown and logged.
        const QByteArray msg = platform::cp1252::encode("[PC2\\BOB][PC1\\ALICE]BOB> " + Cafe + "\r\nbye");
        QCOMPARE(msg.count('\x80'), 1);   // the euro sign is one byte on the wire
        QCOMPARE(bob.call("send talk 255.255.255.255 4111 " + NetPeer::hex(msg)), "ok");
        QCOMPARE(alice.call("idle 10000"), "ok");
        QTRY_COMPARE_WITH_TIMEOUT(alice.dump("popups").size(), 1, 20000);
        const QStringList popup = alice.dump("popups").first().split(QLatin1Char('|'));
        QCOMPARE(popup.value(1), QStringLiteral("Bob"));
        QCOMPARE(popup.value(4), QStringLiteral("BOB> ") + Cafe + QStringLiteral("\nbye"));
        const QStringList log = alice.dump("log");
        QVERIFY(log.last().endsWith(QStringLiteral("Msg from BOB\t\r\nBOB> ") + Cafe + QStringLiteral("\r\nbye\r\n---")));

        // Away: the automatic answer, byte for byte.
        QCOMPARE(bob.call("reset listen"), "ok");
        bob.receiveTexts("listen");
        QCOMPARE(alice.call("away " + hexUtf8("I'm away from my desk")), "ok");
        QCOMPARE(bob.call("send talk 255.255.255.255 4111 " + NetPeer::hex("[PC2\\BOB][PC1\\ALICE]BOB> lunch?")), "ok");
        const QString answer =
            QStringLiteral("[PC1\\ALICE][PC2\\BOB]:RE: BOB> lunch?\r\nALICE> (Auto Resp) I'm away from my desk");
        got = bob.receiveTexts("listen", 2);   // the message itself and the answer
        QVERIFY2(got.count(answer) == 1, qPrintable(got.join(" || ").replace("\r", "<CR>").replace("\n", "<LF>")));
    }
};

QTEST_GUILESS_MAIN(TestClientProtocol)
#include "tst_client_protocol.moc"
