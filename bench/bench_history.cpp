// The history window with a full list: the cost of one more row (the oldest goes, the newest is
// shown with its thread coloured), of reading a hist.dat of 100 long rows and of writing it.
// Every row holds a thread of 970 characters in which the two names alternate.
//
//   build/bench/bench_history [iterations]
#include "core/client.h"
#include "core/frmmain.h"
#include "bench/benchplatform.h"
#include "platform/platform.h"
#include "windows/historyform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QStringList longRow(int i)
{
    QString thread;
    while (thread.size() < 960)
        thread += QStringLiteral("\r\nBENCH> a line of mine, \"quoted\"\r\nBOB> and one of his, with a comma");
    thread = thread.left(960);
    return {QStringLiteral("20260304130000"), QStringLiteral("03/04/26 01:00 pm"), QStringLiteral("Replied to"),
            QStringLiteral("Bob"), QStringLiteral("BOB>"), QString::number(i) + thread, QStringLiteral("Bob"),
            QStringLiteral("my answer"), QString(), QStringLiteral("Bob Msg 01:00 pm")};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    QTemporaryDir dir;
    platform::MemorySegment segment;
    auto plat = benchPlatform(dir.path(), segment.host(QStringLiteral("10.0.0.1")));
    Client client(*plat);
    client.frmMain->friendlyname->setText(QStringLiteral("BENCH"));
    HistoryForm &h = *client.historyfrm;
    for (int i = 0; i < HistoryForm::MaxRows; ++i)
        h.addRow(longRow(i));

    std::vector<double> add, load, save;
    QElapsedTimer t;
    for (int n = 0; n < iterations; ++n) {
        t.start();
        h.addRow(longRow(n));
        add.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        h.Savebtn_Click();
        save.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        h.loadbtn_Click();
        load.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("history of %d rows of ~970 characters, median of %d runs:\n", h.rowCount(), iterations);
    std::printf("  one more row (trim, show, colour): %.2f ms\n", median(add));
    std::printf("  save hist.dat:                     %.2f ms\n", median(save));
    std::printf("  load hist.dat:                     %.2f ms\n", median(load));
    return 0;
}
