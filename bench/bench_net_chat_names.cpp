// Copies of the chat program under a peer that makes up names, in network namespaces. The
// copies run as the test driver (tests/net/chatdriver): the chat window's code on real sockets.
// Needs root (namespaces).
//
//   build/bench/bench_net_chat_names [names|allusers|both] [COUNT] [DRIVER]
//
// names:    a peer signs on at one copy under COUNT (default 20000) names of 60 KB, one a
//           millisecond. Prints the copy's resident memory idle, its highest reading during the
//           flood and after it, the rows listed, and when a newcomer's sign-on after the flood is
//           answered.
// allusers: copies ANNA, CARL and BOB; a peer signs on at ANNA only, under COUNT (default 2000)
//           made-up names. Once ANNA has taken them in (its queue empty), ANNA ticks "All Users"
//           and sends a line, then BOB does. Prints how long ANNA took to list what it lists, how
//           many datagrams ANNA's line was, and when each line is shown at the other copies.
// DRIVER: another build's chat driver, to compare.
#include "../tests/net/netlab.h"
#include "platform/udpsocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

const QString SignOnTail = QStringLiteral("> Signed On (9:00 am 1/2/26)");

// Run inside the peer's namespace by the benchmark itself: COUNT sign-ons under names of SIZE
// characters to ADDRESS at the listening port, one every PAUSE microseconds.
int sendSignOns(const QString &address, int count, int size, int pauseUs)
{
    platform::RealNetwork network;
    auto s = network.createUdpSocket();
    s->remoteHost = address;
    s->remotePort = 4113;
    for (int i = 0; i < count; ++i) {
        QString name = QStringLiteral("N%1-").arg(i, 5, 10, QLatin1Char('0'));
        name += QString(qMax(0, size - int(name.size())), QLatin1Char('x'));
        try {
            s->sendData(QStringLiteral("ALL}") + name + SignOnTail);
        } catch (const platform::SocketError &) {
        }
        if (pauseUs > 0)
            QThread::usleep(pauseUs);
    }
    return 0;
}

QString peerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/tavix_netpeer");
}

struct Desk {
    QTemporaryDir folder;
    std::unique_ptr<NetPeer> chat;
    Desk(NetLab &lab, int host, const QString &driver, const QString &name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USERNAME"), name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        QFile settings(folder.filePath(QStringLiteral("chatsettings.txt")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[SOUNDON             ]=0\r\n[MYNAME              ]=" + name.toLatin1() + "\r\n");
        settings.close();
        chat = std::make_unique<NetPeer>(lab, lab.host(host), driver, QStringList{folder.path()}, env);
    }
    QStringList dump(const QString &command)
    {
        QStringList lines = chat->callLines(command, QStringLiteral("end"), 60000);
        if (!lines.isEmpty())
            lines.removeLast();
        for (QString &l : lines)
            l = QString::fromUtf8(NetPeer::unhex(l));
        return lines;
    }
    // Milliseconds until the transcript shows the line (-1 after limitMs).
    qint64 waitForLine(const QString &line, const QElapsedTimer &since, qint64 limitMs)
    {
        while (since.elapsed() < limitMs) {
            if (dump(QStringLiteral("transcript")).contains(line))
                return since.elapsed();
            QThread::msleep(10);
        }
        return -1;
    }
};

int names(NetLab &lab, const QString &driver, int count)
{
    Desk alice(lab, 0, driver, QStringLiteral("ALICE"));
    if (alice.chat->call(QStringLiteral("start -")) != QLatin1String("ok")) {
        std::fprintf(stderr, "the chat did not start: %s\n", qPrintable(alice.chat->errorOutput()));
        return 1;
    }
    const qint64 pid = newestPid(driver);
    QThread::msleep(3000);
    const qint64 idle = residentMiB(pid);
    std::printf("idle: %lld MiB\n", idle);

    QElapsedTimer run;
    run.start();
    QProcess *peer = lab.start(lab.host(1), QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--send"), lab.address(0), QString::number(count),
                                QStringLiteral("60000"), QStringLiteral("1000")});
    qint64 highest = idle;
    while (!peer->waitForFinished(200))
        highest = qMax(highest, residentMiB(pid));
    const qint64 sent = run.elapsed();
    alice.chat->call(QStringLiteral("idle 600000"), 610000);
    highest = qMax(highest, residentMiB(pid));
    std::printf("flood: %d sign-ons under names of 60 KB in %lld ms\n", count, sent);
    std::printf("highest during the flood: %lld MiB (%+lld)\n", highest, highest - idle);
    std::printf("rows listed: %lld\n", qlonglong(alice.dump(QStringLiteral("users")).size()));

    NetPeer bob(lab, lab.host(1), peerProgram(), {}, QProcessEnvironment::systemEnvironment());
    bob.call(QStringLiteral("new l"));
    bob.call(QStringLiteral("bind l 4113"));
    bob.call(QStringLiteral("new s"));
    bob.call(QStringLiteral("reset l"));
    QElapsedTimer answer;
    answer.start();
    bob.call(QStringLiteral("send s %1 4113 %2").arg(lab.address(0), NetPeer::hex("ALL}BOB" + SignOnTail.toLatin1())));
    const QString waited = bob.call(QStringLiteral("wait l 1 60000"), 70000);
    const qint64 answered = answer.elapsed();
    const QStringList heard = bob.receiveTexts(QStringLiteral("l"), 0, 1, 2000);
    std::printf("a newcomer after the flood: %s after %lld ms (%s)\n", waited.startsWith(QLatin1String("ok")) ? "answered" : "not answered",
                answered, qPrintable(heard.join(QLatin1Char('|'))));
    QThread::msleep(2000);
    const qint64 after = residentMiB(pid);
    std::printf("after the flood: %lld MiB (%+lld)\n", after, after - idle);
    return 0;
}

