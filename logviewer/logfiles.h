#pragma once
// The client's log files as the viewer sees them: the rows of the list, the text a log shows, and
// the case-insensitive search that walks the files' bytes without decoding them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace logviewer {

// The running log, which the client rewrites and deletes at any time.
inline constexpr QStringView RunningLogName = u"logtemp.txt";
inline constexpr QStringView CurrentLogLabel = u"Current Log";

// One row of the log list: the file's full path and the two columns shown.
struct LogRow {
    QString path;
    QString date;   // "Dec 31, 09 (Thu)", "Current Log", or the file name of any other file
    QString time;   // "11:59 pm", "-----------", or empty for any other file
};

// The row of a file of the logs folder. A closed log's name carries its date and time at
// characters 4 to 15 (yymmddhhnnss, years 20yy); a name of another form shows itself as its date.
LogRow logRow(const QString &folder, const QString &fileName);

// The ".txt" files of the folder (any letter case), ascending by name ignoring case; nullopt when
// the folder does not exist.
std::optional<QStringList> logFileNames(const QString &folder);

// The text a log shows: each of its lines followed by CR LF (an empty file gives an empty text).
QString logText(const QByteArray &bytes);
// The same as bytes: the file's bytes themselves when every line already ends in CR LF.
QByteArray logBytes(const QByteArray &bytes);

// A search text to be found in Windows-1252 bytes with letter case ignored, matching exactly where
// a case-insensitive search of the decoded text matches. A log is searched line by line, as the
// box shows it: a text holding a line end (CR or LF) occurs nowhere.
class CaselessPattern {
public:
    explicit CaselessPattern(const QString &text);

    // False for an empty text, for one holding a line end, and for one holding a character that no
    // byte of the code page matches: it then occurs nowhere.
    bool canMatch() const { return possible_; }
    // Position of the first match at or after `from`, or -1.
    qsizetype indexIn(const QByteArray &bytes, qsizetype from = 0) const;
    bool occursIn(const QByteArray &bytes) const { return indexIn(bytes) >= 0; }
    // The first match lying wholly in [begin, end), or nullptr.
    const char *find(const char *begin, const char *end) const;
    // The last such match (matches may overlap here), or nullptr.
    const char *findLast(const char *begin, const char *end) const;

    qsizetype size() const { return needle_.size(); }
    // True when two matches can overlap ("aa" in "aaa"): only a scan from the start of a line
    // then tells which of them are marked.
    bool selfOverlapping() const { return overlapping_; }

private:
    bool matchesAt(const uchar *at) const;

    QByteArray needle_;              // the text as canonical bytes
    // The two positions of the text whose bytes are tested first, and the raw bytes (at most two
    // each) that match them.
    qsizetype first_ = 0, second_ = 0;
    std::array<uchar, 2> firstBytes_{}, secondBytes_{};
    bool filter_ = false;            // both positions have at most two matching bytes
    bool possible_ = false;
    bool overlapping_ = false;
};

}  // namespace logviewer
