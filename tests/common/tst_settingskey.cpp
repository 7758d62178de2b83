/*
 * Tests the key field that starts each settings line: "[", the key padded with blanks to 20
 * characters, then "]=". That makes 23 characters for any key up to 20 long. settingsKeyLine
 * writes the field followed by the value. settingsKeyValue and matchesSettingsKey compare a line's
 * first 23 characters exactly and case-sensitively, and return everything after them untouched. A
 * key over 20 characters gets a longer, unpadded field that isSettingsKey rejects and that no line
 * can match.
 */
#include "common/settingskey.h"
#include "optionaltext.h"

#include <QtTest>

using namespace common;

class TstSettingsKey : public QObject {
    Q_OBJECT

private slots:
    void keyField_data();
    void keyField();
    void keyLineKeepsValue_data();
    void keyLineKeepsValue();
    void keyLineBreaksBecomeBlanks_data();
    void keyLineBreaksBecomeBlanks();
    void match_data();
    void match();
};

void TstSettingsKey::keyField_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("valid");

    // "MY NAME" has 7 characters, so 13 blanks fill it to 20.
    QTest::newRow("padded") << "MY NAME" << "[MY NAME             ]=" << true;
    QTest::newRow("19 characters, one blank") << "AUTORESPONSEFORWARD" << "[AUTORESPONSEFORWARD ]=" << true;
    QTest::newRow("exactly 20, no blank") << "ABCDEFGHIJKLMNOPQRST" << "[ABCDEFGHIJKLMNOPQRST]=" << true;
    QTest::newRow("empty key") << "" << "[                    ]=" << true;
    // The 21-character key is written whole, making a 24-character field, and is reported as
    // invalid.
    QTest::newRow("longer key not cut") << "ABCDEFGHIJKLMNOPQRSTU" << "[ABCDEFGHIJKLMNOPQRSTU]=" << false;
}

void TstSettingsKey::keyField()
{
    QFETCH(QString, key);
    QFETCH(QString, field);
    QFETCH(bool, valid);
    QCOMPARE(settingsKeyField(key), field);
    QCOMPARE(isSettingsKey(key), valid);
    // A valid field always has the fixed length: 1 + 20 + 2 = 23.
    if (valid)
        QCOMPARE(field.size(), SettingsKeyFieldLength);
}

void TstSettingsKey::keyLineKeepsValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "LISTENINGPORT" << "4111";
    QTest::newRow("empty") << "AUTORESPONSEMSG1" << "";
    QTest::newRow("commas quotes equals") << "AUTORESPONSEMSG" << "Lunch, back \"soon\" = 2pm";
    QTest::newRow("blanks kept") << "MY NAME" << "  JOHN  ";
    // Only the leading field is compared, so key-like text inside the value comes back as plain
    // value.
    QTest::newRow("key-like value") << "MY NAME" << "]=[MY NAME             ]=X";
    QTest::newRow("exactly 20 key") << "ABCDEFGHIJKLMNOPQRST" << "v";
    // Control characters other than line breaks pass through unchanged.
    QTest::newRow("TAB and NUL") << "WAVEFILE" << QString("a\tb") + QChar(0) + "c";
}

// Whatever a value holds (but line breaks), reading its line back gives it unchanged.
void TstSettingsKey::keyLineKeepsValue()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString line = settingsKeyLine(key, value);
    // The written line is exactly the field followed by the value, with nothing trimmed or
    // escaped.
    QCOMPARE(line, settingsKeyField(key) + value);
    QCOMPARE(shown(settingsKeyValue(line, key)), shown(value));
}

