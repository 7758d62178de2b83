// What a screen reader's questions to the log box cost on a log of 50 MB against a small log of
// the same entries: the number of characters, a piece of text, the attributes of the run at an
// offset, the line, word and sentence around it, and a selection set and read back, each asked at
// the middle of the text with a search's marks shown. Prints each question's time on both and
// their ratio; last, the whole text once, for scale.
//
//   build/bench/bench_logviewer_access [MB] [rounds] [askings per round]
#include "benchlogs.h"
#include "logviewer/richtextbox.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A log of about `bytes` bytes whose middle entry holds the searched word.
QByteArray makeLog(qint64 bytes)
{
    qint64 sample = 0;
    for (int i = 0; i < 300; ++i)
        sample += benchlogs::entry(i, i / 300).size();
    const int entries = int(std::max<qint64>(1, bytes * 300 / sample));
    QByteArray out;
    out.reserve(bytes + 1024);
    for (int i = 0; i < entries; ++i)
        out += benchlogs::entry(i, i / 300, i == entries / 2 ? QByteArray(" - the Zebrafish tank") : QByteArray());
    return out;
}

struct Box {
    logviewer::RichTextBox box;
    QAccessibleTextInterface *text = nullptr;
    int middle = 0;

    explicit Box(const QByteArray &log)
    {
        box.resize(600, 400);
        box.setLog(log);
        box.mark(QStringLiteral("zebrafish"));
        text = QAccessible::queryAccessibleInterface(&box)->textInterface();
        middle = text->characterCount() / 2;
    }
};

// Nanoseconds a question takes: the median over the rounds of the mean of `repeat` askings.
double timeOf(const std::function<void()> &ask, int rounds, int repeat)
{
    std::vector<double> each;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < repeat; ++i)
            ask();
        each.push_back(double(t.nsecsElapsed()) / repeat);
    }
    return benchlogs::median(each);
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 mb = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    const int repeat = argc > 3 ? std::max(1, atoi(argv[3])) : 200;

    Box small(makeLog(45 * 1000));
    Box big(makeLog(mb * 1000 * 1000));
    std::printf("logs: %.3f MB and %.1f MB, %d and %d characters\n", small.box.bytes().size() / 1e6,
                big.box.bytes().size() / 1e6, small.text->characterCount(), big.text->characterCount());

    volatile qsizetype sink = 0;
    using Ask = std::function<void(Box &)>;
    const std::vector<std::pair<const char *, Ask>> questions = {
        {"characterCount()", [&](Box &b) { sink = sink + b.text->characterCount(); }},
        {"text(middle, +200)", [&](Box &b) { sink = sink + b.text->text(b.middle, b.middle + 200).size(); }},
        {"attributes(middle)",
         [&](Box &b) {
             int s = 0, e = 0;
             sink = sink + b.text->attributes(b.middle, &s, &e).size() + e;
         }},
        {"textAtOffset(middle, line)",
         [&](Box &b) {
             int s = 0, e = 0;
             sink = sink + b.text->textAtOffset(b.middle, QAccessible::LineBoundary, &s, &e).size();
         }},
        {"textAtOffset(middle, word)",
         [&](Box &b) {
             int s = 0, e = 0;
             sink = sink + b.text->textAtOffset(b.middle, QAccessible::WordBoundary, &s, &e).size();
         }},
        {"textBeforeOffset(middle, sentence)",
         [&](Box &b) {
             int s = 0, e = 0;
             sink = sink + b.text->textBeforeOffset(b.middle, QAccessible::SentenceBoundary, &s, &e).size();
         }},
        {"setSelection + selection(middle)",
         [&](Box &b) {
             int s = 0, e = 0;
             b.text->setSelection(0, b.middle, b.middle + 10);
             b.text->selection(0, &s, &e);
             sink = sink + e;
         }},
        {"cursorPosition()", [&](Box &b) { sink = sink + b.text->cursorPosition(); }},
    };
    double worst = 0;
    for (const auto &[name, ask] : questions) {
        const double s = timeOf([&] { ask(small); }, rounds, repeat);
        const double b = timeOf([&] { ask(big); }, rounds, repeat);
        worst = std::max(worst, b / s);
        std::printf("%-36s small %8.2f us, %lld MB %8.2f us, ratio %.2f\n", name, s / 1e3,
                    static_cast<long long>(mb), b / 1e3, b / s);
    }
    std::printf("largest ratio: %.2f\n", worst);
    const double whole = timeOf([&] { sink = sink + QAccessible::queryAccessibleInterface(&big.box)->text(QAccessible::Value).size(); }, 3, 1);
    std::printf("for scale, the whole text of the %lld MB log once: %.1f ms\n", static_cast<long long>(mb), whole / 1e6);
    return 0;
}
