// The search: marks in the shown log while typing and on opening a log, and Search All across
// the listed logs with its start rules and its "Not Found " state.
#include "logviewer/logfiles.h"
#include "logviewer/richtextbox.h"
#include "testviewer.h"

#include <QAccessible>
#include <QClipboard>
#include <QtTest>

using namespace logviewer;

Q_DECLARE_METATYPE(QList<logviewer::Span>)

namespace logviewer {
char *toString(const Span &s)
{
    return qstrdup(QByteArray::number(s.pos) + "+" + QByteArray::number(s.length));
}
}  // namespace logviewer

namespace {

// Pixels of the box drawn in the marks' red.
int redPixels(RichTextBox *box)
{
    const QImage image = box->viewport()->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    }
    return n;
}

// The screen lines of the box in which red is drawn (lines are a line spacing apart below the
// box's margin of 4 pixels).
int redLines(RichTextBox *box)
{
    const QImage image = box->viewport()->grab().toImage();
    const int spacing = box->fontMetrics().lineSpacing();
    QSet<int> lines;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90) {
                lines.insert((y - 4) / spacing);
                break;
            }
        }
    }
    return int(lines.size());
}

QList<Span> spans(std::initializer_list<std::pair<int, int>> list)
{
    QList<Span> out;
    for (const auto &[pos, length] : list)
        out.append({pos, length});
    return out;
}

}  // namespace

class TstSearch : public QObject {
    Q_OBJECT

private slots:
    void marks_data();
    void marks();
    void selectAndCopy();
    void scrolling_data();
    void scrolling();
    void eachEditReplacesTheMarks();
    void clearingRemovesEveryMark();
    void openingMarksAtOnce();
    void searchAll_data();
    void searchAll();
    void searchAllShowsTheFoundLog();
    void searchAllWithoutText();
    void searchAllSkipsUnreadableLogs();
    void pastedLineBreak_data();
    void pastedLineBreak();
};

void TstSearch::marks_data()
{
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QList<Span>>("marked");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("bands");   // screen lines drawn with marks; -1: any number

    QTest::newRow("no overlapping marks") << QStringList{"aaa"} << "aa" << spans({{0, 2}}) << "" << 1;
    QTest::newRow("case ignored") << QStringList{"07-04-25:01:05p:Msg from BOB\t"} << "msg"
                                  << spans({{16, 3}}) << "" << 1;
    QTest::newRow("inside words, on several lines")
        << QStringList{"Happy", "unhappy"} << "PPY" << spans({{2, 3}, {10, 3}}) << "" << 2;
    QTest::newRow("accented capitals") << QStringList{QString::fromUtf8("Café CAFÉ")}
                                       << QString::fromUtf8("café") << spans({{0, 4}, {5, 4}}) << "" << 1;
    QTest::newRow("no match") << QStringList{"Lunch at noon"} << "x" << spans({}) << "Not Found" << 0;

    // Long lines are laid out in pieces: a match that begins in one piece and ends in the next.
    QTest::newRow("match across the cut of a long line")
        << QStringList{QString(4093, 'x') + "needle" + QString(5000, 'x')} << "NEEDLE" << spans({{4093, 6}})
        << "" << 2;
    QTest::newRow("words of a long line")
        << QStringList{QString("lorem ipsum dolor ").repeated(600) + "end"} << "END" << spans({{10800, 3}})
        << "" << 1;
    QTest::newRow("overlapping text over the whole of a long line")
        << QStringList{QString(9001, 'a'), "aa"} << "aa" << spans({{0, 9000}, {9002, 2}}) << "" << -1;
    // The last match is brought into view.
    QStringList lines;
    int pos = 0;
    for (int i = 0; i < 500; ++i) {
        lines << (i == 400 ? QString("line 400 holds the target") : QString("line %1").arg(i));
        pos += i < 400 ? lines.last().size() + 1 : 0;
    }
    QTest::newRow("last match far down") << lines << "target" << spans({{pos + 19, 6}}) << "" << 1;
}

void TstSearch::marks()
{
    QFETCH(QStringList, log);
    QFETCH(QString, what);
    QFETCH(QList<Span>, marked);
    QFETCH(QString, label);
    QFETCH(int, bands);

    TestViewer t;
    t.writeLog("log090101120000.txt", log);
    t.start();
    RichTextBox *box = t.form().RichTextBox1;
    QCOMPARE(box->bytes(), fileBytes(t.logs("log090101120000.txt")));
    QCOMPARE(redPixels(box), 0);
    t.form().Text2->setText(what);
    QCOMPARE(box->marks(), marked);
    QCOMPARE(t.form().Label3->text(), label);
    // The marks are drawn, in view.
    QCOMPARE(redPixels(box) > 0, bands != 0);
    if (bands > 0)
        QCOMPARE(redLines(box), bands);
    QCOMPARE(t.form().Check1(), 1);
}

