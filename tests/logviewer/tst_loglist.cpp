// The viewer's start-up, the log list, showing a log, the own name, Delete and Refresh.
#include "logviewer/richtextbox.h"
#include "testviewer.h"

#include "tests/support/crashedlock.h"

#include <QtTest>

using namespace logviewer;

namespace {

const QString NotFoundFatal =
    "Log files not found.\r\nTavix IM Log file viewer must be run from the Tavix IM Directory";

}  // namespace

class TstLogList : public QObject {
    Q_OBJECT

private slots:
    void startShowsNewestFirst();
    void startedMinimised();
    void emptyFolder();
    void missingFolderEndsTheProgram();
    void secondCopyEnds_data();
    void secondCopyEnds();
    void openingRows_data();
    void openingRows();
    void shownNameIsTheFileName();
    void keysOpenTheHighlightedRow_data();
    void keysOpenTheHighlightedRow();
    void unreadableLog();
    void goneLog_data();
    void goneLog();
    void ownName_data();
    void ownName();
    void deleteAnswered_data();
    void deleteAnswered();
    void failedDeleteKeepsTheRow();
    void refreshClearsTheDisplay();
    void refreshWithoutFolderEnds();
    void closeEnds();
};

// Started from the client's log or history window, the viewer opens minimised with its list ready.
void TstLogList::startedMinimised()
{
    TestViewer t("three");
    t.viewer->startMinimized = true;
    t.start();
    QVERIFY(!t.viewer->ended);
    QVERIFY(t.form().isMinimized());
    QVERIFY(t.form().rowCount() > 0);
}

// The running log first, then closed logs newest first; the first row is shown at start.
void TstLogList::startShowsNewestFirst()
{
    TestViewer t("three");
    t.start();
    Form1 &f = t.form();
    QVERIFY(!t.viewer->ended);
    QVERIFY(f.isVisible());
    QCOMPARE(f.windowTitle(), "Log Viewer v1.5.3");
    QCOMPARE(t.rowDates(), QStringList({"Current Log", "Dec 31, 09 (Thu)", "Jan 05, 08 (Sat)"}));
    QCOMPARE(f.ListView1->topLevelItem(0)->text(3), "-----------");
    QCOMPARE(f.ListView1->topLevelItem(1)->text(3), "11:59 pm");
    QCOMPARE(f.ListView1->topLevelItem(2)->text(3), "09:00 am");
    QCOMPARE(f.rowPath(2), t.logs("log080105090000.txt"));
    QCOMPARE(f.selectedRow(), 0);

    QCOMPARE(f.Label1->text(), " Messages in log file: logtemp.txt");
    QCOMPARE(f.curlog, "logtemp.txt");
    QCOMPARE(f.logname, "Current Log");
    QCOMPARE(f.filename, t.logs("logtemp.txt"));
    QVERIFY(!f.deletefile->isEnabled());
    QCOMPARE(f.RichTextBox1->text(),
             "01-02-10:09:15a:Tavix IM.\t\r\n---\r\n01-02-10:09:20a:Msg to   BOB\t\r\nRunning log line\r\n---\r\n");
    QCOMPARE(f.friendlyname, "John Smith, Jr");
    QVERIFY(f.Label3->text().isEmpty());
    QVERIFY(t.dialogs->shown.isEmpty());
}

void TstLogList::emptyFolder()
{
    TestViewer t("empty");
    t.start();
    Form1 &f = t.form();
    QVERIFY(!t.viewer->ended);
    QCOMPARE(f.rowCount(), 0);
    QCOMPARE(f.Label1->text(), "No file selected");
    QVERIFY(f.RichTextBox1->isEmpty());
    QVERIFY(!f.deletefile->isEnabled());
    QCOMPARE(f.friendlyname, "Text3");   // the name is read only when a log is shown

    // Nothing to open, search or delete: the buttons do nothing.
    f.ListView1_DblClick();
    t.type("x");
    f.GlyphButton1->click();
    QCOMPARE(f.filename, "Text1");
    QVERIFY(t.dialogs->shown.isEmpty());
}

void TstLogList::missingFolderEndsTheProgram()
{
    TestViewer t("empty");
    QVERIFY(QDir(t.logs()).removeRecursively());
    t.start();
    QCOMPARE(t.dialogs->texts(), QStringList({NotFoundFatal}));
    QCOMPARE(t.dialogs->shown.first().title, "tavixlogviewer");
    QVERIFY(t.viewer->ended);
    QCOMPARE(t.form().rowCount(), 0);
}

// The first copy starts at once also over what a killed copy left of its lock; the second ends.
void TstLogList::secondCopyEnds_data()
{
    QTest::addColumn<QString>("leftover");   // what a killed copy left in the lock folder
    QTest::newRow("clean folder") << QString();
    for (const QString &leftover : crashedlock::leftovers())
        QTest::newRow(qPrintable(leftover)) << leftover;
}

void TstLogList::secondCopyEnds()
{
    QFETCH(QString, leftover);
    TestViewer first("three");
    QVERIFY(crashedlock::leave(QStringLiteral("tavixlogviewer"), first.plat->lockFolder, leftover));
    first.start();
    QVERIFY(!first.viewer->ended);
    QCOMPARE(first.dialogs->texts(), QStringList());
    TestViewer second("three");
    second.plat->lockFolder = first.plat->lockFolder;
    second.viewer = std::make_unique<LogViewer>(*second.plat);
    second.start();
    QCOMPARE(second.dialogs->texts(), QStringList({"Tavix IM Log Viewer v1.5.3\r\nis already running."}));
    QVERIFY(second.viewer->ended);
    QVERIFY(!second.form().isVisible());
    QCOMPARE(second.form().rowCount(), 0);

    // Once the first copy has ended, a copy starts.
    first.viewer->end();
    TestViewer third("three");
    third.plat->lockFolder = first.plat->lockFolder;
    third.viewer = std::make_unique<LogViewer>(*third.plat);
    third.start();
    QVERIFY(!third.viewer->ended);
}

void TstLogList::openingRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("logname");
    QTest::addColumn<bool>("deletable");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("closed log") << 1 << " Messages in log file: log091231235959.txt"
                                << "Dec 31, 09 (Thu) 11:59 pm" << true << "12-31-09:11:58p:Msg from BOB\t";
    QTest::newRow("older closed log") << 2 << " Messages in log file: log080105090000.txt"
                                      << "Jan 05, 08 (Sat) 09:00 am" << true << "01-05-08:08:59a:Msg to   ALL\t";
    QTest::newRow("running log") << 0 << " Messages in log file: logtemp.txt" << "Current Log" << false
                                 << "01-02-10:09:15a:Tavix IM.\t";
}

void TstLogList::openingRows()
{
    QFETCH(int, row);
    QFETCH(QString, label);
    QFETCH(QString, logname);
    QFETCH(bool, deletable);
    QFETCH(QString, firstLine);

    TestViewer t("three");
    t.start();
    Form1 &f = t.form();
    t.clickRow(row == 0 ? 2 : 0);   // from another row first
    t.clickRow(row);
    QCOMPARE(f.selectedRow(), row);
    QCOMPARE(f.Label1->text(), label);
    QCOMPARE(f.logname, logname);
    QCOMPARE(f.curlog, label.mid(23));
    QCOMPARE(f.filename, f.rowPath(row));
    QCOMPARE(f.deletefile->isEnabled(), deletable);
    QCOMPARE(f.RichTextBox1->text().section("\r\n", 0, 0), firstLine);
    QVERIFY(f.RichTextBox1->text().endsWith("---\r\n"));
}

// Any listed file shows under its own name, not under the last 19 characters of its path; an
// empty log shows an empty box.
void TstLogList::shownNameIsTheFileName()
{
    TestViewer t("empty");
    QFile(t.logs("notes.txt")).open(QIODevice::WriteOnly);
    t.writeLog("a.txt", {"short"});
    t.writeLog("oldlogtemp.txt", {"old running log"});
    t.start();
    Form1 &f = t.form();
    QCOMPARE(t.rowDates(), QStringList({"oldlogtemp.txt", "notes.txt", "a.txt"}));

    const struct {
        int row;
        QString name;
    } cases[] = {{0, "oldlogtemp.txt"}, {1, "notes.txt"}, {2, "a.txt"}};
    for (const auto &c : cases) {
        t.clickRow(c.row);
        QCOMPARE(f.curlog, c.name);
        QCOMPARE(f.Label1->text(), " Messages in log file: " + c.name);
        QCOMPARE(f.logname, c.name);   // no time column, no blank after the name
        QVERIFY(f.deletefile->isEnabled());   // none of them is the running log
    }
    t.clickRow(1);
    QVERIFY(f.RichTextBox1->isEmpty());
    QCOMPARE(f.RichTextBox1->text(), "");
}

// The keys that move the highlight open the highlighted row, so Delete deletes the log the user
// sees highlighted, and its question names that file.
void TstLogList::keysOpenTheHighlightedRow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");

    QTest::newRow("Down") << 1 << int(Qt::Key_Down) << 2;
    QTest::newRow("Up to the running log") << 1 << int(Qt::Key_Up) << 0;
    QTest::newRow("End") << 0 << int(Qt::Key_End) << 2;
    QTest::newRow("Home") << 2 << int(Qt::Key_Home) << 0;
    QTest::newRow("Page Down") << 0 << int(Qt::Key_PageDown) << 2;
}

