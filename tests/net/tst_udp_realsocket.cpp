// The real UDP socket inside namespaces made for the test: binding, states, errors, empty
// datagrams, and a burst that must be kept whole by the receive buffer.
#include "netlab.h"

#include <QTest>

#include <memory>

class TestUdpRealSocket : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void stateNumbers();
    void secondBindOfABoundPortFails();
    void closedSocketBindsWhenItSends();
    void emptyDatagramsArriveAsEmptyTexts();
    void sendErrors_data();
    void sendErrors();
    void localAddress();
    void burstIsKeptByTheReceiveBuffer();
    void discardingSocketKeepsNothing();

private:
    std::unique_ptr<NetLab> lab_;
    std::unique_ptr<NetPeer> a_, b_, none_;
};

void TestUdpRealSocket::initTestCase()
{
    lab_ = std::make_unique<NetLab>(2, true);
    NETLAB_REQUIRE(*lab_);
    a_ = std::make_unique<NetPeer>(*lab_, lab_->host(0));
    b_ = std::make_unique<NetPeer>(*lab_, lab_->host(1));
    none_ = std::make_unique<NetPeer>(*lab_, lab_->isolated());
    QVERIFY2(a_->running() && b_->running() && none_->running(), qPrintable(NetPeer::program()));
}

void TestUdpRealSocket::cleanupTestCase()
{
    a_.reset();
    b_.reset();
    none_.reset();
    lab_.reset();
}

void TestUdpRealSocket::stateNumbers()
{
    NetPeer &a = *a_;
    QCOMPARE(a.call("new s"), "ok");
    QCOMPARE(a.call("state s"), "ok 0");
    QCOMPARE(a.call("bind s 4200"), "ok 4200");
    QCOMPARE(a.call("state s"), "ok 1");
    QCOMPARE(a.call("bind s 4201"), "error 40020 Invalid operation at current state");
    QCOMPARE(a.call("state s"), "ok 1");
    QCOMPARE(a.call("close s"), "ok");
    QCOMPARE(a.call("state s"), "ok 0");
    // The closed port is free again, for the same socket.
    QCOMPARE(a.call("bind s 4200"), "ok 4200");
    QCOMPARE(a.call("state s"), "ok 1");
    QCOMPARE(a.call("drop s"), "ok");
}

void TestUdpRealSocket::secondBindOfABoundPortFails()
{
    NetPeer &a = *a_;
    QCOMPARE(a.call("new first"), "ok");
    QCOMPARE(a.call("bind first 4210"), "ok 4210");
    QCOMPARE(a.call("new second"), "ok");
    QCOMPARE(a.call("bind second 4210"), "error 10048 Address in use");
    QCOMPARE(a.call("state second"), "ok 0");

    // Another program of the same host is refused as well; another host is not.
    NetPeer other(*lab_, lab_->host(0));
    QCOMPARE(other.call("new s"), "ok");
    QCOMPARE(other.call("bind s 4210"), "error 10048 Address in use");
    QCOMPARE(b_->call("new s"), "ok");
    QCOMPARE(b_->call("bind s 4210"), "ok 4210");
    QCOMPARE(b_->call("drop s"), "ok");

    // Once the first socket is gone, the port can be bound.
    QCOMPARE(a.call("drop first"), "ok");
    QCOMPARE(other.call("bind s 4210"), "ok 4210");
    QCOMPARE(a.call("bind second 4210"), "error 10048 Address in use");

    // Port 0 takes a free ephemeral port and reports it.
    QCOMPARE(a.call("bind second 0").left(3), "ok ");
    QVERIFY(a.call("localport second").mid(3).toInt() > 1024);
    QCOMPARE(a.call("drop second"), "ok");
}

void TestUdpRealSocket::closedSocketBindsWhenItSends()
{
    NetPeer &a = *a_, &b = *b_;
    QCOMPARE(b.call("new listener"), "ok");
    QCOMPARE(b.call("bind listener 4220"), "ok 4220");
    QCOMPARE(a.call("new s"), "ok");
    QCOMPARE(a.call("send s " + lab_->address(1) + " 4220 " + NetPeer::hex("first")), "ok");
    QCOMPARE(a.call("state s"), "ok 1");
    const int port = a.call("localport s").mid(3).toInt();
    QVERIFY(port > 1024);

    // The ephemeral port stays bound: an answer to it comes back.
    QCOMPARE(b.call("wait listener 1 20000", 40000), "ok 1");
    QCOMPARE(b.call("take listener"),
             QStringLiteral("data %1 %2").arg(lab_->address(0), NetPeer::hex("first")));
    QCOMPARE(b.call(QStringLiteral("send listener %1 %2 %3")
                        .arg(lab_->address(0)).arg(port).arg(NetPeer::hex("answer"))),
             "ok");
    QCOMPARE(a.call("wait s 1 20000", 40000), "ok 1");
    QCOMPARE(a.call("take s"),
             QStringLiteral("data %1 %2").arg(lab_->address(1), NetPeer::hex("answer")));
    QCOMPARE(a.call("drop s"), "ok");
    QCOMPARE(b.call("drop listener"), "ok");
}

void TestUdpRealSocket::emptyDatagramsArriveAsEmptyTexts()
{
    NetPeer &a = *a_, &b = *b_;
    QCOMPARE(b.call("new listener"), "ok");
    QCOMPARE(b.call("bind listener 4230"), "ok 4230");
    QCOMPARE(a.call("new s"), "ok");
    const QString to = "send s " + lab_->address(1) + " 4230 ";
    QCOMPARE(a.call(to + "-"), "ok");
    QCOMPARE(a.call(to + NetPeer::hex("x")), "ok");
    QCOMPARE(a.call(to + "-"), "ok");

    QCOMPARE(b.call("wait listener 3 20000", 40000), "ok 3");
    QCOMPARE(b.call("arrivals listener").section(' ', 3), "0,1,0");
    const QString from = lab_->address(0);
    QCOMPARE(b.callLines("takeall listener", "end"),
             (QStringList{"data " + from + " -", "data " + from + " 78", "data " + from + " -",
                          "end 3"}));
    QCOMPARE(b.call("take listener"), "none");
    QCOMPARE(a.call("drop s"), "ok");
    QCOMPARE(b.call("drop listener"), "ok");
}

