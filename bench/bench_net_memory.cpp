// Resident memory of the real client in a network namespace: idle, after 3,000 datagrams of 60 KB
// sent to its sending port, after 20 messages whose sender address is 30,000 characters wide, and
// after 3,000 messages of 60 KB addressed to it on its listening port. Prints each figure and its
// difference to the idle one. Needs root (namespaces).
//
//   build/bench/bench_net_memory
#include "../tests/net/netlab.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

// The figure once it has settled (two readings a second apart within 1 MiB), at most `ms` later.
qint64 settled(qint64 pid, int ms)
{
    qint64 last = residentMiB(pid);
    for (int waited = 0; waited < ms; waited += 1000) {
        QThread::msleep(1000);
        const qint64 now = residentMiB(pid);
        if (qAbs(now - last) <= 1 && waited >= 2000)
            return now;
        last = now;
    }
    return last;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NetLab lab(2);
    if (!lab.ready()) {
        std::fprintf(stderr, "cannot make namespaces: %s\n", qPrintable(lab.skipReason()));
        return 2;
    }
    // The client installed in a program folder of its own with a settings file (no first-run prompt).
    const InstalledClient installed(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    QProcess *client = lab.start(lab.host(0), installed.program(), {QStringLiteral("/m")}, installed.env());
    if (!client->waitForStarted(10000)) {
        std::fprintf(stderr, "the client did not start\n");
        return 1;
    }
    const qint64 pid = client->processId();
    // The socket peer sits beside the tests.
    NetPeer peer(lab, lab.host(1), QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/tavix_netpeer"), {},
                 QProcessEnvironment::systemEnvironment());
    if (peer.call("new s") != "ok") {
        std::fprintf(stderr, "the peer did not start\n");
        return 1;
    }
    const QString to = lab.address(0);
    auto alive = [&] { return client->state() == QProcess::Running; };

    const qint64 idle = settled(pid, 20000);
    std::printf("idle: %lld MiB\n", idle);

    // Messages addressed to the client, so that they are queued rather than dropped at arrival and
    // the listening port's figure shows what the queue's cap lets it hold.
    const QByteArray head = "[PC2\\BOB][PC1\\ALICE]";
    const QString addressed = NetPeer::hex(head + QByteArray(60000 - head.size(), 'x'));
    auto flood = [&](int port, bool toClient) {
        for (int i = 0; i < 3000; ++i)
            peer.call(toClient ? QStringLiteral("send s %1 %2 %3").arg(to).arg(port).arg(addressed)
                               : QStringLiteral("sendn s %1 %2 60000").arg(to).arg(port));
        const qint64 now = settled(pid, 120000);
        std::printf("after 3,000 datagrams of 60 KB to port %d: %lld MiB (%+lld)%s\n", port, now, now - idle,
                    alive() ? "" : " CLIENT ENDED");
    };
    // The sending port first: its figure is then not hidden by the others.
    flood(4112, false);
    const QByteArray wide = "[" + QByteArray(30000, 'W') + "][PC1\\ALICE]hi";
    for (int i = 0; i < 20; ++i)
        peer.call(QStringLiteral("send s %1 4111 %2").arg(to, NetPeer::hex(wide)));
    const qint64 afterWide = settled(pid, 60000);
    std::printf("after 20 messages from 30,000-character senders: %lld MiB (%+lld)%s\n", afterWide,
                afterWide - idle, alive() ? "" : " CLIENT ENDED");

    flood(4111, true);
    client->terminate();
    client->waitForFinished(20000);
    return 0;
}
