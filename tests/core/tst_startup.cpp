// The client's start: the tray window's load, the main window's start-up steps, the first-run
// settings file, the log carry-over, the start-up error handler and MINIMIZEONSTART.
#include "lifehelpers.h"

#include "common/version.h"
#include "platform/appsettings.h"
#include "platform/textfile.h"
#include "windows/historyform.h"
#include "windows/settingsform.h"

#include "tests/support/crashedlock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace life;

namespace {
// Every log entry the client writes starts with this prefix, and it is fixed because the test
// clock is fixed. Whole entries are compared with it.
const QString Stamp = QStringLiteral("03-04-26:01:05p:");   // the test clock, 2026-03-04 13:05:12
}

class TestStartup : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // The first run's question for the display name, asked once, the user name suggested.
    static void verifyNamePrompt(const TestClient &t)
    {
        // Exactly one dialog: the name is asked once, in an input box whose default is the login
        // name.
        QCOMPARE(t.dialogs->shown.size(), 1);
        const auto &box = t.dialogs->shown.first();
        QVERIFY(box.input);
        QCOMPARE(box.text, QStringLiteral("Please enter your name:\r\n"));
        QCOMPARE(box.title, QStringLiteral("Tavix Instant Messaging Setup"));
        QCOMPARE(box.defaultText, QStringLiteral("alice"));
    }

