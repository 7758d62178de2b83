#pragma once
// UDP sockets with the classic socket-control model: properties (protocol, remote host and port,
// local port), bind, send a text, read one datagram with its sender, close, a state number 0-9,
// an arrival event and an error event. Texts are Windows-1252 bytes on the wire.
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <stdexcept>

namespace platform {

// A failure of the socket layer, with its number and text ("Address in use", "No route to host.").
struct SocketError : std::runtime_error {
    SocketError(int number, const QString &text)
        : std::runtime_error(text.toStdString()), number(number), text(text) {}
    int number;
    QString text;
};

namespace sock {
enum State { Closed = 0, Open = 1, Listening = 2, ConnectionPending = 3, ResolvingHost = 4,
             HostResolved = 5, Connecting = 6, Connected = 7, Closing = 8, Error = 9 };
enum Protocol { TCP = 0, UDP = 1 };
enum ErrorNumber { AddressInUse = 10048, HostUnreachable = 10065, InvalidArgument = 10014,
                   SocketFailure = 10050, ProtocolNotSupported = 10043, HostNotFound = 11001,
                   InvalidOperation = 40020 };
inline const QString AddressInUseText = QStringLiteral("Address in use");
inline const QString NoRouteText = QStringLiteral("No route to host.");
inline const QString InvalidArgumentText = QStringLiteral(
    "The argument passed to a function was not in the correct format or in the specified range.");
inline const QString InvalidOperationText = QStringLiteral("Invalid operation at current state");
inline const QString HostNotFoundText = QStringLiteral("Authoritative answer: Host not found");
inline const QString ProtocolNotSupportedText = QStringLiteral("Protocol not supported");
}  // namespace sock

class UdpSocket : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int protocol = sock::UDP;
    QString remoteHost;
    int remotePort = 0;
    int localPort = 0;
    // A socket whose arrivals nobody handles: every datagram that reaches it is dropped as it
    // arrives, neither kept nor announced, so that traffic sent to it costs no memory.
    bool discardArrivals = false;

    // Binds to localPort on no particular address; broadcast enabled, no address sharing, so a
    // second bind of a bound port fails with "Address in use". localPort 0 takes an ephemeral
    // port, written back to localPort. Binding a socket that is already open throws
    // InvalidOperation. Throws SocketError; the socket stays closed after a failed bind.
    virtual void bind() = 0;
    // Sends the text as one datagram to remoteHost:remotePort ("255.255.255.255" broadcasts). A
    // closed socket is bound first, as bind() does (to localPort, an ephemeral port when 0), and
    // stays open. Throws SocketError: "No route to host." without a route, InvalidArgument for a
    // port outside 1-65535 or an empty host, HostNotFound for a name that does not resolve.
    virtual void sendData(const QString &text) = 0;
    // Takes the oldest received datagram; false (and an empty text) when none waits.
    virtual bool getData(QString *text, QString *fromAddress = nullptr) = 0;
    virtual int pendingCount() const = 0;
    // Closes the socket and discards the datagrams not yet taken; properties are kept.
    virtual void close() = 0;
    virtual int state() const = 0;
    virtual QString localIP() const = 0;
    virtual QString localHostName() const = 0;

signals:
    // One signal per received datagram (its size in bytes); an empty datagram gives 0. Whenever the
    // system reports data, every datagram waiting is taken in at once, then announced one by one.
    void dataArrival(int bytesTotal);
    // An asynchronous failure (not one thrown by a call).
    void error(int number, const QString &description);
};

// Makes sockets: the real network, or an in-memory segment in tests.
class Network {
public:
    virtual ~Network() = default;
    virtual std::unique_ptr<UdpSocket> createUdpSocket() = 0;
};

// Real sockets. The receive buffer is enlarged so that a burst of thousands of datagrams is kept
// (as root the size is forced; otherwise the kernel caps it at net.core.rmem_max).
class RealNetwork : public Network {
public:
    std::unique_ptr<UdpSocket> createUdpSocket() override;
};

// In-memory segment for in-process tests: hosts on one segment, each with its own address. A
// datagram to 255.255.255.255 reaches every socket of the segment bound to the target port, the
// sender's own included; to a host's address, that host's socket. Delivery is queued through the
// event loop, in send order. A host set offline neither sends nor receives. Sockets and networks
// may outlive the segment: they then throw "No route to host." on send.
class MemorySegment : public QObject {
    Q_OBJECT
public:
    explicit MemorySegment(QObject *parent = nullptr);
    ~MemorySegment() override;
    // A host on this segment. Several networks of one address share that host's ports.
    std::unique_ptr<Network> host(const QString &address);
    // A host without a route: every send throws "No route to host." until set back.
    void setOffline(const QString &address, bool offline);
    // Every datagram sent on the segment: sender address, port pair and text, in order.
    struct Sent { QString from; int fromPort; QString to; int toPort; QString text; };
    QList<Sent> sent;
    // Processes events until every queued delivery has been made.
    void flush();

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform
