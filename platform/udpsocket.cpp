// Real UDP sockets: a non-blocking IPv4 datagram socket watched by a QSocketNotifier.
#include "platform/udpsocket.h"

#include "platform/codec.h"

#include <QByteArray>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>

namespace platform {
namespace {

// Asked for as the receive buffer; the kernel doubles it for its bookkeeping. Enough for
// several thousand small datagrams that arrive while the program is busy.
constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;
// Largest UDP payload over IPv4 is 65507 bytes; one buffer holds any datagram whole.
constexpr int kDatagramBufferBytes = 65536;
// Upper bound of datagrams taken in per readiness event, so that a flood cannot starve the
// event loop; whatever is left keeps the socket readable and is taken in on the next event.
constexpr int kMaxDatagramsPerEvent = 100000;
// How long a send waits for room in a full send buffer before it gives up.
constexpr int kSendWaitMs = 5000;

// The Windows socket error number for an errno value (10000 + the BSD errno).
int winsockNumber(int err)
{
    switch (err) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES:
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    case EAGAIN: return 10035;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return sock::AddressInUse;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETRESET: return 10052;
    case ECONNRESET: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case ENETUNREACH:
    case EHOSTUNREACH: return sock::HostUnreachable;
    default: return sock::SocketFailure;
    }
}

SocketError errorFromErrno(int err)
{
    if (err == EADDRINUSE)
        return SocketError(sock::AddressInUse, sock::AddressInUseText);
    if (err == ENETUNREACH || err == EHOSTUNREACH)
        return SocketError(sock::HostUnreachable, sock::NoRouteText);
    return SocketError(winsockNumber(err), qt_error_string(err));
}

// remoteHost:remotePort as an IPv4 socket address; a name is looked up (numbers first).
sockaddr_in resolveTarget(const QString &host, int port)
{
    if (port < 1 || port > 65535 || host.trimmed().isEmpty())
        throw SocketError(sock::InvalidArgument, sock::InvalidArgumentText);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    const QByteArray name = host.trimmed().toUtf8();
    if (inet_pton(AF_INET, name.constData(), &to.sin_addr) == 1)
        return to;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        throw SocketError(sock::HostNotFound, sock::HostNotFoundText);
    to.sin_addr = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return to;
}

// Errors a receive reports once for an earlier datagram (an ICMP answer, a passing memory
// shortage); the socket itself stays usable.
bool transientReceiveError(int err)
{
    return err == ECONNREFUSED || err == EHOSTUNREACH || err == ENETUNREACH || err == ENOBUFS
        || err == ENOMEM || err == ECONNRESET;
}

class RealUdpSocket final : public UdpSocket {
public:
    ~RealUdpSocket() override { closeSocket(); }

    void bind() override
    {
        if (fd_ >= 0)
            throw SocketError(sock::InvalidOperation, sock::InvalidOperationText);
        if (protocol != sock::UDP)
            throw SocketError(sock::ProtocolNotSupported, sock::ProtocolNotSupportedText);
        if (localPort < 0 || localPort > 65535)
            throw SocketError(sock::InvalidArgument, sock::InvalidArgumentText);

        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw errorFromErrno(errno);
        // No SO_REUSEADDR / SO_REUSEPORT: a port bound once cannot be bound again.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        const int size = kReceiveBufferBytes;
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);

        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(quint16(localPort));
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
            const int err = errno;
            ::close(fd);
            throw errorFromErrno(err);
        }
        socklen_t len = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0)
            localPort = ntohs(local.sin_port);

        fd_ = fd;
        state_ = sock::Open;
        notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
        QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { takeIn(); });
    }

    void sendData(const QString &text) override
    {
        if (protocol != sock::UDP)
            throw SocketError(sock::ProtocolNotSupported, sock::ProtocolNotSupportedText);
        const sockaddr_in to = resolveTarget(remoteHost, remotePort);
        if (fd_ < 0)
            bind();
        const QByteArray bytes = cp1252::encode(text);
        for (;;) {
            const ssize_t n = ::sendto(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL,
                                       reinterpret_cast<const sockaddr *>(&to), sizeof to);
            if (n >= 0)
                return;
            const int err = errno;
            if (err == EINTR)
                continue;
            if (err == EAGAIN) {
                // The send buffer is full: wait for room, as a blocking send would.
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, kSendWaitMs) > 0)
                    continue;
            }
            throw errorFromErrno(err);
        }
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
        Datagram d = std::move(queue_.front());
        queue_.pop_front();
        if (text)
            *text = cp1252::decode(d.bytes);
        if (fromAddress)
            *fromAddress = d.from;
        return true;
    }

    int pendingCount() const override { return int(queue_.size()); }

    void close() override { closeSocket(); }

    int state() const override { return state_; }

    QString localIP() const override
    {
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
            const auto flags = i.flags();
            if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
                || (flags & QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry &e : i.addressEntries())
                if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    return e.ip().toString();
        }
        return QStringLiteral("127.0.0.1");
    }

    QString localHostName() const override { return QHostInfo::localHostName(); }

private:
    struct Datagram {
        QByteArray bytes;
        QString from;
    };

    void closeSocket()
    {
        if (notifier_) {
            // Later, as this may run inside the notifier's own signal.
            notifier_->setEnabled(false);
            notifier_->deleteLater();
            notifier_ = nullptr;
        }
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        queue_.clear();
        state_ = sock::Closed;
        ++generation_;
    }

    // Takes in every datagram waiting in the kernel, then announces them one by one. A handler
    // may close, rebind or delete the socket; announcing stops there.
    void takeIn()
    {
        if (fd_ < 0)
            return;
        if (buffer_.size() != kDatagramBufferBytes)
            buffer_.resize(kDatagramBufferBytes);
        QList<int> sizes;
        int failure = 0;
        for (int taken = 0; taken < kMaxDatagramsPerEvent; ++taken) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer_.data(), size_t(buffer_.size()), MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr *>(&from), &len);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN)
                    failure = errno;
                break;
            }
            if (discardArrivals)
                continue;
            char address[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
            queue_.push_back({QByteArray(buffer_.constData(), qsizetype(n)),
                              QString::fromLatin1(address)});
            sizes.append(int(n));
        }

        const QPointer<RealUdpSocket> alive(this);
        const quint64 generation = generation_;
        for (int size : sizes) {
            emit dataArrival(size);
            if (!alive || generation_ != generation)
                return;
        }
        if (failure) {
            if (!transientReceiveError(failure)) {
                state_ = sock::Error;
                notifier_->setEnabled(false);
            }
            const SocketError e = errorFromErrno(failure);
            emit error(e.number, e.text);
        }
    }

    int fd_ = -1;
    int state_ = sock::Closed;
    quint64 generation_ = 0;
    QSocketNotifier *notifier_ = nullptr;
    std::deque<Datagram> queue_;
    QByteArray buffer_;
};

}  // namespace

std::unique_ptr<UdpSocket> RealNetwork::createUdpSocket()
{
    return std::make_unique<RealUdpSocket>();
}

}  // namespace platform
