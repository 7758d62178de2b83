// Search All of the log viewer against grep: a word that only the last of 1,000 closed logs of
// 300 entries holds, typed in lower case, found from the first row (every log is searched), against
// `grep -ril` of the same word over the same files. Prints both times and their ratio; the files
// are on disk and warm in the page cache for both. Last, the time the live marks take for a letter
// that stands thousands of times in the shown log, as after one keystroke.
//
//   build/bench/bench_logviewer_search [logs] [entries] [rounds]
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

// A closed log as the client writes it: message entries of three lines, names and texts varied.
QByteArray makeLog(int entries, int seed, bool withWord)
{
    static const char *const names[] = {"BOB", "CAROL", "DAVE", "ERIN", "FRANK", "ALL"};
    static const char *const texts[] = {
        "Lunch at noon? The cafe on the corner has a new menu.",
        "Can you send me the figures for the third quarter before the meeting",
        "The printer on the second floor is out of paper again",
        "Thanks, got it.",
        "Meeting moved to 3 pm in the small room; bring the draft please",
        "Are you coming to the party on Friday evening?"};
    QByteArray out;
    for (int i = 0; i < entries; ++i) {
        const int k = (seed * 7 + i * 13) % 6;
        const bool inbound = (i + seed) % 2 == 0;
        out += QStringLiteral("%1-%2-09:%3:%4%5:").arg((seed % 12) + 1, 2, 10, QLatin1Char('0'))
                   .arg((i % 28) + 1, 2, 10, QLatin1Char('0')).arg((i % 12) + 1, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0')).arg(i % 2 ? 'p' : 'a').toLatin1();
        out += inbound ? "Msg from " : "Msg to   ";
        out += names[(k + i) % 6];
        out += "\t\r\n";
        out += texts[k];
        if (withWord && i == entries / 2)
            out += " - the " + platform::cp1252::encode(Word) + " tank needs cleaning";
        out += "\r\n---\r\n";
    }
    return out;
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int logs = argc > 1 ? std::max(2, atoi(argv[1])) : 1000;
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

    std::vector<qint64> viewerNs, grepNs;
    for (int round = 0; round <= rounds; ++round) {
        form.selectRow(0);
        form.Check2 = 0;
        QElapsedTimer t;
        t.start();
        form.GlyphButton1_Click();
        const qint64 ns = t.nsecsElapsed();
        if (form.selectedRow() != logs - 1 || form.Check2 != 0 || !form.Label3->text().isEmpty()) {
            std::fprintf(stderr, "Search All did not find the word in the last log\n");
            return 1;
        }

        QProcess grep;
        t.restart();
        grep.start(QStringLiteral("grep"), {QStringLiteral("-ril"), Typed, folder});
        grep.waitForFinished(-1);
        const qint64 grepTime = t.nsecsElapsed();
        if (grep.readAllStandardOutput().count('\n') != 1) {
            std::fprintf(stderr, "grep did not find the word in one file\n");
            return 1;
        }
        if (round == 0)
            continue;   // the warm-up round
        viewerNs.push_back(ns);
        grepNs.push_back(grepTime);
    }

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

    const double v = median(viewerNs) / 1e6, g = median(grepNs) / 1e6;
    std::printf("logs: %d of %d entries, %.1f MB in all; word only in the last row\n", logs, entries,
                bytes / 1e6);
    std::printf("Search All from the first row: %.1f ms (median of %d)\n", v, rounds);
    std::printf("grep -ril over the same files:  %.1f ms (median of %d)\n", g, rounds);
    std::printf("ratio Search All / grep: %.2f\n", v / g);
    std::printf("live marks of \"e\" in the shown log (%lld marks): %.1f ms (median of %d)\n",
                static_cast<long long>(marks), median(markNs) / 1e6, rounds);
    return 0;
}
