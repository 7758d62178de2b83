// Search All of the log viewer against grep: a word that only the last of 5,000 closed logs of
// 300 entries holds, typed in lower case, found from the first row (every log is searched), against
// `grep -ril` of the same word over the same files; then a word that no log holds (every log is
// read to its end). Prints both times and their ratio for each, measured by turns in one run; the
// files are on disk and warm in the page cache for both. Last, the time the live marks take for a
// letter that stands thousands of times in the shown log, as after one keystroke.
//
//   build/bench/bench_logviewer_search [logs] [entries] [rounds]
#include "benchlogs.h"
#include "logviewer/form1.h"
#include "logviewer/logviewer.h"
#include "logviewer/richtextbox.h"
#include "platform/codec.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString Word = QStringLiteral("Zebrafish");   // as the log holds it
const QString Typed = QStringLiteral("zebrafish");  // as it is searched for
const QString Nowhere = QStringLiteral("quokka");   // in no log

// A closed log of `entries` entries; with the word in the middle one.
QByteArray makeLog(int entries, int seed, bool withWord)
{
    QByteArray out;
    for (int i = 0; i < entries; ++i)
        out += benchlogs::entry(i, seed, withWord && i == entries / 2
                                             ? " - the " + platform::cp1252::encode(Word) + " tank needs cleaning"
                                             : QByteArray());
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int logs = argc > 1 ? std::max(2, atoi(argv[1])) : 5000;
    const int entries = argc > 2 ? std::max(1, atoi(argv[2])) : 300;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 7;

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("app/logs"));
    QDir().mkpath(folder);
    // Names sort by date: the oldest log is the last row, and only it holds the word.
    qint64 bytes = 0;
    for (int i = 0; i < logs; ++i) {
        const QDateTime when = QDateTime(QDate(2009, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 3600);
        QFile f(folder + when.toString(QStringLiteral("/'log'yyMMddHHmmss'.txt'")));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray log = makeLog(entries, i, i == 0);
        bytes += f.write(log);
    }

    auto p = std::make_unique<platform::Platform>();
    p->programFolder = dir.filePath(QStringLiteral("app"));
    p->dialogs = std::make_unique<platform::ScriptedDialogs>();
    p->shell = std::make_unique<platform::RecordingShell>();
    p->lockFolder = dir.filePath(QStringLiteral("lock"));
    logviewer::LogViewer viewer(*p);
    logviewer::Form1 &form = *viewer.form1;
    form.Form_Load();
    form.Text2->setText(Typed);

    // Search All from the first row and grep, by turns; false when either did not find what it should.
    struct Figures {
        std::vector<qint64> viewer, grep;
    };
    const auto measure = [&](const QString &what, bool found, Figures &out) {
        form.Text2->setText(what);
        for (int round = 0; round <= rounds; ++round) {
            form.selectRow(0);
            form.Check2 = 0;
            form.Label3->clear();
            QElapsedTimer t;
            t.start();
            form.GlyphButton1_Click();
            const qint64 ns = t.nsecsElapsed();
            if (form.selectedRow() != logs - 1 || form.Check2 != 0
                || form.Label3->text() != (found ? QString() : QStringLiteral("Not Found "))) {
                std::fprintf(stderr, "Search All for \"%s\" did not end as expected\n", qPrintable(what));
                return false;
            }

            QProcess grep;
            t.restart();
            grep.start(QStringLiteral("grep"), {QStringLiteral("-ril"), what, folder});
            grep.waitForFinished(-1);
            const qint64 grepTime = t.nsecsElapsed();
            if (grep.readAllStandardOutput().count('\n') != (found ? 1 : 0)) {
                std::fprintf(stderr, "grep for \"%s\" did not end as expected\n", qPrintable(what));
                return false;
            }
            if (round == 0)
                continue;   // the warm-up round
            out.viewer.push_back(ns);
            out.grep.push_back(grepTime);
        }
        return true;
    };
    Figures last, nowhere;
    if (!measure(Typed, true, last) || !measure(Nowhere, false, nowhere))
        return 1;
    form.Text2->setText(Typed);

    // Live marks: the search text replaced by one letter, every match of it marked.
    std::vector<qint64> markNs;
    for (int round = 0; round < rounds; ++round) {
        form.Text2->setText(QStringLiteral("xyz"));
        QElapsedTimer t;
        t.start();
        form.Text2->setText(QStringLiteral("e"));
        markNs.push_back(t.nsecsElapsed());
    }
    const QString shown = form.RichTextBox1->text();
    const qsizetype marks = shown.count(QLatin1Char('e'), Qt::CaseInsensitive);

    std::printf("logs: %d of %d entries, %.1f MB in all\n", logs, entries, bytes / 1e6);
    for (const auto &[title, f] : {std::pair("word only in the last row", &last), std::pair("word in no log", &nowhere)}) {
        const double v = benchlogs::median(f->viewer) / 1e6, g = benchlogs::median(f->grep) / 1e6;
        std::printf("%s: Search All from the first row %.1f ms, grep -ril %.1f ms (medians of %d), "
                    "ratio %.2f\n",
                    title, v, g, rounds, v / g);
    }
    std::printf("live marks of \"e\" in the shown log (%lld marks): %.1f ms (median of %d)\n",
                static_cast<long long>(marks), benchlogs::median(markNs) / 1e6, rounds);
    return 0;
}
