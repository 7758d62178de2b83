#include "platform/codec.h"

#include <array>

namespace platform::cp1252 {

namespace {

// Characters of the bytes 0x80..0x9F. The five undefined bytes map to the C1 control character of
// the same number, so every byte value survives a decode/encode round trip.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr char16_t toUnicode(unsigned char b)
{
    return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : char16_t(b);
}

// The byte of one UTF-16 unit, or -1 when the code page has no such character.
int toByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < int(kHigh.size()); ++i) {
        if (kHigh[i] == c)
            return 0x80 + i;
    }
    return -1;
}

}  // namespace

QString decode(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(toUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}

QByteArray encode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A character outside the basic plane is one character: one '?' for the pair.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.append('?');
            ++i;
            continue;
        }
        const int b = toByte(c);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

QChar toUpper(QChar c)
{
    const QChar u = c.toUpper();
    return u != c && toByte(u.unicode()) >= 0 ? u : c;
}

QChar toLower(QChar c)
{
    const QChar l = c.toLower();
    return l != c && toByte(l.unicode()) >= 0 ? l : c;
}

QString toUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = toUpper(c);
    return out;
}

QString firstUnencodable(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            return text.mid(i, 2);
        if (toByte(c) < 0)
            return text.mid(i, 1);
    }
    return QString();
}

bool encodable(const QString &text)
{
    return firstUnencodable(text).isEmpty();
}

}  // namespace platform::cp1252
