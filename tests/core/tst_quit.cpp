// The client's end: the close box and its three answers, a quit that goes on past a failing step,
// and the history kept when the desktop session ends.
#include "lifehelpers.h"

#include "platform/sessionend.h"
#include "platform/textfile.h"
#include "windows/historyform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace life;

namespace {
// Prefix the client's log entries carry in these tests; the closing entry is matched as this
// prefix plus its text and a tab, followed by a "---" line.
const QString Stamp = QStringLiteral("03-04-26:01:05p:");
// Archive file a full quit moves the running log into; the archive fault makes a directory of this
// name so that writing it fails.
const QString ClosedLog = QStringLiteral("logs/log260304130512.txt");

// Builds a ten-field history row in which only the text field (index 5) varies, so each test finds
// its own row in hist.dat by searching for that text in quotes.
QStringList historyRow(const QString &text)
{
    return {"20260304130000", "03/04/26 01:00 pm", "To", "Bob", "", text, "", "0", "0", ""};
}

// Stored hist.dat layout: a row count padded with spaces, a second header line, one quoted
// comma-separated line per row, then the end marker. Row n is therefore on line n + 2, and the row
// checks below read from value(2) on.
QStringList storedHistory()
{
    return {" 2 ", "0,1,1",
            R"("20260101090000","01/01/26 09:00 am","To","Bob","","first","","0","0","")",
            R"("20260101090100","01/01/26 09:01 am","From","Bob","BOB>","BOB> second","[PC1\ALICE]","","","Bob Msg 09:01 am")",
            "--END--", ""};
}
}  // namespace

class TestQuit : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // Writes the settings file before start so each test begins with a running client; a test
    // passes its own host when it must take only that client offline.
    std::unique_ptr<TestClient> started(const QString &host = QStringLiteral("10.0.0.1"))
    {
        auto t = std::make_unique<TestClient>(segment, host);
        t->writeLines(QStringLiteral("settings.txt"), settingsFile());
        start(*t);
        return t;
    }

