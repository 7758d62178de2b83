// Save / Print: the export file, its name and its place, opened in the text editor; and opening
// the saved-messages folder.
#include "testviewer.h"

#include <QtTest>

using namespace logviewer;

namespace {

const QByteArray Rule(60, '-');

// The export's expected bytes around the shown log's text.
QByteArray exportBytes(const QByteArray &name, const QByteArray &logFile, const QByteArray &logDate,
                       const QByteArray &text, const QByteArray &path)
{
    return "Tavix Instant Messaging\r\n\r\n" + Rule + "\r\nTavix IM Log for " + name + "\r\nLog File: "
           + logFile + "\r\nLog Date: " + logDate + "\r\n" + Rule + "\r\n\r\n" + text + "\r\n" + Rule
           + "\r\n\r\n\r\nSaved to:\r\n" + path + "\r\n\r\n";
}

}  // namespace

class TstExport : public QObject {
    Q_OBJECT

private slots:
    void closedLog();
    void runningLogAndEmptyLog();
    void noLogShown_data();
    void noLogShown();
    void otherFileName();
    void sameLogTwiceOverwrites();
    void nameIsOneComponent_data();
    void nameIsOneComponent();
    void failures();
    void openFolder();
};

// The folder is made on first use; the file is written byte for byte and opened in the editor.
void TstExport::closedLog()
{
    TestViewer t("three");
    t.writeLog("log091231235959.txt", {QString::fromUtf8("12-31-09:11:58p:Msg from BOB\t"),
                                       QString::fromUtf8("Caf\u00e9 at 5 \u20ac"), "---"});
    t.start();
    t.clickRow(1);
    t.form().GlyphButton2->click();

    const QString folder = t.profile() + "/My Documents/tavixmessages";
    const QString path = folder + "/tavixlog-john smith, jr-log091231235959.txt";
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({QFileInfo(path).fileName()}));
    QCOMPARE(fileBytes(path),
             exportBytes("John Smith, Jr", "log091231235959.txt", "Dec 31, 09 (Thu) 11:59 pm",
                         "12-31-09:11:58p:Msg from BOB\t\r\nCaf\xe9 at 5 \x80\r\n---\r\n", path.toUtf8()));
    QCOMPARE(t.shell->calls, QStringList({"file:" + path}));
    QVERIFY(t.dialogs->shown.isEmpty());
}

void TstExport::runningLogAndEmptyLog()
{
    TestViewer t("three");
    QFile(t.logs("logtemp.txt")).open(QIODevice::WriteOnly | QIODevice::Truncate);
    t.start();
    t.form().GlyphButton2->click();
    const QString path = t.profile() + "/My Documents/tavixmessages/tavixlog-john smith, jr-logtemp.txt";
    QCOMPARE(fileBytes(path), exportBytes("John Smith, Jr", "logtemp.txt", "Current Log", "", path.toUtf8()));
}

// With no log shown Save / Print writes nothing, so it never replaces a real export with an
// empty one; it says why.
void TstExport::noLogShown_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("empty logs folder") << "empty";
    QTest::newRow("after Refresh") << "refresh";
    QTest::newRow("after Delete") << "delete";
    QTest::newRow("log could not be read") << "unreadable";
}

void TstExport::noLogShown()
{
    QFETCH(QString, how);
    TestViewer t(how == "empty" ? "empty" : "three");
    t.start();
    Form1 &f = t.form();
    const QString folder = t.profile() + "/My Documents/tavixmessages";
    const QString earlier = folder + "/tavixlog-john smith, jr-log091231235959.txt";
    if (how != "empty") {
        t.clickRow(1);
        f.GlyphButton2->click();   // a real export of the log
        QVERIFY(fileBytes(earlier).contains("Msg from BOB"));
        t.shell->calls.clear();
    }
    const QByteArray before = fileBytes(earlier);
    if (how == "refresh") {
        f.refresh->click();
    } else if (how == "delete") {
        t.dialogs->pushButton(platform::Yes);
        f.deletefile->click();
    } else if (how == "unreadable") {
        QVERIFY(QFile::remove(t.logs("log091231235959.txt")));
        QVERIFY(QDir().mkpath(t.logs("log091231235959.txt")));
        t.clickRow(2);
        t.clickRow(1);
    }
    t.dialogs->shown.clear();
    f.GlyphButton2->click();

    QCOMPARE(t.dialogs->texts(), QStringList({"No log file is shown."}));
    QCOMPARE(fileBytes(earlier), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), how == "empty" ? 0 : 1);
    QVERIFY(t.shell->calls.isEmpty());
}