int allUsers(NetLab &lab, const QString &driver, int count)
{
    Desk anna(lab, 0, driver, QStringLiteral("ANNA")), carl(lab, 1, driver, QStringLiteral("CARL")),
        bob(lab, 2, driver, QStringLiteral("BOB"));
    for (Desk *d : {&anna, &carl, &bob})
        if (d->chat->call(QStringLiteral("start -")) != QLatin1String("ok")) {
            std::fprintf(stderr, "a chat did not start: %s\n", qPrintable(d->chat->errorOutput()));
            return 1;
        }
    for (Desk *d : {&anna, &carl, &bob})
        d->chat->call(QStringLiteral("idle 30000"), 40000);
    QThread::msleep(500);
    for (Desk *d : {&anna, &carl, &bob})
        d->chat->call(QStringLiteral("idle 30000"), 40000);
    std::printf("before: ANNA lists %s, CARL %s, BOB %s\n", qPrintable(anna.dump(QStringLiteral("users")).join(',')),
                qPrintable(carl.dump(QStringLiteral("users")).join(',')), qPrintable(bob.dump(QStringLiteral("users")).join(',')));

    NetPeer eve(lab, lab.host(3), peerProgram(), {}, QProcessEnvironment::systemEnvironment());
    eve.call(QStringLiteral("new l"));
    const QString bound = eve.call(QStringLiteral("bind l 4113"));
    if (bound != QLatin1String("ok 4113")) {
        std::fprintf(stderr, "the listening peer did not bind: %s\n", qPrintable(bound));
        return 1;
    }
    QElapsedTimer listing;
    listing.start();
    const NetLab::Result sent =
        lab.run(lab.host(3), QCoreApplication::applicationFilePath(),
                {QStringLiteral("--send"), lab.address(0), QString::number(count), QStringLiteral("8"), QStringLiteral("0")});
    if (!sent.finished) {
        std::fprintf(stderr, "the peer did not send\n");
        return 1;
    }
    const QString idle = anna.chat->call(QStringLiteral("idle 900000"), 910000);
    const qint64 listed = listing.elapsed();
    const qsizetype rows = anna.dump(QStringLiteral("users")).size();
    std::printf("ANNA took in %d made-up sign-ons in %lld ms (%s), lists %lld users\n", count, listed,
                qPrintable(idle), qlonglong(rows));
    const qsizetype answers = eve.receiveTexts(QStringLiteral("l"), 0, 2, 5000).size();   // ANNA's answers
    std::printf("ANNA's answers heard on the segment: %lld\n", qlonglong(answers));

    anna.chat->call(QStringLiteral("all"));
    QElapsedTimer line;
    line.start();
    anna.chat->call(QStringLiteral("send ") + NetPeer::hex("hello from anna"));
    const qint64 annaAtCarl = carl.waitForLine(QStringLiteral("ANNA> hello from anna"), line, 600000);
    const QStringList copies = eve.receiveTexts(QStringLiteral("l"), 1, 3, 20000, [](const QString &t) {
        return t.endsWith(QLatin1String("}ANNA> hello from anna"));
    });
    std::printf("ANNA's line to All Users: %lld datagrams; shown at CARL after %lld ms\n", qlonglong(copies.size()),
                annaAtCarl);

    bob.chat->call(QStringLiteral("all"));
    QElapsedTimer next;
    next.start();
    bob.chat->call(QStringLiteral("send ") + NetPeer::hex("next from bob"));
    const qint64 bobAtCarl = carl.waitForLine(QStringLiteral("BOB> next from bob"), next, 600000);
    const qint64 bobAtAnna = anna.waitForLine(QStringLiteral("BOB> next from bob"), next, 600000);
    std::printf("BOB's next line: shown at CARL after %lld ms, at ANNA after %lld ms\n", bobAtCarl, bobAtAnna);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--send"))
        return sendSignOns(args.value(2), args.value(3).toInt(), args.value(4).toInt(), args.value(5).toInt());
    const QString what = args.value(1, QStringLiteral("both"));
    const int count = args.value(2).toInt();
    const QString driver = args.size() > 3 ? QFileInfo(args.value(3)).canonicalFilePath()
                                           : QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../tests"))
                                                     .canonicalPath() +
                                                 QStringLiteral("/tavix_chatdriver");
    int rc = 0;
    if (what == QLatin1String("names") || what == QLatin1String("both")) {
        NetLab lab(2);
        if (!lab.ready()) {
            std::fprintf(stderr, "cannot make namespaces: %s\n", qPrintable(lab.skipReason()));
            return 2;
        }
        std::printf("-- names of 60 KB\n");
        rc |= names(lab, driver, count > 0 ? count : 20000);
    }
    if (what == QLatin1String("allusers") || what == QLatin1String("both")) {
        NetLab lab(4);
        if (!lab.ready()) {
            std::fprintf(stderr, "cannot make namespaces: %s\n", qPrintable(lab.skipReason()));
            return 2;
        }
        std::printf("-- a line to All Users after made-up names\n");
        rc |= allUsers(lab, driver, count > 0 ? count : 2000);
    }
    return rc;
}