private slots:
    // Each slot starts with no recorded traffic, because the segment, and with it the sent list,
    // lives as long as the whole object.
    void init() { segment.sent.clear(); }

    void normalStartBindsAnnouncesTwiceAndRuns()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        QList<int> progress;
        connect(t.client->loading->ProgressBar1, &QProgressBar::valueChanged, this,
                [&](int v) { progress << v; });

        start(t);
        FrmMain &m = t.main();
        QVERIFY(!t.client->menuform->ended);
        // 0 is the bar's own start value, so it shows no change.
        QCOMPARE(progress, QList<int>({10, 20, 50, 55, 60, 70, 80, 90, 95, 100, 15}));
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Open));
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Open));
        // With no port keys changed the client binds the listening port 4111 and the sending port
        // 4112.
        QCOMPARE(m.SckUDP->localPort, 4111);
        QCOMPARE(m.SckUDP1->localPort, 4112);
        // Two queries: the visible list is always empty after the first.
        QCOMPARE(sent(segment), QStringList({"***[PC1\\ALICE]=ALICE", "***[PC1\\ALICE]=ALICE"}));
        // Announcements leave from the sending port and go to the listening port.
        QCOMPARE(segment.sent.first().toPort, 4111);
        QCOMPARE(segment.sent.first().fromPort, 4112);
        QCOMPARE(logEntries(t).last(), Stamp + QStringLiteral("Tavix IM.\t\r\n---"));
        // The running log in logs/logtemp.txt begins with the same start entry, without the "---"
        // line.
        QCOMPARE(t.readLines(QStringLiteral("logs/logtemp.txt")).first(), Stamp + QStringLiteral("Tavix IM.\t"));
        QVERIFY(m.isVisible());
        QVERIFY(!t.client->loading->isVisible());
        QVERIFY(m.Timer1.isActive());
        QCOMPARE(m.boxopen, 0);
        QCOMPARE(m.usercount, QStringLiteral("0"));
        QCOMPARE(m.MaxMessageLength, 970);
        QCOMPARE(m.pucount, QStringLiteral("10"));
        QVERIFY(m.historyLoaded);
        QVERIFY(t.dialogs->shown.isEmpty());
        // The program path is recorded in the application settings at start.
        QCOMPARE(t.plat->appSettings->get("DRELMO", "Tavix IM", "Path"), t.path(QStringLiteral("tavixim")));
        QVERIFY(tray(t).isShown());
        // The tray icon is added exactly once.
        QCOMPARE(tray(t).adds, 1);

        // The answers come in through the queue and fill the list.
        TestClient other(segment, QStringLiteral("10.0.0.2"), QStringLiteral("PC2"), QStringLiteral("bob"));
        other.writeLines(QStringLiteral("settings.txt"), settingsFile(QStringLiteral("BOB")));
        start(other);
        // The other client's announcement and the replies arrive through the event queue, so the
        // check waits up to ten seconds. The list shows "Bob" although the file holds BOB.
        QTRY_COMPARE_WITH_TIMEOUT(m.allusers->count(), 1, 10000);
        QCOMPARE(m.allusers->item(0)->text(), QStringLiteral("Bob"));
    }

    // The first copy starts at once also over what a killed copy left of its lock; the second is
    // refused.
    void secondCopyIsRefusedBeforeTouchingAnything_data()
    {
        QTest::addColumn<QString>("leftover");   // what a killed copy left in the lock folder
        QTest::newRow("clean folder") << QString();
        // crashedlock::leftovers gives each kind of leftover; each one gets its own row, named
        // after it.
        for (const QString &leftover : crashedlock::leftovers())
            QTest::newRow(qPrintable(leftover)) << leftover;
    }
    void secondCopyIsRefusedBeforeTouchingAnything()
    {
        QFETCH(QString, leftover);
        TestClient first(segment);
        first.writeLines(QStringLiteral("settings.txt"), settingsFile());
        // The leftover lock is put in the folder before the first copy starts, and that copy must
        // still start and show no dialog.
        QVERIFY(crashedlock::leave(Client::exeFileName(), first.plat->lockFolder, leftover));
        start(first);
        QVERIFY(!first.client->menuform->ended);
        QCOMPARE(first.dialogs->texts(), QStringList());

        TestClient second(segment, QStringLiteral("10.0.0.2"));
        // Sharing the lock folder is what lets the second copy see the first copy's lock.
        second.plat->lockFolder = first.plat->lockFolder;
        // The folder listing and the traffic count are taken before the start, so the checks below
        // show that the refused copy changed nothing.
        const QStringList before = QDir(second.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const int sentBefore = int(segment.sent.size());
        start(second);
        QVERIFY(second.client->menuform->ended);
        QCOMPARE(second.dialogs->texts(),
                 QStringList({"Tavix Instant Messaging v1.5.3\r\n     is already running."}));
        QCOMPARE(second.dialogs->shown.first().buttons, platform::OKOnly);
        QCOMPARE(second.dialogs->shown.first().title, QStringLiteral("Tavix Instant Messaging"));
        // The refused copy creates no file, no application settings, no tray icon and no traffic,
        // and its socket stays closed.
        QCOMPARE(QDir(second.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(!QFile::exists(second.plat->appSettings->file()));
        QCOMPARE(tray(second).adds, 0);
        QCOMPARE(segment.sent.size(), sentBefore);
        QCOMPARE(second.main().SckUDP->state(), int(platform::sock::Closed));
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("hidden");
        // Only a command line of exactly "/m", in either case, starts hidden. Other switches,
        // extra words or a leading blank are ignored.
        QTest::newRow("/m") << "/m" << true;
        QTest::newRow("/M") << "/M" << true;
        QTest::newRow("-m") << "-m" << false;
        QTest::newRow("/m x") << "/m x" << false;
        QTest::newRow("leading blank") << " /m" << false;
        QTest::newRow("none") << "" << false;
    }
    void commandLine()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, hidden);
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        start(t, commandLine);
        FrmMain &m = t.main();
        QCOMPARE(m.startedHidden(), hidden);
        QCOMPARE(m.isVisible(), !hidden);
        QCOMPARE(m.minimized, hidden ? QStringLiteral("yes") : QStringLiteral("no"));
        // A hidden start still runs the whole start: the tray progress ends at 15 and two
        // announcements go out.
        QCOMPARE(t.client->loading->progress(), 15);
        QCOMPARE(sent(segment, "***").size(), 2);
    }

    void firstRunWritesTheDefaultFile()
    {
        TestClient t(segment);
        // The queued text answers the first-run name prompt, since there is no settings file.
        t.dialogs->pushText(QStringLiteral("bob smith"));
        QList<int> progress;
        connect(t.client->loading->ProgressBar1, &QProgressBar::valueChanged, this,
                [&](int v) { progress << v; });
        start(t);
        FrmMain &m = t.main();

        verifyNamePrompt(t);
        // The first run adds the steps 30 and 40 after 20, which a normal start skips.
        QCOMPARE(progress.mid(0, 4), QList<int>({10, 20, 30, 40}));

        // The window is centred and rounded down to a whole pixel of 15 twips. For a 19200-twip
        // screen: (19200 − 8205) / 2 = 5497, / 15 = 366, × 15 = 5490. 5370 matches the main window
        // height used in historyIsDockedUnderTheMainWindow.
        const int left = (((m.screenWidthTwips() - 8205) / 2) / 15) * 15;
        const int top = (((m.screenHeightTwips() - 5370) / 2) / 15) * 15;
        auto kl = [](const char *k, const QString &v) { return common::settingsKeyLine(QString::fromLatin1(k), v); };
        // The first-run file has its own order, has no "Settings file" line, includes USEWATCHDOG
        // 1 and ends with an empty line, unlike the file a save writes.
        const QStringList expected = {
            "Tavix Instant Messaging v1.5.3", kl("MY NAME", "BOB SMITH"), kl("LISTENINGPORT", "4111"),
            kl("SENDINGPORT", "4112"), kl("PLAYSOUND", "1"), kl("REPLYTOALL", "0"), kl("SHOWOWN", "0"),
            kl("AUTORESPONSEALLOW", "0"), kl("SHOWMEINLIST", "1"), kl("STARTWITHWINDOWS", "1"),
            kl("MINIMIZEONSTART", "0"), kl("KEEPINFRONT", "0"), kl("AUTORESPONSEMSG", "I'm away from my desk"),
            kl("AUTORESPONSEMSG1", "I'm out of the office"), kl("AUTORESPONSEMSG2", "I'm in a meeting"),
            kl("AUTORESPONSEMSG3", ""), kl("AUTORESPONSEFORWARD", "1"), kl("MESSAGEFONTSIZE", "10"),
            kl("USERLISTFONT", "0"), kl("USEWATCHDOG", "1"), kl("STARTCLEARUSERCACHE", "0"),
            kl("RESETPORTS", "0"), kl("ENTERSEND", "0"), kl("HIDEENTERSENDTIP", "0"),
            kl("WAVEFILE", t.path(QStringLiteral("tavix.wav"))), kl("WINPOSX", QString::number(left)),
            kl("WINPOSY", QString::number(top)), kl("AUTOCHECKUSERS", "0"), ""};
        const QStringList written = t.readLines(QStringLiteral("settings.txt"));
        // 29 = title, 27 key lines and the empty line that the final CRLF pair leaves.
        QCOMPARE(written.size(), 29);
        QCOMPARE(written, expected);
        QVERIFY(t.readBytes(QStringLiteral("settings.txt")).endsWith("[AUTOCHECKUSERS      ]=0\r\n\r\n"));
        QCOMPARE(m.friendlyname->text(), QStringLiteral("BOB SMITH"));
        // The own key comes from the machine and login names, not from the display name entered.
        QCOMPARE(m.user, QStringLiteral("[PC1\\ALICE]"));
        QCOMPARE(sent(segment, "***").first(), QStringLiteral("***[PC1\\ALICE]=BOB SMITH"));
        // The first-run file leaves autostart on: the entry is made by the settings reader.
        QVERIFY(QFile::exists(t.registry->autostartEntryPath(QStringLiteral("Tavix IM AutoStart"))));
    }

    // The first-run prompt refuses a name the client cannot take and asks again.
    void firstRunRefusesANameItCannotTake()
    {
        TestClient t(segment);
        // "All" is refused, the OK answers the refusal box, and "bob" answers the second prompt.
        t.dialogs->pushText(QStringLiteral("All"));
        t.dialogs->pushButton(platform::OK);
        t.dialogs->pushText(QStringLiteral("bob"));
        start(t);
        // The second dialog is the refusal, which names the reserved name in upper case.
        QCOMPARE(t.dialogs->texts().mid(1, 1),
                 QStringList{"The name ALL is kept for messages to all users.\r\nPlease choose another name."});
        QCOMPARE(t.dialogs->shown.value(2).text, QStringLiteral("Please enter your name:\r\n"));
        QCOMPARE(t.main().friendlyname->text(), QStringLiteral("BOB"));
        QCOMPARE(sent(segment, "***").first(), QStringLiteral("***[PC1\\ALICE]=BOB"));
    }

    void firstRunWithThePromptCancelled()
    {
        TestClient t(segment);
        t.dialogs->pushText(QString());
        start(t);
        // A cancelled prompt is not repeated. The start goes on with an empty name and writes it
        // into the file.
        QCOMPARE(t.dialogs->shown.size(), 1);   // asked once, not again for the name left empty
        QCOMPARE(t.readLines(QStringLiteral("settings.txt")).value(1), common::settingsKeyLine(u"MY NAME", u""));
        QVERIFY(!t.client->menuform->ended);
        QCOMPARE(t.main().SckUDP1->state(), int(platform::sock::Open));
        QCOMPARE(sent(segment, "***").size(), 2);
        QVERIFY(t.main().Timer1.isActive());
    }

    // A settings file with an empty display name (installed from a desktop that had none) asks
    // for the name as the first run does, and saves it; the other settings stay as they were.
    void emptyNameIsAskedFor_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("name");
        QTest::newRow("a name given") << "carl" << "CARL";
        QTest::newRow("the prompt cancelled") << "" << "";
    }
    void emptyNameIsAskedFor()
    {
        QFETCH(QString, answer);
        QFETCH(QString, name);
        TestClient t(segment);
        const QStringList file = settingsFile(QString(), {{QStringLiteral("AUTORESPONSEMSG1"), QStringLiteral("kept")}});
        t.writeLines(QStringLiteral("settings.txt"), file);
        t.dialogs->pushText(answer);
        start(t);
        FrmMain &m = t.main();

        verifyNamePrompt(t);
        // The prompt is closed again before the start ends, so boxopen is back to 0.
        QCOMPARE(m.boxopen, 0);
        QCOMPARE(m.friendlyname->text(), name);
        QCOMPARE(t.client->settings->friendlyname->text(), name);
        QCOMPARE(sent(segment, "***").first(), QStringLiteral("***[PC1\\ALICE]=") + name);
        const QStringList written = t.readLines(QStringLiteral("settings.txt"));
        if (name.isEmpty()) {
            // A cancelled prompt saves nothing, so the file stays exactly as written.
            QCOMPARE(written, file);
        } else {
            QVERIFY(written.contains(common::settingsKeyLine(u"MY NAME", name)));
            QVERIFY(written.contains(common::settingsKeyLine(u"AUTORESPONSEMSG1", u"kept")));
        }
        QVERIFY(!t.client->menuform->ended);
        QVERIFY(m.Timer1.isActive());
    }

    void leftoverRunningLogIsCarriedOver()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        const QStringList old = {"01-02-26:09:00a:Msg from Bob\t", "hello there", "---"};
        t.writeLines(QStringLiteral("logs/logtemp.txt"), old);
        start(t);
        const QStringList entries = logEntries(t);
        // Five entries: the shutdown note, the three carried-over lines and the new start entry.
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries[0], Stamp + QStringLiteral("Tavix IM shutdown correctly.\t\r\n---"));
        QCOMPARE(entries.mid(1, 3), old);
        QCOMPARE(entries[4], Stamp + QStringLiteral("Tavix IM.\t\r\n---"));
        // The file now mirrors the new running log, the carried-over entries included.
        QCOMPARE(t.readLines(QStringLiteral("logs/logtemp.txt")).mid(2, 3), old);
    }

    // A file that cannot be read is reported (silently with "/m") and the start goes on; an
    // unreadable running log is kept for the next start.
    void unreadableFilesDoNotStopTheStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("commandLine");
        QTest::newRow("settings file") << "settings.txt" << "";
        QTest::newRow("settings file, /m") << "settings.txt" << "/m";
        QTest::newRow("running log") << "logs/logtemp.txt" << "";
    }
    void unreadableFilesDoNotStopTheStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, commandLine);
        TestClient t(segment);
        // When the log is the unreadable file, a readable settings file is written so that only
        // the log fails.
        if (file != QLatin1String("settings.txt"))
            t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        // A folder at the file's path makes every read fail while staying in place afterwards.
        QVERIFY(QDir().mkpath(t.path(file)));   // a folder where the file belongs cannot be read
        start(t, commandLine);
        const QString box = QStringLiteral("Error :Cannot read ") + t.path(file) + QStringLiteral("\r\nError #75");
        // Without "/m" the read error is shown in one box with error number 75. With "/m" nothing
        // is shown.
        QCOMPARE(t.dialogs->texts(), commandLine.isEmpty() ? QStringList{box} : QStringList{});
        QVERIFY(!t.client->menuform->ended);
        QCOMPARE(t.main().boxopen, 0);
        QCOMPARE(sent(segment, "***").size(), 2);
        // The folder is not removed, so the file stays unread for the next start.
        QVERIFY(QFileInfo(t.path(file)).isDir());
    }

    void oldAutostartShortcutGivesWayToThePreference()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"),
                     settingsFile(QStringLiteral("ALICE"), {{"STARTWITHWINDOWS", "0"}}));
        const QString folder = t.path(QStringLiteral("profile/Start Menu/Programs/Startup"));
        QVERIFY(QDir().mkpath(folder));
        // A leftover startup shortcut from older installs sits in the profile's Startup folder.
        t.writeLines(QStringLiteral("profile/Start Menu/Programs/Startup/Tavix IM.lnk"), {"shortcut"});
        start(t);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/Tavix IM.lnk")));
        // The start deletes the shortcut and turns the autostart box on, marking it changed
        // through acchanged. The file's 0 is overridden in memory only.
        QCOMPARE(t.client->settings->autostartup->value(), 1);
        QCOMPARE(t.client->settings->acchanged, 1);
        // Nothing is saved by it.
        QVERIFY(t.readLines(QStringLiteral("settings.txt")).contains(common::settingsKeyLine(u"STARTWITHWINDOWS", u"0")));
    }

    void portInUse_data()
    {
        QTest::addColumn<int>("busyPort");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("listening") << 4111 << "" << QStringList{"Port 4111 is in use."};
        QTest::newRow("sending") << 4112 << "" << QStringList{"Port 4112 is in use."};
        QTest::newRow("listening, /m") << 4111 << "/m" << QStringList{};
    }
    void portInUse()
    {
        QFETCH(int, busyPort);
        QFETCH(QString, commandLine);
        QFETCH(QStringList, boxes);
        // Another program of this host holds the port.
        const std::unique_ptr<platform::Network> host = segment.host(QStringLiteral("10.0.0.1"));
        const std::unique_ptr<platform::UdpSocket> holder = host->createUdpSocket();
        holder->localPort = busyPort;
        holder->bind();

        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        // The previous run's running log outlives this early end, untouched.
        const QStringList old = {"01-02-26:09:00a:Msg from Bob\t", "hello there", "---"};
        t.writeLines(QStringLiteral("logs/logtemp.txt"), old);
        start(t, commandLine);
        // The client ends at once, before writing the running log or the history file.
        QVERIFY(t.client->menuform->ended);
        QCOMPARE(t.readLines(QStringLiteral("logs/logtemp.txt")), old);
        QCOMPARE(t.dialogs->texts(), boxes);
        QVERIFY(!tray(t).isShown());
        // The tray icon was added and is removed again by the end.
        QCOMPARE(tray(t).adds, 1);
        QVERIFY(segment.sent.isEmpty());
        QCOMPARE(t.main().boxopen, 0);
        QVERIFY(!t.main().Timer1.isActive());
        // The tray window's own start does not go on.
        QVERIFY(t.client->loading->progress() != 15);
        QVERIFY(!QFile::exists(t.path(QStringLiteral("hist.dat"))));
    }

    void noNetworkEndsTheStartEarly_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::newRow("plain") << "";
        QTest::newRow("/m") << "/m";
    }
    void noNetworkEndsTheStartEarly()
    {
        QFETCH(QString, commandLine);
        TestClient t(segment, QStringLiteral("10.0.0.9"));
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        // Two stored rows: the early end must read them too, so that the save at quit keeps them.
        t.writeLines(QStringLiteral("hist.dat"),
                     {" 2 ", "0,1,1",
                      R"("20260101090000","01/01/26 09:00 am","To","Bob","","first","","0","0","")",
                      R"("20260101090100","01/01/26 09:01 am","From","Bob","BOB>","BOB> second","[PC1\ALICE]","","","Bob Msg 09:01 am")",
                      "--END--", ""});
        // The client's own address is offline, so binding fails with no route to host. The address
        // is turned back on at the end because the segment is shared.
        segment.setOffline(QStringLiteral("10.0.0.9"), true);
        start(t, commandLine);
        FrmMain &m = t.main();
        QVERIFY(!t.client->menuform->ended);
        // The early end still runs the steps after the network: history loaded, timer running and
        // the tray window at 15. Only the announcements are skipped.
        QVERIFY(m.startupEndedEarly);
        QCOMPARE(m.statustext->text(), QStringLiteral("Network Error"));
        QVERIFY(logEntries(t).contains(Stamp + QStringLiteral("Network Error No route to host.")));
        QCOMPARE(t.dialogs->texts(),
                 commandLine.isEmpty() ? QStringList{"No Network Connection."} : QStringList{});
        // The window shows only without "/m", like the error box.
        QCOMPARE(m.isVisible(), commandLine.isEmpty());
        QVERIFY(m.Timer1.isActive());
        QCOMPARE(m.boxopen, 0);
        QCOMPARE(t.client->loading->progress(), 15);
        QVERIFY(m.historyLoaded);
        QCOMPARE(t.client->historyfrm->rowCount(), 2);
        QCOMPARE(t.client->historyfrm->row(1).value(5), QStringLiteral("second"));
        QVERIFY(segment.sent.isEmpty());
        segment.setOffline(QStringLiteral("10.0.0.9"), false);
    }

    void minimizeOnStartPutsTheWindowInTheTray()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile(QStringLiteral("ALICE"), {{"MINIMIZEONSTART", "1"}}));
        start(t);
        FrmMain &m = t.main();
        // MINIMIZEONSTART 1 marks the window minimised. The tray window's load shows it minimised,
        // and the first timer tick hides it.
        QCOMPARE(m.minimized, QStringLiteral("yes"));
        // The tray window shows it after its load (minimised); the next tick hides it again.
        QVERIFY(m.windowState() & Qt::WindowMinimized);
        m.Timer1_Timer();
        QVERIFY(!m.isVisible());
    }

    void historyIsDockedUnderTheMainWindow()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"),
                     settingsFile(QStringLiteral("ALICE"), {{"WINPOSX", "1500"}, {"WINPOSY", "900"}}));
        start(t);
        FrmMain &m = t.main();
        HistoryForm &h = *t.client->historyfrm;
        QCOMPARE(m.Left(), 1500);
        QCOMPARE(m.Top(), 900);
        // Frame coordinates are pixels, and × 15 turns them into twips. The history window's top
        // lies 5370 twips below the main window's top of 900, and the right edges line up.
        QCOMPARE(h.frameGeometry().y() * 15, 900 + 5370);
        QCOMPARE(h.frameGeometry().x() + h.frameGeometry().width(), m.x() + m.width());
        // Docking moves the history window without showing it.
        QVERIFY(!h.isVisible());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
