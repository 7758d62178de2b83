// The in-memory segment: hosts, their bound ports and a queue of datagrams on the way, delivered
// through the event loop in send order.
#include "platform/codec.h"
#include "platform/udpsocket.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSet>

#include <deque>
#include <utility>

namespace platform {
namespace {

// A datagram sent here goes to every host that has a socket bound to the destination port.
const QString kBroadcast = QStringLiteral("255.255.255.255");
constexpr int kFirstEphemeralPort = 49152;
// flush() gives up after this many rounds of event processing (a never-ending exchange).
constexpr int kMaxFlushRounds = 100000;

class MemoryUdpSocket;

// What the segment's sockets and networks share; it dies with the segment, and they hold it
// only weakly, so either may go first.
struct SegmentState {
    // The segment object that owns this state; sends append to its `sent` list, and delivery calls
    // are queued on it.
    MemorySegment *segment = nullptr;
    QSet<QString> offline;
    QHash<QString, QHash<int, MemoryUdpSocket *>> bound;  // host address -> port -> socket

    // A receiver pinned to the binding it had at send time. The QPointer is null once the socket
    // is deleted, and the generation differs once it has been closed or rebound.
    struct Target {
        QPointer<MemoryUdpSocket> socket;
        quint64 generation;
    };
    struct Delivery {
        QList<Target> targets;
        QByteArray bytes;
        QString from;
    };
    // Datagrams sent but not yet delivered, oldest first; each sendData adds one entry and posts
    // one deliverNext call.
    std::deque<Delivery> queue;

    void deliverNext();
};

// A UDP socket at one host address of the segment. It binds into `bound`, sends by queuing a
// Delivery, and receives into its own queue_, which getData drains.
class MemoryUdpSocket final : public UdpSocket {
public:
    MemoryUdpSocket(std::weak_ptr<SegmentState> segment, QString address)
        : segment_(std::move(segment)), address_(std::move(address)) {}
    ~MemoryUdpSocket() override { closeSocket(); }

    void bind() override
    {
        if (state_ != sock::Closed)
            throw SocketError(sock::InvalidOperation, sock::InvalidOperationText);
        if (protocol != sock::UDP)
            throw SocketError(sock::ProtocolNotSupported, sock::ProtocolNotSupportedText);
        if (localPort < 0 || localPort > 65535)
            throw SocketError(sock::InvalidArgument, sock::InvalidArgumentText);
        const auto s = segment_.lock();
        if (!s)
            throw SocketError(sock::SocketFailure, QStringLiteral("Network is down"));
        auto &ports = s->bound[address_];
        int port = localPort;
        // Port 0 takes the lowest free port from 49152 upward; when all up to 65535 are taken, the
        // search stops at 65535 and the check below throws AddressInUse.
        if (port == 0) {
            port = kFirstEphemeralPort;
            while (ports.contains(port) && port < 65535)
                ++port;
        }
        if (ports.contains(port))
            throw SocketError(sock::AddressInUse, sock::AddressInUseText);
        ports.insert(port, this);
        localPort = port;
        boundPort_ = port;
        state_ = sock::Open;
    }

    void sendData(const QString &text) override
    {
        if (protocol != sock::UDP)
            throw SocketError(sock::ProtocolNotSupported, sock::ProtocolNotSupportedText);
        const QString to = remoteHost.trimmed();
        if (remotePort < 1 || remotePort > 65535 || to.isEmpty())
            throw SocketError(sock::InvalidArgument, sock::InvalidArgumentText);
        const QHostAddress target(to);
        if (target.protocol() != QAbstractSocket::IPv4Protocol)
            throw SocketError(sock::HostNotFound, sock::HostNotFoundText);
        // An unbound socket binds on sending, to localPort or an ephemeral port when that is 0, so
        // the datagram carries a source port.
        if (state_ == sock::Closed)
            bind();
        const auto s = segment_.lock();
        // An offline sender fails at once, while an offline receiver is only skipped below, like a
        // datagram lost on the way.
        if (!s || s->offline.contains(address_))
            throw SocketError(sock::HostUnreachable, sock::NoRouteText);

        const QByteArray bytes = cp1252::encode(text);
        // The record holds the text as it reads after encoding and decoding, which is what a
        // receiver gets.
        s->segment->sent.append({address_, boundPort_, to, remotePort, cp1252::decode(bytes)});

        SegmentState::Delivery delivery{{}, bytes, address_};
        auto addTarget = [&](const QString &host) {
            if (s->offline.contains(host))
                return;
            if (MemoryUdpSocket *socket = s->bound.value(host).value(remotePort))
                delivery.targets.append({socket, socket->generation_});
        };
        // Broadcast reaches every host with a socket on remotePort, the sender's own host
        // included. Loopback reaches the sender's own address, and any other address reaches only
        // itself; with no socket bound on that port there, the datagram reaches no one.
        if (to == kBroadcast) {
            for (auto host = s->bound.cbegin(); host != s->bound.cend(); ++host)
                addTarget(host.key());
        } else if (target.isLoopback()) {
            addTarget(address_);
        } else {
            addTarget(to);
        }
        s->queue.push_back(std::move(delivery));
        // Each datagram posts one queued call, and each call delivers only the front of the queue,
        // so send order is kept. The weak capture makes a call that runs after the segment died do
        // nothing.
        QMetaObject::invokeMethod(
            s->segment, [weak = std::weak_ptr<SegmentState>(s)] {
                if (const auto state = weak.lock())
                    state->deliverNext();
            },
            Qt::QueuedConnection);
    }

