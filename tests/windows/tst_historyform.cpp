// The history window: hist.dat as start-up reads it and the quit saves it (the stored body,
// quotes, the options line, a short file, the 100-row limit, an empty list), the 100 rows kept at
// every insertion, the thread colouring, recall into the main window and the recall window, the
// Options menu with its docking, and the buttons.
#include "lifehelpers.h"
#include "tests/common/uppercases.h"
#include "tests/support/clicks.h"

#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"

#include <QCheckBox>
#include <QTabBar>
#include <QTextCursor>
#include <QtTest>

namespace {

// Builds a received row of ten columns in the order the tests index them: 2 the direction, 3 the
// user, 4 the head, 5 the text, 6 the target, 7 the answer, and 9 the title the recall window
// takes. Only the direction, head and text vary between calls.
QStringList row(const QString &direction, const QString &head, const QString &text)
{
    return {"20260304130000", "03/04/26 01:00 pm", direction, "Bob", head, text, "[PC1\\ALICE]", "answer", "", "Bob Msg 01:00 pm"};
}

// A row sent from the main window: user, text, tab and list index at sending.
QStringList sentRow(const QString &user, const QString &text, const QString &tab, const QString &index)
{
    // The head and target stay empty. Column 7 carries the tab and column 8 the list index, and
    // recall reads both back from there. For example, sentRow("SALES", "hi", "1", "2") asks for
    // the groups tab and row 2.
    return {"20260304130000", "03/04/26 01:00 pm", "To", user, "", text, "", tab, index, ""};
}

// The colour of every character of the box: 'b' black, 'r' red, '?' other; 'n' for a line break.
QString colours(const QTextEdit *box)
{
    // Has one letter for each character of toPlainText. That lines up with document positions
    // because every block separator takes one position and reads back as '\n'.
    QString out;
    const QString text = box->toPlainText();
    QTextCursor c(box->document());
    for (int i = 0; i < text.size(); ++i) {
        // A line break has no character format of its own, so it gets 'n' and no colour is read
        // for it.
        if (text[i] == QLatin1Char('\n')) {
            out += QLatin1Char('n');
            continue;
        }
        // A cursor's charFormat is the format of the character before it, so position i + 1 reads
        // character i.
        c.setPosition(i + 1);
        const QColor col = c.charFormat().foreground().color();
        // Only pure black and pure red get a letter. Any other colour gives '?', so the compared
        // string catches a stray colour.
        out += col == QColor(Qt::black) ? QLatin1Char('b') : col == QColor(255, 0, 0) ? QLatin1Char('r') : QLatin1Char('?');
    }
    return out;
}

// Whether `picture` is drawn somewhere in `image`: its opaque pixels, at one place.
bool containsImage(const QImage &image, const QImage &picture)
{
    // Both images are brought to one format, so pixel() values can be compared directly.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const QImage pic = picture.convertToFormat(QImage::Format_ARGB32);
    // Only offsets where the whole picture fits are tried. A picture larger than the image gives
    // no offset and so returns false.
    for (int y = 0; y + pic.height() <= img.height(); ++y) {
        for (int x = 0; x + pic.width() <= img.width(); ++x) {
            bool same = true;
            // Translucent pixels are skipped, because their drawn colour depends on the background
            // under them. A picture with no opaque pixel therefore matches at the first offset
            // tried.
            for (int py = 0; same && py < pic.height(); ++py)
                for (int px = 0; same && px < pic.width(); ++px)
                    if (qAlpha(pic.pixel(px, py)) == 255)
                        same = img.pixel(x + px, y + py) == pic.pixel(px, py);
            if (same)
                return true;
        }
    }
    return false;
}

// groups.txt: the name lines of slots 0.. (the rest free), then the member lines.
QStringList groupsFile(const QStringList &names, const QStringList &members)
{
    // There are always ten name lines. names.value(k) yields an empty name past the end of the
    // list, so groupsFile({"A", "B"}, m) gives slots 0 and 1 named and slots 2 to 9 free, followed
    // by m.
    QStringList lines;
    for (int k = 0; k < 10; ++k)
        lines << GroupsForm::nameTag(k) + names.value(k);
    return lines + members;
}

// With selectedOnly false, this gives every item's text in list order. With it true, only the
// selected items' texts.
QStringList texts(const QListWidget *list, bool selectedOnly)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (!selectedOnly || list->item(i)->isSelected())
            out << list->item(i)->text();
    return out;
}

// A started client (the housekeeping timer stopped) whose history window docks: 6000 x 3000 twips.
void startDocking(TestClient &t)
{
    // The settings file is written before the start, so start-up reads it.
    t.writeLines(QStringLiteral("settings.txt"), life::settingsFile());
    life::start(t);
    t.main().Timer1.stop();
    // At 15 twips a pixel, as the docking checks below reckon, 400 x 200 pixels gives the history
    // window a known size.
    t.client->historyfrm->resize(400, 200);
}

}  // namespace

