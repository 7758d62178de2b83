// Time from A's Send to the message window shown on B, with two real clients in network
// namespaces joined by a bridge. Prints the median and the worst of COUNT messages (100); the
// dispatcher's 120 ms tick bounds the figure by design. Needs root (namespaces).
//
//   build/bench/bench_net_send_latency [COUNT]
#include "../tests/net/netlab.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    NetLab lab(2);
    if (!lab.ready()) {
        std::fprintf(stderr, "cannot make namespaces: %s\n", qPrintable(lab.skipReason()));
        return 2;
    }
    // The drivers sit beside the tests.
    ClientDriver::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../tests"));
    ClientDriver a(lab, lab.host(0), "PC1", "alice"), b(lab, lab.host(1), "PC2", "bob");
    if (a.call("start " + ClientDriver::hex("alice")) != "ok" || b.call("start " + ClientDriver::hex("bob")) != "ok") {
        std::fprintf(stderr, "clients did not start: %s\n", qPrintable(a.errorOutput()));
        return 1;
    }
    for (int i = 0; i < 200 && !a.dump("users").contains("shown:Bob"); ++i)
        QThread::msleep(100);
    if (a.call("select " + ClientDriver::hex("Bob")) != "ok") {
        std::fprintf(stderr, "Bob never appeared in the user list\n");
        return 1;
    }
    b.call("idle 20000");

    QList<qint64> latencies;
    for (int i = 0; i < count; ++i) {
        const qint64 t0 = a.call("timedsend " + ClientDriver::hex(QStringLiteral("message %1").arg(i))).section(' ', 1).toLongLong();
        QStringList shows;
        for (int wait = 0; wait < 2000 && shows.size() <= i; ++wait) {
            shows = b.rawLines("shows");
            if (shows.size() <= i)
                QThread::msleep(1);
        }
        if (shows.size() <= i) {
            std::fprintf(stderr, "message %d was not shown\n", i);
            return 1;
        }
        latencies << shows.at(i).toLongLong() - t0;
        b.call("dismiss");
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("send to shown, %d messages: median %lld ms, worst %lld ms, best %lld ms (dispatcher tick 120 ms)\n",
                count, latencies.at(count / 2), latencies.last(), latencies.first());
    return 0;
}
