/*
 * Checks the cp1252 codec against a reference file and against itself. Decode must give one
 * character per byte, encode must undo decode over all 256 bytes and write '?' for anything the
 * code page lacks, and the case mappings and encodability queries must keep text inside the page.
 * Each test calls the codec's free functions directly and shares no state with the others. The
 * reference-table test needs the TAVIX_TEST_DATA environment variable to name the folder that
 * holds cp1252.txt.
 */
#include "platform/codec.h"

#include <QFile>
#include <QTest>

using namespace platform;

class TestCodec : public QObject {
    Q_OBJECT

private slots:
    // Every byte against a reference table checked in beside the test.
    void decodeMatchesReferenceTable()
    {
        // The path is the variable's value plus the file name. With the variable unset it becomes
        // "/cp1252.txt", and the open check below fails with that name in its message.
        QFile f(qEnvironmentVariable("TAVIX_TEST_DATA") + "/cp1252.txt");
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        int rows = 0;
        while (!f.atEnd()) {
            // Each data line holds two hex fields split by one space, the byte and then the code
            // point, e.g. "41 0041". Trimming drops the newline, and blank or '#' lines are
            // skipped without being counted.
            const QByteArray line = f.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QList<QByteArray> cols = line.split(' ');
            // The split is on a single space, so two spaces between fields give three columns and
            // a tab gives one, and either fails here.
            QCOMPARE(cols.size(), 2);
            bool ok1 = false, ok2 = false;
            const int byte = cols[0].toInt(&ok1, 16);
            const int code = cols[1].toInt(&ok2, 16);
            QVERIFY(ok1 && ok2);
            // Each byte is decoded on its own, so this proves decode neither merges nor drops a
            // byte; encode must then give the same single byte back.
            const QString s = cp1252::decode(QByteArray(1, char(byte)));
            QCOMPARE(s.size(), 1);
            QVERIFY2(s[0].unicode() == code,
                     qPrintable(QString("byte %1 gave U+%2, want U+%3")
                                    .arg(byte, 2, 16).arg(s[0].unicode(), 4, 16).arg(code, 4, 16)));
            QCOMPARE(cp1252::encode(s), QByteArray(1, char(byte)));
            ++rows;
        }
        // Exactly 256 counted rows, so a table with too few or too many data lines fails even when
        // every row passed.
        QCOMPARE(rows, 256);
    }

    void allBytesRoundTrip()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        // Decoding all bytes at once must give 256 characters that encode back to the same bytes,
        // so decode is one-to-one over the whole page.
        const QString text = cp1252::decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(cp1252::encode(text), all);
        // Decoding is one character per byte even for the bytes of the 0x80-0x9F block.
        QCOMPARE(cp1252::decode("\x80\x81\x9f"), QStringLiteral("\u20AC\u0081\u0178"));
    }

    // Rows pair a text with the bytes encode must produce. Each character the page lacks becomes
    // one '?', and that includes a surrogate pair, which counts as one character, and a lone
    // surrogate.
    void encodeUnmappable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QString("Hi there!") << QByteArray("Hi there!");
        QTest::newRow("latin-1 letters") << QStringLiteral("caf\u00E9 \u00FF") << QByteArray("caf\xE9 \xFF");
        QTest::newRow("euro and quotes") << QStringLiteral("\u20AC\u201Cx\u201D") << QByteArray("\x80\x93x\x94");
        QTest::newRow("letter outside the page") << QStringLiteral("a\u0100b") << QByteArray("a?b");
        QTest::newRow("CJK") << QStringLiteral("\u4E2D\u6587") << QByteArray("??");
        // U+0080 has no byte: 0x80 is the euro sign, so writing it as 0x80 would change the text.
        QTest::newRow("C1 control without a byte") << QStringLiteral("\u0080") << QByteArray("?");
        // U+008D keeps its byte 0x8D, unlike U+0080 above, because no other character is decoded
        // from 0x8D.
        QTest::newRow("undefined byte's control") << QStringLiteral("\u008D") << QByteArray("\x8D");
        QTest::newRow("pair outside the BMP is one character")
            << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x?y");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
        // The substitute is '?', not 0x1A, so U+001A is an ordinary character and encodes to its
        // own byte.
        QTest::newRow("SUB itself is kept") << QString(QChar(0x1A)) << QByteArray("\x1A");
        // The explicit length 2 keeps the NUL inside the expected array, where a plain literal
        // would stop at it.
        QTest::newRow("NUL is kept") << QString(QChar(0)) + "a" << QByteArray("\0a", 2);
        QTest::newRow("empty") << QString() << QByteArray();
    }

    void encodeUnmappable()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(cp1252::encode(text), bytes);
    }

    // Upper case keeps every character one code-page character: one whose upper case lies
    // outside the code page, or is more than one character, stays as it is.
    void toUpperStaysInTheCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        // The backslash, digits and punctuation pass through, and only the letters change.
        QTest::newRow("ascii") << "pc1\\alice = b>" << "PC1\\ALICE = B>";
        QTest::newRow("latin-1 letters") << QString::fromUtf8("caf\u00e9 \u00f1") << QString::fromUtf8("CAF\u00c9 \u00d1");
        // The upper case of the micro sign is Greek capital mu, which is outside the page, so the
        // sign stays while the m after it is raised.
        QTest::newRow("micro sign") << QString::fromUtf8("\u00b5m") << QString::fromUtf8("\u00b5M");
        // ß stays because its upper case is the two characters SS.
        QTest::newRow("sharp s") << QString::fromUtf8("stra\u00dfe") << QString::fromUtf8("STRA\u00dfE");
        // ÿ raises to U+0178, which the page holds only in its 0x80-0x9F block.
        QTest::newRow("y diaeresis to the 0x9F letter") << QString::fromUtf8("\u00ff") << QString::fromUtf8("\u0178");
        QTest::newRow("s caron, oe") << QString::fromUtf8("\u0161\u0153\u017e") << QString::fromUtf8("\u0160\u0152\u017d");
        QTest::newRow("controls and symbols") << QString::fromUtf8("\r\n\u20ac\u2122") << QString::fromUtf8("\r\n\u20ac\u2122");
    }
    void toUpperStaysInTheCodePage()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        const QString got = platform::cp1252::toUpper(text);
        QCOMPARE(got, upper);
        // Any '?' in the encoded result must come from the input itself, so no raised character
        // left the page.
        QVERIFY(!platform::cp1252::encode(got).contains('?') || text.contains(QLatin1Char('?')));
    }

    // Lower case by the same rule, one character at a time.
    void toLowerStaysInTheCodePage_data()
    {
        QTest::addColumn<QChar>("c");
        QTest::addColumn<QChar>("lower");
        QTest::newRow("ascii") << QChar(u'Q') << QChar(u'q');
        QTest::newRow("latin-1 letter") << QChar(0xC9) << QChar(0xE9);
        QTest::newRow("Y diaeresis of 0x9F") << QChar(0x0178) << QChar(0xFF);
        QTest::newRow("S caron") << QChar(0x0160) << QChar(0x0161);
        // U+0191 lowers to U+0192, which the page has. The next row's U+0141 lowers to a letter
        // the page lacks, so it is left as it is.
        QTest::newRow("F hook, lower in the code page") << QChar(0x0191) << QChar(0x0192);
        QTest::newRow("L stroke, lower outside") << QChar(0x0141) << QChar(0x0141);
        // The Kelvin sign lies outside the page, but its lower case is ASCII k, so the mapping may
        // lead into the page.
        QTest::newRow("Kelvin sign to k") << QChar(0x212A) << QChar(u'k');
        QTest::newRow("undefined byte's control") << QChar(0x81) << QChar(0x81);
    }
    void toLowerStaysInTheCodePage()
    {
        QFETCH(QChar, c);
        QFETCH(QChar, lower);
        QCOMPARE(platform::cp1252::toLower(c), lower);
    }

    // Whether the code page carries a text, and the first character it lacks.
    void encodable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("missing");
        QTest::newRow("empty") << QString() << QString();
        // The immediately invoked lambda builds all 256 bytes, so every character decode can
        // produce must count as encodable.
        QTest::newRow("every byte's character") << platform::cp1252::decode([] {
            QByteArray all;
            for (int b = 0; b < 256; ++b)
                all.append(char(b));
            return all;
        }()) << QString();
        QTest::newRow("l with stroke") << QString::fromUtf8("\u0142ukasz \u0141") << QString::fromUtf8("\u0142");
        // The micro sign is in the page but Greek small mu is not, although they look alike, so
        // only the second is reported.
        QTest::newRow("greek mu, not the micro sign") << QString::fromUtf8("\u00b5\u03bc") << QString::fromUtf8("\u03bc");
        // The missing character returned is the whole surrogate pair, two QChars, not just its
        // first half.
        QTest::newRow("outside the basic plane: one character")
            << QString::fromUtf8("a\U0001F600b") << QString::fromUtf8("\U0001F600");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QString(QChar(0xD800));
    }
    void encodable()
    {
        QFETCH(QString, text);
        QFETCH(QString, missing);
        // An empty expected string means the text is fully encodable. Otherwise encode must show
        // the loss with a '?'.
        QCOMPARE(platform::cp1252::firstUnencodable(text), missing);
        QCOMPARE(platform::cp1252::encodable(text), missing.isEmpty());
        if (!missing.isEmpty())
            QVERIFY(platform::cp1252::encode(text).contains('?'));
    }

    // For each byte, the raised character must still encode to exactly one byte. When that byte
    // differs, it must decode to what QString::toUpper gives for the character.
    void toUpperOfEveryByte()
    {
        for (int b = 0; b < 256; ++b) {
            const QString c = platform::cp1252::decode(QByteArray(1, char(b)));
            const QByteArray back = platform::cp1252::encode(platform::cp1252::toUpper(c));
            QCOMPARE(back.size(), 1);
            if (back != QByteArray(1, char(b)))
                QCOMPARE(platform::cp1252::decode(back), c.toUpper());
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which is enough because nothing here
// opens a window.
QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
