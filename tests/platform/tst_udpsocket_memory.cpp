// Sockets on the in-memory segment: who receives what, in which order, and the errors.
#include "platform/codec.h"
#include "platform/udpsocket.h"

#include <QSignalSpy>
#include <QTest>

using namespace platform;

namespace {

// One host's network and its sockets.
struct Host {
    // Each Host asks the segment for a network of its own for that address; the segment can hand
    // out a second network for the same address, which bindConflicts uses as another program on
    // that host.
    Host(MemorySegment &segment, const QString &address) : network(segment.host(address)) {}
    // The socket is kept in sockets before bind runs, so a bind that throws SocketError still
    // leaves it owned here. The returned reference stays valid after later calls, because growing
    // the vector moves only the unique_ptr and never the socket.
    UdpSocket &bound(int port)
    {
        sockets.push_back(network->createUdpSocket());
        sockets.back()->localPort = port;
        sockets.back()->bind();
        return *sockets.back();
    }
    // The network is declared before sockets, so it is destroyed after them and no socket outlives
    // the network that made it.
    std::unique_ptr<Network> network;
    std::vector<std::unique_ptr<UdpSocket>> sockets;
};

// The target stays set on the socket after the call. sendData's SocketError is not caught here;
// tests that expect a failure wrap the call in thrown.
void send(UdpSocket &socket, const QString &host, int port, const QString &text)
{
    socket.remoteHost = host;
    socket.remotePort = port;
    socket.sendData(text);
}

// Drains the queue until getData reports false, so texts come back in arrival order. When from is
// given, it gets each sender address at the same index as its text.
QStringList takeAll(UdpSocket &socket, QStringList *from = nullptr)
{
    QStringList texts;
    QString text, address;
    while (socket.getData(&text, &address)) {
        texts << text;
        if (from)
            *from << address;
    }
    return texts;
}

// Runs f and returns the SocketError it throws (number -1 when it throws none).
template <typename F> SocketError thrown(F f)
{
    try {
        f();
    } catch (const SocketError &e) {
        return e;
    }
    // -1 marks that nothing was thrown, so a test that expects a real error number fails its
    // comparison.
    return SocketError(-1, QString());
}

// Builds the 3 bytes "A\r\n" followed by every byte from 0x80 to 0xFF, 131 bytes in all. Decoding
// them through cp1252 lets the tests check that line breaks and high bytes cross the segment
// unchanged.
QString allHighBytes()
{
    QByteArray bytes("A\r\n");
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.append(char(b));
    return cp1252::decode(bytes);
}

}  // namespace

// Each slot builds its own MemorySegment and hosts, so no state passes between tests.
// segment.flush() delivers what is queued, and segment.sent records each datagram that went onto
// the segment.
class TestUdpSocketMemory : public QObject {
    Q_OBJECT
private slots:
    void broadcastReachesEveryBoundSocketOfThePort();
    void unicastReachesOnlyThatHost();
    void deliveryIsQueuedAndKeepsSendOrder();
    void nestedEventProcessingKeepsOrderAtEveryReceiver();
    void emptyAndUnencodableTexts();
    void bindConflicts();
    void offlineHostNeitherSendsNorReceives();
    void invalidTargets_data();
    void invalidTargets();
    void closedSocketBindsOnSend();
    void closeDropsWhatIsOnTheWay();
    void socketsAndSegmentMayDieInAnyOrder();
};

void TestUdpSocketMemory::broadcastReachesEveryBoundSocketOfThePort()
{
    MemorySegment segment;
    Host a(segment, "10.0.0.1"), b(segment, "10.0.0.2"), c(segment, "10.0.0.3");
    UdpSocket &sender = a.bound(4112);
    UdpSocket &ownListener = a.bound(4111);
    UdpSocket &listenerB = b.bound(4111);
    UdpSocket &otherPortB = b.bound(4113);
    UdpSocket &listenerC = c.bound(4111);
    QSignalSpy senderSpy(&sender, &UdpSocket::dataArrival);
    QSignalSpy otherSpy(&otherPortB, &UdpSocket::dataArrival);
    QSignalSpy spyB(&listenerB, &UdpSocket::dataArrival);

    const QString text = allHighBytes();
    send(sender, "255.255.255.255", 4111, text);
    segment.flush();

    // Every socket bound to 4111 gets one copy, including the one on the sender's own host, and
    // each copy names the sender's address.
    for (UdpSocket *listener : {&ownListener, &listenerB, &listenerC}) {
        QStringList from;
        QCOMPARE(takeAll(*listener, &from), QStringList{text});
        QCOMPARE(from, QStringList{"10.0.0.1"});
    }
    QCOMPARE(spyB.size(), 1);
    // The arrival signal carries the byte count: 3 + 128 = 131 for allHighBytes.
    QCOMPARE(spyB.at(0).at(0).toInt(), 3 + 128);
    QCOMPARE(senderSpy.size(), 0);
    QCOMPARE(otherSpy.size(), 0);

    // A broadcast to the sender's own port reaches the sender itself.
    send(sender, "255.255.255.255", 4112, "self");
    segment.flush();
    QCOMPARE(takeAll(sender), QStringList{"self"});

    // sent holds one entry per send, not per receiver: the first broadcast reached three sockets
    // but is recorded once.
    QCOMPARE(segment.sent.size(), 2);
    const MemorySegment::Sent &first = segment.sent.at(0);
    QCOMPARE(first.from, "10.0.0.1");
    QCOMPARE(first.fromPort, 4112);
    QCOMPARE(first.to, "255.255.255.255");
    QCOMPARE(first.toPort, 4111);
    QCOMPARE(first.text, text);
}

