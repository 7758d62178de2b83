// The rows of the log list, the text a log shows, and the byte search of Search All.
#include "logviewer/logfiles.h"
#include "platform/codec.h"

#include <QtTest>

using namespace logviewer;

namespace {

// Text over a small alphabet, so that matches, near misses and every skip length occur.
QByteArray randomText(QRandomGenerator &random, int length)
{
    const QByteArray alphabet("aAbB\xe9\xc9 \t");
    QByteArray b;
    for (int i = 0; i < length; ++i)
        b += alphabet.at(random.bounded(alphabet.size()));
    return b;
}

}  // namespace

class TstLogFiles : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void listing();
    void text_data();
    void text();
    void byteSearch_data();
    void byteSearch();
    void byteSearchAgreesWithTextSearch();
    void byteSearchAgreesOnLongTexts();
    void lastMatchAgreesWithTextSearch();
};

void TstLogFiles::rows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");

    QTest::newRow("closed log") << "log091231235959.txt" << "Dec 31, 09 (Thu)" << "11:59 pm";
    QTest::newRow("morning, leap day") << "log080229090000.txt" << "Feb 29, 08 (Fri)" << "09:00 am";
    QTest::newRow("midnight") << "log250704000512.txt" << "Jul 04, 25 (Fri)" << "12:05 am";
    QTest::newRow("noon") << "log250704123000.txt" << "Jul 04, 25 (Fri)" << "12:30 pm";
    QTest::newRow("running log") << "logtemp.txt" << "Current Log" << "-----------";
    // The running-log test is exact: other names are not the running log.
    QTest::newRow("running log, other case") << "LOGTEMP.TXT" << "LOGTEMP.TXT" << "";
    QTest::newRow("name ending in logtemp.txt") << "oldlogtemp.txt" << "oldlogtemp.txt" << "";
    QTest::newRow("other name") << "notes.txt" << "notes.txt" << "";
    QTest::newRow("19 characters, not digits") << "logabcdefghijkl.txt" << "logabcdefghijkl.txt" << "";
    QTest::newRow("no such month") << "log091331235959.txt" << "log091331235959.txt" << "";
    QTest::newRow("no such day") << "log090230120000.txt" << "log090230120000.txt" << "";
    QTest::newRow("no such hour") << "log091231245959.txt" << "log091231245959.txt" << "";
}

void TstLogFiles::rows()
{
    QFETCH(QString, name);
    QFETCH(QString, date);
    QFETCH(QString, time);
    const LogRow row = logRow("/opt/tavix/logs", name);
    QCOMPARE(row.path, "/opt/tavix/logs/" + name);
    QCOMPARE(row.date, date);
    QCOMPARE(row.time, time);
}

// ".txt" files only, any letter case, folders left out, ascending by name.
void TstLogFiles::listing()
{
    QTemporaryDir tmp;
    QVERIFY(!logFileNames(tmp.filePath("logs")).has_value());
    QVERIFY(!logFileNames(QString()).has_value());
    QDir(tmp.path()).mkpath("logs/folder.txt");
    for (const char *name : {"log090101000000.txt", "logtemp.txt", "log081231000000.txt", "Notes.TXT",
                             "image.png", "txt"}) {
        QFile f(tmp.filePath(QStringLiteral("logs/") + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(logFileNames(tmp.filePath("logs")).value(),
             QStringList({"log081231000000.txt", "log090101000000.txt", "logtemp.txt", "Notes.TXT"}));
}

void TstLogFiles::text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("one empty line") << QByteArray("\r\n") << "\r\n";
    QTest::newRow("CR LF lines") << QByteArray("a\tb\r\n---\r\n") << "a\tb\r\n---\r\n";
    QTest::newRow("last line without a break") << QByteArray("a\r\nb") << "a\r\nb\r\n";
    QTest::newRow("LF and lone CR") << QByteArray("a\nb\rc") << "a\r\nb\r\nc\r\n";
    QTest::newRow("blank lines kept") << QByteArray("a\r\n\r\n\r\nb\r\n") << "a\r\n\r\n\r\nb\r\n";
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9 \x80 \x93x\x94\r\n")
                                  << QString::fromUtf8("café € “x”\r\n");
}

void TstLogFiles::text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(logText(bytes), text);
    // The shown bytes are the text's; a file already in that form is not copied.
    const QByteArray shown = logBytes(bytes);
    QCOMPARE(shown, platform::cp1252::encode(text));
    if (shown == bytes && !bytes.isEmpty())
        QVERIFY(shown.isSharedWith(bytes));
}

void TstLogFiles::byteSearch_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("at");

    QTest::newRow("case ignored") << "msg" << QByteArray("12-31-09:11:58p:Msg from BOB") << 0 << 16;
    QTest::newRow("inside a word") << "ppy" << QByteArray("Happy") << 0 << 2;
    QTest::newRow("at the very end") << "end" << QByteArray("the END") << 0 << 4;
    QTest::newRow("at the very start") << "THE" << QByteArray("the end") << 0 << 0;
    QTest::newRow("not there") << "lunch" << QByteArray("Lunc at noon") << 0 << -1;
    QTest::newRow("longer than the text") << "abcdef" << QByteArray("abc") << 0 << -1;
    QTest::newRow("empty text") << "" << QByteArray("abc") << 0 << -1;
    QTest::newRow("from after a match") << "aa" << QByteArray("aaXaa") << 1 << 3;
    QTest::newRow("repeated prefix") << "aab" << QByteArray("aaaab") << 0 << 2;
    QTest::newRow("accented letters") << QString::fromUtf8("ÉTÉ") << QByteArray("un \xe9t\xe9 chaud") << 0 << 3;
    QTest::newRow("S caron") << QString::fromUtf8("š") << QByteArray("x\x8a") << 0 << 1;
    QTest::newRow("Y diaeresis") << QString::fromUtf8("ÿ") << QByteArray("x\x9f") << 0 << 1;
    QTest::newRow("Greek mu finds the micro sign") << QString::fromUtf8("μ") << QByteArray("5 \xb5s") << 0 << 2;
    QTest::newRow("character outside the code page") << QString::fromUtf8("ж") << QByteArray("?") << 0 << -1;
    QTest::newRow("euro sign") << QString::fromUtf8("€5") << QByteArray("costs \x80" "5") << 0 << 6;
    QTest::newRow("TAB") << "BOB\t" << QByteArray("Msg from bob\t\r\n") << 0 << 9;
    // A log is searched line by line: a text with a line end occurs nowhere.
    QTest::newRow("across CR LF") << "bob\r\nhi" << QByteArray("Msg from BOB\r\nhi\r\n") << 0 << -1;
    QTest::newRow("across LF") << "a\nb" << QByteArray("a\nb\n") << 0 << -1;
    QTest::newRow("a lone CR") << "\r" << QByteArray("a\rb") << 0 << -1;
}