void TstLogList::keysOpenTheHighlightedRow()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    TestViewer t("three");
    t.start();
    Form1 &f = t.form();
    t.clickRow(from);
    QTest::keyClick(f.ListView1, Qt::Key(key));

    const QString path = f.rowPath(to);
    QCOMPARE(f.selectedRow(), to);
    QCOMPARE(f.filename, path);
    QCOMPARE(f.Label1->text(), " Messages in log file: " + QFileInfo(path).fileName());
    QCOMPARE(f.RichTextBox1->text().toLatin1(), fileBytes(path));
    QCOMPARE(f.deletefile->isEnabled(), to != 0);
    if (to == 0)
        return;

    t.dialogs->pushButton(platform::Yes);
    f.deletefile->click();
    QCOMPARE(t.dialogs->texts(), QStringList({"Are you sure?\r\n" + path, path + "\r\nhas been Deleted."}));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(f.rowCount(), 2);
    QCOMPARE(QDir(t.logs()).entryList(QDir::Files).size(), 2);
}

// A listed log that cannot be read (a folder stands in its place) is reported and the box stays
// empty; the row stays.
void TstLogList::unreadableLog()
{
    TestViewer t("three");
    t.start();
    const QString path = t.logs("log080105090000.txt");
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    t.clickRow(2);
    QCOMPARE(t.dialogs->texts(), QStringList({"Cannot open log file\r\n" + path}));
    QVERIFY(t.form().RichTextBox1->isEmpty());
    QVERIFY(!t.form().logShown());
    QCOMPARE(t.form().rowCount(), 3);
    QVERIFY(!t.viewer->ended);
}

// A log deleted by another program (the client archives its running log at any time) while the
// viewer lists or shows it: re-opening or deleting it says so, its row leaves the list and
// nothing is shown.
void TstLogList::goneLog_data()
{
    QTest::addColumn<bool>("shownFirst");   // shown when it goes, then deleted; else opened after
    QTest::newRow("opened after it went") << false;
    QTest::newRow("deleted while shown") << true;
}

void TstLogList::goneLog()
{
    QFETCH(bool, shownFirst);
    TestViewer t("three");
    t.start();
    Form1 &f = t.form();
    const QString path = t.logs("log091231235959.txt");
    if (shownFirst)
        t.clickRow(1);
    QVERIFY(QFile::remove(path));
    if (shownFirst)
        f.deletefile->click();
    else
        t.clickRow(1);

    QCOMPARE(t.dialogs->texts(), QStringList({"Log file no longer exists\r\n" + path}));
    QCOMPARE(t.rowDates(), QStringList({"Current Log", "Jan 05, 08 (Sat)"}));
    QCOMPARE(f.selectedRow(), -1);
    QVERIFY(!f.deletefile->isEnabled());
    QCOMPARE(f.Label1->text(), "No file selected");
    QVERIFY(f.RichTextBox1->isEmpty());
    QVERIFY(!f.logShown());
    QVERIFY(!t.viewer->ended);

    // The other rows open as before.
    t.clickRow(1);
    QCOMPARE(f.filename, t.logs("log080105090000.txt"));
    QVERIFY(f.deletefile->isEnabled());
}

void TstLogList::ownName_data()
{
    QTest::addColumn<QByteArray>("settings");   // empty: no settings file
    QTest::addColumn<QString>("name");

    QTest::newRow("comma is part of the value")
        << QByteArray("Tavix Instant Messaging v1.5.3\r\n[MY NAME             ]=JOHN SMITH, JR\r\nEnd\r\n")
        << "John Smith, Jr";
    QTest::newRow("first of two lines wins")
        << QByteArray("[MY NAME             ]=ANN\r\n[MY NAME             ]=BOB\r\n") << "Ann";
    QTest::newRow("first line even when empty")
        << QByteArray("[MY NAME             ]=\r\n[MY NAME             ]=BOB\r\n") << "";
    QTest::newRow("key field must match exactly")
        << QByteArray("[MY NAME            ]=ANN\r\n[my name             ]=BOB\r\n") << "Text3";
    QTest::newRow("no key") << QByteArray("[LISTENINGPORT       ]=4111\r\n") << "Text3";
    QTest::newRow("no settings file") << QByteArray() << "Text3";
}

