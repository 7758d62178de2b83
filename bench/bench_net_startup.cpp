// Start-up of the real tavixim as a user starts it: the time from starting the program to its
// first presence query arriving at another desktop, across a real bridge between network
// namespaces. With a second program, both are started in turns (ABAB...) so that the load of the
// machine falls on both alike, and the ratio of the medians is printed. Needs root (namespaces).
//
//   build/bench/bench_net_startup [RUNS] [OTHER_TAVIXIM]
//
// Each start gets a fresh program folder (a copy of build/bin, or of the other program's folder)
// with a settings file, so no first-run prompt. QT_QPA_PLATFORM is passed on (offscreen by
// default); set DISPLAY and QT_QPA_PLATFORM=xcb to start on an X display.
#include "../tests/net/netlab.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

// Milliseconds from the start of the program in `bin` to the first query at the listener, or -1.
double startOnce(NetLab &lab, NetPeer &listener, const QString &bin)
{
    InstalledClient installed(bin);
    QProcessEnvironment env = installed.env();
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariable("QT_QPA_PLATFORM"));
    // A new listening socket for every start: nothing an earlier start sent can count.
    if (listener.call("drop l") != "ok" || listener.call("new l") != "ok"
        || !listener.call("bind l 4111").startsWith(QLatin1String("ok")))
        return -1;
    QElapsedTimer clock;
    clock.start();
    QProcess *client = lab.start(lab.host(0), installed.program(), {QStringLiteral("/m")}, env);
    const QString got = listener.call("wait l 1 20000", 30000);
    const double ms = clock.nsecsElapsed() / 1e6;
    client->terminate();
    if (!client->waitForFinished(10000))
        client->kill();
    client->waitForFinished(5000);
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
        std::fprintf(stderr, "%s: %.1f ms (%s)\n", qPrintable(bin), ms, qPrintable(got));
    return got.startsWith(QLatin1String("ok")) ? ms : -1;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString ours = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    const QString other = argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath() : QString();

    NetLab lab(2);
    if (!lab.ready()) {
        std::fprintf(stderr, "cannot make namespaces: %s\n", qPrintable(lab.skipReason()));
        return 2;
    }
    NetPeer listener(lab, lab.host(1), QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/tavix_netpeer"),
                     {}, QProcessEnvironment::systemEnvironment());
    if (listener.call("new l") != "ok") {
        std::fprintf(stderr, "the listener did not start: %s\n", qPrintable(listener.errorOutput()));
        return 1;
    }
    // One start of each first, unmeasured: the page cache holds the programs and libraries after it.
    startOnce(lab, listener, ours);
    if (!other.isEmpty())
        startOnce(lab, listener, other);

    QList<double> a, b;
    for (int i = 0; i < runs; ++i) {
        const double x = startOnce(lab, listener, ours);
        if (x < 0) {
            std::fprintf(stderr, "run %d: no query arrived from %s\n", i, qPrintable(ours));
            return 1;
        }
        a << x;
        if (!other.isEmpty()) {
            const double y = startOnce(lab, listener, other);
            if (y < 0) {
                std::fprintf(stderr, "run %d: no query arrived from %s\n", i, qPrintable(other));
                return 1;
            }
            b << y;
        }
    }
    std::printf("start to first query on the wire, %d runs: median %.1f ms (best %.1f, worst %.1f)\n", runs,
                median(a), *std::min_element(a.begin(), a.end()), *std::max_element(a.begin(), a.end()));
    if (!other.isEmpty()) {
        std::printf("other program (%s): median %.1f ms (best %.1f, worst %.1f)\n", qPrintable(other), median(b),
                    *std::min_element(b.begin(), b.end()), *std::max_element(b.begin(), b.end()));
        std::printf("ratio ours / other: %.2f\n", median(a) / median(b));
    }
    return 0;
}