// Text of the box is selected with the mouse, all at once or by an assistive tool, and copied with
// its line breaks.
void TstSearch::selectAndCopy()
{
    TestViewer t;
    t.writeLog("log090101120000.txt", {"first line", "second line"});
    t.start();
    RichTextBox *box = t.form().RichTextBox1;
    QVERIFY(box->selectedText().isEmpty());
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    const int y = box->fontMetrics().lineSpacing() * 3 / 2 + 4;
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(box->viewport()->width() - 2, y));
    QCOMPARE(box->selectedText(), "first line\nsecond line");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box->selectedText(), "first line\nsecond line\n");
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), "first line\nsecond line\n");

    // Assistive tools read the text and select in it, line ends as '\n'.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(box);
    QVERIFY(access && access->textInterface());
    QCOMPARE(access->role(), QAccessible::EditableText);
    QVERIFY(access->state().readOnly);
    QCOMPARE(access->text(QAccessible::Value), "first line\nsecond line\n");
    QAccessibleTextInterface *text = access->textInterface();
    QCOMPARE(text->characterCount(), 23);
    QCOMPARE(text->text(6, 17), "line\nsecond");
    text->setSelection(0, 6, 17);
    QCOMPARE(box->selectedText(), "line\nsecond");
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(QPair(start, end), QPair(6, 17));
}

// The wheel (whole notches or a touchpad's fractions) and the keys scroll the box by screen lines.
void TstSearch::scrolling_data()
{
    QTest::addColumn<QList<int>>("wheel");   // angle deltas, one event each
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("first");          // the first line in view; -1: the last page

    QTest::newRow("one notch") << QList<int>{-120} << QList<int>{} << 3;
    QTest::newRow("two half notches") << QList<int>{-60, -60} << QList<int>{} << 3;
    QTest::newRow("down and back up") << QList<int>{-240, 120} << QList<int>{} << 3;
    QTest::newRow("not above the top") << QList<int>{360} << QList<int>{} << 0;
    QTest::newRow("Down, Down, Up") << QList<int>{} << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 1;
    QTest::newRow("End") << QList<int>{} << QList<int>{Qt::Key_End} << -1;
    QTest::newRow("End, then Home") << QList<int>{} << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
    QTest::newRow("not past the last page") << QList<int>{-120 * 400} << QList<int>{} << -1;
}

void TstSearch::scrolling()
{
    QFETCH(QList<int>, wheel);
    QFETCH(QList<int>, keys);
    QFETCH(int, first);
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QString("line %1").arg(i);
    TestViewer t;
    t.writeLog("log090101120000.txt", lines);
    t.start();
    RichTextBox *box = t.form().RichTextBox1;
    QWidget *view = box->viewport();
    for (int delta : wheel) {
        const QPointF at(10, 10);
        QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
    }
    box->setFocus();
    for (int key : keys)
        QTest::keyClick(box, Qt::Key(key));

    // The last page ends with the empty line after the last line end.
    const int shown = (view->height() - 4) / box->fontMetrics().lineSpacing();
    if (first < 0)
        first = 301 - shown;
    const int y = 4 + box->fontMetrics().lineSpacing() / 2;
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(2, y));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(view->width() - 2, y));
    QCOMPARE(box->selectedText(), QString("line %1").arg(first));
}

// The marks follow the text as it is typed and erased.
void TstSearch::eachEditReplacesTheMarks()
{
    TestViewer t;
    t.writeLog("log090101120000.txt", {"abc ab a"});
    t.start();
    Form1 &f = t.form();
    const struct {
        QString keys;
        QList<Span> marked;
        QString label;
    } steps[] = {
        {"a", spans({{0, 1}, {4, 1}, {7, 1}}), ""},
        {"b", spans({{0, 2}, {4, 2}}), ""},
        {"c", spans({{0, 3}}), ""},
        {"d", spans({}), "Not Found"},
    };
    for (const auto &s : steps) {
        QTest::keyClicks(f.Text2, s.keys);
        QCOMPARE(f.RichTextBox1->marks(), s.marked);
        QCOMPARE(f.Label3->text(), s.label);
    }
    QTest::keyClick(f.Text2, Qt::Key_Backspace);
    QCOMPARE(f.RichTextBox1->marks(), spans({{0, 3}}));
    QVERIFY(f.Label3->text().isEmpty());
}