private slots:
    // Qt Test runs init before each test function; it clears the sent datagrams, while offline
    // marks stay on the segment until a test removes them.
    void init() { segment.sent.clear(); }

    // Answering No terminates the client, and this test checks each step of that quit: the box,
    // both files rewritten, the log archived, the sign-off sent, the sockets closed, the history
    // saved, the tray icon removed, the menu ended and the timer stopped.
    void quitWithNo()
    {
        auto t = started();
        FrmMain &m = t->main();
        t->client->historyfrm->addRow(historyRow(QStringLiteral("hello")));
        // Deleting both files first shows that the quit writes them anew, not that copies from the
        // start are left behind.
        QFile::remove(t->path(QStringLiteral("settings.txt")));
        QFile::remove(t->path(QStringLiteral("users.txt")));
        // Datagrams sent during startup come before this index, so only what the quit sends is
        // compared.
        const int from = int(segment.sent.size());
        const QStringList logBefore = logEntries(*t);

        // The scripted dialogs answer the next box with No, so the answer must be queued before
        // the click that opens it.
        t->dialogs->pushButton(platform::No);
        m.spotx_Click();

        const auto &box = t->dialogs->shown.first();
        QCOMPARE(box.text, QStringLiteral("Do you want Tavix IM to continue running in the background?\r\n\r\n"
                                          "  Yes - Minimize to Tray (run in background)\r\n   No - Terminate"));
        QCOMPARE(box.buttons, platform::YesNoCancel);
        QCOMPARE(box.icon, platform::Question);
        QCOMPARE(box.title, QStringLiteral("Exit Tavix Instant Messaging"));

        QVERIFY(QFile::exists(t->path(QStringLiteral("users.txt"))));
        QCOMPARE(t->readLines(QStringLiteral("settings.txt")).last(), QStringLiteral("End"));
        // The closed log holds the whole log, the closing entry last.
        const QStringList closed = t->readLines(ClosedLog);
        QCOMPARE(closed.mid(closed.size() - 2), QStringList({Stamp + "Tavix IM Closed.\t", "---"}));
        // A log entry can hold several lines joined by CRLF, so only the first line of the first
        // entry is compared with the archive's first line.
        QCOMPARE(closed.first(), logBefore.first().split("\r\n").first());
        QVERIFY(!QFile::exists(t->path(QStringLiteral("logs/logtemp.txt"))));
        // Once archived, the in-memory log is empty.
        QCOMPARE(t->client->log->count(), 0);
        // Exactly one datagram follows the quit: the sign-off, which is "-**" followed by the
        // client's own id and name.
        QCOMPARE(sent(segment, QString(), from), QStringList({"-**[PC1\\ALICE]=ALICE"}));
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Closed));
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Closed));
        const QStringList hist = t->readLines(QStringLiteral("hist.dat"));
        // The count line reads " 1 " because one row was added and none was stored before.
        QCOMPARE(hist.value(0), QStringLiteral(" 1 "));
        QVERIFY(hist.value(2).contains(QStringLiteral("\"hello\"")));
        QVERIFY(!tray(*t).isShown());
        QVERIFY(t->client->menuform->ended);
        QVERIFY(!m.Timer1.isActive());
    }

    // Yes and Cancel both keep the client running; Yes hides the main window and marks it
    // minimized, while Cancel leaves it visible.
    void yesHidesAndCancelDoesNothing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(platform::Yes);
        QTest::newRow("Cancel") << int(platform::Cancel);
    }
    void yesHidesAndCancelDoesNothing()
    {
        QFETCH(int, answer);
        auto t = started();
        FrmMain &m = t->main();
        // Snapshots of the settings bytes and the log folder show that neither answer writes a
        // file.
        const QByteArray settings = t->readBytes(QStringLiteral("settings.txt"));
        const QStringList files = QDir(t->path(QStringLiteral("logs"))).entryList(QDir::Files);
        const int from = int(segment.sent.size());
        t->dialogs->pushButton(answer);
        m.spotx_Click();
        const bool yes = answer == platform::Yes;
        QCOMPARE(m.minimized, yes ? QStringLiteral("yes") : QStringLiteral("no"));
        QCOMPARE(m.isVisible(), !yes);
        QCOMPARE(t->readBytes(QStringLiteral("settings.txt")), settings);
        QCOMPARE(QDir(t->path(QStringLiteral("logs"))).entryList(QDir::Files), files);
        // No hist.dat is created, because the history is only saved when the client ends.
        QVERIFY(!QFile::exists(t->path(QStringLiteral("hist.dat"))));
        QCOMPARE(int(segment.sent.size()), from);
        QVERIFY(!t->client->menuform->ended);
        QVERIFY(tray(*t).isShown());
        // The open-box counter falls back to 0 once the box closes, whatever the answer.
        QCOMPARE(m.boxopen, 0);
    }

    // A failing step no longer skips the rest: sockets closed, history saved, icon removed.
    void quitGoesOnPastAFailingStep_data()
    {
        QTest::addColumn<QString>("fault");
        // The sign-off fails because this client's host is offline on the segment.
        QTest::newRow("no network for the sign-off") << "network";
        // settings.txt is replaced by a directory of that name, so opening it as a file fails.
        QTest::newRow("settings file cannot be written") << "settings";
        QTest::newRow("closed log cannot be written") << "archive";
    }
    void quitGoesOnPastAFailingStep()
    {
        QFETCH(QString, fault);
        auto t = started(QStringLiteral("10.0.0.7"));
        FrmMain &m = t->main();
        t->client->historyfrm->addRow(historyRow(QStringLiteral("kept")));
        if (fault == QLatin1String("network"))
            segment.setOffline(QStringLiteral("10.0.0.7"), true);
        if (fault == QLatin1String("settings")) {
            QFile::remove(t->path(QStringLiteral("settings.txt")));
            QVERIFY(QDir().mkpath(t->path(QStringLiteral("settings.txt"))));
        }
        if (fault == QLatin1String("archive"))
            QVERIFY(QDir().mkpath(t->path(ClosedLog)));
        const int from = int(segment.sent.size());

        t->dialogs->pushButton(platform::No);
        m.spotx_Click();
        // The segment outlives this test and init clears only sent, so the offline mark must be
        // removed here or later tests would inherit it.
        segment.setOffline(QStringLiteral("10.0.0.7"), false);

        // The offline case sends no sign-off; both other faults still send exactly one.
        QCOMPARE(sent(segment, "-**", from).size(), fault == QLatin1String("network") ? 0 : 1);
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Closed));
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Closed));
        QVERIFY(t->readLines(QStringLiteral("hist.dat")).value(2).contains(QStringLiteral("\"kept\"")));
        QVERIFY(!tray(*t).isShown());
        QVERIFY(t->client->menuform->ended);
        if (fault == QLatin1String("archive")) {
            // Not archived: the entries stay in the running log and come back at the next start.
            const QStringList running = t->readLines(QStringLiteral("logs/logtemp.txt"));
            QCOMPARE(running.mid(running.size() - 2), QStringList({Stamp + "Tavix IM Closed.\t", "---"}));
        } else {
            // Without the archive fault, the log is archived and the running log file is removed.
            QVERIFY(QFile::exists(t->path(ClosedLog)));
            QVERIFY(!QFile::exists(t->path(QStringLiteral("logs/logtemp.txt"))));
        }
    }

    void historyOfAnEarlyStartKeepsTheStoredRows()
    {
        TestClient t(segment, QStringLiteral("10.0.0.8"));
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        t.writeLines(QStringLiteral("hist.dat"), storedHistory());
        // Taking the host offline before start makes startup end early, as the next check
        // confirms.
        segment.setOffline(QStringLiteral("10.0.0.8"), true);
        start(t);
        QVERIFY(t.main().startupEndedEarly);
        t.client->historyfrm->addRow(historyRow(QStringLiteral("third")));
        t.dialogs->pushButton(platform::No);
        t.main().spotx_Click();
        segment.setOffline(QStringLiteral("10.0.0.8"), false);
        const QStringList hist = t.readLines(QStringLiteral("hist.dat"));
        QCOMPARE(hist.value(0), QStringLiteral(" 3 "));
        QVERIFY(hist.value(2).contains(QStringLiteral("\"first\"")));
        QVERIFY(hist.value(3).contains(QStringLiteral("\"BOB> second\"")));
        QVERIFY(hist.value(4).contains(QStringLiteral("\"third\"")));
    }

    // Messages arrive, the disk fills up, the user quits: the history cannot be saved, hist.dat
    // keeps the stored rows, and the user is told which file was not saved before the client ends.
    void historyThatCannotBeSavedAtQuitIsTold()
    {
        // Mounting the small tmpfs needs root, so other users skip this test.
        if (::geteuid() != 0)
            QSKIP("Only root can mount the small disk this test fills");
        TestClient t(segment, QStringLiteral("10.0.0.9"));
        // The client's program folder is put on a 64k disk that the test can later fill.
        const auto disk = programFolderOnSmallDisk(t, QStringLiteral("64k"));
        QVERIFY2(disk->mounted(), "cannot mount a tmpfs");
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        t.writeLines(QStringLiteral("hist.dat"), storedHistory());
        const QByteArray stored = t.readBytes(QStringLiteral("hist.dat"));
        start(t);
        t.receive(QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> while the disk fills"));
        t.dispatchAll();
        // Three rows: the two stored and the message just received.
        QCOMPARE(t.client->historyfrm->rowCount(), 3);
        QVERIFY2(disk->fill(), "the tmpfs did not fill up");

        // Each box opened after the No records whether the client had already ended; five scripted
        // replies answer any error boxes that follow, so none is left unanswered.
        QList<bool> endedAtBox;
        t.dialogs->pushButton(platform::No);
        for (int i = 0; i < 5; ++i) {
            platform::ScriptedDialogs::Reply r;
            r.onOpen = [&] { endedAtBox << t.client->menuform->ended; };
            t.dialogs->push(r);
        }
        t.main().spotx_Click();

        QVERIFY(t.client->menuform->ended);
        const QString box = QStringLiteral("Error :Cannot save ") + t.path(QStringLiteral("hist.dat")) +
                            QStringLiteral(": No space left on device\r\nError #75");
        // Exactly one box names hist.dat, and it carries the full path, the system's error text
        // and the error number.
        QCOMPARE(t.dialogs->texts().filter(QStringLiteral("hist.dat")), QStringList{box});
        // At least one box opened, and every box opened before the client ended.
        QVERIFY(!endedAtBox.isEmpty() && !endedAtBox.contains(true));
        // The failed save leaves hist.dat byte for byte as stored.
        QCOMPARE(t.readBytes(QStringLiteral("hist.dat")), stored);
    }

    // The disk is full when the user quits: the box tells which files of the known users and the
    // preferences were not saved, in one box, and both files keep what they held.
    void usersAndSettingsThatCannotBeSavedAtQuitAreNamed()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can mount the small disk this test fills");
        TestClient t(segment, QStringLiteral("10.0.0.9"));
        const auto disk = programFolderOnSmallDisk(t, QStringLiteral("64k"));
        QVERIFY2(disk->mounted(), "cannot mount a tmpfs");
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        start(t);
        // Bob's presence datagram adds him to the known users, which writes users.txt; the
        // snapshot is taken after this, so it must contain him.
        t.receive(QStringLiteral("**-[PC2\\BOB]=BOB"));
        t.dispatchAll();
        const QByteArray users = t.readBytes(QStringLiteral("users.txt"));
        const QByteArray settings = t.readBytes(QStringLiteral("settings.txt"));
        QVERIFY(users.contains("[PC2\\BOB]=BOB"));
        QVERIFY2(disk->fill(), "the tmpfs did not fill up");

        t.dialogs->pushButton(platform::No);
        t.main().spotx_Click();

        QVERIFY(t.client->menuform->ended);
        // Both failures share one box, users.txt first and settings.txt second, ending with a
        // single error number.
        const QString box = QStringLiteral("Error :Cannot save %1: No space left on device\r\n"
                                           "Cannot save %2: No space left on device\r\nError #75")
                                .arg(t.path(QStringLiteral("users.txt")), t.path(QStringLiteral("settings.txt")));
        // The pattern matches any box naming either file; exactly one may do so.
        QCOMPARE(t.dialogs->texts().filter(QRegularExpression(QStringLiteral("users\\.txt|settings\\.txt"))),
                 QStringList{box});
        QCOMPARE(t.readBytes(QStringLiteral("users.txt")), users);
        QCOMPARE(t.readBytes(QStringLiteral("settings.txt")), settings);
    }

    // Ending the session saves the history, removes the tray icon and ends the client, but sends
    // no sign-off and does not archive the running log.
    void sessionEndKeepsTheHistory()
    {
        auto t = started();
        FrmMain &m = t->main();
        t->client->historyfrm->addRow(historyRow(QStringLiteral("before logoff")));
        const int from = int(segment.sent.size());
        m.sessionEnd();
        QVERIFY(t->client->menuform->ended);
        QVERIFY(!tray(*t).isShown());
        QVERIFY(t->readLines(QStringLiteral("hist.dat")).value(2).contains(QStringLiteral("\"before logoff\"")));
        // No sign-off, no archive: the running log comes back at the next start.
        QCOMPARE(int(segment.sent.size()), from);
        QVERIFY(QFile::exists(t->path(QStringLiteral("logs/logtemp.txt"))));
        QVERIFY(!QFile::exists(t->path(ClosedLog)));
    }

    // The history was never read because the client was never started, so saving it would replace
    // the two stored rows with the unloaded one; the file must stay byte for byte.
    void sessionEndBeforeTheHistoryWasReadLeavesTheFile()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("hist.dat"), storedHistory());
        const QByteArray stored = t.readBytes(QStringLiteral("hist.dat"));
        t.client->historyfrm->addRow(historyRow(QStringLiteral("not yet loaded")));
        t.main().sessionEnd();
        QVERIFY(t.client->menuform->ended);
        QCOMPARE(t.readBytes(QStringLiteral("hist.dat")), stored);
    }

    // Each of the three end signals must drive the same session end.
    void endSignalsReachTheEventLoop_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void endSignalsReachTheEventLoop()
    {
        QFETCH(int, number);
        auto t = started();
        t->client->historyfrm->addRow(historyRow(QStringLiteral("signalled")));
        // An entry that waits for the next flush.
        const QString note = Stamp + QStringLiteral(" Settings changed and saved.");
        t->main().addLog(note);
        // The test connects the watcher to sessionEnd itself and counts the watcher's emissions
        // with the spy.
        SessionEndWatcher watcher;
        QSignalSpy spy(&watcher, &SessionEndWatcher::sessionEnding);
        FrmMain &m = t->main();
        connect(&watcher, &SessionEndWatcher::sessionEnding, &m, [&m] { m.sessionEnd(); });
        // raise returns 0 once the signal is delivered; the slot can run only while QTRY_VERIFY
        // spins the event loop, for up to 10000 ms.
        QCOMPARE(::raise(number), 0);
        QTRY_VERIFY_WITH_TIMEOUT(t->client->menuform->ended, 10000);
        QCOMPARE(spy.size(), 1);
        // The watcher's argument is the signal number that was raised.
        QCOMPARE(spy.first().first().toInt(), number);
        QVERIFY(t->readLines(QStringLiteral("hist.dat")).value(2).contains(QStringLiteral("\"signalled\"")));
        QCOMPARE(t->readLines(QStringLiteral("logs/logtemp.txt")).last(), note);
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order, with init before
// each.
QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
