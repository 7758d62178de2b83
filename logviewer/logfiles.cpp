#include "logviewer/logfiles.h"

#include "common/datetimeformat.h"
#include "platform/codec.h"

#include <QDate>
#include <QDir>
#include <QTime>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

QByteArray logBytes(const QByteArray &bytes)
{
    // Already the shown form when every CR is followed by LF, every LF follows a CR and the last
    // line ends: then nothing is copied.
    const char *const data = bytes.constData();
    const qsizetype n = bytes.size();
    const auto next = [&](const char *from, char c) {
        return static_cast<const char *>(std::memchr(from, c, size_t(data + n - from)));
    };
    bool clean = n == 0 || (n >= 2 && data[n - 2] == '\r' && data[n - 1] == '\n');
    for (const char *p = data; clean && (p = next(p, '\n')); ++p)
        clean = p > data && p[-1] == '\r';
    for (const char *p = data; clean && (p = next(p, '\r')); ++p)
        clean = p + 1 < data + n && p[1] == '\n';
    if (clean)
        return bytes;
    QByteArray out;
    out.reserve(n + n / 16 + 2);
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i] != '\n' && data[i] != '\r')
            continue;
        out.append(data + start, i - start).append("\r\n", 2);
        if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        out.append(data + start, n - start).append("\r\n", 2);
    return out;
}

QString logText(const QByteArray &bytes)
{
    return platform::cp1252::decode(logBytes(bytes));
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
    const qsizetype m = needle_.size();
    for (qsizetype k = 1; k < m && !overlapping_; ++k)
        overlapping_ = needle_.endsWith(QByteArrayView(needle_).first(m - k));

    // The first and the last byte of the text filter the windows, sixteen at a time.
    first_ = 0;
    second_ = m - 1;
    filter_ = true;
    const auto bytesOf = [&](qsizetype at, std::array<uchar, 2> &out) {
        int n = 0;
        for (int b = 0; b < 256; ++b) {
            if (f.canonical[b] != uchar(needle_[at]))
                continue;
            if (n == 2)
                return false;
            out[n++] = uchar(b);
        }
        if (n == 1)
            out[1] = out[0];
        return true;
    };
    filter_ = bytesOf(first_, firstBytes_) && bytesOf(second_, secondBytes_);
}

bool CaselessPattern::matchesAt(const uchar *at) const
{
    const std::array<uchar, 256> &canon = folding().canonical;
    const auto *needle = reinterpret_cast<const uchar *>(needle_.constData());
    for (qsizetype i = 0; i < needle_.size(); ++i) {
        if (canon[at[i]] != needle[i])
            return false;
    }
    return true;
}

qsizetype CaselessPattern::indexIn(const QByteArray &bytes, qsizetype from) const
{
    if (from < 0 || from > bytes.size())
        return -1;
    const char *hit = find(bytes.constData() + from, bytes.constData() + bytes.size());
    return hit ? hit - bytes.constData() : -1;
}

const char *CaselessPattern::find(const char *begin, const char *end) const
{
    const qsizetype m = needle_.size();
    if (!possible_ || end - begin < m)
        return nullptr;
    const auto *at = reinterpret_cast<const uchar *>(begin);
    const uchar *const last = reinterpret_cast<const uchar *>(end) - m;   // the last window's start
    const std::array<uchar, 256> &canon = folding().canonical;
    const uchar a = uchar(needle_[first_]), z = uchar(needle_[second_]);
#ifdef __SSE2__
    if (filter_) {
        // Sixteen windows at a time: those whose first and last bytes match are verified.
        const __m128i a0 = _mm_set1_epi8(char(firstBytes_[0])), a1 = _mm_set1_epi8(char(firstBytes_[1]));
        const __m128i z0 = _mm_set1_epi8(char(secondBytes_[0])), z1 = _mm_set1_epi8(char(secondBytes_[1]));
        for (; last - at >= 15; at += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + first_));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + second_));
            const __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(x, a0), _mm_cmpeq_epi8(x, a1)),
                                              _mm_or_si128(_mm_cmpeq_epi8(y, z0), _mm_cmpeq_epi8(y, z1)));
            for (unsigned mask = unsigned(_mm_movemask_epi8(hit)); mask != 0; mask &= mask - 1) {
                const uchar *w = at + __builtin_ctz(mask);
                if (matchesAt(w))
                    return reinterpret_cast<const char *>(w);
            }
        }
    }
#endif
    for (; at <= last; ++at) {
        if (canon[at[first_]] == a && canon[at[second_]] == z && matchesAt(at))
            return reinterpret_cast<const char *>(at);
    }
    return nullptr;
}

const char *CaselessPattern::findLast(const char *begin, const char *end) const
{
    // Backwards a block at a time; within a block the last of its matches.
    constexpr qsizetype Block = 64 * 1024;
    const qsizetype m = needle_.size();
    const char *to = end;
    while (possible_ && to - begin >= m) {
        const char *from = to - begin > Block ? to - Block : begin;
        const char *found = nullptr;
        for (const char *hit = find(from, to); hit; hit = find(hit + 1, to))
            found = hit;
        if (found)
            return found;
        if (from == begin)
            break;
        to = from + m - 1;   // windows that began in this block but end in the next were seen
    }
    return nullptr;
}

}  // namespace logviewer