void TestUdpSocketMemory::unicastReachesOnlyThatHost()
{
    MemorySegment segment;
    Host a(segment, "10.0.0.1"), b(segment, "10.0.0.2"), c(segment, "10.0.0.3");
    UdpSocket &sender = a.bound(4112);
    UdpSocket &ownListener = a.bound(4111);
    UdpSocket &listenerB = b.bound(4111);
    UdpSocket &listenerC = c.bound(4111);

    send(sender, "10.0.0.2", 4111, "to b");
    send(sender, "10.0.0.9", 4111, "to nobody");
    send(sender, "127.0.0.1", 4111, "to myself");
    send(sender, "10.0.0.1", 4111, "to my address");
    segment.flush();

    QCOMPARE(takeAll(listenerB), QStringList{"to b"});
    QCOMPARE(takeAll(listenerC), QStringList{});
    QCOMPARE(takeAll(ownListener), (QStringList{"to myself", "to my address"}));
    QCOMPARE(segment.sent.size(), 4);
    QCOMPARE(segment.sent.at(1).to, "10.0.0.9");
}

void TestUdpSocketMemory::deliveryIsQueuedAndKeepsSendOrder()
{
    MemorySegment segment;
    Host a(segment, "10.0.0.1"), b(segment, "10.0.0.2"), c(segment, "10.0.0.3");
    UdpSocket &senderA = a.bound(4112);
    UdpSocket &senderB = b.bound(4112);
    UdpSocket &listener = c.bound(4111);
    QSignalSpy spy(&listener, &UdpSocket::dataArrival);

    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        const QString text = QString::number(i).repeated(i % 4);
        send(i % 3 ? senderA : senderB, i % 2 ? "255.255.255.255" : "10.0.0.3", 4111, text);
        expected << text;
    }
    // Nothing arrives before the event loop runs.
    QCOMPARE(spy.size(), 0);
    QCOMPARE(listener.pendingCount(), 0);

    segment.flush();
    QCOMPARE(spy.size(), 200);
    for (int i = 0; i < 200; ++i)
        QCOMPARE(spy.at(i).at(0).toInt(), int(expected.at(i).size()));
    QCOMPARE(listener.pendingCount(), 200);
    QStringList from;
    QCOMPARE(takeAll(listener, &from), expected);
    QCOMPARE(from.at(0), "10.0.0.2");
    QCOMPARE(from.at(1), "10.0.0.1");
    // Once the queue is drained, getData reports false even with a null target.
    QVERIFY(!listener.getData(nullptr));
}

void TestUdpSocketMemory::nestedEventProcessingKeepsOrderAtEveryReceiver()
{
    // A handler that runs a nested event loop (as a message box does) must not let a later
    // broadcast overtake an earlier one at another receiver.
    MemorySegment segment;
    Host a(segment, "10.0.0.1"), b(segment, "10.0.0.2"), c(segment, "10.0.0.3");
    UdpSocket &sender = a.bound(4112);
    // Both receivers nest on their first arrival, so whichever is announced first, the other
    // must still see the datagrams in send order.
    UdpSocket &first = b.bound(4111);
    UdpSocket &second = c.bound(4111);
    bool nested = false;
    QStringList seen[2];
    // Whichever socket is announced first flushes the segment inside its own handler, before it
    // reads anything. The nested flag allows only that one nested flush.
    auto receive = [&](UdpSocket &socket, QStringList &into) {
        if (!nested) {
            nested = true;
            segment.flush();
        }
        QString text;
        if (socket.getData(&text))
            into << text;
    };
    connect(&first, &UdpSocket::dataArrival, this, [&] { receive(first, seen[0]); });
    connect(&second, &UdpSocket::dataArrival, this, [&] { receive(second, seen[1]); });
    for (const char *text : {"one", "two", "three"})
        send(sender, "255.255.255.255", 4111, text);
    segment.flush();
    QCOMPARE(seen[0], (QStringList{"one", "two", "three"}));
    QCOMPARE(seen[1], (QStringList{"one", "two", "three"}));
}