// A listed file whose name is not a log's shows its name as its date: "Log Date:" holds the name
// alone, with no blank after it.
void TstExport::otherFileName()
{
    TestViewer t("empty");
    t.writeLog("notes.txt", {"a note"});
    t.start();
    t.form().GlyphButton2->click();
    const QString path = t.profile() + "/My Documents/tavixmessages/tavixlog-text3-notes.txt";
    QCOMPARE(fileBytes(path), exportBytes("Text3", "notes.txt", "notes.txt", "a note\r\n", path.toUtf8()));
}

void TstExport::sameLogTwiceOverwrites()
{
    TestViewer t("three");
    t.start();
    t.clickRow(2);
    t.form().GlyphButton2->click();
    const QString path = t.profile() + "/My Documents/tavixmessages/tavixlog-john smith, jr-log080105090000.txt";
    const QByteArray first = fileBytes(path);
    QVERIFY(first.contains("Coffee is ready"));
    t.writeLog("log080105090000.txt", {"rewritten"});
    t.clickRow(2);
    t.form().GlyphButton2->click();
    const QByteArray second = fileBytes(path);
    QVERIFY(second.contains("\r\n\r\nrewritten\r\n\r\n" + Rule));
    QVERIFY(!second.contains("Coffee"));
    QCOMPARE(t.shell->calls, QStringList({"file:" + path, "file:" + path}));
    QVERIFY(t.dialogs->shown.isEmpty());
}

// The own name comes from the settings file: whatever it holds, the export stays one file in the
// saved-messages folder, while its header keeps the name as it is.
void TstExport::nameIsOneComponent_data()
{
    QTest::addColumn<QString>("myName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("header");

    QTest::newRow("blanks kept") << "ANN LEE" << "tavixlog-ann lee-logtemp.txt" << "Ann Lee";
    QTest::newRow("slashes") << "A/B\\C" << "tavixlog-abc-logtemp.txt" << "A/b\\c";
    QTest::newRow("climbing out") << "../../../ETC" << "tavixlog-......etc-logtemp.txt" << "../../../etc";
    QTest::newRow("control characters") << "X\tY\x01Z" << "tavixlog-xyz-logtemp.txt" << "X\tY\x01z";
}

void TstExport::nameIsOneComponent()
{
    QFETCH(QString, myName);
    QFETCH(QString, fileName);
    QFETCH(QString, header);
    TestViewer t("three");
    QFile settings(t.app("settings.txt"));
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("[MY NAME             ]=" + myName.toLatin1() + "\r\n");
    settings.close();
    t.start();
    t.form().GlyphButton2->click();

    const QString folder = t.profile() + "/My Documents/tavixmessages";
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({fileName}));
    QVERIFY(fileBytes(folder + '/' + fileName).contains("\r\nTavix IM Log for " + header.toLatin1() + "\r\n"));
    QCOMPARE(QDir(t.profile()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"My Documents"}));
}

void TstExport::failures()
{
    // The folder cannot be made: a file stands in its place.
    TestViewer blocked("three");
    QVERIFY(QDir().mkpath(blocked.profile() + "/My Documents"));
    QFile(blocked.profile() + "/My Documents/tavixmessages").open(QIODevice::WriteOnly);
    blocked.start();
    blocked.form().GlyphButton2->click();
    blocked.form().GlyphButton3->click();
    QCOMPARE(blocked.dialogs->texts(), QStringList({"Cannot create file", "Cannot find folder"}));
    QCOMPARE(blocked.dialogs->shown.first().title, "tavixlogviewer");
    QVERIFY(blocked.shell->calls.isEmpty());

    // The editor cannot be started: the written file stays, and the box names it.
    TestViewer noEditor("three");
    noEditor.shell->result = false;
    noEditor.start();
    noEditor.form().GlyphButton2->click();
    const QString written = noEditor.profile() + "/My Documents/tavixmessages/tavixlog-john smith, jr-logtemp.txt";
    QCOMPARE(noEditor.dialogs->texts(), QStringList({"The file was saved but could not be opened:\r\n" + written}));
    QVERIFY(QFileInfo::exists(written));
}

void TstExport::openFolder()
{
    TestViewer t("three");
    t.start();
    const QString folder = t.profile() + "/My Documents/tavixmessages";
    QVERIFY(!QFileInfo::exists(folder));
    t.form().GlyphButton3->click();
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(t.shell->calls, QStringList({"folder:" + folder}));

    // The folder is there, but nothing opens it: the box names the folder.
    t.shell->result = false;
    t.form().GlyphButton3->click();
    QCOMPARE(t.dialogs->texts(), QStringList({"The folder could not be opened:\r\n" + folder}));
}

QTEST_MAIN(TstExport)
#include "tst_export.moc"
