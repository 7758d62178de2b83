// The log viewer driven as an assistive tool drives it: the search text through its editable
// text, the buttons through their press action, and the shown log read through its accessible
// text: the marks as runs of attributes, the text, positions and boundaries as on the whole text.
#include "logviewer/logfiles.h"
#include "logviewer/richtextbox.h"
#include "logviewer/stringtext.h"
#include "platform/codec.h"
#include "testviewer.h"

#include "tests/common/accessible.h"

#include <QtTest>

using namespace logviewer;

namespace {

// A run of text as an assistive tool reads it: its characters and its attributes.
struct Run {
    int start = 0, end = 0;
    QString attributes;
};

// Every run of the text, from the first character to the last; neighbouring runs with the same
// attributes read as one. Fails the test where a run does not hold the offset asked for.
QList<Run> runs(QAccessibleTextInterface *text)
{
    QList<Run> out;
    for (int offset = 0; offset < text->characterCount();) {
        Run run;
        run.attributes = text->attributes(offset, &run.start, &run.end);
        if (run.start > offset || run.end <= offset) {
            QTest::qFail(qPrintable(QStringLiteral("no run holds offset %1 (%2 to %3)")
                                        .arg(offset).arg(run.start).arg(run.end)),
                         __FILE__, __LINE__);
            return {};
        }
        if (!out.isEmpty() && out.last().end == run.start && out.last().attributes == run.attributes)
            out.last().end = run.end;
        else
            out.append(run);
        offset = run.end;
    }
    return out;
}

QString describe(const QList<Run> &list)
{
    QStringList parts;
    for (const Run &r : list)
        parts << QStringLiteral("%1-%2").arg(r.start).arg(r.end);
    return parts.join(u' ');
}

}  // namespace

class TestAccessible : public QObject {
    Q_OBJECT
private slots:
    void marksReadAsAttributes_data();
    void marksReadAsAttributes();
    void textAsOnTheWholeText_data();
    void textAsOnTheWholeText();

    void searchAndDeleteWithoutTheMouse()
    {
        TestViewer t("three");
        t.start();
        Form1 &f = t.form();
        t.clickRow(1);
        QVERIFY(accessible::setText(f.Text2, "coffee"));
        QCOMPARE(f.Label3->text(), "Not Found");   // the shown log is searched as the text changes
        QVERIFY(accessible::press(f.GlyphButton1));
        QTRY_COMPARE_WITH_TIMEOUT(f.selectedRow(), 2, 10000);
        QVERIFY(!f.RichTextBox1->marks().isEmpty());

        const QString shown = f.filename;
        QVERIFY(accessible::press(f.deletefile));   // the question is answered Yes
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(shown), 10000);
        QCOMPARE(t.dialogs->shown.first().text, "Are you sure?\r\n" + shown);
    }
};

// The marks of the typed search text, read through the box's accessible text: the marked runs
// are red and bold as drawn, they are the box's marks and nothing else is.
void TestAccessible::marksReadAsAttributes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QList<int>>("marked");   // start and end of each marked run, in order

    const QString longLine = QString(4093, u'x') + QStringLiteral("needle") + QString(900, u'x');
    QTest::newRow("a word on several lines")
        << QStringList{"Lunch at noon?", "---", "LUNCH is late", "no food"} << "lunch" << QList<int>{0, 5, 19, 24};
    QTest::newRow("at a line's end and the next line's start")
        << QStringList{"more coffee", "coffee now"} << "Coffee" << QList<int>{5, 11, 12, 18};
    QTest::newRow("touching marks read as one") << QStringList{"aaaa b"} << "aa" << QList<int>{0, 4};
    QTest::newRow("overlapping matches: the marked ones")
        << QStringList{"ababa aba"} << "aba" << QList<int>{0, 3, 6, 9};
    QTest::newRow("accented capitals") << QStringList{"un ÉTÉ chaud"} << QString::fromUtf8("été")
                                       << QList<int>{3, 6};
    QTest::newRow("across the cut of a long line") << QStringList{"x", longLine} << "NEEDLE" << QList<int>{4095, 4101};
    QTest::newRow("nothing found") << QStringList{"Lunch at noon?"} << "dinner" << QList<int>{};
    const QChar nul(0);
    QTest::newRow("NUL bytes before and between the marks")
        << QStringList{"Msg from BOB" + QString(2, nul) + "coffee?", QString(3, nul) + "COFFEE" + nul}
        << "coffee" << QList<int>{14, 20, 25, 31};
}

