/*
 * Tests three text helpers. leadingNumber skips leading white space, takes an optional sign and
 * the digits that follow, and stops at the first other character. It clamps to the int range and
 * gives nullopt when no digit follows; val gives the same number, or 0 for nullopt. wholeNumber
 * accepts only text that, apart from surrounding blanks, is a whole in-range integer. properCase
 * upper-cases the first character of each word and lower-cases the rest, following the
 * Windows-1252 code page's cases.
 */
#include "common/text.h"
#include "optionaltext.h"

#include <QtTest>

#include <climits>

using namespace common;

// Needed for the optional<int> test columns.
Q_DECLARE_METATYPE(std::optional<int>)

class TstText : public QObject {
    Q_OBJECT

private slots:
    void val_data();
    void val();
    void wholeNumber_data();
    void wholeNumber();
    void properCase_data();
    void properCase();
};

void TstText::val_data()
{
    QTest::addColumn<QString>("text");
    // A nullopt row expects val to give 0.
    QTest::addColumn<std::optional<int>>("leading");  // leadingNumber; val gives 0 for nullopt

    QTest::newRow("digits then text") << "4113abc" << std::optional<int>(4113);
    QTest::newRow("empty") << "" << std::optional<int>();
    QTest::newRow("letters") << "abc" << std::optional<int>();
    QTest::newRow("leading blank") << " 12" << std::optional<int>(12);
    QTest::newRow("leading TAB and LF") << "\t\n7" << std::optional<int>(7);
    QTest::newRow("blanks only") << "   " << std::optional<int>();
    QTest::newRow("zero") << "0" << std::optional<int>(0);
    QTest::newRow("leading zeros") << "0042" << std::optional<int>(42);
    QTest::newRow("negative") << "-300" << std::optional<int>(-300);
    QTest::newRow("plus sign") << "+5" << std::optional<int>(5);
    QTest::newRow("sign alone") << "-" << std::optional<int>();
    // The sign must be directly followed by a digit.
    QTest::newRow("sign then blank") << "- 5" << std::optional<int>();
    QTest::newRow("fraction cut") << "12.7" << std::optional<int>(12);
    QTest::newRow("stops at blank") << "12 34" << std::optional<int>(12);
    // A trailing CR ends the digits like any other character.
    QTest::newRow("trailing CR") << "4111\r" << std::optional<int>(4111);
    QTest::newRow("letters first") << "x12" << std::optional<int>();
    QTest::newRow("int max") << "2147483647" << std::optional<int>(INT_MAX);
    QTest::newRow("int min") << "-2147483648" << std::optional<int>(INT_MIN);
    // 2147483648 is INT_MAX + 1, and the result clamps instead of wrapping around.
    QTest::newRow("overflow clamps high") << "2147483648" << std::optional<int>(INT_MAX);
    QTest::newRow("overflow clamps low") << "-99999999999999999999999" << std::optional<int>(INT_MIN);
    // The digits stop at x. Their value is far past the limit and clamps to INT_MAX.
    QTest::newRow("huge then text") << "123456789012345678901234567890x" << std::optional<int>(INT_MAX);
}

void TstText::val()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, leading);
    QCOMPARE(shown(leadingNumber(text)), shown(leading));
    // val cannot tell "0" from "abc", since both give 0; only leadingNumber separates them.
    QCOMPARE(common::val(text), leading.value_or(0));
}

void TstText::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("number");

    QTest::newRow("one") << "1" << std::optional<int>(1);
    QTest::newRow("two (grey state)") << "2" << std::optional<int>(2);
    // Surrounding blanks are trimmed, but an inner blank (the row below) rejects the text.
    QTest::newRow("blanks around") << " 10 " << std::optional<int>(10);
    QTest::newRow("negative") << "-300" << std::optional<int>(-300);
    QTest::newRow("empty") << "" << std::optional<int>();
    QTest::newRow("text") << "yes" << std::optional<int>();
    QTest::newRow("trailing text") << "1x" << std::optional<int>();
    QTest::newRow("fraction") << "1.5" << std::optional<int>();
    QTest::newRow("inner blank") << "1 0" << std::optional<int>();
    QTest::newRow("int max") << "2147483647" << std::optional<int>(INT_MAX);
    // Unlike leadingNumber, overflow gives no number at all instead of a clamped one.
    QTest::newRow("overflow") << "2147483648" << std::optional<int>();
    QTest::newRow("underflow") << "-2147483649" << std::optional<int>();
}

void TstText::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, number);
    QCOMPARE(shown(common::wholeNumber(text)), shown(number));
}

void TstText::properCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("upper words") << "JOHN SMITH" << "John Smith";
    QTest::newRow("lower words") << "john smith" << "John Smith";
    QTest::newRow("mixed") << "jOHN sMITH" << "John Smith";
    // The comma is not a separator; "JR" starts a word only because of the blank after it.
    QTest::newRow("comma is no separator") << "JOHN SMITH, JR" << "John Smith, Jr";
    QTest::newRow("comma without blank") << "JOHN SMITH,JR" << "John Smith,jr";
    // The apostrophe and the hyphen do not start a new word, so the letters after them are
    // lower-cased.
    QTest::newRow("apostrophe and hyphen") << "O'BRIEN MARY-ANN" << "O'brien Mary-ann";
    QTest::newRow("leading blanks") << "  ann" << "  Ann";
    QTest::newRow("double blank") << "ann  lee" << "Ann  Lee";
    // TAB, CR and LF each separate words, like a blank.
    QTest::newRow("TAB CR LF separate") << "a\tb\rc\nd" << "A\tB\rC\nD";
    QTest::newRow("NUL separates") << QString("ab") + QChar(0) + "cd" << QString("Ab") + QChar(0) + "Cd";
    // A digit takes the first place of the word, so the letters after it are lower-cased.
    QTest::newRow("digit starts a word") << "2ND FLOOR" << "2nd Floor";
    QTest::newRow("single letter") << "x" << "X";
    QTest::newRow("empty") << "" << "";
    // Letters of the code page change case like ASCII; 0xC9 and 0xE9 are each other's other case.
    QTest::newRow("code page letters")
        << QString("JOS") + QChar(0xC9) + " " + QChar(0xE9) + "LODIE " + QChar(0x0160) + "ILA"
        << QString("Jos") + QChar(0xE9) + " " + QChar(0xC9) + "lodie " + QChar(0x0160) + "ila";
    // Lower-case 0xFF upper-cases to 0x0178, which the code page holds.
    QTest::newRow("y diaeresis upper is in code page")
        << QString(QChar(0xFF)) + "ES" << QString(QChar(0x0178)) + "es";
    // A letter the code page lacks whose lower case it holds (F with hook) takes that lower case,
    // as the code page's case gives it.
    QTest::newRow("lower case of a letter outside the code page")
        << QString("A") + QChar(0x0191) << QString("A") + QChar(0x0192);
    // Sharp s and the micro sign have no single-character other case in Windows-1252.
    QTest::newRow("sharp s and micro kept")
        << QString(QChar(0xDF)) + " " + QChar(0xB5) << QString(QChar(0xDF)) + " " + QChar(0xB5);
}

void TstText::properCase()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(common::properCase(text), expected);
}

QTEST_GUILESS_MAIN(TstText)
#include "tst_text.moc"
