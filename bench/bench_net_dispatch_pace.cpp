// The dispatcher's pace with two real clients in network namespaces: the arrival-to-logged time of
// COUNT spaced messages (one 120 ms tick by design), then a burst of BURST messages in one go:
// how fast the queue drains (one a tick is 8.33 a second), whether all are logged, and the
// client's CPU per dispatched message. Needs root (namespaces).
//
//   build/bench/bench_net_dispatch_pace [COUNT [BURST]]      (default 100 2000)
#include "../tests/net/netlab.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

QList<qint64> times(ClientDriver &d, const QString &command)
{
    QList<qint64> out;
    for (const QString &l : d.rawLines(command))
        out << l.toLongLong();
    return out;
}

QStringList queue(ClientDriver &d) { return d.call(QStringLiteral("queue")).split(QLatin1Char(' ')); }

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int burst = argc > 2 ? std::max(1, atoi(argv[2])) : 2000;
    NetLab lab(2);
    if (!lab.ready()) {
        std::fprintf(stderr, "cannot make namespaces: %s\n", qPrintable(lab.skipReason()));
        return 2;
    }
    ClientDriver::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../tests"));
    ClientDriver a(lab, lab.host(0), "PC1", "alice"), b(lab, lab.host(1), "PC2", "bob");
    if (a.call("start " + ClientDriver::hex("alice")) != "ok" || b.call("start " + ClientDriver::hex("bob")) != "ok") {
        std::fprintf(stderr, "clients did not start: %s\n", qPrintable(b.errorOutput()));
        return 1;
    }
    b.call("idle 20000");
    const QString text = QStringLiteral("[PC1\\ALICE][PC2\\BOB]ALICE> message");

    // Spaced messages: each arrives at an empty queue.
    QList<qint64> latencies;
    for (int i = 0; i < count; ++i) {
        const int arrivedBefore = int(times(b, "arrivals").size());
        const int loggedBefore = int(times(b, "logged").size());
        a.call("raw " + ClientDriver::hex(text + QString::number(i)));
        QList<qint64> logged;
        for (int wait = 0; wait < 5000 && logged.size() <= loggedBefore; ++wait) {
            QThread::msleep(2);
            logged = times(b, "logged");
        }
        const QList<qint64> arrived = times(b, "arrivals");
        if (logged.size() <= loggedBefore || arrived.size() <= arrivedBefore) {
            std::fprintf(stderr, "message %d was not logged\n", i);
            return 1;
        }
        latencies << logged.at(loggedBefore) - arrived.at(arrivedBefore);
        QThread::msleep(50);
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("arrival to logged, %d spaced messages: median %lld ms, best %lld ms, worst %lld ms\n", count,
                latencies.at(count / 2), latencies.first(), latencies.last());

    // One burst.
    const int loggedBefore = int(times(b, "logged").size());
    const qint64 cpuBefore = queue(b).value(5).toLongLong();
    a.call("burst " + QString::number(burst) + " " + ClientDriver::hex(text));
    QList<qint64> logged;
    for (int wait = 0; wait < burst + 600 && logged.size() < loggedBefore + burst; ++wait) {
        QThread::msleep(500);
        logged = times(b, "logged");
        if (queue(b).value(1) == QLatin1String("0") && logged.size() < loggedBefore + burst) {
            QThread::msleep(1000);   // the queue is empty: whatever is missing was lost
            logged = times(b, "logged");
            break;
        }
    }
    const QStringList q = queue(b);
    const int got = int(logged.size()) - loggedBefore;
    const double seconds = got > 1 ? (logged.last() - logged.at(loggedBefore)) / 1000.0 : 0;
    const double cpu = (q.value(5).toLongLong() - cpuBefore) / double(std::max(1, got));
    std::printf("burst of %d: %d logged, %s dropped at the full queue; drained at %.2f a second; CPU %.2f ms a message\n",
                burst, got, qPrintable(q.value(2)), seconds > 0 ? (got - 1) / seconds : 0.0, cpu);
    return got == burst ? 0 : 1;
}
