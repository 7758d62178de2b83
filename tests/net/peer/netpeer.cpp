// Test peer: real UDP sockets of the platform layer, driven by one command per line on standard
// input, one answer per line on standard output. Events are processed only inside `wait`, so
// between commands whatever arrives stays in the kernel's receive buffer.
//
//   new ID                       ok
//   bind ID PORT                 ok LOCALPORT | error NUMBER TEXT
//   send ID HOST PORT HEX        ok | error NUMBER TEXT      (HEX "-" = empty; HOST "-" = empty)
//   sendn ID HOST PORT SIZE      the same, SIZE bytes of 'x'
//   burst ID HOST PORT COUNT     sends "burst 00000" .. in a tight loop; ok | error ...
//   state ID | localport ID | localip ID | pending ID        ok VALUE
//   close ID | drop ID           ok
//   wait ID COUNT MS             processes events until COUNT arrivals in all; ok N | timeout N
//   arrivals ID                  ok COUNT PENDING_AT_FIRST SIZES (sizes comma-separated, "-" none)
//   take ID                      data FROM HEX | none
//   takeall ID                   data FROM HEX lines, then end N
//   errors ID                    ok COUNT   (asynchronous error signals)
//   reset ID                     ok         (forgets the arrivals counted so far)
//   quit (or end of input)
#include "platform/codec.h"
#include "platform/udpsocket.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QTimer>

#include <csignal>
#include <iostream>
#include <string>
#include <sys/prctl.h>

using namespace platform;

namespace {

struct Socket {
    std::unique_ptr<UdpSocket> socket;
    int arrivals = 0;
    int pendingAtFirst = -1;
    QStringList sizes;
    int errors = 0;
};

QString hex(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(bytes.toHex());
}

QByteArray unhex(const QString &text)
{
    return text == QLatin1String("-") ? QByteArray() : QByteArray::fromHex(text.toLatin1());
}

void answer(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

QString failure(const SocketError &e)
{
    return QStringLiteral("error %1 %2").arg(e.number).arg(e.text);
}

}  // namespace

int main(int argc, char **argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication app(argc, argv);
    RealNetwork network;
    QHash<QString, Socket *> sockets;
    std::string raw;
    while (std::getline(std::cin, raw)) {
        const QStringList w = QString::fromStdString(raw).split(' ', Qt::SkipEmptyParts);
        if (w.isEmpty())
            continue;
        const QString &cmd = w.at(0);
        if (cmd == "quit")
            break;
        if (w.size() < 2) {
            answer("bad command");
            continue;
        }
        if (cmd == "new") {
            auto *s = new Socket;
            s->socket = network.createUdpSocket();
            UdpSocket *socket = s->socket.get();
            QObject::connect(socket, &UdpSocket::dataArrival, socket, [s](int bytes) {
                if (s->arrivals++ == 0)
                    s->pendingAtFirst = s->socket->pendingCount();
                s->sizes << QString::number(bytes);
            });
            QObject::connect(socket, &UdpSocket::error, socket, [s] { ++s->errors; });
            delete sockets.value(w.at(1));
            sockets.insert(w.at(1), s);
            answer("ok");
            continue;
        }
        Socket *s = sockets.value(w.at(1));
        if (!s) {
            answer("no such socket");
            continue;
        }
        UdpSocket &socket = *s->socket;
        try {
            if (cmd == "bind" && w.size() == 3) {
                socket.localPort = w.at(2).toInt();
                socket.bind();
                answer(QStringLiteral("ok %1").arg(socket.localPort));
            } else if ((cmd == "send" || cmd == "sendn" || cmd == "burst") && w.size() == 5) {
                socket.remoteHost = w.at(2) == "-" ? QString() : w.at(2);
                socket.remotePort = w.at(3).toInt();
                if (cmd == "send") {
                    socket.sendData(cp1252::decode(unhex(w.at(4))));
                } else if (cmd == "sendn") {
                    socket.sendData(QString(w.at(4).toInt(), QLatin1Char('x')));
                } else {
                    const int count = w.at(4).toInt();
                    for (int i = 0; i < count; ++i)
                        socket.sendData(QStringLiteral("burst %1").arg(i, 5, 10, QLatin1Char('0')));
                }
                answer("ok");
            } else if (cmd == "discard") {
                socket.discardArrivals = true;
                answer("ok");
            } else if (cmd == "state") {
                answer(QStringLiteral("ok %1").arg(socket.state()));
            } else if (cmd == "localport") {
                answer(QStringLiteral("ok %1").arg(socket.localPort));
            } else if (cmd == "localip") {
                answer(QStringLiteral("ok %1").arg(socket.localIP()));
            } else if (cmd == "pending") {
                answer(QStringLiteral("ok %1").arg(socket.pendingCount()));
            } else if (cmd == "close") {
                socket.close();
                answer("ok");
            } else if (cmd == "drop") {
                delete s;
                sockets.remove(w.at(1));
                answer("ok");
            } else if (cmd == "wait" && w.size() == 4) {
                const int count = w.at(2).toInt();
                if (s->arrivals < count) {
                    QEventLoop loop;
                    QTimer::singleShot(w.at(3).toInt(), &loop, &QEventLoop::quit);
                    QObject::connect(&socket, &UdpSocket::dataArrival, &loop, [&] {
                        if (s->arrivals >= count)
                            loop.quit();
                    });
                    loop.exec();
                }
                answer(QStringLiteral("%1 %2").arg(s->arrivals >= count ? "ok" : "timeout")
                           .arg(s->arrivals));
            } else if (cmd == "arrivals") {
                answer(QStringLiteral("ok %1 %2 %3")
                           .arg(s->arrivals)
                           .arg(s->pendingAtFirst)
                           .arg(s->sizes.isEmpty() ? QStringLiteral("-") : s->sizes.join(',')));
            } else if (cmd == "take" || cmd == "takeall") {
                QString text, from;
                int n = 0;
                while (socket.getData(&text, &from)) {
                    answer(QStringLiteral("data %1 %2").arg(from, hex(cp1252::encode(text))));
                    ++n;
                    if (cmd == "take")
                        break;
                }
                if (cmd == "takeall")
                    answer(QStringLiteral("end %1").arg(n));
                else if (n == 0)
                    answer("none");
            } else if (cmd == "reset") {
                s->arrivals = 0;
                s->pendingAtFirst = -1;
                s->sizes.clear();
                answer("ok");
            } else if (cmd == "errors") {
                answer(QStringLiteral("ok %1").arg(s->errors));
            } else {
                answer("bad command");
            }
        } catch (const SocketError &e) {
            answer(failure(e));
        }
    }
    qDeleteAll(sockets);
    return 0;
}
