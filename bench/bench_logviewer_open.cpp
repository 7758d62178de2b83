// The log viewer on big logs, as a user meets them: the time from start until a log of 50 MB is
// shown on the screen, the time from a keystroke in the search box until the marks are drawn,
// the time until a log that is one line of 10 MB is shown, and the resident memory against the
// size of the file. Each figure stands beside its goal.
//
// Run it on a display, as a user would (Xvfb), e.g.:
//   xvfb-run -n 231 -s "-screen 0 1024x768x24" build/bench/bench_logviewer_open [MB] [LINE_MB] [KEYS]
// Without a display it falls back to the offscreen platform and says so.
#include "benchlogs.h"
#include "logviewer/form1.h"
#include "logviewer/logviewer.h"
#include "logviewer/richtextbox.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Resident memory of this process in bytes.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// Writes a closed log of about `bytes` bytes.
qint64 writeLog(const QString &path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    QByteArray block;
    qint64 written = 0;
    for (int i = 0; written < bytes; ++i) {
        block += benchlogs::entry(i, i / 300);
        if (block.size() > (1 << 20)) {
            written += f.write(block);
            block.clear();
        }
    }
    return written + f.write(block);
}

// One line of words, `bytes` long, with its line end.
qint64 writeOneLine(const QString &path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    const QByteArray words("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ");
    QByteArray line;
    line.reserve(bytes + 2);
    while (line.size() + words.size() <= bytes)
        line += words;
    line += QByteArray(bytes - line.size(), 'x');
    return f.write(line + "\r\n");
}

// Runs events until the box has been painted (after it was shown).
void waitPainted(bool &painted)
{
    QElapsedTimer limit;
    limit.start();
    while (!painted && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

// Runs the events that a key left behind: the handlers and the repaint they asked for.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class PaintSpy : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct Shown {
    double ms = 0;
    qint64 rssBefore = 0, rssAfter = 0;
};

// Starts a viewer on `app` and times it until its first log is on the screen.
Shown startViewer(const QString &app, std::unique_ptr<platform::Platform> &p,
                  std::unique_ptr<logviewer::LogViewer> &viewer, PaintSpy &spy)
{
    p = std::make_unique<platform::Platform>();
    p->programFolder = app;
    p->dialogs = std::make_unique<platform::ScriptedDialogs>();
    p->shell = std::make_unique<platform::RecordingShell>();
    p->lockFolder = app + QStringLiteral("/lock");
    viewer = std::make_unique<logviewer::LogViewer>(*p);
    viewer->form1->RichTextBox1->viewport()->installEventFilter(&spy);
    QCoreApplication::processEvents();
    Shown s;
    s.rssBefore = residentBytes();
    spy.painted = false;
    QElapsedTimer t;
    t.start();
    viewer->form1->Form_Load();
    (void)QTest::qWaitForWindowExposed(viewer->form1.get(), 60000);
    waitPainted(spy.painted);
    s.ms = t.nsecsElapsed() / 1e6;
    s.rssAfter = residentBytes();
    return s;
}

}  // namespace

int main(int argc, char **argv)
{
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!display)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 mb = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const qint64 lineMb = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const int keys = argc > 3 ? std::max(15, atoi(argv[3])) : 45;   // keystrokes, about
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));

    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big"));
    QDir().mkpath(big + QStringLiteral("/logs"));
    const qint64 bigSize = writeLog(big + QStringLiteral("/logs/log090101120000.txt"), mb * 1000 * 1000);

    std::unique_ptr<platform::Platform> p;
    std::unique_ptr<logviewer::LogViewer> viewer;
    PaintSpy spy;
    const Shown shown = startViewer(big, p, viewer, spy);
    logviewer::Form1 &form = *viewer->form1;
    if (form.RichTextBox1->bytes().size() != bigSize) {
        std::fprintf(stderr, "the log was not shown whole\n");
        return 1;
    }
    std::printf("log of %.1f MB shown in %.0f ms (goal 1000 ms)\n", bigSize / 1e6, shown.ms);

    // Keystrokes, each timed from the key until the box is drawn again: a word whose first letter
    // stands millions of times, Backspace, and a word found nowhere (every key scans the whole log).
    form.Text2->setFocus();
    std::vector<double> keyMs;
    const QList<QPair<QString, int>> script = {{QStringLiteral("meeting"), 0}, {QString(), Qt::Key_Backspace},
                                               {QString(), Qt::Key_Backspace}, {QString(), -1},
                                               {QStringLiteral("zebra"), 0}};
    for (int round = 0; round < std::max(1, keys / 15); ++round) {
        for (const auto &[text, key] : script) {
            if (key == -1) {
                form.Text2->clear();
                continue;
            }
            const QString typed = text.isEmpty() ? QString(QChar(0)) : text;
            for (QChar c : typed) {
                QElapsedTimer t;
                t.start();
                if (key)
                    QTest::keyClick(form.Text2, Qt::Key(key));
                else
                    QTest::keyClick(form.Text2, c.toLatin1());
                settle();
                keyMs.push_back(t.nsecsElapsed() / 1e6);
            }
        }
    }
    std::printf("keystroke in the search box to marks drawn: median %.1f ms, worst %.1f ms of %d "
                "(goal 100 ms)\n",
                benchlogs::median(keyMs), *std::max_element(keyMs.begin(), keyMs.end()), int(keyMs.size()));
    std::printf("marks now: \"%s\", %s\n", qPrintable(form.Text2->text()), qPrintable(form.Label3->text()));
    // Clearing the box removes every mark.
    QElapsedTimer clearing;
    clearing.start();
    form.Text2->selectAll();
    QTest::keyClick(form.Text2, Qt::Key_Delete);
    settle();
    std::printf("clearing the search box: %.1f ms\n", clearing.nsecsElapsed() / 1e6);
    const qint64 rss = residentBytes();
    std::printf("resident memory: %.0f MB in all, %.0f MB added by the log; file %.0f MB, ratio %.2f "
                "in all (goal under 4)\n",
                rss / 1e6, (rss - shown.rssBefore) / 1e6, bigSize / 1e6, double(rss) / bigSize);
    viewer.reset();
    p.reset();

    const QString line = dir.filePath(QStringLiteral("line"));
    QDir().mkpath(line + QStringLiteral("/logs"));
    const qint64 lineSize = writeOneLine(line + QStringLiteral("/logs/log090101120000.txt"), lineMb * 1000 * 1000);
    const Shown one = startViewer(line, p, viewer, spy);
    std::printf("log of one %.1f MB line shown in %.0f ms (goal 1000 ms)\n", lineSize / 1e6, one.ms);
    // The end of that line, as the user reaches it.
    QElapsedTimer end;
    end.start();
    viewer->form1->RichTextBox1->setFocus();
    QTest::keyClick(viewer->form1->RichTextBox1, Qt::Key_End);
    settle();
    std::printf("End key on it: %.1f ms\n", end.nsecsElapsed() / 1e6);
    return 0;
}
