// The log window: the entry view, Copy / Print, Save Log Now, Search Old Logs and Close, on a
// client of its own on an in-memory segment.
#include "testclient.h"

#include "core/logline.h"
#include "core/menuform.h"
#include "platform/textfile.h"
#include "windows/logform.h"
#include "windows/popupform.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QtTest>

namespace {

// 4 March 2026, 13:05:12 on the test clock.
const QString Stamp = QStringLiteral("03-04-26:01:05p:");

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray crlf(const QStringList &lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

struct One {
    platform::MemorySegment segment;
    TestClient t{segment};
    LogForm &log = *t.client->log;
    FrmMain &m = t.main();
    One()
    {
        t.start(QStringLiteral("Alice"));
        m.resetPool();
        m.popupcount();
    }
    QString saved(const QString &name) const { return t.path("profile/My Documents/tavixmessages/" + name); }
};

}  // namespace

class TestLogForm : public QObject {
    Q_OBJECT

private slots:
    void entryView_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("view");
        QTest::newRow("message without a colon")
            << Stamp + "Msg to   BOB\t\r\nhello there\r\n---"
            << "03-04-26:01:05p\r\nMsg to   BOB\t\r\nhello there\r\n---\r\n";
        QTest::newRow("message with a colon and a blank")
            << Stamp + "Msg from BOB\t\r\nBOB> note: bring the key\r\n---"
            << "03-04-26:01:05p\r\nMsg from BOB\t\r\nBOB> note\r\nbring the key\r\n---";
        QTest::newRow("colon at the end") << Stamp + "abc:" << "03-04-26:01:05p\r\nabc\r\n";
        QTest::newRow("event") << Stamp + "Tavix IM.\t\r\n---" << "03-04-26:01:05p\r\nTavix IM.\t\r\n---\r\n";
        QTest::newRow("stamp alone") << Stamp << "03-04-26:01:05p\r\n\r\n";
        QTest::newRow("shorter than a stamp") << "carried" << "carried\r\n\r\n";
        QTest::newRow("empty") << "" << "\r\n\r\n";
    }
    void entryView()
    {
        QFETCH(QString, entry);
        QFETCH(QString, view);
        QCOMPARE(LogForm::entryView(entry), view);
    }

    void windowAndList()
    {
        One o;
        QCOMPARE(o.log.windowTitle(), QStringLiteral("Tavix Instant Messaging Log"));
        QCOMPARE(o.log.size(), QSize(555, 284));
        QCOMPARE(o.log.lstMessages->toolTip(), QStringLiteral("Click to view conversation"));
        QCOMPARE(o.log.Command1->text(), QStringLiteral("Copy / Print"));
        QCOMPARE(o.log.logsave->text(), QStringLiteral("Save Log Now"));
        QCOMPARE(o.log.GlyphButton1->text(), QStringLiteral("Search Old Logs"));
        QCOMPARE(o.log.Command2->text(), QStringLiteral("Close"));
        QVERIFY(o.log.tabStopPixels() > 0);
    }

    // Showing the window selects the newest entry; an empty log selects nothing and leaves the
    // view as it was. New entries do not refresh the view.
    void activationSelectsTheNewest()
    {
        One o;
        o.log.Text1->setPlainText(QStringLiteral("earlier view"));
        o.log.Form_Activate();
        QCOMPARE(o.log.lstMessages->currentRow(), -1);
        QCOMPARE(o.log.Text1->plainText(), QStringLiteral("earlier view"));

        o.m.addLog(Stamp + "first");
        o.m.addLog(Stamp + "Msg from BOB\t\r\nBOB> hi\r\n---");
        o.log.show();
        QCOMPARE(o.log.lstMessages->currentRow(), 1);
        QCOMPARE(o.log.Text1->plainText(), QStringLiteral("03-04-26:01:05p\r\nMsg from BOB\t\r\nBOB> hi\r\n---\r\n"));
        o.m.addLog(Stamp + "later");
        QVERIFY(o.log.Text1->plainText().contains(QStringLiteral("BOB> hi")));

        o.log.lstMessages->setCurrentRow(0);
        QCOMPARE(o.log.Text1->plainText(), QStringLiteral("03-04-26:01:05p\r\nfirst\r\n"));

        // "View Logs" on the window already shown brings it forward on the newest entry.
        o.t.client->menuform->menutools_Click(8);
        QCOMPARE(o.log.lstMessages->currentRow(), 2);
        QCOMPARE(o.log.Text1->plainText(), QStringLiteral("03-04-26:01:05p\r\nlater\r\n"));
    }