void TestAccessible::marksReadAsAttributes()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, what);
    QFETCH(QList<int>, marked);
    TestViewer t;
    t.writeLog("log090101120000.txt", lines);
    t.start();
    Form1 &f = t.form();
    t.clickRow(0);
    QVERIFY(accessible::setText(f.Text2, what));

    QAccessibleTextInterface *text = accessible::of(f.RichTextBox1)->textInterface();
    QVERIFY(text);
    // The whole text as the bus carries it, which ends a text at U+0000: every character is there.
    const QString whole = text->text(0, text->characterCount());
    QCOMPARE(whole.size(), text->characterCount());
    QVERIFY(!whole.contains(QChar(0)));
    QCOMPARE(accessible::of(f.RichTextBox1)->text(QAccessible::Value), whole);
    const QList<Run> all = runs(text);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!all.isEmpty());
    QCOMPARE(all.last().end, text->characterCount());
    QList<Run> red;
    for (const Run &r : all) {
        const bool bold = r.attributes.contains("font-weight:bold;");
        const bool isRed = r.attributes.contains("color:rgb(255,0,0);");
        QVERIFY2(bold == isRed, qPrintable(r.attributes));
        QVERIFY2(bold || (r.attributes.contains("font-weight:normal;") && r.attributes.contains("color:rgb(0,0,0);")),
                 qPrintable(r.attributes));
        if (bold)
            red << r;
    }
    QList<Run> expected;
    for (int i = 0; i + 1 < marked.size(); i += 2)
        expected.append({marked[i], marked[i + 1], QString()});
    QCOMPARE(describe(red), describe(expected));
    // The box's own marks, and the marked text is the search text.
    QList<Run> boxMarks;
    for (const Span &span : f.RichTextBox1->marks())
        boxMarks.append({span.pos, span.pos + span.length, QString()});
    QCOMPARE(describe(red), describe(boxMarks));
    for (const Run &r : red)
        QCOMPARE(text->text(r.start, r.end).size() % what.size(), 0);
    if (!red.isEmpty())
        QVERIFY(text->text(red.first().start, red.first().end).startsWith(what, Qt::CaseInsensitive));

    // At the end of the text a reader is told the last character's run.
    int start = -1, end = -1;
    QCOMPARE(text->attributes(text->characterCount(), &start, &end), all.last().attributes);
    QCOMPARE(end, text->characterCount());
}

// The box answers from its line index what the whole text answers: the text, the number of
// characters, selections by position, and characters, words, sentences and lines before, at and
// after each offset.
void TestAccessible::textAsOnTheWholeText_data()
{
    QTest::addColumn<QByteArray>("log");
    QByteArray words;
    for (int i = 0; i < 900; ++i)
        words += "word" + QByteArray::number(i) + (i % 7 ? " " : ". ");
    QTest::newRow("log entries") << QByteArray("12-31-09:11:58p:Msg from BOB\t\r\nLunch? Yes.\r\n---\r\n");
    QTest::newRow("empty lines, LF and lone CR, no last line end") << QByteArray("\r\n\r\na\nb\rc\r\n\r\nend");
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9 \x80 \x93x\x94\r\n\xc9t\xe9\r\n");
    QTest::newRow("a long line cut in pieces") << QByteArray("first\r\n") + words + "\r\nlast\r\n";
    QTest::newRow("a line of one word longer than a piece") << QByteArray("a\r\n") + QByteArray(9000, 'x') + "\r\nb";
    QTest::newRow("words far apart, lines without words between")
        << QByteArray("hello there\r\n") + QByteArray("---\r\n").repeated(40) + "world\r\n";
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("NUL bytes") << QByteArray("\0a\0\0b c\r\n\0\r\nwords. \0\0 more\0", 27);
}

