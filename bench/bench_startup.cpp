// Start-up of the client, in-process on the in-memory segment (no real datagrams leave the
// process): the time to both sockets bound and the first PresenceQuery sent, the whole start, and
// the resident memory after start-up with all eleven message windows loaded.
//
//   build/bench/bench_startup [iterations]
//
// The figures leave out what only the real program pays: loading the executable and its libraries
// and the real sockets; the first line gives the time from the process's own start (10 ms clock)
// to the first PresenceQuery of the first start-up, which includes the Qt start.
#include "core/client.h"
#include "core/frmmain.h"
#include "core/menuform.h"
#include "bench/benchplatform.h"
#include "platform/platform.h"
#include "windows/popupform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

struct Marks {
    qint64 bound = -1;      // ns: the second socket bound
    qint64 query = -1;      // ns: the first PresenceQuery handed to the socket
    int binds = 0;
};

// Passes everything on to the segment's socket and notes when the start-up milestones happen.
class TimedSocket : public platform::UdpSocket {
public:
    TimedSocket(std::unique_ptr<platform::UdpSocket> inner, const QElapsedTimer &clock, Marks &marks)
        : inner_(std::move(inner)), clock_(clock), marks_(marks)
    {
        connect(inner_.get(), &platform::UdpSocket::dataArrival, this, &platform::UdpSocket::dataArrival);
        connect(inner_.get(), &platform::UdpSocket::error, this, &platform::UdpSocket::error);
    }
    void bind() override
    {
        sync();
        inner_->bind();
        localPort = inner_->localPort;
        if (++marks_.binds == 2)
            marks_.bound = clock_.nsecsElapsed();
    }
    void sendData(const QString &text) override
    {
        sync();
        inner_->sendData(text);
        localPort = inner_->localPort;
        if (marks_.query < 0 && text.startsWith(QLatin1String("***")))
            marks_.query = clock_.nsecsElapsed();
    }
    bool getData(QString *text, QString *from) override { return inner_->getData(text, from); }
    int pendingCount() const override { return inner_->pendingCount(); }
    void close() override { inner_->close(); }
    int state() const override { return inner_->state(); }
    QString localIP() const override { return inner_->localIP(); }
    QString localHostName() const override { return inner_->localHostName(); }

private:
    void sync()
    {
        inner_->protocol = protocol;
        inner_->remoteHost = remoteHost;
        inner_->remotePort = remotePort;
        inner_->localPort = localPort;
    }
    std::unique_ptr<platform::UdpSocket> inner_;
    const QElapsedTimer &clock_;
    Marks &marks_;
};

class TimedNetwork : public platform::Network {
public:
    TimedNetwork(std::unique_ptr<platform::Network> inner, const QElapsedTimer &clock, Marks &marks)
        : inner_(std::move(inner)), clock_(clock), marks_(marks) {}
    std::unique_ptr<platform::UdpSocket> createUdpSocket() override
    {
        return std::make_unique<TimedSocket>(inner_->createUdpSocket(), clock_, marks_);
    }

private:
    std::unique_ptr<platform::Network> inner_;
    const QElapsedTimer &clock_;
    Marks &marks_;
};

void writeSettings(const QString &folder)
{
    QDir(folder).mkpath(QStringLiteral("logs"));
    QFile f(folder + QStringLiteral("/settings.txt"));
    if (f.open(QIODevice::WriteOnly))
        f.write("Tavix Instant Messaging v1.5.3\r\nSettings file\r\n[MY NAME             ]=BENCH\r\n"
                "[LISTENINGPORT       ]=4111\r\n[SENDINGPORT         ]=4112\r\nEnd\r\n");
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Milliseconds since this process started, by the kernel's start time (clock ticks, 10 ms).
double msSinceProcessStart()
{
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();   // field 22 of the whole line
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (now.tv_sec + now.tv_nsec / 1e9 - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    // The offscreen platform's notes on window hints would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (!msg.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(msg));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int iterations = argc > 1 ? qMax(1, atoi(argv[1])) : 30;
    const long rssBefore = residentKiB();

    platform::MemorySegment segment;
    std::vector<double> bound, query, whole;
    double firstFromProcessStart = -1;
    long rssStarted = -1, rssWindows = -1;

    for (int i = 0; i < iterations; ++i) {
        QTemporaryDir dir;
        writeSettings(dir.path());
        Marks marks;
        QElapsedTimer clock;
        clock.start();
        auto plat = benchPlatform(dir.path(), std::make_unique<TimedNetwork>(segment.host("10.0.0.1"), clock, marks));
        auto client = std::make_unique<Client>(*plat);
        client->menuform->Form_Load();
        const qint64 done = clock.nsecsElapsed();
        if (i == 0)
            firstFromProcessStart = msSinceProcessStart() - (done - marks.query) / 1e6;
        bound.push_back(marks.bound / 1e6);
        query.push_back(marks.query / 1e6);
        whole.push_back(done / 1e6);

        if (i == 0) {
            QCoreApplication::processEvents();
            rssStarted = residentKiB();
            // Every message window made real once, as a shown message makes it.
            for (auto &p : client->popup)
                p->show();
            client->popuplast->show();
            QCoreApplication::processEvents();
            for (auto &p : client->popup)
                p->hide();
            client->popuplast->hide();
            QCoreApplication::processEvents();
            rssWindows = residentKiB();
        }
        client.reset();
        segment.flush();
    }

    std::printf("client start-up, in-process, in-memory segment, %d runs\n"
                "(ms from the creation of the client object; median / min / max)\n", iterations);
    auto line = [](const char *what, const std::vector<double> &v) {
        std::printf("  %-44s %8.2f %8.2f %8.2f\n", what, median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    };
    line("both sockets bound", bound);
    line("first PresenceQuery sent", query);
    line("start-up finished (progress 15)", whole);
    std::printf("  first PresenceQuery, from process start:      %8.0f ms (10 ms clock)\n", firstFromProcessStart);
    std::printf("resident memory: %ld KiB before, %ld KiB after start-up, %ld KiB with all 11 message windows loaded\n",
                rssBefore, rssStarted, rssWindows);
    return 0;
}
