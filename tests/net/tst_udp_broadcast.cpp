// Two namespaces on one bridge exchange a broadcast through the platform's real UDP sockets; a
// namespace without a network cannot send.
#include "netlab.h"

#include <QTest>

class TestUdpBroadcast : public QObject {
    Q_OBJECT
private slots:
    void broadcastCrossesTheSegment();
};

void TestUdpBroadcast::broadcastCrossesTheSegment()
{
    NetLab lab(2, true);
    NETLAB_REQUIRE(lab);
    NetPeer a(lab, lab.host(0)), b(lab, lab.host(1)), none(lab, lab.isolated());
    QVERIFY2(a.running() && b.running() && none.running(), qPrintable(NetPeer::program()));

    QByteArray text("Hi \r\n");
    for (int c = 0x80; c <= 0xFF; ++c)
        text.append(char(c));
    text.append("\r\nend");
    const QString hex = NetPeer::hex(text);

    QCOMPARE(a.call("new sender"), "ok");
    QCOMPARE(a.call("bind sender 4112"), "ok 4112");
    QCOMPARE(a.call("new listener"), "ok");
    QCOMPARE(a.call("bind listener 4111"), "ok 4111");
    QCOMPARE(b.call("new listener"), "ok");
    QCOMPARE(b.call("bind listener 4111"), "ok 4111");

    QCOMPARE(a.call("send sender 255.255.255.255 4111 " + hex), "ok");

    const QString expected = QStringLiteral("data %1 %2").arg(lab.address(0), hex);
    QCOMPARE(b.call("wait listener 1 20000", 40000), "ok 1");
    QCOMPARE(b.call("take listener"), expected);
    // The sender's own namespace hears its broadcast too, but not on the sender's port.
    QCOMPARE(a.call("wait listener 1 20000", 40000), "ok 1");
    QCOMPARE(a.call("take listener"), expected);
    QCOMPARE(a.call("pending sender"), "ok 0");

    // An answer straight to the sender's address reaches it.
    QCOMPARE(b.call("send listener " + lab.address(0) + " 4112 " + NetPeer::hex("back")), "ok");
    QCOMPARE(a.call("wait sender 1 20000", 40000), "ok 1");
    QCOMPARE(a.call("take sender"),
             QStringLiteral("data %1 %2").arg(lab.address(1), NetPeer::hex("back")));
    QCOMPARE(b.call("arrivals listener"), QStringLiteral("ok 1 1 %1").arg(text.size()));

    // Without a network, a broadcast has no route.
    QCOMPARE(none.call("new sender"), "ok");
    QCOMPARE(none.call("bind sender 4112"), "ok 4112");
    QCOMPARE(none.call("send sender 255.255.255.255 4111 " + hex), "error 10065 No route to host.");
    QCOMPARE(none.call("send sender " + lab.address(1) + " 4111 " + hex),
             "error 10065 No route to host.");
    QCOMPARE(none.call("state sender"), "ok 1");
}

QTEST_GUILESS_MAIN(TestUdpBroadcast)
#include "tst_udp_broadcast.moc"
