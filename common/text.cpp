/*
 * Parses leading and whole numbers out of text, applies proper case through the code page, and
 * words the general error box. leadingNumber and wholeNumber share readNumber, which reads a sign
 * and digits and clamps to the int range. leadingNumber skips leading blanks itself and accepts
 * any tail. wholeNumber trims both ends and requires the digits to reach the end without clamping.
 */
#include "common/text.h"

#include "platform/codec.h"

#include <climits>

namespace common {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The result of readNumber: found is false when no digit follows the optional sign, and value then
// stays 0.
struct Leading {
    qsizetype end = 0;  // index after the last digit
    bool found = false;
    int value = 0;
};

// Reads [sign]digits from `pos`, clamping to the int range; `overflow` tells that it clamped.
Leading readNumber(QStringView text, qsizetype pos, bool *overflow = nullptr)
{
    Leading r;
    bool negative = false;
    // The sign is consumed even when no digit follows it, so "-" gives found false.
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    // Accumulate as a negative number so that INT_MIN itself fits.
    long long acc = 0;
    bool clamped = false;
    while (pos < text.size() && isDigit(text[pos])) {
        r.found = true;
        // Once the magnitude passes INT_MIN, the remaining digits are only skipped, so acc cannot
        // overflow long long however long the digit run is.
        if (!clamped) {
            acc = acc * 10 - (text[pos].unicode() - u'0');
            if (acc < static_cast<long long>(INT_MIN))
                clamped = true;
        }
        ++pos;
    }
    r.end = pos;
    // "2147483648" reaches -2147483648, which fits, so clamped stays false. As a positive number
    // it exceeds INT_MAX, and the last branch gives INT_MAX. "-2147483648" gives INT_MIN exactly.
    if (clamped)
        r.value = negative ? INT_MIN : INT_MAX;
    else if (negative)
        r.value = static_cast<int>(acc);
    else
        r.value = acc < -static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(-acc);
    // overflow also covers a positive number that ended at exactly -2147483648, which did not set
    // clamped.
    if (overflow)
        *overflow = clamped || (!negative && acc < -static_cast<long long>(INT_MAX));
    return r;
}

bool isLeadingSpace(QChar c)
{
    // Only blank, TAB and LF are skipped. A leading CR stops the skip, so the text reads as having
    // no number.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

bool isWordSeparator(QChar c)
{
    switch (c.unicode()) {
    case 0x00: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::optional<int> leadingNumber(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && isLeadingSpace(text[pos]))
        ++pos;
    const Leading r = readNumber(text, pos);
    if (!r.found)
        return std::nullopt;
    return r.value;
}

int val(QStringView text)
{
    return leadingNumber(text).value_or(0);
}

std::optional<int> wholeNumber(QStringView text)
{
    // trimmed removes all Unicode white space at both ends, a wider set than leadingNumber's
    // leading skip.
    const QStringView t = text.trimmed();
    bool overflow = false;
    const Leading r = readNumber(t, 0, &overflow);
    // "12 " passes after trimming. "1x" stops before the x and is refused. "2147483648" is refused
    // because overflow is set, even though clamped is not.
    if (!r.found || r.end != t.size() || overflow)
        return std::nullopt;
    return r.value;
}

QString properCase(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool startOfWord = true;
    for (const QChar c : text) {
        out += startOfWord ? platform::cp1252::toUpper(c) : platform::cp1252::toLower(c);
        // Whether a new word starts depends on the original character, so a digit or apostrophe
        // does not start one: "O'BRIEN" keeps the b lower case.
        startOfWord = isWordSeparator(c);
    }
    return out;
}

QString errorBoxText(int number, const QString &text)
{
    return QStringLiteral("Error :") + text + QStringLiteral("\r\nError #") + QString::number(number);
}

}  // namespace common