void TestUdpRealSocket::sendErrors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    QTest::newRow("port 0") << "send s 10.77.0.1 0 41" << "error 10014 ";
    QTest::newRow("port above 65535") << "send s 10.77.0.1 65536 41" << "error 10014 ";
    QTest::newRow("no host") << "send s - 4111 41" << "error 10014 ";
    // Larger than any UDP datagram: an errno without a name of its own gives its own text.
    QTest::newRow("too long") << "sendn s 255.255.255.255 4111 70000"
                              << "error 10040 Message too long";
}

void TestUdpRealSocket::sendErrors()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    NetPeer &a = *a_;
    QCOMPARE(a.call("new s"), "ok");
    const QString reply = a.call(command);
    QVERIFY2(reply.startsWith(expected), qPrintable(reply));
    QCOMPARE(a.call("drop s"), "ok");
}

void TestUdpRealSocket::localAddress()
{
    QCOMPARE(a_->call("new s"), "ok");
    QCOMPARE(a_->call("localip s"), "ok " + lab_->address(0));
    QCOMPARE(none_->call("new s"), "ok");
    QCOMPARE(none_->call("localip s"), "ok 127.0.0.1");
}

void TestUdpRealSocket::burstIsKeptByTheReceiveBuffer()
{
    const int count = 5000;
    NetPeer &a = *a_, &b = *b_;
    QCOMPARE(b.call("new listener"), "ok");
    QCOMPARE(b.call("bind listener 4240"), "ok 4240");
    QCOMPARE(a.call("new s"), "ok");
    const QString target = lab_->address(1) + " 4240 ";
    // One datagram first, so that the neighbour's link address is known before the burst.
    QCOMPARE(a.call("send s " + target + NetPeer::hex("hello")), "ok");
    QCOMPARE(b.call("wait listener 1 20000", 40000), "ok 1");
    QCOMPARE(b.call("take listener").section(' ', 2), NetPeer::hex("hello"));
    QCOMPARE(b.call("reset listener"), "ok");

    // The listener processes no events until the burst has been sent: the kernel must hold it.
    QCOMPARE(a.call(QStringLiteral("burst s %1%2").arg(target).arg(count), 60000), "ok");
    QCOMPARE(b.call(QStringLiteral("wait listener %1 30000").arg(count), 60000),
             QStringLiteral("ok %1").arg(count));
    // What waited in the kernel was taken in as a whole before the first announcement (taken
    // one datagram per announcement, the first would find a single one pending).
    const QStringList arrivals = b.call("arrivals listener").split(' ');
    QCOMPARE(arrivals.value(1).toInt(), count);
    QVERIFY2(arrivals.value(2).toInt() > 1, qPrintable(arrivals.value(2)));

    const QStringList lines = b.callLines("takeall listener", "end", 60000);
    QCOMPARE(lines.size(), count + 1);
    QCOMPARE(lines.last(), QStringLiteral("end %1").arg(count));
    for (int i = 0; i < count; ++i) {
        const QByteArray text = QStringLiteral("burst %1").arg(i, 5, 10, QLatin1Char('0')).toLatin1();
        if (lines.at(i) != "data " + lab_->address(0) + " " + NetPeer::hex(text))
            QFAIL(qPrintable(QStringLiteral("datagram %1: %2").arg(i).arg(lines.at(i))));
    }
    QCOMPARE(a.call("drop s"), "ok");
    QCOMPARE(b.call("drop listener"), "ok");
}

// A socket whose arrivals nobody handles drops every datagram as it arrives: nothing is kept
// or announced, however much comes, and it still sends.
void TestUdpRealSocket::discardingSocketKeepsNothing()
{
    NetPeer &a = *a_, &b = *b_;
    QCOMPARE(b.call("new d"), "ok");
    QCOMPARE(b.call("discard d"), "ok");
    QCOMPARE(b.call("bind d 4250"), "ok 4250");
    QCOMPARE(b.call("new l"), "ok");
    QCOMPARE(b.call("bind l 4251"), "ok 4251");
    QCOMPARE(a.call("new s"), "ok");
    for (int i = 0; i < 200; ++i)
        QCOMPARE(a.call("sendn s " + lab_->address(1) + " 4250 60000"), "ok");
    QCOMPARE(a.call("send s " + lab_->address(1) + " 4251 " + NetPeer::hex("after")), "ok");
    // Once the later datagram is in, the earlier ones have been through the event loop too.
    QCOMPARE(b.call("wait l 1 20000", 40000), "ok 1");
    QCOMPARE(b.call("wait d 1 500", 10000), "timeout 0");
    QCOMPARE(b.call("pending d"), "ok 0");
    QCOMPARE(b.call("arrivals d"), "ok 0 -1 -");
    QCOMPARE(b.call("send d " + lab_->address(0) + " 4260 " + NetPeer::hex("x")), "ok");
    QCOMPARE(b.call("drop d"), "ok");
    QCOMPARE(b.call("drop l"), "ok");
    QCOMPARE(a.call("drop s"), "ok");
}

QTEST_GUILESS_MAIN(TestUdpRealSocket)
#include "tst_udp_realsocket.moc"