void TestAccessible::textAsOnTheWholeText()
{
    QFETCH(QByteArray, log);
    RichTextBox box;
    box.resize(300, 200);
    box.setLog(log);
    QAccessibleTextInterface *text = accessible::of(&box)->textInterface();
    QVERIFY(text);
    // U+0000, which the accessibility bus cannot carry, reads as U+FFFD.
    const QString plain =
        platform::cp1252::decode(logBytes(log)).replace("\r\n", "\n").replace(QChar(0), QChar(0xFFFD));
    // The whole text with Qt's own rules for boundaries, as the box answered before it kept a
    // line index: the reference for the box's answers.
    const logviewer::StringText whole(plain);
    const int n = int(plain.size());
    QCOMPARE(text->characterCount(), n);
    QCOMPARE(accessible::of(&box)->text(QAccessible::Value), plain);

    // Every offset of a short text; on a long one every 37th and those around the pieces' cuts.
    QList<int> offsets;
    for (int at = -3; at <= n + 2; at += n > 600 ? 37 : 1)
        offsets << at;
    for (int cut = 4096; cut < n; cut += 4096)
        for (int at = cut - 260; at < cut + 260; at += 5)
            offsets << at;
    offsets << n - 1 << n << -1 << -2;

    for (int a : offsets) {
        for (int len : {-1, 0, 1, 2, 9, 1000}) {
            if (text->text(a, a + len) != plain.mid(a, len))
                QFAIL(qPrintable(QStringLiteral("text(%1, %2)").arg(a).arg(a + len)));
        }
        if (a >= 0 && a <= n) {
            const int b = std::min(n, a + 5);
            text->setSelection(0, a, b);
            QCOMPARE(box.selectedText(), plain.mid(a, b - a));
            int s = -1, e = -1;
            text->selection(0, &s, &e);
            QCOMPARE(QPair(s, e), QPair(a < b ? a : 0, a < b ? b : 0));
            text->setCursorPosition(a);
            QCOMPARE(text->cursorPosition(), a);
        }
        for (auto type : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                          QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
            // -2 is the cursor's offset, -1 the end of the text.
            const int at = a == -2 ? text->cursorPosition() : a == -1 ? n : a;
            int s1 = 0, e1 = 0, s2 = 0, e2 = 0;
            const auto check = [&](const char *what, const QString &got, const QString &expected) {
                if (got == expected && s1 == s2 && e1 == e2)
                    return true;
                QTest::qFail(qPrintable(QStringLiteral("%1 %2 at %3: \"%4\" %5-%6, expected \"%7\" %8-%9")
                                         .arg(what).arg(int(type)).arg(a).arg(got).arg(s1).arg(e1)
                                         .arg(expected).arg(s2).arg(e2)),
                             __FILE__, __LINE__);
                return false;
            };
            // Qt's own word and sentence at an offset never return at the text's end, nor at its
            // start where no item begins there: at those two the item must hold the offset.
            const bool own = (type == QAccessible::WordBoundary || type == QAccessible::SentenceBoundary)
                             && (at <= 0 || at >= n);
            if (!check("before", text->textBeforeOffset(a, type, &s1, &e1), whole.textBeforeOffset(at, type, &s2, &e2))
                || !check("after", text->textAfterOffset(a, type, &s1, &e1), whole.textAfterOffset(at, type, &s2, &e2))
                || !check("at", text->textAtOffset(a, type, &s1, &e1),
                          own ? (s2 = s1, e2 = e1, plain.mid(s1, e1 - s1)) : whole.textAtOffset(at, type, &s2, &e2)))
                return;
            if (own && at >= 0 && at < n)
                QVERIFY2(s1 <= at && at < e1, qPrintable(QStringLiteral("%1 at %2: %3-%4").arg(int(type)).arg(a).arg(s1).arg(e1)));
            else if (own)
                QCOMPARE(QPair(s1, e1), QPair(-1, -1));
                return;
        }
    }
}

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