// Every TestClient of a test is built on the one segment member. A client's sends show up in
// segment.sent, and recipients() reads them back.
class TestHistoryForm : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // "see you" typed and Send clicked; the recipients of what went over the segment.
    QString typedAndSent(FrmMain &m)
    {
        QTest::keyClicks(m.messagetext, QStringLiteral("see you"));
        return sendClicked(m);
    }

    // Send clicked; the recipients of what went over the segment.
    QString sendClicked(FrmMain &m)
    {
        // Clearing first means only this Send's recipients are returned, not those of an earlier
        // send in the same test.
        segment.sent.clear();
        QTest::mouseClick(m.sendbtn, Qt::LeftButton);
        return recipients(segment);
    }

    // The history window shown, its last row clicked and double-clicked as the user recalls it;
    // false when the window was not exposed.
    static bool recallLastRow(HistoryForm &h)
    {
        h.show();
        // The mouse clicks need a mapped window. The caller QVERIFYs the false case, so the test
        // fails instead of clicking blindly.
        if (!QTest::qWaitForWindowExposed(&h))
            return false;
        // addRow appends, and the oldest row is the first one dropped, so the last row is the one
        // just sent. It is clicked first to select it, then double-clicked to recall it.
        const QPoint at = h.ListView1->visualItemRect(h.ListView1->topLevelItem(h.rowCount() - 1)).center();
        QTest::mouseClick(h.ListView1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(h.ListView1->viewport(), Qt::LeftButton, {}, at);
        return true;
    }

private slots:
    void rowsSurviveASaveAndALoad_data()
    {
        // Each row is saved by one client and loaded by another, and the body field's text is
        // checked as written.
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("stored");   // the stored body field, as written
        // A "To" row stores the trimmed text with no leading blank: "  hello  " becomes "hello".
        QTest::newRow("To: the text alone") << row("To", "", "  hello  ") << "\"hello\"";
        // The head, one blank, then the text, all in one quoted field.
        QTest::newRow("From: head, blank, text") << row("From", "BOB>", "hi") << "\"BOB> hi\"";
        // A "From" row keeps the blank even with no head. The stored field starts " plain".
        QTest::newRow("empty head") << row("From", "", "plain") << "\" plain\"";
        // Each double quote in the text is written as the \x04 character, so the field's own
        // quotes stay unambiguous. The comma is kept inside the quotes.
        QTest::newRow("quote and comma") << row("Replied to", "BOB>", "say \"yes\", then go")
                                         << QString("\"BOB> say \x04yes\x04, then go\"");
        // The body field spans lines. The third line of the file holds it only up to the first
        // break.
        QTest::newRow("line breaks") << row("From", "BOB>", "one\r\ntwo") << "\"BOB> one";
    }
    void rowsSurviveASaveAndALoad()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, stored);
        TestClient t(segment);
        HistoryForm &h = *t.client->historyfrm;
        // Distinct values 1, 0, 1 show the options line's order: ontop, minmain, anchor.
        h.ontop = 1;
        h.minmain = 0;
        h.anchor = 1;
        h.addRow(columns);
        h.Savebtn_Click();
        const QStringList lines = t.readLines(QStringLiteral("hist.dat"));
        // The first line is the row count with a blank on each side.
        QCOMPARE(lines.value(0), QStringLiteral(" 1 "));
        QCOMPARE(lines.value(1), QStringLiteral("1,0,1"));
        QVERIFY2(lines.value(2).contains(stored), qPrintable(lines.value(2)));
        // The file ends with the --END-- line followed by an empty line.
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({"--END--", ""}));

        // Twice over: an empty head never grows a blank.
        for (int round = 0; round < 2; ++round) {
            // A second client at another address loads the copy, so nothing from the saving
            // client's memory can carry over.
            TestClient u(segment, QStringLiteral("10.0.0.2"));
            QFile::copy(t.path(QStringLiteral("hist.dat")), u.path(QStringLiteral("hist.dat")));
            HistoryForm &g = *u.client->historyfrm;
            // This starts at 0 so the check below proves that the load sets ontop from the file.
            g.ontop = 0;
            g.loadbtn_Click();
            QCOMPARE(g.rowCount(), 1);
            QStringList expected = columns;
            // The save trims the text, so "  hello  " comes back as "hello". Every other column
            // must return unchanged, with the head split off again.
            expected[5] = expected[5].trimmed();
            QCOMPARE(g.row(0), expected);
            QCOMPARE(g.ontop, 1);
            QCOMPARE(g.minmain, 0);
            // The re-saved file is copied over the first one, so the next round loads what this
            // client wrote. A blank that grew per save would show on round two.
            g.Savebtn_Click();
            QFile::remove(t.path(QStringLiteral("hist.dat")));
            QFile::copy(u.path(QStringLiteral("hist.dat")), t.path(QStringLiteral("hist.dat")));
        }
    }

    void zeroRowsStillApplyTheOptions()
    {
        TestClient t(segment);
        // A count of 0 with options 1,1,0.
        t.writeLines(QStringLiteral("hist.dat"), {" 0 ", "1,1,0", "--END--", ""});
        HistoryForm &h = *t.client->historyfrm;
        // This row is present before the load. The load must replace the list, not add to it, so
        // the count below is 0.
        h.addRow(row("To", "", "old"));
        h.loadbtn_Click();
        QCOMPARE(h.rowCount(), 0);
        // The options line is applied even though no row follows it.
        QCOMPARE(h.ontop, 1);
        QCOMPARE(h.minmain, 1);
        QCOMPARE(h.anchor, 0);
    }

    void aShortFileKeepsTheRowsReadSoFar()
    {
        TestClient t(segment);
        // The count claims three rows, but the second row stops after six fields and the file ends
        // with no --END--. Only the complete first row is kept.
        t.writeLines(QStringLiteral("hist.dat"),
                     {" 3 ", "0,1,1", R"("1","d","To","Bob","","one","","0","0","")",
                      R"("2","d","To","Bob","","two")"});
        HistoryForm &h = *t.client->historyfrm;
        h.loadbtn_Click();
        QCOMPARE(h.rowCount(), 1);
        QCOMPARE(h.row(0).value(5), QStringLiteral("one"));
    }

    void saveKeepsTheNewest100AndAnEmptyListKeepsTheFile()
    {
        TestClient t(segment);
        HistoryForm &h = *t.client->historyfrm;
        // No file yet: an empty history is written, with the options.
        h.Savebtn_Click();
        // With no file yet, even an empty list writes one: a count of 0, the options 0,1,1,
        // --END--, and CRLF line ends.
        QCOMPARE(t.readBytes(QStringLiteral("hist.dat")), QByteArray(" 0 \r\n0,1,1\r\n--END--\r\n\r\n"));
        // The list keeps 100 rows, so of "0" to "100", "0" is dropped.
        for (int i = 0; i < 101; ++i)
            h.addRow(row("To", "", QString::number(i)));
        h.Savebtn_Click();
        const QStringList lines = t.readLines(QStringLiteral("hist.dat"));
        QCOMPARE(lines.value(0), QStringLiteral(" 100 "));
        // The third line of the file is the oldest kept row, "1". Line index 101 (2 + 99) is the
        // newest, "100".
        QVERIFY(lines.value(2).contains(QStringLiteral(",\"1\",")));
        QVERIFY(lines.value(101).contains(QStringLiteral(",\"100\",")));
        // Once a file exists, saving an empty list leaves it as it was. Compare the first save
        // above, which wrote a file because none existed.
        h.ListView1->clear();
        h.Savebtn_Click();
        QCOMPARE(t.readLines(QStringLiteral("hist.dat")), lines);
    }

    void everyInsertionKeepsTheNewest100()
    {
        TestClient t(segment);
        HistoryForm &h = *t.client->historyfrm;
        for (int i = 0; i < 101; ++i)
            h.addRow(row("From", "BOB>", QString::number(i)));
        QCOMPARE(h.rowCount(), 100);
        QCOMPARE(h.row(0).value(5), QStringLiteral("1"));
        // CurrentItem counts from 1. After 101 insertions it points at the 100th row, the newest,
        // and the message box shows that row's head and text.
        QCOMPARE(h.CurrentItem, 100);
        QCOMPARE(h.message->toPlainText(), QStringLiteral("BOB> 100"));
        // The file keeps its own cap: a long file loads its newest rows.
        QStringList lines = {" 150 ", "0,1,1"};
        for (int i = 0; i < 150; ++i)
            lines << QStringLiteral(R"("k","d","To","Bob","","%1","","0","0","")").arg(i);
        lines << "--END--" << "";
        t.writeLines(QStringLiteral("hist.dat"), lines);
        h.loadbtn_Click();
        // The load keeps the last 100 rows. Row 0 is 150 - 100 = "50" and row 99 is "149".
        QCOMPARE(h.rowCount(), 100);
        QCOMPARE(h.row(0).value(5), QStringLiteral("50"));
        QCOMPARE(h.row(99).value(5), QStringLiteral("149"));
    }

    void threadColouring_data()
    {
        QTest::addColumn<QString>("ownName");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("colours");   // one letter a character: b black, r red
        // The answer column holds the automatic reply. It is shown as a second line under the own
        // name.
        QStringList autoRep = row("Auto Rep to", "BOB>", "are you in?");
        autoRep[7] = "away";
        QTest::newRow("auto answer: the own line black")
            << "ALICE" << autoRep << "BOB> are you in?\nALICE> away"
            << QString(16, 'r') + 'n' + QString(11, 'b');
        // The own name is found in "alice> yes" whatever its letters, and that part is black (10
        // characters). Bob's parts stay red: 7 before the break and 8 after.
        QTest::newRow("thread: own parts black up to the other's name")
            << "ALICE" << row("From", "BOB>", "hi\r\nalice> yes\r\nBob> bye")
            << "BOB> hi\nalice> yes\nBob> bye" << QString(7, 'r') + 'n' + QString(10, 'b') + 'n' + QString(8, 'r');
        // With no line of the other's after it, the own part is not turned black. All 17
        // characters other than the break stay red.
        QTest::newRow("thread: an own part without the other's name after it stays red")
            << "ALICE" << row("From", "BOB>", "hi\r\nALICE> yes") << "BOB> hi\nALICE> yes" << QString(7, 'r') + 'n' + QString(10, 'r');
        // A sent row is shown as the own name, "> " and the text, all black: "ALICE> hello" is 12
        // characters.
        QTest::newRow("sent: all black") << "ALICE" << sentRow("Bob", "hello", "0", "0") << "ALICE> hello"
                                         << QString(12, 'b');
        // An empty own name must not be searched for, so the case checks that the call returns and
        // leaves everything red.
        QTest::newRow("no own name: all red, no hang")
            << "" << row("From", "BOB>", "hi") << "BOB> hi" << QString(7, 'r');
    }
    void threadColouring()
    {
        QFETCH(QString, ownName);
        QFETCH(QStringList, columns);
        QFETCH(QString, shown);
        QFETCH(QString, colours);
        TestClient t(segment);
        // The own name is taken from the main window's friendlyname box.
        t.main().friendlyname->setText(ownName);
        HistoryForm &h = *t.client->historyfrm;
        h.addRow(columns);
        QCOMPARE(h.message->toPlainText(), shown);
        QCOMPARE(::colours(h.message), colours);
        // After colouring, the cursor is left at the end of the text with nothing selected.
        QVERIFY(!h.message->textCursor().hasSelection());
        QCOMPARE(h.message->textCursor().position(), int(shown.size()));
    }

    // The own name in the code page's upper case: sent rows show it, and it is found in a thread
    // (its part black) whatever its letters.
    void ownNameKeepsItsLetters_data() { uppercases::addColumnsAndRows(); }
    void ownNameKeepsItsLetters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, upper);
        TestClient t(segment);
        // The own name is set in its upper-case form. A sent row shows it exactly so.
        t.main().friendlyname->setText(upper);
        HistoryForm &h = *t.client->historyfrm;
        h.addRow(sentRow("Bob", "hello", "0", "0"));
        QCOMPARE(h.message->toPlainText(), upper + "> hello");
        // The thread writes the name with the typed letters.
        h.addRow(row("From", "BOB>", "hi\r\n" + typed + "> yes\r\nBob> bye"));
        QCOMPARE(h.message->toPlainText(), "BOB> hi\n" + typed + "> yes\nBob> bye");
        // The black part is the typed name plus "> yes": typed.size() + 5 characters.
        QCOMPARE(::colours(h.message), QString(7, 'r') + 'n' + QString(typed.size() + 5, 'b') + 'n' + QString(8, 'r'));
    }

    void clickShowsTheSelectedRow()
    {
        TestClient t(segment);
        t.main().friendlyname->setText(QStringLiteral("ALICE"));
        HistoryForm &h = *t.client->historyfrm;
        h.addRow(row("From", "BOB>", "first"));
        h.addRow(sentRow("Bob", "second", "0", "0"));
        // Selecting the first row shows it. CurrentItem counts from 1, so it is 1, not 0.
        h.ListView1->setCurrentItem(h.ListView1->topLevelItem(0));   // as a click or an arrow key
        QCOMPARE(h.CurrentItem, 1);
        QCOMPARE(h.message->toPlainText(), QStringLiteral("BOB> first"));
        h.ListView1->clearSelection();
        // A click with no selection keeps the row shown before it.
        h.ListView1_Click();   // nothing selected: the shown row stays
        QCOMPARE(h.CurrentItem, 1);
    }

    void recallOfASentRow_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("selectedUsers");
        QTest::addColumn<int>("groupRow");   // -1: none
        // Carol is item 2 of allusers, while the stored index "1" would be Bob. The user is chosen
        // by name, not by index.
        QTest::newRow("users tab") << sentRow("Carol", "hi", "0", "1") << 0 << QStringList{"Carol"} << -1;
        // User names must match exactly, so "carol" selects nobody.
        QTest::newRow("users tab, exact name only") << sentRow("carol", "hi", "0", "1") << 0 << QStringList() << -1;
        QTest::newRow("groups tab") << sentRow("SALES", "hi", "1", "2") << 1 << QStringList() << 2;
        // The stored index 0 would be ACCOUNTING, yet SALES at row 2 is chosen: the group name
        // wins over the index.
        QTest::newRow("groups tab, the index another group's") << sentRow("SALES", "hi", "1", "0") << 1
                                                               << QStringList() << 2;
        // Group names match whatever their letters, unlike user names.
        QTest::newRow("groups tab, the name typed before a save") << sentRow("Sales", "hi", "1", "2") << 1
                                                                  << QStringList() << 2;
        // No group of that name means no selection, current row -1, and "Group PROJ X not found"
        // on the status line.
        QTest::newRow("groups tab, no group of that name") << sentRow("PROJ X", "hi", "1", "1") << 1
                                                           << QStringList() << -1;
        // A tab that is not a number falls to the users tab.
        QTest::newRow("tab not a number") << sentRow("Bob", "hi", "x", "0") << 0 << QStringList{"Bob"} << -1;
    }
    void recallOfASentRow()
    {
        QFETCH(QStringList, columns);
        QFETCH(int, tab);
        QFETCH(QStringList, selectedUsers);
        QFETCH(int, groupRow);
        TestClient t(segment);
        FrmMain &m = t.main();
        m.allusers->addItems({"Ann", "Bob", "Carol", "Dave", "Eve"});
        // Ann and Dave start selected. Recall must replace that selection, not add to it.
        m.allusers->item(0)->setSelected(true);
        m.allusers->item(3)->setSelected(true);
        for (const char *g : {"ACCOUNTING", "FRIENDS", "SALES"})
            m.List1->addItem(QString::fromLatin1(g) + QString(30, ' ') + QString::number(m.List1->count()));
        // Row 0 is current at first, so a group that is not found must clear it to -1.
        m.List1->setCurrentRow(0);
        // The main window starts hidden and marked minimized. Recall must show it, mark it "no",
        // and switch the history window's button to "Hide Main".
        m.minimized = QStringLiteral("yes");
        m.hide();
        HistoryForm &h = *t.client->historyfrm;
        h.showmain->setText(QStringLiteral("Show Main"));
        h.addRow(columns);
        h.ListView1_DblClick();

        QCOMPARE(m.composeText(), QStringLiteral("hi"));
        QCOMPARE(m.SSTab1->currentIndex(), tab);
        QCOMPARE(m.minimized, QStringLiteral("no"));
        QVERIFY(m.isVisible());
        QCOMPARE(h.showmain->text(), QStringLiteral("Hide Main"));
        if (tab == 0) {
            QCOMPARE(texts(m.allusers, true), selectedUsers);
        } else {
            QCOMPARE(m.List1->selectedItems().size(), groupRow < 0 ? 0 : 1);
            QCOMPARE(m.List1->currentRow(), groupRow);
            QCOMPARE(m.statustext->text(), groupRow < 0 ? "Group " + columns[3] + " not found" : QString());
        }
        // Recalling a sent row fills the main window and leaves the recall window closed.
        QVERIFY(!t.client->popuplast->isVisible());
    }

    // As the user does it: a message sent to FRIENDS by a click on the groups tab and Send, the
    // groups changed and saved, the row recalled by a double click and sent again by Send. The
    // group is found by its name wherever it stands now; a group that is gone chooses none (the
    // status line says so) and Send sends nothing.
    void recallChoosesTheGroupByName_data()
    {
        QTest::addColumn<QStringList>("groupsAfter");   // groups.txt once the groups changed
        QTest::addColumn<QString>("sentTo");            // where the recalled message goes
        QTest::addColumn<QString>("status");
        QTest::newRow("deleted, another group in its place")
            << groupsFile({"ACCOUNTING", "PROJ X", "SALES"}, {"[Group01member]=[PC4\\DAVE]", "[Group02member]=[PC5\\ERIN]",
                                                             "[Group03member]=[PC3\\CAROL]"})
            << "" << "Group FRIENDS not found";
        QTest::newRow("moved down by a new group")
            << groupsFile({"ACCOUNTING", "FRIENDS", "SALES", "AAA"},
                          {"[Group01member]=[PC4\\DAVE]", "[Group02member]=[PC2\\BOB]", "[Group03member]=[PC3\\CAROL]",
                           "[Group04member]=[PC5\\ERIN]"})
            << "[PC2\\BOB]" << "";
    }
    void recallChoosesTheGroupByName()
    {
        QFETCH(QStringList, groupsAfter);
        QFETCH(QString, sentTo);
        QFETCH(QString, status);
        TestClient t(segment);
        t.start(QStringLiteral("ALICE"));
        FrmMain &m = t.main();
        // The addresses listed for the names that allusers shows. A Send to a group reaches its
        // members through them.
        m.userlist = QStringList{"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL", "[PC4\\DAVE]=DAVE", "[PC5\\ERIN]=ERIN"};
        m.allusers->addItems({"Bob", "Carol", "Dave", "Erin"});
        t.writeLines(QStringLiteral("groups.txt"),
                     groupsFile({"ACCOUNTING", "FRIENDS", "SALES"}, {"[Group01member]=[PC4\\DAVE]", "[Group02member]=[PC2\\BOB]",
                                                                    "[Group03member]=[PC3\\CAROL]"}));
        t.client->groups->loadgroups_Click();
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));

        // With the groups tab and row 1 clicked, the Send goes to the member of FRIENDS, Bob's
        // address.
        clickTab(m.SSTab1, 1);
        clickRow(m.List1, 1);
        QCOMPARE(typedAndSent(m), QStringLiteral("[PC2\\BOB]"));

        t.writeLines(QStringLiteral("groups.txt"), groupsAfter);
        // The changed groups.txt is read back in, so recall sees the new order.
        t.client->groups->loadgroups_Click();   // as Save in the groups window does
        // Cleared, so the status checked below is the recall's alone.
        m.statustext->clear();

        QVERIFY(recallLastRow(*t.client->historyfrm));
        QCOMPARE(m.composeText(), QStringLiteral("see you"));
        QCOMPARE(m.SSTab1->currentIndex(), 1);
        QCOMPARE(m.List1->selectedItems().size(), sentTo.isEmpty() ? 0 : 1);
        if (!sentTo.isEmpty())
            QCOMPARE(GroupsForm::groupEntryName(m.List1->selectedItems().first()->text()), QStringLiteral("FRIENDS"));
        QCOMPARE(m.statustext->text(), status);

        // Send uses what recall chose. With no group chosen, nothing goes over the segment.
        QCOMPARE(sendClicked(m), sentTo);
        QCOMPARE(m.composeText().isEmpty(), !sentTo.isEmpty());   // nothing sent: the text stays
    }

    // As the user does it: a message sent to Bob by a click in the users list and Send; Bob
    // renames or signs off; Carol clicked; the row recalled by a double click and sent again by
    // Send. A user no longer listed under the row's name highlights nobody, the status line says
    // so and Send sends nothing.
    void recallOfASentRowWhoseUserLeft_data()
    {
        QTest::addColumn<QString>("presence");   // what Bob's desktop announces meanwhile
        QTest::addColumn<QString>("sentTo");     // where the recalled message goes
        QTest::addColumn<QString>("status");
        QTest::newRow("still listed") << "**-[PC2\\BOB]=BOB" << "[PC2\\BOB]" << "";
        QTest::newRow("renamed") << "**-[PC2\\BOB]=ROBERT" << "" << "User Bob not found";
        QTest::newRow("signed off") << "-**[PC2\\BOB]=BOB" << "" << "User Bob not found";
    }
    void recallOfASentRowWhoseUserLeft()
    {
        QFETCH(QString, presence);
        QFETCH(QString, sentTo);
        QFETCH(QString, status);
        TestClient t(segment);
        t.start(QStringLiteral("ALICE"));
        FrmMain &m = t.main();
        // The timer is stopped, so only the announcement below changes the users list.
        m.Timer1.stop();
        m.userlist = QStringList{"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL", "[PC4\\DAVE]=DAVE"};
        // The list is replaced with three known names, so row 0 is Bob.
        m.allusers->clear();
        m.allusers->addItems({"Bob", "Carol", "Dave"});
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));

        clickRow(m.allusers, 0);
        QCOMPARE(typedAndSent(m), QStringLiteral("[PC2\\BOB]"));

        // Bob's announcement for this case is received and handled before the recall.
        t.receive(presence);
        t.dispatchAll();
        // Carol's row is found by name, because the announcement may have changed the list.
        // Clicking her gives recall a selection to replace.
        clickRow(m.allusers, controls::findNoCase(m.allusers, QStringLiteral("Carol")));
        m.statustext->clear();

        QVERIFY(recallLastRow(*t.client->historyfrm));
        QCOMPARE(m.composeText(), QStringLiteral("see you"));
        QCOMPARE(m.SSTab1->currentIndex(), 0);
        // Carol is no longer selected: Bob alone, or nobody when he is not listed under that name.
        QCOMPARE(texts(m.allusers, true), sentTo.isEmpty() ? QStringList() : QStringList{"Bob"});
        QCOMPARE(m.statustext->text(), status);

        QCOMPARE(sendClicked(m), sentTo);
        QCOMPARE(m.composeText().isEmpty(), !sentTo.isEmpty());   // nothing sent: the text stays
        // The not-found message is still there after the failed Send.
        if (sentTo.isEmpty())
            QCOMPARE(m.statustext->text(), status);
    }

    void recallOfAReceivedOrAnsweredRow_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("beenSent");
        QTest::addColumn<QString>("label3");
        QTest::newRow("received, to all") << "From" << "[ALL]" << false << "(Sent to ALL)";
        QTest::newRow("replied") << "Replied to" << "Bob" << true << "";
        QTest::newRow("answered automatically") << "Auto Rep to" << "[PC1\\ALICE]" << true << "";
    }
    void recallOfAReceivedOrAnsweredRow()
    {
        QFETCH(QString, direction);
        QFETCH(QString, target);
        QFETCH(bool, beenSent);
        QFETCH(QString, label3);
        TestClient t(segment);
        // replytoall is set to 1 beforehand. The recalled window's Check1 is expected to show 1.
        t.client->settings->replytoall->setValue(1);
        HistoryForm &h = *t.client->historyfrm;
        QStringList r = row(direction, "BOB>", "lunch?");
        // The target column decides Label3: "(Sent to ALL)" for "[ALL]", otherwise empty.
        r[6] = target;
        // The answer column is shown in the recall window's temp box.
        r[7] = "yes, at one";
        h.addRow(r);
        h.ListView1_DblClick();
        PopupForm &last = *t.client->popuplast;
        QCOMPARE(last.punumber, QStringLiteral("10"));
        QCOMPARE(last.messagefrom->text(), QStringLiteral("Bob"));
        QCOMPARE(last.temp->toPlainText(), QStringLiteral("yes, at one"));
        QCOMPARE(last.message->toPlainText(), QStringLiteral("BOB> lunch?"));
        // The window title is taken from column 9 of the row.
        QCOMPARE(last.windowTitle(), QStringLiteral("Bob Msg 01:00 pm"));
        QCOMPARE(last.Label3->text(), label3);
        QCOMPARE(last.Check1->value(), 1);
        // beensent shows only for rows that were answered, by hand or automatically.
        QCOMPARE(last.beensent->isVisibleTo(&last), beenSent);
        QVERIFY(last.isVisible());
        // A received or answered row goes to the recall window, not into the main window's text.
        QVERIFY(t.main().composeText().isEmpty());
    }

    void optionsMenuMirrorsTheOptionsAndDocks()
    {
        TestClient t(segment);
        startDocking(t);
        FrmMain &m = t.main();
        HistoryForm &h = *t.client->historyfrm;
        // The setters are used so the menu marks start in step with the values.
        h.setAnchor(0);
        h.setMinmain(0);
        QVERIFY(!h.mnuoptions[1]->isChecked());
        // Clicking item 1 toggles minmain and its mark together.
        h.mnuoptions_Click(1);
        QCOMPARE(h.minmain, 1);
        QVERIFY(h.mnuoptions[1]->isChecked());

        // Anchoring with no room under the main window: the main window goes 400 twips above the
        // screen bottom and the history window right above it.
        const int screenH = m.screenHeightTwips();
        // Only 3000 twips are left under the main window, so the history window cannot hang below
        // it.
        m.setTop(screenH - 3000);
        h.move(10, 10);
        h.mnuoptions[2]->trigger();   // as the menu does it
        QCOMPARE(h.anchor, 1);
        QVERIFY(h.mnuoptions[2]->isChecked());
        const int mainH = m.height() * 15;
        // The main window's top is screen height minus its height minus 400, rounded down to whole
        // pixels. With 16200 and 4500 twips, 11300 / 15 = 753 pixels, giving 11295.
        QCOMPARE(m.Top(), ((screenH - mainH - 400) / 15) * 15);
        // The history window's bottom meets the main window's top: its y is the main top minus its
        // own height, rounded to pixels.
        QCOMPARE(h.frameGeometry().y() * 15, ((m.Top() - h.frameGeometry().height() * 15) / 15) * 15);
        // The right edges line up: x is the main window's right edge minus the history window's
        // width.
        QCOMPARE(h.frameGeometry().x() * 15, ((m.Left() + m.width() * 15 - h.frameGeometry().width() * 15) / 15) * 15);

        // Item 0 toggles ontop, and each toggle sets or clears the stay-on-top window flag.
        h.mnuoptions_Click(0);
        QCOMPARE(h.ontop, 1);
        QVERIFY(h.windowFlags() & Qt::WindowStaysOnTopHint);
        h.mnuoptions_Click(0);
        QVERIFY(!(h.windowFlags() & Qt::WindowStaysOnTopHint));
        // The options line of the file sets the marks as well.
        t.writeLines(QStringLiteral("hist.dat"), {" 0 ", "1,0,0", "--END--", ""});
        h.loadbtn_Click();
        QVERIFY(h.mnuoptions[0]->isChecked());
        QVERIFY(!h.mnuoptions[1]->isChecked());
        QVERIFY(!h.mnuoptions[2]->isChecked());
    }

    // The check boxes "On top", "Minimize w/ Main" and "Anchor to Main" set their option with
    // its action (window order, docking), in step with the Options menu's marks and hist.dat.
    void optionBoxes_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("index");   // the option's item of the Options menu
        QTest::newRow("On top") << "On top" << 0;
        QTest::newRow("Minimize w/ Main") << "Minimize w/ Main" << 1;
        QTest::newRow("Anchor to Main") << "Anchor to Main" << 2;
    }
    void optionBoxes()
    {
        QFETCH(QString, caption);
        QFETCH(int, index);
        TestClient t(segment);
        startDocking(t);
        FrmMain &m = t.main();
        HistoryForm &h = *t.client->historyfrm;
        // All three options start off, so each box starts unticked and one click turns its option
        // on.
        h.setOntop(0);
        h.setMinmain(0);
        h.setAnchor(0);
        h.show();
        h.move(10, 10);
        // Maps the row's menu index to its field: 0 ontop, 1 minmain, 2 anchor.
        auto value = [&] { return index == 0 ? h.ontop : index == 1 ? h.minmain : h.anchor; };
        QCheckBox *box = nullptr;
        // The box is found by its caption. If two boxes shared a caption, the last one would be
        // used.
        for (QCheckBox *b : h.findChildren<QCheckBox *>())
            if (b->text() == caption)
                box = b;
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isChecked());

        // A click sets the option and ticks the matching menu item.
        box->click();
        QCOMPARE(value(), 1);
        QVERIFY(h.mnuoptions[index]->isChecked());
        if (index == 0)
            QVERIFY(h.windowFlags() & Qt::WindowStaysOnTopHint);
        if (index == 2)   // docked: right edges aligned
            QCOMPARE(h.frameGeometry().x() * 15,
                     ((m.Left() + m.width() * 15 - h.frameGeometry().width() * 15) / 15) * 15);

        // The menu item going off unticks the box as well.
        h.mnuoptions[index]->trigger();   // as the menu does it
        QCOMPARE(value(), 0);
        QVERIFY(!box->isChecked());
        if (index == 0)
            QVERIFY(!(h.windowFlags() & Qt::WindowStaysOnTopHint));

        // With only this option on, the options line has a 1 at its index alone. For index 1 that
        // is "0,1,0".
        box->click();
        h.addRow(row("From", "BOB>", "kept"));
        h.Savebtn_Click();
        QStringList options{"0", "0", "0"};
        options[index] = QStringLiteral("1");
        QCOMPARE(t.readLines(QStringLiteral("hist.dat")).value(1), options.join(QLatin1Char(',')));

        // A file with every option off unticks the box on load.
        t.writeLines(QStringLiteral("hist.dat"), {" 0 ", "0,0,0", "--END--", ""});
        h.loadbtn_Click();
        QCOMPARE(value(), 0);
        QVERIFY(!box->isChecked());
        h.hide();
    }

    void clearAsksUnderTheGuardAndLeavesTheFile()
    {
        TestClient t(segment);
        HistoryForm &h = *t.client->historyfrm;
        h.addRow(row("From", "BOB>", "kept"));
        h.Savebtn_Click();
        const QByteArray stored = t.readBytes(QStringLiteral("hist.dat"));
        // Answering No leaves the rows in place.
        t.dialogs->pushButton(platform::No);
        // Item 4 of the Options menu is Clear.
        h.mnuoptions_Click(4);
        QCOMPARE(h.rowCount(), 1);
        int guard = -1;
        platform::ScriptedDialogs::Reply yes;
        yes.button = platform::Yes;
        // Reads the main window's boxopen while the question is open. It must be 1 then and back
        // to 0 once the box closes.
        yes.onOpen = [&] { guard = t.main().boxopen; };
        t.dialogs->push(yes);
        h.mnuoptions_Click(4);
        // Index 1 is the second question shown, the one answered Yes.
        QCOMPARE(t.dialogs->shown.value(1).text, QStringLiteral("Are you sure?"));
        QCOMPARE(t.dialogs->shown.value(1).title, QStringLiteral("Clear History"));
        QCOMPARE(t.dialogs->shown.value(1).buttons, int(platform::YesNo));
        QCOMPARE(guard, 1);
        QCOMPARE(t.main().boxopen, 0);
        QCOMPARE(h.rowCount(), 0);
        QVERIFY(h.message->toPlainText().isEmpty());
        // The cleared, empty list is saved as the quit saves it. The existing file stays byte for
        // byte.
        h.Savebtn_Click();   // the quit's save
        QCOMPARE(t.readBytes(QStringLiteral("hist.dat")), stored);
        // A new row after the Clear: "Save now" writes it alone.
        h.addRow(row("From", "BOB>", "new"));
        // Item 5 is "Save now". It writes the one row added since the Clear, so the count is " 1
        // ".
        h.mnuoptions_Click(5);
        QCOMPARE(t.readLines(QStringLiteral("hist.dat")).value(0), QStringLiteral(" 1 "));
        QVERIFY(t.readLines(QStringLiteral("hist.dat")).value(2).contains(QStringLiteral("BOB> new")));
    }

    void buttons()
    {
        TestClient t(segment);
        FrmMain &m = t.main();
        HistoryForm &h = *t.client->historyfrm;
        h.searchlogs_Click();
        // The log viewer is started minimised, from the client's own directory.
        QCOMPARE(t.shell->calls, QStringList({"start:" + t.path(QStringLiteral("tavixlogviewer")) + " (minimised)"}));

        m.show();
        // The caption decides what a click does. "Hide Main" hides and minimizes the main window,
        // then flips the caption to "Show Main" with picture 3. A second click reverses that, with
        // picture 4.
        h.showmain->setText(QStringLiteral("Hide Main"));
        h.showmain_Click();
        QCOMPARE(m.minimized, QStringLiteral("yes"));
        QVERIFY(!m.isVisible());
        QCOMPARE(h.showmain->text(), QStringLiteral("Show Main"));
        QCOMPARE(h.showmain->pictureNumber(), 3);
        h.showmain_Click();
        QCOMPARE(m.minimized, QStringLiteral("no"));
        QVERIFY(m.isVisible());
        QCOMPARE(h.showmain->text(), QStringLiteral("Hide Main"));
        QCOMPARE(h.showmain->pictureNumber(), 4);
        // The button draws the picture its caption calls for.
        h.show();
        // The button is grabbed once under each caption and searched for both pictures.
        const QImage hide = h.showmain->grab().toImage();
        h.showmain->setText(QStringLiteral("Show Main"));
        const QImage show = h.showmain->grab().toImage();
        const QImage pic3 = ShowMainButton::picture(3).pixmap(14, 14).toImage();
        const QImage pic4 = ShowMainButton::picture(4).pixmap(14, 14).toImage();
        // The pictures must differ, or the containment checks below would prove nothing.
        QVERIFY(pic3 != pic4);
        QVERIFY(containsImage(show, pic3) && !containsImage(show, pic4));
        QVERIFY(containsImage(hide, pic4) && !containsImage(hide, pic3));
        h.hide();

        h.show();
        // Activation marks the window open. Close clears the mark and hides it.
        h.Form_Activate();
        QCOMPARE(h.wasopen, 1);
        h.closebtn_Click();
        QCOMPARE(h.wasopen, 0);
        QVERIFY(!h.isVisible());
    }

    void quitRightAfterAFirstStartWritesTheHistory()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), life::settingsFile());
        life::start(t);
        // Answers No to the question the quit asks.
        t.dialogs->pushButton(platform::No);
        t.main().spotx_Click();
        QVERIFY(t.client->menuform->ended);
        // Even with nothing loaded or added, the quit writes an empty history with the options
        // 0,1,1.
        QCOMPARE(t.readLines(QStringLiteral("hist.dat")), QStringList({" 0 ", "0,1,1", "--END--", ""}));
    }
};

QTEST_MAIN(TestHistoryForm)
#include "tst_historyform.moc"