    // The list scrolls sideways as far as its widest entry, wherever that stands in the list.
    void wideEntriesScrollIntoView()
    {
        One o;
        o.log.clear();
        o.m.addLog(Stamp + "Tavix IM.\t\r\n---");
        o.m.addLog(Stamp + "Msg from BOB\t\r\nBOB> " + QString(120, 'x') + "\r\n---");
        o.m.addLog(Stamp + "Msg to   BOB\t\r\nok\r\n---");
        o.log.show();
        QCoreApplication::processEvents();
        const QListWidget &list = *o.log.lstMessages;
        const int wide = list.sizeHintForIndex(list.model()->index(1, 0)).width();
        QVERIFY(wide > list.viewport()->width());
        QVERIFY(list.horizontalScrollBar()->maximum() + list.viewport()->width() >= wide);
    }

    // Copy / Print: the view on the clipboard and in a new file of 14 lines opened in the editor;
    // a second copy in the same second writes a file of its own.
    void copyPrint()
    {
        One o;
        o.m.addLog(Stamp + "Msg to   BOB\t\r\nsee: you\r\n---");
        o.log.Form_Activate();
        const QString view = o.log.Text1->plainText();

        o.log.Command1_Click();
        o.log.Command1_Click();

        QCOMPARE(o.t.client->p.clipboard->text(), view);
        const QString first = o.saved("tavixlog-260304130512.txt"), second = o.saved("tavixlog-260304130512-2.txt");
        QCOMPARE(o.t.shell->calls, QStringList({"file:" + first, "file:" + second}));
        const QStringList lines{"",
                                "Tavix Instant Messaging",
                                "",
                                QString(60, '-'),
                                "Tavix IM Log for ALICE [PC1\\ALICE]",
                                "Saved : Wed Mar 4, 2026 1:05 pm",
                                QString(60, '-'),
                                view,
                                QString(60, '-'),
                                "",
                                "",
                                "Saved to:",
                                first,
                                ""};
        QCOMPARE(lines.size(), 14);
        QCOMPARE(fileBytes(first), crlf(lines));
        QStringList again = lines;
        again[12] = second;
        QCOMPARE(fileBytes(second), crlf(again));
        QCOMPARE(o.t.dialogs->shown.size(), 0);
    }