void TestUdpSocketMemory::emptyAndUnencodableTexts()
{
    MemorySegment segment;
    Host a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
    UdpSocket &sender = a.bound(4112);
    UdpSocket &listener = b.bound(4111);
    QSignalSpy spy(&listener, &UdpSocket::dataArrival);

    send(sender, "10.0.0.2", 4111, QString());
    send(sender, "10.0.0.2", 4111, QString::fromUtf8("\u20ac \u4e2d"));  // euro sign, CJK
    segment.flush();

    QCOMPARE(spy.size(), 2);
    // An empty text still signals an arrival, with 0 bytes.
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    // The three characters arrive as 3 bytes, because the character cp1252 cannot encode becomes
    // '?'. The sent record holds the replaced text too.
    QCOMPARE(spy.at(1).at(0).toInt(), 3);
    // "stale" shows that a successful getData overwrites the target, and that a failed one clears
    // it.
    QString text = "stale";
    QVERIFY(listener.getData(&text));
    QVERIFY(text.isEmpty());
    QVERIFY(listener.getData(&text));
    QCOMPARE(text, QString::fromUtf8("\u20ac ?"));
    QCOMPARE(segment.sent.at(1).text, QString::fromUtf8("\u20ac ?"));
    text = "stale";
    QVERIFY(!listener.getData(&text));
    QVERIFY(text.isEmpty());
}

void TestUdpSocketMemory::bindConflicts()
{
    MemorySegment segment;
    Host a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
    auto second = segment.host("10.0.0.1");  // another program on host a
    a.bound(4111);
    b.bound(4111);  // the same port on another host is free

    auto socket = second->createUdpSocket();
    socket->localPort = 4111;
    SocketError e = thrown([&] { socket->bind(); });
    // A port already bound on the same address gives 10048, and the refused socket stays Closed.
    QCOMPARE(e.number, 10048);
    QCOMPARE(e.text, "Address in use");
    QCOMPARE(socket->state(), int(sock::Closed));

    socket->localPort = 4112;
    socket->bind();
    QCOMPARE(socket->state(), int(sock::Open));
    // Binding a socket that is already open throws InvalidOperation instead of rebinding it.
    e = thrown([&] { socket->bind(); });
    QCOMPARE(e.number, int(sock::InvalidOperation));

    // Closing or destroying a socket frees its port.
    socket->close();
    QCOMPARE(socket->state(), int(sock::Closed));
    // Clearing a's sockets destroys the socket on 4111, so socket can take 4111. Port 4112 was
    // freed by the close above, so again can bind it.
    a.sockets.clear();
    socket->localPort = 4111;
    socket->bind();
    auto again = a.network->createUdpSocket();
    again->localPort = 4112;
    again->bind();
}

void TestUdpSocketMemory::offlineHostNeitherSendsNorReceives()
{
    MemorySegment segment;
    Host a(segment, "10.0.0.1"), b(segment, "10.0.0.2"), c(segment, "10.0.0.3");
    UdpSocket &senderA = a.bound(4112);
    UdpSocket &senderB = b.bound(4112);
    UdpSocket &listenerB = b.bound(4111);
    UdpSocket &listenerC = c.bound(4111);

    segment.setOffline("10.0.0.2", true);
    for (const QString &to : {QString("255.255.255.255"), QString("10.0.0.3")}) {
        // While b is offline, broadcast and unicast both throw 10065, and neither is recorded in
        // sent.
        const SocketError e = thrown([&] { send(senderB, to, 4111, "lost"); });
        QCOMPARE(e.number, 10065);
        QCOMPARE(e.text, "No route to host.");
    }
    send(senderA, "255.255.255.255", 4111, "while b is offline");
    segment.flush();
    QCOMPARE(segment.sent.size(), 1);
    QCOMPARE(takeAll(listenerB), QStringList{});
    QCOMPARE(takeAll(listenerC), QStringList{"while b is offline"});

    segment.setOffline("10.0.0.2", false);
    send(senderB, "255.255.255.255", 4111, "back");
    segment.flush();
    // The broadcast b missed while offline is not delivered later; only "back" arrives.
    QCOMPARE(takeAll(listenerB), QStringList{"back"});
    QCOMPARE(takeAll(listenerC), QStringList{"back"});
}

void TestUdpSocketMemory::invalidTargets_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("number");
    // Port 0 and port 65536 sit just outside the 16-bit port range. A host string that is not an
    // address gives HostNotFound instead of InvalidArgument.
    QTest::newRow("empty host") << "" << 4111 << int(sock::InvalidArgument);
    QTest::newRow("port 0") << "10.0.0.2" << 0 << int(sock::InvalidArgument);
    QTest::newRow("port 65536") << "10.0.0.2" << 65536 << int(sock::InvalidArgument);
    QTest::newRow("not an address") << "no such host" << 4111 << int(sock::HostNotFound);
}

