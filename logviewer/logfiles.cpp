#include "logviewer/logfiles.h"

#include "common/datetimeformat.h"
#include "platform/codec.h"
#include "platform/textfile.h"

#include <QDate>
#include <QDir>
#include <QTime>

namespace logviewer {

namespace {

// The two-digit number at 0-based `at` of the name, or -1 when those are not two digits.
int twoDigits(const QString &name, int at)
{
    const QChar a = name.at(at), b = name.at(at + 1);
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return -1;
    return (a.unicode() - u'0') * 10 + (b.unicode() - u'0');
}

// Every byte's canonical byte: the smallest byte whose character has the same case folding, so
// that two bytes match ignoring case exactly when their canonical bytes are equal.
struct Folding {
    std::array<uchar, 256> canonical{};
    std::array<char16_t, 256> folded{};

    Folding()
    {
        for (int b = 0; b < 256; ++b) {
            const QString c = platform::cp1252::decode(QByteArray(1, char(b)));
            folded[b] = c.at(0).toCaseFolded().unicode();
        }
        for (int b = 0; b < 256; ++b) {
            int first = 0;
            while (folded[first] != folded[b])
                ++first;
            canonical[b] = uchar(first);
        }
    }
};

const Folding &folding()
{
    static const Folding table;
    return table;
}

}  // namespace

LogRow logRow(const QString &folder, const QString &fileName)
{
    LogRow row;
    row.path = QDir(folder).filePath(fileName);
    if (fileName == RunningLogName) {
        row.date = CurrentLogLabel.toString();
        row.time = QStringLiteral("-----------");
        return row;
    }
    if (fileName.size() == 19) {
        const QDate date(2000 + twoDigits(fileName, 3), twoDigits(fileName, 5), twoDigits(fileName, 7));
        const QTime time(twoDigits(fileName, 9), twoDigits(fileName, 11), twoDigits(fileName, 13));
        if (twoDigits(fileName, 3) >= 0 && date.isValid() && time.isValid()) {
            row.date = common::logListDate(date) + QLatin1String(" (") + common::logListWeekday(date)
                       + QLatin1Char(')');
            row.time = common::clockTime(time);
            return row;
        }
    }
    row.date = fileName;
    return row;
}

std::optional<QStringList> logFileNames(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return std::nullopt;
    return dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString logText(const QByteArray &bytes)
{
    const QStringList lines = platform::textfile::splitLines(bytes);
    QString text;
    text.reserve(bytes.size() + lines.size());
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

CaselessPattern::CaselessPattern(const QString &text)
{
    const Folding &f = folding();
    possible_ = !text.isEmpty();
    needle_.reserve(text.size());
    for (QChar c : text) {
        const char16_t key = c.toCaseFolded().unicode();
        int b = 0;
        while (b < 256 && f.folded[b] != key)
            ++b;
        if (b == 256) {
            possible_ = false;
            break;
        }
        needle_ += char(f.canonical[b]);
    }
    if (!possible_) {
        needle_.clear();
        return;
    }
    // Boyer-Moore-Horspool over canonical bytes, its table indexed by raw byte so that the scan
    // looks up each byte once.
    const qsizetype m = needle_.size();
    std::array<qsizetype, 256> skip;
    skip.fill(m);
    for (qsizetype i = 0; i + 1 < m; ++i)
        skip[uchar(needle_[i])] = m - 1 - i;
    const uchar last = uchar(needle_[m - 1]);
    lastShift_ = skip[last];
    for (int b = 0; b < 256; ++b)
        shift_[b] = f.canonical[b] == last ? 0 : skip[f.canonical[b]];
}

qsizetype CaselessPattern::indexIn(const QByteArray &bytes, qsizetype from) const
{
    const qsizetype m = needle_.size();
    if (!possible_ || from < 0 || bytes.size() - from < m)
        return -1;
    const std::array<uchar, 256> &canon = folding().canonical;
    const auto *hay = reinterpret_cast<const uchar *>(bytes.constData());
    const auto *needle = reinterpret_cast<const uchar *>(needle_.constData());
    // `end` is the last byte of the last window; `at` the last byte of the current one.
    const uchar *at = hay + from + m - 1;
    const uchar *const end = hay + bytes.size() - 1;
    while (at <= end) {
        qsizetype s = shift_[*at];
        // Most windows end in a byte that is not in the text: skip them four at a time.
        while (s != 0 && end - at >= 3 * m) {
            at += s;
            at += shift_[*at];
            at += shift_[*at];
            s = shift_[*at];
        }
        if (s != 0) {
            at += s;
            continue;
        }
        const uchar *start = at - (m - 1);
        qsizetype i = 0;
        while (i < m - 1 && canon[start[i]] == needle[i])
            ++i;
        if (i == m - 1)
            return start - hay;
        at += lastShift_;
    }
    return -1;
}

}  // namespace logviewer
