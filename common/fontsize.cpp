/*
 * Parses and checks the typed message font size. messageFontSizeRefusal calls messageFontSize, so
 * the box and the reader accept exactly the same texts.
 */
#include "common/fontsize.h"

namespace common {

std::optional<int> messageFontSize(QStringView text)
{
    // Anything longer than two characters is refused before parsing, so the sum stays small and a
    // leading zero ("08") is still allowed.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    int n = 0;
    for (QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        n = n * 10 + (ch.unicode() - u'0');
    }
    // Two digits reach at most 99, so this check alone refuses "0" and "73" to "99".
    if (n < MinMessageFontSize || n > MaxMessageFontSize)
        return std::nullopt;
    return n;
}

QString messageFontSizeRefusal(QStringView text)
{
    if (messageFontSize(text))
        return QString();
    return QStringLiteral("The font size must be a whole number from %1 to %2.")
        .arg(MinMessageFontSize)
        .arg(MaxMessageFontSize);
}

}  // namespace common
