// N real clients (default 24), each in its own network namespace on one bridge, started back to
// back: how long until every users file and every visible list is complete, and how long a message
// to all sent 5 s and 30 s after the last start takes to be shown at every other client. Needs
// root (namespaces).
//
//   build/bench/bench_net_login_storm [N]
#include "../tests/net/loginstorm.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

// The slowest time from `sent` until every client but the sender showed a window; -1 when one
// did not within the limit.
qint64 slowestShow(LoginStorm &storm, qint64 sent, qint64 limitMs)
{
    const int n = int(storm.clients.size());
    std::vector<qint64> shown(size_t(n), -1);
    while (LoginStorm::now() < sent + limitMs) {
        bool all = true;
        for (int k = 1; k < n; ++k) {
            if (shown[size_t(k)] < 0)
                shown[size_t(k)] = storm.shownAfter(k, sent);
            all = all && shown[size_t(k)] >= 0;
        }
        if (all)
            return *std::max_element(shown.begin() + 1, shown.end()) - sent;
        QThread::msleep(200);
    }
    return -1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(2, atoi(argv[1])) : 24;
    ClientDriver::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../tests"));
    LoginStorm storm(n);
    if (!storm.lab.ready()) {
        std::fprintf(stderr, "cannot make namespaces: %s\n", qPrintable(storm.lab.skipReason()));
        return 2;
    }
    QString error;
    if (!storm.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d clients started within %.1f s\n", n, (storm.lastStart - storm.firstStart) / 1000.0);
    std::fflush(stdout);

    while (LoginStorm::now() < storm.lastStart + 5000)
        QThread::msleep(50);
    const qint64 sent5 = storm.sendToAll(QStringLiteral("five seconds"));
    const qint64 wait5 = slowestShow(storm, sent5, 60000);

    qint64 complete = -1;
    while (complete < 0 && LoginStorm::now() < storm.lastStart + 600000) {
        int done = 0, queued = 0;
        for (int k = 0; k < n; ++k) {
            done += storm.missingFromUsersFile(k).isEmpty() && storm.missingFromList(k).isEmpty();
            queued += storm.clients[size_t(k)]->call(QStringLiteral("queue")).section(QLatin1Char(' '), 1, 1).toInt();
        }
        if (done == n) {
            complete = LoginStorm::now() - storm.lastStart;
            break;
        }
        std::printf("  %.0f s: %d of %d clients complete, %d datagrams queued\n",
                    (LoginStorm::now() - storm.lastStart) / 1000.0, done, n, queued);
        std::fflush(stdout);
        QThread::msleep(2000);
    }
    while (LoginStorm::now() < std::max(storm.lastStart + 30000, sent5 + 1000))
        QThread::msleep(50);
    const qint64 sent30 = storm.sendToAll(QStringLiteral("thirty seconds"));
    const qint64 wait30 = slowestShow(storm, sent30, 600000);
    int dropped = 0, repeats = 0;
    for (auto &c : storm.clients) {
        const QStringList q = c->call(QStringLiteral("queue")).split(QLatin1Char(' '));
        dropped += q.value(2).toInt();
        repeats += q.value(3).toInt();
    }
    std::printf("users files and lists complete %.1f s after the last start\n", complete / 1000.0);
    std::printf("message to all at 5 s shown at every client after %.2f s; at 30 s after %.2f s\n", wait5 / 1000.0,
                wait30 / 1000.0);
    std::printf("replies dropped at arrival as repeats: %d; datagrams dropped at a full queue: %d\n", repeats, dropped);
    return complete >= 0 && wait5 >= 0 && wait30 >= 0 ? 0 : 1;
}
