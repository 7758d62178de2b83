// A morning login: N desktops start within 2 s, each sending two queries; every desktop answers
// every query it hears (twice when the sender is new to it). One complete client hears the whole
// exchange on the in-memory segment; the other N - 1 desktops are models that queue and answer as
// the client does (one datagram a 120 ms tick, a reply dropped at arrival while its twin waits).
// The clock is virtual and stepped tick by tick, so the figures are those of the protocol, not of
// this machine. Two messages are sent to the client 5 s and 30 s after the last start.
//
//   build/bench/bench_core_login_storm [N...]      (default 40 100 250 500)
#include "testclient.h"

#include "core/module1.h"
#include "windows/logform.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <queue>
#include <random>
#include <vector>

namespace {

constexpr qint64 Tick = 120;
constexpr qint64 Spread = 2000;
constexpr qint64 Limit = 60 * 60 * 1000;   // gives up after an hour of virtual time

QString address(int k) { return QStringLiteral("[PC%1\\USER%1]").arg(k); }
QString name(int k) { return QStringLiteral("USER%1").arg(k); }

// One presence datagram of the storm: desktop `from` queries or replies.
struct Presence {
    int from;
    bool query;
};

// A desktop other than the measured client, reduced to its queue and its directory.
struct Model {
    qint64 start = 0;
    bool started = false;
    std::vector<Presence> queue;   // waiting datagrams, oldest first from `head`
    size_t head = 0;
    std::vector<qint64> lastReply;  // per address: sequence of its waiting reply, or -1
    std::vector<qint64> lastSeq;    // per address: sequence of its last waiting presence datagram
    std::vector<char> known;
    qint64 nextTick = -1;
    qint64 seq() const { return qint64(queue.size()); }
    bool empty() const { return head == queue.size(); }
};

struct Event {
    qint64 time;
    qint64 order;
    int kind;   // 0 start of a model, 1 tick of a model, 2 tick of the client, 3 probe message
    int who;
    bool operator>(const Event &o) const { return time != o.time ? time > o.time : order > o.order; }
};

struct Result {
    qint64 datagrams = 0;
    int peakQueue = 0;
    int dropped = 0;
    int repeats = 0;
    qint64 wait5 = -1, wait30 = -1, listComplete = -1;
    double seconds = 0;
};

Result run(int n, unsigned seed)
{
    Result r;
    QElapsedTimer wall;
    wall.start();
    platform::MemorySegment segment;
    TestClient client(segment, QStringLiteral("10.0.0.1"), QStringLiteral("PC0"), QStringLiteral("user0"));
    client.start(QStringLiteral("user0"));
    FrmMain &m = client.main();
    m.Timer3.setInterval(24 * 3600 * 1000);   // ticks are stepped by hand on the virtual clock
    const QDateTime base = client.clock->now();

    std::unique_ptr<platform::Network> injectorHost = segment.host(QStringLiteral("10.0.0.2"));
    std::unique_ptr<platform::UdpSocket> injector = injectorHost->createUdpSocket();
    injector->remoteHost = QStringLiteral("255.255.255.255");
    injector->remotePort = 4111;
    injector->localPort = 4112;
    injector->bind();

    std::vector<QString> queries(static_cast<size_t>(n)), replies(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        queries[size_t(k)] = QStringLiteral("***") + address(k) + QStringLiteral("=") + name(k);
        replies[size_t(k)] = QStringLiteral("**-") + address(k) + QStringLiteral("=") + name(k);
    }

    std::vector<Model> models(static_cast<size_t>(n));
    std::priority_queue<Event, std::vector<Event>, std::greater<>> events;
    qint64 order = 0;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<qint64> when(0, Spread);
    qint64 lastStart = 0;
    for (int k = 1; k < n; ++k) {
        Model &md = models[size_t(k)];
        md.start = when(rng);
        md.lastReply.assign(size_t(n), -1);
        md.lastSeq.assign(size_t(n), -1);
        md.known.assign(size_t(n), 0);
        lastStart = std::max(lastStart, md.start);
        events.push({md.start, order++, 0, k});
    }
    events.push({lastStart + 5000, order++, 3, 5});
    events.push({lastStart + 30000, order++, 3, 30});

    qint64 now = 0;
    qint64 clientTick = -1;
    qint64 sent5 = -1, sent30 = -1;
    qsizetype seen = 0;   // the client's sends already passed to the models
    const QString probe5 = address(1) + address(0) + QStringLiteral("USER1> five");
    const QString probe30 = address(1) + address(0) + QStringLiteral("USER1> thirty");

    // A presence datagram reaches every started model now.
    auto toModels = [&](const Presence &p) {
        ++r.datagrams;
        for (int k = 1; k < n; ++k) {
            Model &md = models[size_t(k)];
            if (!md.started)
                continue;
            const size_t a = size_t(p.from);
            if (!p.query && md.lastReply[a] >= 0 && md.lastSeq[a] == md.lastReply[a])
                continue;   // its twin waits
            const qint64 s = md.seq();
            md.lastSeq[a] = s;
            md.lastReply[a] = p.query ? -1 : s;
            md.queue.push_back(p);
            if (md.nextTick < 0) {
                md.nextTick = now + Tick;
                events.push({md.nextTick, order++, 1, k});
            }
        }
    };
    // What the models sent now reaches the client; what the client sent reaches the models.
    std::vector<QString> pending;
    auto exchange = [&] {
        for (const QString &d : pending)
            injector->sendData(d);
        pending.clear();
        segment.flush();
        while (seen < segment.sent.size()) {
            const auto &s = segment.sent[seen++];
            if (s.from != QLatin1String("10.0.0.1"))
                continue;
            toModels(Presence{0, s.text.startsWith(Module1::QueryMarker)});
        }
        r.peakQueue = std::max(r.peakQueue, int(m.cue.size()));
        if (m.Timer3.isActive() && clientTick < 0) {
            clientTick = now + Tick;
            events.push({clientTick, order++, 2, 0});
        }
    };
    auto broadcast = [&](int from, bool query) {
        pending.push_back(query ? queries[size_t(from)] : replies[size_t(from)]);
        toModels(Presence{from, query});
    };

    // The measured client starts first: it hears everything.
    m.getusers_Click();
    m.getusers_Click();
    exchange();

    int shownBefore = 0;
    while (!events.empty()) {
        const Event e = events.top();
        events.pop();
        now = e.time;
        if (now > Limit)
            break;
        client.clock->set(base.addMSecs(now));
        if (e.kind == 0) {
            Model &md = models[size_t(e.who)];
            md.started = true;
            broadcast(e.who, true);
            broadcast(e.who, true);
        } else if (e.kind == 1) {
            Model &md = models[size_t(e.who)];
            const Presence p = md.queue[md.head++];
            const size_t a = size_t(p.from);
            if (md.lastSeq[a] == qint64(md.head) - 1)
                md.lastSeq[a] = md.lastReply[a] = -1;
            if (p.query) {
                broadcast(e.who, false);
                if (!md.known[a])
                    broadcast(e.who, false);
            }
            md.known[a] = 1;
            md.nextTick = -1;
            if (!md.empty()) {
                md.nextTick = now + Tick;
                events.push({md.nextTick, order++, 1, e.who});
            }
        } else if (e.kind == 2) {
            clientTick = -1;
            m.Timer3_Timer();
            const int shown = client.client->log->count();
            if (shown > shownBefore) {
                if (m.CurrentMessage == probe5)
                    r.wait5 = now - sent5;
                if (m.CurrentMessage == probe30)
                    r.wait30 = now - sent30;
                shownBefore = shown;
            }
            if (r.listComplete < 0 && m.allusers->count() >= n - 1)
                r.listComplete = now - lastStart;
        } else {
            pending.push_back(e.who == 5 ? probe5 : probe30);
            (e.who == 5 ? sent5 : sent30) = now;
        }
        exchange();
        if (r.wait5 >= 0 && r.wait30 >= 0 && r.listComplete >= 0)
            break;
    }
    r.dropped = m.cueDropped;
    r.repeats = m.cueRepeats;
    r.seconds = wall.elapsed() / 1000.0;
    return r;
}

QString seconds(qint64 ms) { return ms < 0 ? QStringLiteral("never") : QString::number(ms / 1000.0, 'f', 1) + " s"; }

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::max(2, atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {40, 100, 250, 500};
    std::printf("%-9s %-11s %-10s %-10s %-10s %-12s %-11s %-9s %s\n", "desktops", "datagrams", "msg@5s",
                "msg@30s", "peak queue", "list full", "repeats", "dropped", "(run time)");
    for (int n : sizes) {
        const Result r = run(n, 1234u + unsigned(n));
        std::printf("%-9d %-11lld %-10s %-10s %-10d %-12s %-11d %-9d (%.1f s)\n", n, r.datagrams,
                    qPrintable(seconds(r.wait5)), qPrintable(seconds(r.wait30)), r.peakQueue,
                    qPrintable(seconds(r.listComplete)), r.repeats, r.dropped, r.seconds);
        std::fflush(stdout);
    }
    return 0;
}
