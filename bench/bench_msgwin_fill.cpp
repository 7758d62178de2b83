// Filling a message window: the thread set into the window and coloured (own parts black, the
// other party's red), as the dispatcher does for every message shown. Threads of a typical
// length, of the longest datagram with many short parts, and with a long run of own parts.
//
//   build/bench/bench_msgwin_fill [iterations]
#include "core/client.h"
#include "core/frmmain.h"
#include "platform/platform.h"
#include "windows/popupform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString repeat(const QString &part, int length)
{
    QString text;
    while (text.size() < length)
        text += part;
    return text.left(length);
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    std::unique_ptr<platform::Platform> plat = platform::Platform::real(dir.path());
    Client client(*plat);
    client.frmMain->friendlyname->setText(QStringLiteral("ALICE"));
    PopupForm &w = *client.popup[0];
    w.messagefrom->setText(QStringLiteral("Bob"));

    const struct {
        const char *name;
        QString thread;
    } cases[] = {
        {"typical thread, 970 characters", repeat(QStringLiteral("ALICE> how about lunch?\r\nBOB> at noon, usual place\r\n"), 970)},
        {"longest datagram, 65,000 characters of short parts", repeat(QStringLiteral("ALICE> a\r\nBOB> b\r\n"), 65000)},
        {"65,000 characters of own parts, then one reply", repeat(QStringLiteral("ALICE "), 65000) + QStringLiteral("BOB> end")},
    };
    for (const auto &c : cases) {
        std::vector<double> ms;
        for (int i = 0; i < iterations; ++i) {
            QElapsedTimer t;
            t.start();
            w.message->setPlainText(c.thread);
            w.Label1_Click();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-55s median %8.2f ms   max %8.2f ms   (%d runs)\n", c.name, ms[ms.size() / 2], ms.back(),
                    iterations);
    }
    return 0;
}