    bool getData(QString *text, QString *fromAddress) override
    {
        if (queue_.empty()) {
            if (text)
                text->clear();
            if (fromAddress)
                fromAddress->clear();
            return false;
        }
        auto [bytes, from] = std::move(queue_.front());
        queue_.pop_front();
        if (text)
            *text = cp1252::decode(bytes);
        if (fromAddress)
            *fromAddress = from;
        return true;
    }

    int pendingCount() const override { return int(queue_.size()); }
    void close() override { closeSocket(); }
    int state() const override { return state_; }
    QString localIP() const override { return address_; }
    QString localHostName() const override { return address_; }

    // Queues a datagram for getData(); the arrival is announced separately.
    bool accept(quint64 generation, const QByteArray &bytes, const QString &from)
    {
        // Refused when the socket was closed or rebound since the send, is not open, or discards
        // arrivals.
        if (generation != generation_ || state_ != sock::Open || discardArrivals)
            return false;
        queue_.push_back({bytes, from});
        return true;
    }
    quint64 generation() const { return generation_; }
    void announce(int size) { emit dataArrival(size); }

private:
    // The binding is removed only if its slot still points at this socket. Unread datagrams are
    // dropped, and the generation rises on every call, even for a closed socket, invalidating
    // pending Targets.
    void closeSocket()
    {
        if (state_ == sock::Open) {
            if (const auto s = segment_.lock()) {
                auto host = s->bound.find(address_);
                if (host != s->bound.end() && host->value(boundPort_) == this)
                    host->remove(boundPort_);
            }
        }
        queue_.clear();
        state_ = sock::Closed;
        boundPort_ = 0;
        ++generation_;
    }

    friend struct SegmentState;
    std::weak_ptr<SegmentState> segment_;
    QString address_;
    int state_ = sock::Closed;
    int boundPort_ = 0;
    quint64 generation_ = 0;
    std::deque<std::pair<QByteArray, QString>> queue_;
};

void SegmentState::deliverNext()
{
    if (queue.empty())
        return;
    Delivery delivery = std::move(queue.front());
    queue.pop_front();
    // Every receiver gets the datagram queued before any handler runs, so that a handler that
    // processes events cannot put a later datagram ahead of this one at another receiver.
    QList<Target> accepted;
    for (const Target &t : std::as_const(delivery.targets))
        if (t.socket && t.socket->accept(t.generation, delivery.bytes, delivery.from))
            accepted.append(t);
    // The generation is checked again because an earlier receiver's dataArrival handler may have
    // closed this socket.
    for (const Target &t : std::as_const(accepted))
        if (t.socket && t.socket->generation() == t.generation)
            t.socket->announce(int(delivery.bytes.size()));
}

class MemoryNetwork final : public Network {
public:
    MemoryNetwork(std::weak_ptr<SegmentState> segment, QString address)
        : segment_(std::move(segment)), address_(std::move(address)) {}
    std::unique_ptr<UdpSocket> createUdpSocket() override
    {
        return std::make_unique<MemoryUdpSocket>(segment_, address_);
    }

private:
    std::weak_ptr<SegmentState> segment_;
    QString address_;
};

}  // namespace

// Sockets and networks hold this state only weakly, so once the segment is destroyed their sends
// throw and binds fail.
struct MemorySegment::Impl {
    std::shared_ptr<SegmentState> state = std::make_shared<SegmentState>();
};

MemorySegment::MemorySegment(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->state->segment = this;
}

MemorySegment::~MemorySegment() = default;

// Each call gives a new Network. Networks at the same address share one port table, so binding the
// same port twice there throws AddressInUse.
std::unique_ptr<Network> MemorySegment::host(const QString &address)
{
    return std::make_unique<MemoryNetwork>(d->state, address);
}

// Checked at send time only: datagrams already queued keep the targets chosen when they were sent.
void MemorySegment::setOffline(const QString &address, bool offline)
{
    if (offline)
        d->state->offline.insert(address);
    else
        d->state->offline.remove(address);
}

void MemorySegment::flush()
{
    // This local reference keeps the state alive even if a handler destroys the segment during the
    // flush.
    const std::shared_ptr<SegmentState> state = d->state;
    // Posted events are sent explicitly as well: inside a handler of a posted event (a nested
    // flush), the glib event loop does not deliver events posted before that handler began.
    for (int round = 0; !state->queue.empty() && round < kMaxFlushRounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (!state->queue.empty())
        qWarning("MemorySegment::flush: datagrams keep coming; %d still queued",
                 int(state->queue.size()));
}

}  // namespace platform
