// The chat program under a hostile peer, in network namespaces: for SECONDS (default 180) a peer
// sends datagrams of 60 KB to the chat's sending port and long lines of 60 KB to all on its
// listening port, as fast as it can. Every 100 ms the chat is asked to answer a command, which
// it does only once its event loop gets to it. Prints resident memory idle, its highest reading
// under the flood and after it, and the command's answer times (median, 99th percentile, worst).
// The chat runs as the test driver (tests/net/chatdriver): the chat window's code on real sockets.
// Needs root (namespaces).
//
//   build/bench/bench_net_chat_hostile [SECONDS [DRIVER]]   (DRIVER: another build's chat driver)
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
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 180;
    NetLab lab(2);
    if (!lab.ready()) {
        std::fprintf(stderr, "cannot make namespaces: %s\n", qPrintable(lab.skipReason()));
        return 2;
    }
    QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USERNAME"), QStringLiteral("alice"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    const QString driver = argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).canonicalFilePath()
                                    : QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../tests")).canonicalPath()
                                          + QStringLiteral("/tavix_chatdriver");
    NetPeer chat(lab, lab.host(0), driver, {folder.path()}, env);
    if (chat.call(QStringLiteral("start ") + NetPeer::hex("alice")) != QLatin1String("ok")) {
        std::fprintf(stderr, "the chat did not start: %s\n", qPrintable(chat.errorOutput()));
        return 1;
    }
    const qint64 pid = newestPid(driver);
    NetPeer eve(lab, lab.host(1), QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/tavix_netpeer"), {},
                QProcessEnvironment::systemEnvironment());
    if (eve.call(QStringLiteral("new s")) != QLatin1String("ok")) {
        std::fprintf(stderr, "the peer did not start\n");
        return 1;
    }
    QThread::msleep(3000);
    const qint64 idle = residentMiB(pid);
    std::printf("idle: %lld MiB\n", idle);

    const QString to = lab.address(0);
    const QString line = NetPeer::hex("ALL}EVE> " + QByteArray(60000, 'y'));
    std::vector<qint64> answers;
    qint64 highest = idle;
    long sent = 0;
    QElapsedTimer run, sinceAsk;
    run.start();
    sinceAsk.start();
    while (run.elapsed() < qint64(seconds) * 1000) {
        eve.call(QStringLiteral("sendn s %1 4114 60000").arg(to));
        eve.call(QStringLiteral("send s %1 4113 %2").arg(to, line));
        sent += 2;
        if (sinceAsk.elapsed() >= 100) {
            QElapsedTimer t;
            t.start();
            const QString answer = chat.call(QStringLiteral("ping"), 600000);
            answers.push_back(t.elapsed());
            if (answer != QLatin1String("pong")) {
                std::fprintf(stderr, "the chat did not answer\n");
                break;
            }
            highest = qMax(highest, residentMiB(pid));
            sinceAsk.restart();
        }
    }
    std::sort(answers.begin(), answers.end());
    const auto at = [&](double q) { return answers.empty() ? 0 : answers[size_t(q * double(answers.size() - 1))]; };
    std::printf("flood: %ld datagrams of 60 KB in %lld s (half to each port)\n", sent, run.elapsed() / 1000);
    std::printf("highest under the flood: %lld MiB (%+lld)\n", highest, highest - idle);
    std::printf("answer time over %zu asks: median %lld ms, 99th percentile %lld ms, worst %lld ms\n", answers.size(),
                at(0.5), at(0.99), answers.empty() ? 0 : answers.back());
    chat.call(QStringLiteral("idle 120000"), 130000);
    QThread::msleep(2000);
    const qint64 after = residentMiB(pid);
    std::printf("after the queue drained: %lld MiB (%+lld)\n", after, after - idle);
    std::printf("transcript: %s characters\n", qPrintable(chat.call(QStringLiteral("length")).mid(3)));
    return 0;
}