void TstSearch::clearingRemovesEveryMark()
{
    TestViewer t("three");
    t.start();
    Form1 &f = t.form();
    t.type("zz");
    QCOMPARE(f.Label3->text(), "Not Found");
    f.Text2->clear();
    QVERIFY(f.Label3->text().isEmpty());
    QCOMPARE(f.Check1(), 0);

    t.type("log");
    QCOMPARE(f.RichTextBox1->marks().size(), 1);
    QVERIFY(redPixels(f.RichTextBox1) > 0);
    f.Text2->selectAll();
    QTest::keyClick(f.Text2, Qt::Key_Delete);
    QVERIFY(f.RichTextBox1->marks().isEmpty());
    QVERIFY(f.Label3->text().isEmpty());
    // The box's text is black again.
    QCOMPARE(redPixels(f.RichTextBox1), 0);
}

// With a search text in the box, opening another log marks its matches at once, and a log without
// them shows "Not Found".
void TstSearch::openingMarksAtOnce()
{
    TestViewer t("three");
    t.start();
    Form1 &f = t.form();
    t.type("BOB");
    QCOMPARE(f.RichTextBox1->marks(), spans({{56, 3}}));   // in the running log's second entry
    t.clickRow(1);
    QCOMPARE(f.RichTextBox1->marks(), spans({{25, 3}}));
    QVERIFY(f.Label3->text().isEmpty());
    t.clickRow(2);
    QVERIFY(f.RichTextBox1->marks().isEmpty());
    QCOMPARE(f.Label3->text(), "Not Found");
}

// Rows of the "search" fixture, newest first: 0 and 1 hold "beta", 2 (the last) holds "alpha".
// Each click gives "row check2 label" with the row selected and shown afterwards.
void TstSearch::searchAll_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("selected");   // -1: none, after Refresh
    QTest::addColumn<QStringList>("clicks");

    QTest::newRow("only in the last row, begins again at the first")
        << "alpha" << 0 << QStringList{"2 0 ", "2 0 "};
    QTest::newRow("first and second, then Not Found, then from the first")
        << "BETA" << 0 << QStringList{"0 1 ", "1 1 ", "2 0 Not Found ", "0 1 "};
    QTest::newRow("begins at the selected row itself") << "beta" << 1 << QStringList{"1 1 ", "2 0 Not Found "};
    QTest::newRow("last row selected begins at the first") << "beta" << 2 << QStringList{"0 1 "};
    QTest::newRow("nowhere") << "gamma" << 0 << QStringList{"2 0 Not Found ", "2 0 Not Found "};
    QTest::newRow("no row selected begins at the first") << "beta" << -1 << QStringList{"0 1 ", "1 1 "};
}

void TstSearch::searchAll()
{
    QFETCH(QString, what);
    QFETCH(int, selected);
    QFETCH(QStringList, clicks);

    TestViewer t("search");
    t.start();
    Form1 &f = t.form();
    if (selected < 0)
        f.refresh->click();
    else
        t.clickRow(selected);
    t.type(what);
    for (const QString &expected : clicks) {
        f.GlyphButton1->click();
        const QString got = QStringLiteral("%1 %2 %3").arg(f.selectedRow()).arg(f.Check2).arg(f.Label3->text());
        QCOMPARE(got, expected);
        QCOMPARE(f.filename, f.rowPath(f.selectedRow()));
        QCOMPARE(f.RichTextBox1->bytes(), fileBytes(f.filename));
        QCOMPARE(f.RichTextBox1->marks().isEmpty(), expected.endsWith("Not Found "));
    }
    QVERIFY(t.dialogs->shown.isEmpty());
}

// The found log becomes the shown log: its name line, date, delete button and marks; opening a
// row afterwards starts the next Search All there.
void TstSearch::searchAllShowsTheFoundLog()
{
    TestViewer t("three");
    t.start();
    Form1 &f = t.form();
    t.clickRow(1);
    t.type("coffee");
    QCOMPARE(f.Label3->text(), "Not Found");
    f.GlyphButton1->click();
    QCOMPARE(f.selectedRow(), 2);
    QCOMPARE(f.Label1->text(), " Messages in log file: log080105090000.txt");
    QCOMPARE(f.curlog, "log080105090000.txt");
    QCOMPARE(f.logname, "Jan 05, 08 (Sat) 09:00 am");
    QVERIFY(f.deletefile->isEnabled());
    QVERIFY(f.Label3->text().isEmpty());
    QCOMPARE(f.RichTextBox1->marks(), spans({{30, 6}}));

    // Found in the running log: it cannot be deleted.
    f.Text2->setText("running");
    t.clickRow(0);
    QCOMPARE(f.Check2, 0);
    f.GlyphButton1->click();
    QCOMPARE(f.selectedRow(), 0);
    QCOMPARE(f.logname, "Current Log");
    QVERIFY(!f.deletefile->isEnabled());
    QCOMPARE(f.Check2, 1);
    t.clickRow(1);
    QCOMPARE(f.Check2, 0);
}

