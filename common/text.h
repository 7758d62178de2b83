#pragma once
// Text helpers every program uses: the leading-number value of a text and proper case.
#include <QString>
#include <QStringView>
#include <optional>

namespace common {

// The number at the start of the text: leading blanks, TABs and line feeds are skipped, then an
// optional "+" or "-", then the decimal digits up to the first other character ("4113abc" gives
// 4113, " -12" gives -12, "12.7" gives 12). Text without a leading digit gives 0 ("", "abc", "-").
// A number beyond the int range is clamped to INT_MIN or INT_MAX.
int val(QStringView text);

// As val, but nullopt when the text has no leading number at all, so that "0" and "abc" differ.
std::optional<int> leadingNumber(QStringView text);

// The whole number the whole text spells: blanks around it allowed, an optional sign, digits only.
// nullopt for an empty text, any other character ("1x", "1.5") or a number beyond the int range;
// a reader then keeps the field's previous value.
std::optional<int> wholeNumber(QStringView text);

// Proper case: a letter that starts the text or follows a word separator (blank, TAB, LF, vertical
// tab, form feed, CR or NUL) is made upper case, every other letter lower case. Other characters
// (",", "-", "'", digits) are not separators: "JOHN SMITH,JR" gives "John Smith,jr", "O'BRIEN"
// gives "O'brien". Case mapping is the code page's (platform::cp1252::toUpper and toLower), per
// character, keeping the text's length: a letter whose other case lies outside Windows-1252 (such as
// the micro sign) is left as it is.
QString properCase(QStringView text);

// The text of the box every program shows for a failure it has no message of its own for:
// "Error :" + text + CR LF + "Error #" + number.
QString errorBoxText(int number, const QString &text);

}  // namespace common