void TestUdpSocketMemory::invalidTargets()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, number);
    MemorySegment segment;
    Host a(segment, "10.0.0.1");
    auto socket = a.network->createUdpSocket();
    const SocketError e = thrown([&] { send(*socket, host, port, "x"); });
    QCOMPARE(e.number, number);
    QVERIFY(!e.text.isEmpty());
    // A refused send leaves no trace in sent.
    QVERIFY(segment.sent.isEmpty());
    QCOMPARE(socket->state(), int(sock::Closed));  // a refused send does not bind
}

void TestUdpSocketMemory::closedSocketBindsOnSend()
{
    MemorySegment segment;
    Host a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
    UdpSocket &listener = b.bound(4111);
    auto socket = a.network->createUdpSocket();
    QCOMPARE(socket->state(), int(sock::Closed));
    send(*socket, "10.0.0.2", 4111, "hello");
    QCOMPARE(socket->state(), int(sock::Open));
    // With no port set beforehand, the implicit bind picks one at or above 49152, and the record
    // shows that port as the source.
    QVERIFY(socket->localPort >= 49152);
    QCOMPARE(segment.sent.at(0).fromPort, socket->localPort);

    // The implicit bind takes the port set beforehand, like an explicit one.
    auto fixed = a.network->createUdpSocket();
    fixed->localPort = socket->localPort;
    const SocketError e = thrown([&] { send(*fixed, "10.0.0.2", 4111, "x"); });
    QCOMPARE(e.number, 10048);

    // The failed send from fixed queued nothing, so only "hello" arrives.
    segment.flush();
    QCOMPARE(takeAll(listener), QStringList{"hello"});
}

void TestUdpSocketMemory::closeDropsWhatIsOnTheWay()
{
    MemorySegment segment;
    Host a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
    UdpSocket &sender = a.bound(4112);
    UdpSocket &listener = b.bound(4111);
    QSignalSpy spy(&listener, &UdpSocket::dataArrival);

    send(sender, "10.0.0.2", 4111, "waiting");
    segment.flush();
    send(sender, "10.0.0.2", 4111, "on the way");
    // close discards "waiting", which had been delivered but not read, and also "on the way",
    // which is still queued.
    listener.close();
    QCOMPARE(listener.pendingCount(), 0);
    listener.bind();  // same port again; what was sent before does not belong to it
    segment.flush();
    // The socket bound again on the same port does not get "on the way", so only the first arrival
    // was ever signalled.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(listener.pendingCount(), 0);

    // A socket closed by its own arrival handler receives nothing more.
    UdpSocket &second = b.bound(4113);
    // The connection uses second as its context, so the handler closes the very socket that is
    // announcing the arrival.
    connect(&second, &UdpSocket::dataArrival, &second, [&] { second.close(); });
    QSignalSpy secondSpy(&second, &UdpSocket::dataArrival);
    send(sender, "10.0.0.2", 4113, "1");
    send(sender, "10.0.0.2", 4113, "2");
    segment.flush();
    // Two datagrams were sent, but after the first arrival closes the socket the second is never
    // announced.
    QCOMPARE(secondSpy.size(), 1);
}

void TestUdpSocketMemory::socketsAndSegmentMayDieInAnyOrder()
{
    auto segment = std::make_unique<MemorySegment>();
    Host a(*segment, "10.0.0.1"), b(*segment, "10.0.0.2");
    UdpSocket &sender = a.bound(4112);
    b.bound(4111);
    send(sender, "10.0.0.2", 4111, "to a socket that goes away");
    // The receiving socket is destroyed while its datagram is still queued, and the flush must
    // skip it.
    b.sockets.clear();
    segment->flush();

    send(sender, "10.0.0.2", 4111, "still queued when the segment goes");
    segment.reset();
    // The segment goes while a datagram is queued, and qWait(0) runs the event loop so any
    // delivery left behind would run now.
    QTest::qWait(0);
    const SocketError e = thrown([&] { send(sender, "10.0.0.2", 4111, "x"); });
    QCOMPARE(e.number, 10065);
    sender.close();
    auto late = b.network->createUdpSocket();
    // A socket made after the segment is gone cannot bind, and fails with SocketFailure. Hosts a
    // and b are destroyed after the segment, at the end of the test.
    QCOMPARE(thrown([&] { late->bind(); }).number, int(sock::SocketFailure));
}

// Runs without a GUI application, since queued delivery needs only the event loop.
QTEST_GUILESS_MAIN(TestUdpSocketMemory)
#include "tst_udpsocket_memory.moc"