void TstLogFiles::byteSearch()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, bytes);
    QFETCH(int, from);
    QFETCH(int, at);
    const CaselessPattern pattern(what);
    QCOMPARE(pattern.indexIn(bytes, from), qsizetype(at));
    if (from == 0)
        QCOMPARE(pattern.occursIn(bytes), at >= 0);
}

// Search All picks the log by its bytes and then marks the decoded text: both must agree on every
// pair of characters of the code page (a line end matching nothing), and on a text that no byte
// spells.
void TstLogFiles::byteSearchAgreesWithTextSearch()
{
    for (int n = 0; n < 256; ++n) {
        const QString needle = platform::cp1252::decode(QByteArray(1, char(n)));
        const CaselessPattern pattern(needle);
        const bool lineEnd = n == '\r' || n == '\n';
        for (int h = 0; h < 256; ++h) {
            const QByteArray hay(1, char(h));
            const bool text = !lineEnd && platform::cp1252::decode(hay).contains(needle, Qt::CaseInsensitive);
            if (pattern.occursIn(hay) != text)
                QFAIL(qPrintable(QStringLiteral("byte %1 in byte %2: bytes %3, text %4")
                                     .arg(n).arg(h).arg(pattern.occursIn(hay)).arg(text)));
        }
    }
    const QByteArray all = [] {
        QByteArray b;
        for (int i = 0; i < 256; ++i)
            b += char(i);
        return b;
    }();
    for (const QString &needle : {QString::fromUtf8("ж"), QString::fromUtf8("Ω"), QString::fromUtf8("ſ")}) {
        const bool text = platform::cp1252::decode(all).contains(needle, Qt::CaseInsensitive);
        QCOMPARE(CaselessPattern(needle).occursIn(all), text);
    }
}

// Longer texts over a small alphabet, so that matches, near misses and every skip length occur:
// each match from each start position is the text search's.
void TstLogFiles::byteSearchAgreesOnLongTexts()
{
    QRandomGenerator random(20260317);
    const auto pick = [&](int length) { return randomText(random, length); };
    for (int round = 0; round < 400; ++round) {
        const QByteArray hay = pick(random.bounded(0, 120));
        const QString text = platform::cp1252::decode(hay);
        const QString needle = platform::cp1252::decode(pick(random.bounded(1, 6)));
        const CaselessPattern pattern(needle);
        for (int from = 0; from <= hay.size(); ++from) {
            const qsizetype expected = text.indexOf(needle, from, Qt::CaseInsensitive);
            if (pattern.indexIn(hay, from) != expected)
                QFAIL(qPrintable(QStringLiteral("'%1' in '%2' from %3: %4, expected %5")
                                     .arg(needle, text).arg(from).arg(pattern.indexIn(hay, from)).arg(expected)));
        }
    }
}

// The last match of a text, for long texts where sixteen windows are tested at a time: each is the
// text search's, and so is the first from every start.
void TstLogFiles::lastMatchAgreesWithTextSearch()
{
    QRandomGenerator random(20261217);
    const auto pick = [&](int length) { return randomText(random, length); };
    for (int round = 0; round < 300; ++round) {
        const QByteArray hay = pick(random.bounded(0, 400));
        const QString text = platform::cp1252::decode(hay);
        const QString needle = platform::cp1252::decode(pick(random.bounded(1, 5)));
        const CaselessPattern pattern(needle);
        const char *last = pattern.findLast(hay.constData(), hay.constData() + hay.size());
        const qsizetype expected = text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
        QCOMPARE(last ? last - hay.constData() : -1, expected);
        for (int from = 0; from < hay.size(); from += 7)
            QCOMPARE(pattern.indexIn(hay, from), text.indexOf(needle, from, Qt::CaseInsensitive));
    }
    // Past the backward scan's block: a match at the start of a long text, and one across a block edge.
    const CaselessPattern word(QStringLiteral("Needle"));
    QByteArray big(200000, 'x');
    big.replace(0, 6, "NEEDLE");
    QCOMPARE(word.findLast(big.constData(), big.constData() + big.size()), big.constData());
    big.replace(big.size() - 65536 - 3, 6, "needle");
    QCOMPARE(word.findLast(big.constData(), big.constData() + big.size()), big.constData() + big.size() - 65539);
}

QTEST_GUILESS_MAIN(TstLogFiles)
#include "tst_logfiles.moc"