void TstSettingsKey::keyLineBreaksBecomeBlanks_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");

    // A CR LF pair becomes one blank.
    QTest::newRow("CR LF") << "Gone\r\nBack at 2" << "Gone Back at 2";
    QTest::newRow("lone LF") << "a\nb" << "a b";
    QTest::newRow("lone CR") << "a\rb" << "a b";
    // An LF followed by CR is not a pair, so each character becomes a blank of its own.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << "a  b";
    // The planted key text ends up on the same line and can never be read as a key line of its
    // own.
    QTest::newRow("planted key line") << "x\r\n[LISTENINGPORT       ]=1" << "x [LISTENINGPORT       ]=1";
    QTest::newRow("trailing CR LF") << "end\r\n" << "end ";
}

// A line break in a value would split the line; written values never hold one.
void TstSettingsKey::keyLineBreaksBecomeBlanks()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    const QString line = settingsKeyLine(u"AUTORESPONSEMSG", value);
    // The key is padded as usual; only the value's breaks change.
    QCOMPARE(line, QStringLiteral("[AUTORESPONSEMSG     ]=") + written);
    QVERIFY(!line.contains(QLatin1Char('\r')));
    QVERIFY(!line.contains(QLatin1Char('\n')));
}

void TstSettingsKey::match_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("value");

    QTest::newRow("exact") << "[MY NAME             ]=JOHN" << "MY NAME" << true << "JOHN";
    QTest::newRow("value untrimmed") << "[MY NAME             ]= JOHN " << "MY NAME" << true << " JOHN ";
    // A line made of the field alone matches, with an empty value.
    QTest::newRow("only the key field: empty value") << "[MY NAME             ]=" << "MY NAME" << true << "";
    QTest::newRow("value with comma quote equals")
        << "[AUTORESPONSEMSG     ]=a, \"b\" = c" << "AUTORESPONSEMSG" << true << "a, \"b\" = c";
    QTest::newRow("exactly 20 key") << "[ABCDEFGHIJKLMNOPQRST]=v" << "ABCDEFGHIJKLMNOPQRST" << true << "v";
    QTest::newRow("lower-case line") << "[my name             ]=JOHN" << "MY NAME" << false << "";
    QTest::newRow("lower-case key") << "[MY NAME             ]=JOHN" << "my name" << false << "";
    // With one blank too many, the 23rd character is "]" instead of "=", so the fixed-width
    // compare fails.
    QTest::newRow("one blank too many") << "[MY NAME              ]=JOHN" << "MY NAME" << false << "";
    QTest::newRow("one blank too few") << "[MY NAME            ]=JOHN" << "MY NAME" << false << "";
    QTest::newRow("shorter than the field") << "[MY NAME             ]" << "MY NAME" << false << "";
    QTest::newRow("leading blank") << " [MY NAME             ]=JOHN" << "MY NAME" << false << "";
    QTest::newRow("other key") << "[SENDINGPORT         ]=4112" << "MY NAME" << false << "";
    // Padding makes the two fields differ at the position of the 1, so one key never matches as a
    // prefix of another.
    QTest::newRow("key is a prefix of another") << "[AUTORESPONSEMSG1    ]=x" << "AUTORESPONSEMSG" << false << "";
    QTest::newRow("header") << "Tavix Instant Messaging v1.5.3" << "MY NAME" << false << "";
    QTest::newRow("empty line") << "" << "MY NAME" << false << "";
    // A key longer than 20 characters has a longer field than the 23 characters a reader compares:
    // not even its own line matches.
    QTest::newRow("longer key, own line")
        << "[ABCDEFGHIJKLMNOPQRSTU]=v" << "ABCDEFGHIJKLMNOPQRSTU" << false << "";
}

void TstSettingsKey::match()
{
    QFETCH(QString, line);
    QFETCH(QString, key);
    QFETCH(bool, matches);
    QFETCH(QString, value);
    QCOMPARE(matchesSettingsKey(line, key), matches);
    const std::optional<QString> got = settingsKeyValue(line, key);
    // settingsKeyValue gives a value exactly when matchesSettingsKey says the line matches.
    QCOMPARE(got.has_value(), matches);
    if (matches)
        QCOMPARE(*got, value);
}

QTEST_GUILESS_MAIN(TstSettingsKey)
#include "tst_settingskey.moc"
