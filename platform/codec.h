#pragma once
// Windows-1252 text: datagrams and files are one byte per character in this code page.
#include <QByteArray>
#include <QString>

namespace platform::cp1252 {

// Bytes to text. Every byte value maps to one character; the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same number.
QString decode(const QByteArray &bytes);

// Text to bytes. A character the code page lacks is written as '?'.
QByteArray encode(const QString &text);

// Upper case, character by character: a character whose upper case is not one character of the
// code page stays as it is (the micro sign, the sharp s), so the text keeps its length and every
// character survives encode().
QString toUpper(const QString &text);

// The case of one character by the same rule: its upper or lower case where that is one character
// of the code page, else the character itself.
QChar toUpper(QChar c);
QChar toLower(QChar c);

// True when every character of the text has a byte of its own in the code page, so that encode()
// writes no '?' for it.
bool encodable(const QString &text);

// The first character of the text that the code page lacks (a pair of surrogates counts as one),
// or an empty text when there is none.
QString firstUnencodable(const QString &text);

}  // namespace platform::cp1252
