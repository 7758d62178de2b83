#pragma once
// Logs for the log viewer's benchmarks, as the client writes them, and the median of timings.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <vector>

namespace benchlogs {

// Entry i of a log made with `seed`: a message entry of three lines, names and texts varied;
// `extra` is added to its message text.
inline QByteArray entry(int i, int seed, const QByteArray &extra = QByteArray())
{
    static const char *const names[] = {"BOB", "CAROL", "DAVE", "ERIN", "FRANK", "ALL"};
    static const char *const texts[] = {
        "Lunch at noon? The cafe on the corner has a new menu.",
        "Can you send me the figures for the third quarter before the meeting",
        "The printer on the second floor is out of paper again",
        "Thanks, got it.",
        "Meeting moved to 3 pm in the small room; bring the draft please",
        "Are you coming to the party on Friday evening?"};
    const int k = (seed * 7 + i * 13) % 6;
    const bool inbound = (i + seed) % 2 == 0;
    QByteArray out = QStringLiteral("%1-%2-09:%3:%4%5:")
                         .arg((seed % 12) + 1, 2, 10, QLatin1Char('0'))
                         .arg((i % 28) + 1, 2, 10, QLatin1Char('0'))
                         .arg((i % 12) + 1, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 2 ? 'p' : 'a')
                         .toLatin1();
    out += inbound ? "Msg from " : "Msg to   ";
    out += names[(k + i) % 6];
    out += "\t\r\n";
    out += texts[k];
    out += extra;
    out += "\r\n---\r\n";
    return out;
}

template <typename T>
T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace benchlogs