void TstLogList::ownName()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, name);
    TestViewer t("three");
    QFile::remove(t.app("settings.txt"));
    if (!settings.isEmpty()) {
        QFile f(t.app("settings.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(settings);
    }
    t.start();
    QCOMPARE(t.form().friendlyname, name);
}

void TstLogList::deleteAnswered_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes deletes") << int(platform::Yes);
    QTest::newRow("No keeps") << int(platform::No);
}

void TstLogList::deleteAnswered()
{
    QFETCH(int, answer);
    TestViewer t("three");
    t.start();
    Form1 &f = t.form();
    t.type("year");
    t.clickRow(1);
    const QString path = t.logs("log091231235959.txt");
    t.dialogs->pushButton(answer);
    f.deletefile->click();

    QCOMPARE(t.dialogs->shown.first().text, "Are you sure?\r\n" + path);
    QCOMPARE(t.dialogs->shown.first().title, "Delete log file");
    QCOMPARE(t.dialogs->shown.first().buttons, int(platform::YesNo));
    if (answer == platform::No) {
        QCOMPARE(t.dialogs->shown.size(), 1);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(f.rowCount(), 3);
        QCOMPARE(f.Label1->text(), " Messages in log file: log091231235959.txt");
        return;
    }
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(t.dialogs->texts().last(), path + "\r\nhas been Deleted.");
    QCOMPARE(t.rowDates(), QStringList({"Current Log", "Jan 05, 08 (Sat)"}));
    QCOMPARE(f.selectedRow(), -1);
    QVERIFY(f.RichTextBox1->isEmpty());
    QCOMPARE(f.Label1->text(), "No file selected");
    QVERIFY(!f.deletefile->isEnabled());
    QCOMPARE(f.Text2->text(), "year");
}

// A delete that fails is reported, and the row and the shown log stay.
void TstLogList::failedDeleteKeepsTheRow()
{
    TestViewer t("three");
    t.start();
    Form1 &f = t.form();
    t.clickRow(2);
    const QString path = t.logs("log080105090000.txt");
    // The file is replaced by a folder of the same name, which a file delete cannot remove.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path + "/inside"));
    t.dialogs->pushButton(platform::Yes);
    f.deletefile->click();

    QCOMPARE(t.dialogs->shown.size(), 2);
    QVERIFY(t.dialogs->texts().last().startsWith(path + "\r\ncould not be deleted"));
    QVERIFY(!t.dialogs->texts().join('|').contains("has been Deleted."));
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(f.rowCount(), 3);
    QCOMPARE(f.selectedRow(), 2);
    QCOMPARE(f.Label1->text(), " Messages in log file: log080105090000.txt");
    QVERIFY(f.deletefile->isEnabled());
}

void TstLogList::refreshClearsTheDisplay()
{
    TestViewer t("three");
    t.start();
    Form1 &f = t.form();
    t.clickRow(1);
    t.type("zzz");
    QCOMPARE(f.Label3->text(), "Not Found");
    t.writeLog("log100101080000.txt", {"new"});
    QVERIFY(QFile::remove(t.logs("logtemp.txt")));
    f.refresh->click();

    QCOMPARE(t.rowDates(), QStringList({"Jan 01, 10 (Fri)", "Dec 31, 09 (Thu)", "Jan 05, 08 (Sat)"}));
    QCOMPARE(f.selectedRow(), -1);
    QVERIFY(f.RichTextBox1->isEmpty());
    QCOMPARE(f.Label1->text(), "No file selected");
    QVERIFY(f.Label3->text().isEmpty());
    QVERIFY(!f.deletefile->isEnabled());
    // The shown log's fields and the search text stay.
    QCOMPARE(f.curlog, "log091231235959.txt");
    QCOMPARE(f.Text2->text(), "zzz");
    QVERIFY(t.dialogs->shown.isEmpty());
}

void TstLogList::refreshWithoutFolderEnds()
{
    TestViewer t("three");
    t.start();
    QVERIFY(QDir(t.logs()).removeRecursively());
    t.form().refresh->click();
    QCOMPARE(t.dialogs->texts(), QStringList({NotFoundFatal}));
    QVERIFY(t.viewer->ended);
}

void TstLogList::closeEnds()
{
    TestViewer byButton("three");
    byButton.start();
    QSignalSpy ended(byButton.viewer.get(), &LogViewer::programEnded);
    byButton.form().closeout->click();
    QCOMPARE(ended.size(), 1);
    QVERIFY(byButton.viewer->ended);

    TestViewer byCloseBox("three");
    byCloseBox.start();
    byCloseBox.form().close();
    QVERIFY(byCloseBox.viewer->ended);
    QVERIFY(!byCloseBox.form().isVisible());
}

QTEST_MAIN(TstLogList)
#include "tst_loglist.moc"