void TstSearch::searchAllWithoutText()
{
    TestViewer t("search");
    t.start();
    Form1 &f = t.form();
    const QString shown = f.RichTextBox1->text();
    f.GlyphButton1->click();
    QCOMPARE(f.selectedRow(), 0);
    QCOMPARE(f.RichTextBox1->text(), shown);
    QCOMPARE(f.Check2, 0);
    QVERIFY(f.Label3->text().isEmpty());
}

// A log that is gone by the time Search All reaches it is passed over; a last row that is gone is
// reported when nothing was found, and leaves the list.
void TstSearch::searchAllSkipsUnreadableLogs()
{
    TestViewer t("search");
    t.start();
    Form1 &f = t.form();
    t.type("a");
    QVERIFY(QFile::remove(t.logs("log090102120000.txt")));
    f.GlyphButton1->click();   // "a" is in "beta" of the first row
    QCOMPARE(f.selectedRow(), 0);
    f.GlyphButton1->click();
    QCOMPARE(f.selectedRow(), 2);
    QCOMPARE(f.Check2, 0);
    QVERIFY(t.dialogs->shown.isEmpty());

    QVERIFY(QFile::remove(t.logs("log090101120000.txt")));
    f.Text2->setText("nowhere");
    f.GlyphButton1->click();
    QCOMPARE(f.selectedRow(), -1);
    QCOMPARE(f.rowCount(), 2);
    QCOMPARE(f.Label3->text(), "Not Found ");
    QCOMPARE(t.dialogs->texts(), QStringList({"Log file no longer exists\r\n" + t.logs("log090101120000.txt")}));
    QVERIFY(f.RichTextBox1->isEmpty());
    QVERIFY(!f.deletefile->isEnabled());
}

// A search text with a line break, pasted into the search box, is found nowhere: not in the shown
// log and not by Search All, though a log holds its lines one after the other. A text of one line
// is still found and marked.
void TstSearch::pastedLineBreak_data()
{
    QTest::addColumn<QByteArray>("log");   // the second row's; the first and the last hold neither line
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("click");    // "row check2 label" after Search All
    QTest::addColumn<QList<Span>>("marked");

    const QByteArray crlf = "12-16-26:09:00a:  Msg from BOB\t\r\nsee you\r\nat five\r\n---\r\n";
    QTest::newRow("CR LF") << crlf << "see you\r\nat five" << "2 0 Not Found " << spans({});
    QTest::newRow("LF in an LF-only log") << QByteArray("a\nb\n") << "a\nb" << "2 0 Not Found " << spans({});
    QTest::newRow("a lone CR in log and text")
        << QByteArray("x\r\nsee you\rat five\r\n") << "see you\rat five" << "2 0 Not Found " << spans({});
    QTest::newRow("a trailing line break") << crlf << "at five\r\n" << "2 0 Not Found " << spans({});
    QTest::newRow("a line break alone") << crlf << "\n" << "2 0 Not Found " << spans({});
    QTest::newRow("one line is found") << crlf << "AT FIVE" << "1 1 " << spans({{40, 7}});
    QTest::newRow("one line of an LF-only log") << QByteArray("a\nb\n") << "b" << "1 1 " << spans({{2, 1}});
}

void TstSearch::pastedLineBreak()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, pasted);
    QFETCH(QString, click);
    QFETCH(QList<Span>, marked);

    TestViewer t;
    t.writeLog("logtemp.txt", {"12-17-26:09:00a:  Tavix IM Started."});
    QFile f(t.logs("log261216090000.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(log);
    f.close();
    t.writeLog("log261215090000.txt", {"12-15-26:09:00a:  Tavix IM Started."});
    t.start();
    Form1 &form = t.form();
    QCOMPARE(form.selectedRow(), 0);

    QGuiApplication::clipboard()->setText(pasted);
    form.Text2->setFocus();
    QTest::keyClick(form.Text2, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.Text2->text(), pasted);
    QCOMPARE(form.Label3->text(), "Not Found");   // the running log holds neither
    QVERIFY(form.RichTextBox1->marks().isEmpty());

    QTest::mouseClick(form.GlyphButton1, Qt::LeftButton);
    QCOMPARE(QStringLiteral("%1 %2 %3").arg(form.selectedRow()).arg(form.Check2).arg(form.Label3->text()), click);
    QCOMPARE(form.RichTextBox1->marks(), marked);
    QCOMPARE(form.RichTextBox1->bytes(), logBytes(fileBytes(form.rowPath(form.selectedRow()))));
}

QTEST_MAIN(TstSearch)
#include "tst_search.moc"
