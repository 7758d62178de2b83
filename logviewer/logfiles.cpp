#include "logviewer/logfiles.h"

#include "common/datetimeformat.h"
#include "platform/codec.h"

#include <QDate>
#include <QDir>
#include <QTime>

#include <climits>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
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

// How often a byte stands in a log, roughly (per ten thousand bytes of English chat): the rarer
// bytes of a search text are looked for first.
int frequency(uchar b)
{
    static const std::array<short, 256> table = [] {
        std::array<short, 256> t{};
        t.fill(2);
        // Letters by their share of English text, capitals far fewer.
        static const char letters[] = "etaoinshrdlcumwfgypbvkjxqz";
        static const short share[] = {1270, 910, 820, 750, 700, 670, 630, 610, 600, 430, 400, 280, 280,
                                      240,  240, 220, 200, 200, 190, 150, 100, 80,  15,  15,  10,  7};
        for (int i = 0; letters[i]; ++i) {
            t[uchar(letters[i])] = share[i];
            t[uchar(letters[i] - 'a' + 'A')] = short(share[i] / 10 + 5);
        }
        for (char c = '0'; c <= '9'; ++c)
            t[uchar(c)] = 60;   // the dates and times of the entries' heads
        t[' '] = 1500;
        t['\r'] = t['\n'] = 250;
        t['.'] = t[','] = t['-'] = t[':'] = 80;
        t['\t'] = 30;
        return t;
    }();
    return table[b];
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
    possible_ = !text.isEmpty() && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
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

    // The two positions of the text whose bytes are rarest in a log filter the windows, many at a
    // time, before a window is compared whole; a position is usable when at most two bytes match it.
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
    const auto cost = [&](qsizetype at) {
        std::array<uchar, 2> bytes{};
        return bytesOf(at, bytes) ? frequency(bytes[0]) + (bytes[1] != bytes[0] ? frequency(bytes[1]) : 0)
                                  : INT_MAX;
    };
    first_ = 0;
    for (qsizetype i = 1; i < m; ++i) {
        if (cost(i) < cost(first_))
            first_ = i;
    }
    second_ = first_;
    for (qsizetype i = 0; i < m; ++i) {
        if (needle_[i] != needle_[first_] && (second_ == first_ || cost(i) < cost(second_)))
            second_ = i;
    }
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

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define TAVIX_SCAN_AVX2 1
// The filter of CaselessPattern::find, 32 windows at a time: a window whose byte at `first` is one
// of `a` (the rarest of the text) and whose byte at `second` is one of `z` is handed to verify,
// the first window it confirms returned. Leaves `at` where fewer than 32 windows remain.
template <typename Verify>
__attribute__((target("avx2"))) const uchar *filter32(const uchar *&at, const uchar *last, qsizetype first,
                                                      qsizetype second, std::array<uchar, 2> a,
                                                      std::array<uchar, 2> z, Verify verify)
{
    const __m256i a0 = _mm256_set1_epi8(char(a[0])), a1 = _mm256_set1_epi8(char(a[1]));
    const __m256i z0 = _mm256_set1_epi8(char(z[0])), z1 = _mm256_set1_epi8(char(z[1]));
    for (; last - at >= 31; at += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + first));
        unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(x, a0),
                                                                      _mm256_cmpeq_epi8(x, a1))));
        if (mask == 0)
            continue;
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + second));
        mask &= unsigned(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(y, z0), _mm256_cmpeq_epi8(y, z1))));
        for (; mask != 0; mask &= mask - 1) {
            const uchar *w = at + __builtin_ctz(mask);
            if (verify(w))
                return w;
        }
    }
    return nullptr;
}

bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

}  // namespace

const char *CaselessPattern::find(const char *begin, const char *end) const
{
    const qsizetype m = needle_.size();
    if (!possible_ || end - begin < m)
        return nullptr;
    const auto *at = reinterpret_cast<const uchar *>(begin);
    const uchar *const last = reinterpret_cast<const uchar *>(end) - m;   // the last window's start
    const std::array<uchar, 256> &canon = folding().canonical;
    const uchar a = uchar(needle_[first_]), z = uchar(needle_[second_]);
    const auto verify = [this](const uchar *w) { return matchesAt(w); };
#ifdef TAVIX_SCAN_AVX2
    if (filter_ && hasAvx2()) {
        if (const uchar *hit = filter32(at, last, first_, second_, firstBytes_, secondBytes_, verify))
            return reinterpret_cast<const char *>(hit);
    }
#endif
#ifdef __SSE2__
    if (filter_) {
        // Sixteen windows at a time: those whose two rare bytes match are verified.
        const __m128i a0 = _mm_set1_epi8(char(firstBytes_[0])), a1 = _mm_set1_epi8(char(firstBytes_[1]));
        const __m128i z0 = _mm_set1_epi8(char(secondBytes_[0])), z1 = _mm_set1_epi8(char(secondBytes_[1]));
        for (; last - at >= 15; at += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + first_));
            unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, a0), _mm_cmpeq_epi8(x, a1))));
            if (mask == 0)
                continue;
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + second_));
            mask &= unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(y, z0), _mm_cmpeq_epi8(y, z1))));
            for (; mask != 0; mask &= mask - 1) {
                const uchar *w = at + __builtin_ctz(mask);
                if (verify(w))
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