    // A failure after the clipboard step: "Cannot create file", or the saved file's name when it
    // was written but could not be opened, under the modal guard; a datagram that arrives
    // meanwhile is dispatched after OK.
    void copyPrintFailure_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");   // %1: the saved file
        QTest::newRow("folder cannot be made") << "folder" << "Cannot create file";
        QTest::newRow("editor does not start")
            << "editor" << "The file was saved but could not be opened:\r\n%1";
    }
    void copyPrintFailure()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        One o;
        o.m.addLog(Stamp + "Msg to   BOB\t\r\nx\r\n---");
        o.log.Form_Activate();
        if (fault == QLatin1String("folder"))
            QVERIFY(platform::textfile::writeAll(o.t.path("profile/My Documents"), "in the way"));
        else
            o.t.shell->result = false;
        bool guarded = false;
        platform::ScriptedDialogs::Reply r;
        r.onOpen = [&] {
            guarded = o.m.boxopen == 1;
            o.m.cue << QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> meanwhile");
            o.m.enableTimer3();
        };
        r.holdMs = 400;   // several dispatcher ticks while the box is open
        o.t.dialogs->push(r);

        o.log.Command1_Click();

        const QString file = o.saved("tavixlog-260304130512.txt");
        QCOMPARE(o.t.dialogs->texts(), QStringList{text.contains("%1") ? text.arg(file) : text});
        QCOMPARE(QFile::exists(file), fault == QLatin1String("editor"));
        QCOMPARE(o.t.dialogs->shown.first().title, QStringLiteral("Tavix Instant Messaging"));
        QVERIFY(guarded);
        QCOMPARE(o.m.boxopen, 0);
        QCOMPARE(o.t.client->p.clipboard->text(), o.log.Text1->plainText());
        QCOMPARE(o.m.cue.size(), 1);   // held while the box was open
        QVERIFY(o.m.Timer3.isActive());
        QTRY_VERIFY_WITH_TIMEOUT(o.t.client->popup[0]->isVisible(), 10000);
        QCOMPARE(o.t.client->popup[0]->message->plainText(), QStringLiteral("BOB> meanwhile"));
    }

    // Save Log Now on an empty list: a closed log with the one entry " Log Saved.", then the list
    // holds only " Log Saved and cleared." and logtemp.txt is gone until the next flush; a second
    // one in the same second is appended to it.
    void saveLogNow()
    {
        One o;
        const QString temp = o.t.path("logs/logtemp.txt");

        o.log.logsave_Click();

        const QString closed = o.t.path("logs/log260304130512.txt");
        QCOMPARE(fileBytes(closed), crlf({Stamp + " Log Saved."}));
        QCOMPARE(o.log.entries(), QStringList{Stamp + " Log Saved and cleared."});
        QVERIFY(!QFile::exists(temp));

        o.m.addLog(LogLine::message(o.t.clock->now(), "Msg to   ", "BOB", "a\r\nb"));
        o.log.logsave_Click();

        QCOMPARE(fileBytes(closed), crlf({Stamp + " Log Saved.", Stamp + " Log Saved and cleared.",
                                          Stamp + "Msg to   BOB\t", "a", "b", "---", Stamp + " Log Saved."}));
        QCOMPARE(o.log.entries(), QStringList{Stamp + " Log Saved and cleared."});
        QCOMPARE(QDir(o.t.path("logs")).entryList(QDir::Files | QDir::Hidden), QStringList{"log260304130512.txt"});
    }

    // A log that cannot be written stays in the list; the client goes on.
    void saveLogNowFailure()
    {
        One o;
        o.m.addLog(Stamp + "entry");
        QVERIFY(QDir(o.t.path("logs")).removeRecursively());
        QVERIFY(platform::textfile::writeAll(o.t.path("logs"), "in the way"));

        o.log.logsave_Click();

        QCOMPARE(o.t.dialogs->texts(), QStringList{"Cannot create file"});
        QCOMPARE(o.log.entries(), QStringList{Stamp + "entry"});
        QCOMPARE(o.m.boxopen, 0);
    }

    // Search Old Logs starts the viewer beside the program and hides the window, even when the
    // viewer does not start; Close hides it.
    void searchOldLogsAndClose_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::newRow("viewer starts") << true;
        QTest::newRow("viewer missing") << false;
    }
    void searchOldLogsAndClose()
    {
        QFETCH(bool, starts);
        One o;
        o.t.shell->result = starts;
        o.log.show();
        o.log.GlyphButton1_Click();
        QCOMPARE(o.t.shell->calls, QStringList{"start:" + o.t.path("tavixlogviewer.exe") + " (minimised)"});
        QVERIFY(!o.log.isVisible());
        QCOMPARE(o.t.dialogs->shown.size(), 0);

        o.log.show();
        QTest::mouseClick(o.log.Command2, Qt::LeftButton);
        QVERIFY(!o.log.isVisible());
    }
};

QTEST_MAIN(TestLogForm)
#include "tst_logform.moc"
