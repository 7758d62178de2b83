// The quick-message buttons and the preferences window's Save, in-process on the in-memory
// segment: the time to read buttons.txt onto the grid and the 144 buttons of the main window and
// the eleven message windows, to write it, and a whole Save (settings file, buttons file, reload).
//
//   build/bench/bench_quickbuttons [iterations]
#include "core/client.h"
#include "core/frmmain.h"
#include "bench/benchplatform.h"
#include "windows/settingsform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Median, min and max in ms of `runs` calls of `f`, each after an untimed `prepare`.
void measure(const char *what, int runs, const std::function<void(int)> &f,
             const std::function<void(int)> &prepare = {})
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare(i);
        QElapsedTimer t;
        t.start();
        f(i);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  %-44s %8.2f %8.2f %8.2f\n", what, ms[ms.size() / 2], ms.front(), ms.back());
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

    QTemporaryDir dir;
    platform::MemorySegment segment;
    auto plat = benchPlatform(dir.path(), segment.host(QStringLiteral("10.0.0.1")));
    Client client(*plat);
    FrmMain &m = *client.frmMain;
    SettingsForm &s = *client.settings;
    m.friendlyname->setText(QStringLiteral("ALICE"));
    m.loadusers_Click();
    m.SocketBinding();
    s.loadbuttons_Click();

    std::printf("quick-message buttons, in-process, %d runs\n(ms; median / min / max)\n", runs);
    // Each run reads a file with two rows changed, so every load really relabels and recolours.
    measure(
        "buttons.txt read onto 24 rows + 144 buttons", runs, [&](int) { s.loadbuttons_Click(); },
        [&](int i) {
            s.qsend[5] = QStringLiteral("Lunch %1").arg(i);
            s.qsendi[17] = i % 2;
            s.SAVEBUTTONS_Click();
        });
    measure("buttons.txt written", runs, [&](int) { s.SAVEBUTTONS_Click(); });
    measure("Save without a change", runs, [&](int) { s.savebtn_Click(); });
    measure("Save after a change (reload, discovery)", runs, [&](int i) {
        s.myown->setValue(i % 2);
        s.savebtn_Click();
    });
    return 0;
}
