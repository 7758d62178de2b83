// The tray icon and its states, the tray callback's mouse actions and the tray host's return, the
// Tools, tray and Autorespond menus, and away mode.
#include "lifehelpers.h"

#include "common/savedmessages.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"

#include <QDir>
#include <QtTest>

using namespace life;

namespace {

// Icons are compared by cache key, not by pixels. A QIcon copy keeps the key of the icon it was
// copied from, so an equal key shows that the tray holds that very member icon of the menu form.
qint64 key(const QIcon &icon) { return icon.cacheKey(); }

}  // namespace

// Each test builds its own client on the one shared memory segment. The segment keeps every
// datagram sent, so init empties it before each test.
class TestTray : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // Starts a client whose settings allow auto responses and name three answers. Extra keys are
    // merged in, and a key that is already present takes the new value. Timer1 is stopped
    // afterwards, so housekeeping ticks run only when a test calls Timer1_Timer itself.
    std::unique_ptr<TestClient> started(const QMap<QString, QString> &extra = {},
                                        const QString &commandLine = QString())
    {
        auto t = std::make_unique<TestClient>(segment);
        QMap<QString, QString> keys = {{"AUTORESPONSEALLOW", "1"},
                                       {"AUTORESPONSEMSG", "Out to lunch"},
                                       {"AUTORESPONSEMSG1", "In a meeting"},
                                       {"AUTORESPONSEMSG2", "Gone home"}};
        // QMap::insert with a whole map replaces values for shared keys. So passing
        // AUTORESPONSEMSG3 adds a fourth answer, and passing an existing key overrides the
        // default.
        keys.insert(extra);
        t->writeLines(QStringLiteral("settings.txt"), settingsFile(QStringLiteral("ALICE"), keys));
        start(*t, commandLine);
        t->main().Timer1.stop();
        return t;
    }

    // Checks the tray's current icon identity and tooltip text together, as one visible state.
    static void verifyState(const TestClient &t, const QIcon &icon, const QString &tip)
    {
        QCOMPARE(key(tray(t).icon()), key(icon));
        QCOMPARE(tray(t).tip(), tip);
    }

    // Reads the check mark of each Autorespond menu action in menu order. The tests expect five
    // entries: the answers at 0 to 3 and "Auto Respond Off" at 4.
    static QList<bool> checks(const MenuForm &menu)
    {
        QList<bool> out;
        for (QAction *a : menu.armenu)
            out << a->isChecked();
        return out;
    }

    // Tools -> "Find Other Users" ("find"), or "Change Settings" and then "Cancel" after an edit
    // ("cancel") or "Save" ("save"; "save change": a box ticked; "save edit" / "save empty": the
    // second auto-response text changed / emptied; "save disallow": "Enable Auto Respond" unticked).
    static void preferences(TestClient &t, const QString &action)
    {
        // The "find" case triggers the Tools item directly. Every other action needs the settings
        // dialog to be open first.
        MenuForm &menu = *t.client->menuform;
        SettingsForm &s = *t.client->settings;
        if (action == QLatin1String("find")) {
            menu.menutools[2]->trigger();
            return;
        }
        // The lambda is queued and runs when the event loop next turns, which happens inside the
        // settings dialog that the trigger below opens. Run directly, it would act on a form not
        // yet shown. The trigger returns only after the lambda has closed the dialog.
        QTimer::singleShot(0, &s, [&] {
            if (action == QLatin1String("cancel")) {
                // The first answer is edited before Cancel, so the test can see whether a cancel
                // leaves the saved settings untouched.
                s.ar[0]->setText(QStringLiteral("typed, then cancelled"));
                QTest::mouseClick(s.cancelbtn, Qt::LeftButton);
                return;
            }
            // Plain "save" matches none of these branches, so the dialog is saved with nothing
            // changed.
            if (action == QLatin1String("save change"))
                s.replytoall->click();
            else if (action == QLatin1String("save edit"))
                s.ar[1]->setText(QStringLiteral("Back at three"));
            else if (action == QLatin1String("save empty"))
                s.ar[1]->clear();
            else if (action == QLatin1String("save disallow"))
                s.autoresmaster->click();
            QTest::mouseClick(s.savebtn, Qt::LeftButton);
        });
        // menutools[0] is "Change Settings". The check after it confirms that the queued click
        // really closed the form.
        menu.menutools[0]->trigger();
        QVERIFY(!s.isVisible());
    }

private slots:
    // Qt Test calls init before every test function and every data row, so each test's sent() sees
    // only its own datagrams.
    void init() { segment.sent.clear(); }

    // The free count is a string of free popup slots: "10" means no window open, "9" one, "8" two.
    // An open popup picks the popups icon, and none picks idle.
    void iconStatesFollowTheFreeCountAndAwayMode()
    {
        auto t = started();
        FrmMain &m = t->main();
        MenuForm &menu = *t->client->menuform;
        verifyState(*t, menu.idleIcon, QStringLiteral("Tavix IM"));

        m.setPucount(QStringLiteral("9"));
        verifyState(*t, menu.popupsIcon, QStringLiteral("Tavix IM"));
        m.setPucount(QStringLiteral("10"));
        verifyState(*t, menu.idleIcon, QStringLiteral("Tavix IM"));

        // Going away with the first answer switches to the away icon and adds AWAY to the tooltip.
        menu.armenu_Click(0);
        verifyState(*t, menu.awayIcon, QStringLiteral("Tavix IM AWAY"));
        // The free count rules also while away: the last window closed gives idle, away stays on.
        m.setPucount(QStringLiteral("9"));
        verifyState(*t, menu.popupsIcon, QStringLiteral("Tavix IM"));
        m.setPucount(QStringLiteral("10"));
        verifyState(*t, menu.idleIcon, QStringLiteral("Tavix IM"));
        // The icon has fallen back to idle, yet away mode itself is still on. The icon follows the
        // latest free count rather than the away flag.
        QCOMPARE(m.away, 1);

        // Away ended with windows open: popups open.
        m.setPucount(QStringLiteral("8"));
        // Index 4 ends away mode. With two windows still open ("8"), the icon shows popups rather
        // than idle.
        menu.armenu_Click(4);
        verifyState(*t, menu.popupsIcon, QStringLiteral("Tavix IM"));
    }

    // Each row gives the away flag and free count before the tray host returns, and the icon and
    // tooltip expected after the icon is added again. Note that the not-away idle row expects the
    // longer tooltip text.
    void trayHostComingBack_data()
    {
        QTest::addColumn<int>("away");
        QTest::addColumn<QString>("pucount");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("tip");
        QTest::newRow("away with two windows open") << 1 << "8" << "popups" << "Tavix IM";
        QTest::newRow("away, nothing open") << 1 << "10" << "away" << "Tavix IM AWAY";
        QTest::newRow("nothing open, not away") << 0 << "10" << "idle" << "Tavix Instant Messaging";
    }
    void trayHostComingBack()
    {
        QFETCH(int, away);
        QFETCH(QString, pucount);
        QFETCH(QString, state);
        QFETCH(QString, tip);
        auto t = started();
        FrmMain &m = t->main();
        MenuForm &menu = *t->client->menuform;
        if (away)
            menu.armenu_Click(1);
        m.setPucount(pucount);
        // Removing the icon and then emitting taskbarCreated imitates the notification area
        // restarting. The icon must be added a second time (adds counts the add at start too) with
        // the state that matches.
        tray(*t).remove();
        emit tray(*t).taskbarCreated();
        QVERIFY(tray(*t).isShown());
        QCOMPARE(tray(*t).adds, 2);
        const QIcon &icon = state == QLatin1String("popups") ? menu.popupsIcon
                            : state == QLatin1String("away") ? menu.awayIcon
                                                             : menu.idleIcon;
        verifyState(*t, icon, tip);
    }

    // With minmain set, the history window hides and returns together with the main window. Hiding
    // records wasopen=1 and sets the history's button to "Show Main". A left-button press in the
    // tray undoes all three, and no box is shown.
    void leftClickShowsTheWindowAndTheHistory()
    {
        auto t = started();
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;
        h.minmain = 1;
        h.show();
        m.spotmin_Click();
        QVERIFY(!m.isVisible());
        QVERIFY(!h.isVisible());
        QCOMPARE(h.wasopen, 1);
        QCOMPARE(h.showmain->text(), QStringLiteral("Show Main"));

        emit tray(*t).mouse(platform::traymsg::LeftDown);
        QVERIFY(m.isVisible());
        QVERIFY(!(m.windowState() & Qt::WindowMinimized));
        QCOMPARE(m.minimized, QStringLiteral("no"));
        QCOMPARE(h.showmain->text(), QStringLiteral("Hide Main"));
        QVERIFY(h.isVisible());
        QCOMPARE(h.wasopen, 0);
        QVERIFY(t->dialogs->shown.isEmpty());
    }

    void clickBeforeTheStartHasEndedShowsTheProgress_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::newRow("plain") << "";
        QTest::newRow("/m") << "/m";
    }
    // A tray click while loading progress is still pending must show the main window and a box
    // with the current progress ("55").
    void clickBeforeTheStartHasEndedShowsTheProgress()
    {
        QFETCH(QString, commandLine);
        auto t = started({}, commandLine);
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;
        m.hide();
        h.show();
        h.wasopen = 1;
        t->client->loading->setProgress(55);
        // The guard starts at -1, so a box that never opened fails the compare below instead of
        // passing by chance.
        int guard = -1;
        platform::ScriptedDialogs::Reply r;
        r.onOpen = [&] { guard = m.boxopen; };
        t->dialogs->push(r);
        emit tray(*t).mouse(platform::traymsg::LeftDown);
        QVERIFY(m.isVisible());
        QCOMPARE(t->dialogs->texts(), QStringList({"55"}));
        QCOMPARE(guard, 0);   // this box has no ModalGuard
        // With "/m" the history window is not brought back and its wasopen flag is cleared. A
        // plain start restores it along with the main window.
        if (commandLine.isEmpty()) {
            QVERIFY(h.isVisible());
        } else {
            QVERIFY(!h.isVisible());
            QCOMPARE(h.wasopen, 0);
        }
    }

    // A double click restores the window like a left press does, and a right-button release opens
    // the closepopups menu. The remaining codes, and messages for another icon ID or another
    // message number, must leave the hidden window hidden.
    void otherMouseActions()
    {
        auto t = started();
        FrmMain &m = t->main();
        MenuForm &menu = *t->client->menuform;
        m.spotmin_Click();
        emit tray(*t).mouse(platform::traymsg::LeftDoubleClick);
        QVERIFY(m.isVisible());
        QCOMPARE(m.minimized, QStringLiteral("no"));

        emit tray(*t).mouse(platform::traymsg::RightUp);
        QVERIFY(menu.closepopups->isVisible());
        menu.closepopups->hide();

        m.spotmin_Click();
        for (int code : {int(platform::traymsg::LeftUp), int(platform::traymsg::RightDown), 0x207})
            emit tray(*t).mouse(code);
        // The message number is the tray callback's, but the icon ID is 1 rather than TrayIconID,
        // so it must be ignored.
        menu.Msghook_Message(MenuForm::TrayCallbackMessage, 1, platform::traymsg::LeftDown);   // another icon
        // The icon ID matches but the message number does not, so this too must be ignored.
        menu.Msghook_Message(0x4001, MenuForm::TrayIconID, platform::traymsg::LeftDown);
        QVERIFY(!m.isVisible());
        QVERIFY(!menu.closepopups->isVisible());
    }

    // "Close all" (closeall[0]) is enabled only while at least one popup is taken, and closeall[1]
    // stays disabled with a single popup. Closing all brings the free count back to "10" and
    // disables the item again.
    void trayMenu()
    {
        auto t = started();
        FrmMain &m = t->main();
        MenuForm &menu = *t->client->menuform;
        QVERIFY(!menu.closeall[0]->isEnabled());
        QVERIFY(!menu.closeall[1]->isEnabled());
        m.TakePopup();
        m.popupcount();
        QVERIFY(menu.closeall[0]->isEnabled());
        QVERIFY(!menu.closeall[1]->isEnabled());
        menu.closeall[0]->trigger();
        QCOMPARE(m.pucount, QStringLiteral("10"));
        QVERIFY(!menu.closeall[0]->isEnabled());
    }

    // Choosing an answer turns away mode on and shows it in several places: the banner (Frame2
    // with Label5), the history's autores marker, the toggle text of closeall[2] and a single
    // check mark. Switching to another answer keeps away mode on. Clicking the banner ends it,
    // marks "Off" and restores the idle icon.
    void awayOnPresetChangeAndOffByBanner()
    {
        auto t = started();
        FrmMain &m = t->main();
        MenuForm &menu = *t->client->menuform;
        SettingsForm &s = *t->client->settings;
        HistoryForm &h = *t->client->historyfrm;
        QVERIFY(m.GlyphButton2->isVisibleTo(&m));
        QCOMPARE(menu.armenu[1]->text(), QStringLiteral("In a meeting"));

        menu.armenu[1]->trigger();
        QCOMPARE(m.away, 1);
        QCOMPARE(s.autorespond, QStringLiteral("In a meeting"));
        QCOMPARE(m.Label5->text(), QStringLiteral("Auto Respond On: In a meeting"));
        QVERIFY(m.Frame2->isVisible());
        QVERIFY(m.Label5->isVisible());
        QVERIFY(h.autores->isVisibleTo(&h));
        QCOMPARE(menu.closeall[2]->text(), QStringLiteral("Disable Auto Respond"));
        QCOMPARE(checks(menu), QList<bool>({false, true, false, false, false}));

        menu.armenu[2]->trigger();
        QCOMPARE(m.away, 1);
        QCOMPARE(s.autorespond, QStringLiteral("Gone home"));
        QCOMPARE(m.Label5->text(), QStringLiteral("Auto Respond On: Gone home"));
        QCOMPARE(checks(menu), QList<bool>({false, false, true, false, false}));

        QTest::mouseClick(m.Label5, Qt::LeftButton);
        QCOMPARE(m.away, 0);
        QVERIFY(!m.Frame2->isVisible());
        QVERIFY(!h.autores->isVisibleTo(&h));
        QCOMPARE(menu.closeall[2]->text(), QStringLiteral("Enable Auto Respond"));
        QCOMPARE(checks(menu), QList<bool>({false, false, false, false, true}));
        verifyState(*t, menu.idleIcon, QStringLiteral("Tavix IM"));
    }

    // A fourth answer from the settings makes armenu[3] visible. Choosing it behaves like any
    // other answer, with the full text shown in the banner.
    void forwardPreset()
    {
        auto t = started({{"AUTORESPONSEMSG3", "Forward to: CAROL"}});
        MenuForm &menu = *t->client->menuform;
        QVERIFY(menu.armenu[3]->isVisible());
        menu.armenu[3]->trigger();
        QCOMPARE(t->main().away, 1);
        QCOMPARE(t->client->settings->autorespond, QStringLiteral("Forward to: CAROL"));
        QCOMPARE(t->main().Label5->text(), QStringLiteral("Auto Respond On: Forward to: CAROL"));
        QCOMPARE(checks(menu), QList<bool>({false, false, false, true, false}));
    }

    // Re-reading the settings (the preferences' Cancel, their Save after a change, Find Other
    // Users) keeps the answer chosen in the Autorespond menu: its check mark, the banner and what
    // the next message gets stay in step. An answer that is gone after the re-read ends away mode
    // visibly, and the message is shown instead.
    void awayAnswerOutlivesTheSettingsReread_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer");   // the active answer afterwards; empty: away mode ended
        QTest::newRow("forward, preferences cancelled") << 3 << "cancel" << "Forward to: Carol";
        QTest::newRow("forward, saved after a change") << 3 << "save change" << "Forward to: Carol";
        QTest::newRow("forward, Find Other Users") << 3 << "find" << "Forward to: Carol";
        QTest::newRow("preset, Find Other Users") << 2 << "find" << "Gone home";
        QTest::newRow("preset edited and saved") << 1 << "save edit" << "Back at three";
        QTest::newRow("preset emptied and saved") << 1 << "save empty" << "";
        QTest::newRow("away answers disallowed and saved") << 3 << "save disallow" << "";
        // Never away (-1), or "Auto Respond Off" (4) chosen first: the banner stays hidden and empty.
        QTest::newRow("never away, saved") << -1 << "save" << "";
        QTest::newRow("never away, saved after a change") << -1 << "save change" << "";
        QTest::newRow("away off, saved") << 4 << "save" << "";
        QTest::newRow("away off, saved after a change") << 4 << "save change" << "";
        QTest::newRow("away off, preferences cancelled") << 4 << "cancel" << "";
        QTest::newRow("away off, Find Other Users") << 4 << "find" << "";
    }
    // The settings hold four answers, the last one a forward to the third user, with
    // AUTORESPONSEFORWARD off. A chosen value of -1 skips the menu. Answers 0 to 3 turn away mode
    // on, while 4 leaves it off.
    void awayAnswerOutlivesTheSettingsReread()
    {
        QFETCH(int, chosen);
        QFETCH(QString, action);
        QFETCH(QString, answer);
        const QString alice = QStringLiteral("[PC1\\ALICE]"), bob = QStringLiteral("[PC2\\BOB]"),
                      carol = QStringLiteral("[PC3\\CAROL]");
        auto t = std::make_unique<TestClient>(segment);
        t->writeLines(QStringLiteral("users.txt"), {bob + "=BOB", carol + "=CAROL"});
        t->writeLines(QStringLiteral("settings.txt"),
                      settingsFile(QStringLiteral("ALICE"), {{"AUTORESPONSEALLOW", "1"},
                                                             {"AUTORESPONSEFORWARD", "0"},
                                                             {"AUTORESPONSEMSG", "Out to lunch"},
                                                             {"AUTORESPONSEMSG1", "In a meeting"},
                                                             {"AUTORESPONSEMSG2", "Gone home"},
                                                             {"AUTORESPONSEMSG3", "Forward to: Carol"}}));
        start(*t);
        t->main().Timer1.stop();
        FrmMain &m = t->main();
        MenuForm &menu = *t->client->menuform;
        SettingsForm &s = *t->client->settings;
        if (chosen >= 0)
            menu.armenu[chosen]->trigger();
        QCOMPARE(m.away, chosen >= 0 && chosen < 4 ? 1 : 0);

        preferences(*t, action);

        // An empty expected answer means away mode must have ended or never started.
        const bool away = !answer.isEmpty();
        QCOMPARE(m.away, away ? 1 : 0);
        // When away, the stored answer must equal the expected one. When not away, the expected
        // answer is empty and the compare requires the stored one to differ from it.
        QCOMPARE(s.autorespond == answer, away);
        QList<bool> marks(5, false);
        // The expected check row marks the chosen answer while away, otherwise index 4. For
        // example, chosen 3 with "save disallow" expects only index 4 checked.
        marks[away ? chosen : 4] = true;
        QCOMPARE(checks(menu), marks);
        QCOMPARE(m.Frame2->isVisible(), away);
        QCOMPARE(m.Label5->isVisible(), away);
        // The banner names an answer only while one is active.
        QCOMPARE(m.Label5->text(), away ? "Auto Respond On: " + answer : QString());
        QCOMPARE(menu.closeall[2]->text(), away ? QStringLiteral("Disable Auto Respond")
                                                : QStringLiteral("Enable Auto Respond"));

        // A message from the second user is fed in and dispatched, and flush makes everything sent
        // visible to sent(). Each datagram is the sender's tag, then the recipient's tag, then the
        // text.
        segment.sent.clear();
        t->receive(bob + alice + "BOB> lunch?");
        t->dispatchAll();
        segment.flush();
        QStringList expected;
        // The forward answer relays the message to the third user with a header line. Any other
        // active answer replies to the sender, quoting the message under an ":RE:" line. Not away,
        // nothing is sent.
        if (chosen == 3 && away)
            expected << bob + carol + "-- Msg auto fwded by ALICE --\r\nBOB> lunch?";
        else if (away)
            expected << alice + bob + ":RE: BOB> lunch?\r\nALICE> (Auto Resp) " + answer;
        QStringList messages = sent(segment);   // without the presence answers to her own queries
        // Datagrams starting with "**" are dropped before comparing, so only chat messages are
        // compared.
        messages.removeIf([](const QString &d) { return d.startsWith(QLatin1String("**")); });
        QCOMPARE(messages, expected);
        // While away the answer is sent instead of showing the first popup. Otherwise the popup
        // appears.
        QCOMPARE(t->client->popup[0]->isVisible(), !away);
    }

    // While away is off the banner is the compose box's length warning: the preferences saved or
    // cancelled, or Find Other Users, leave it as the typed message has it.
    void lengthWarningOutlivesThePreferences_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("saved") << "save";
        QTest::newRow("saved after a change") << "save change";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("Find Other Users") << "find";
    }
    // Typing one character over MaxMessageLength puts "Message length exceeded" in the banner
    // while away mode is off. The preferences must not overwrite or hide it, and one backspace,
    // back within the limit, hides it and empties the text.
    void lengthWarningOutlivesThePreferences()
    {
        QFETCH(QString, action);
        auto t = started();
        FrmMain &m = t->main();
        m.messagetext->setFocus();
        QTest::keyClicks(m.messagetext, QString(m.MaxMessageLength + 1, QLatin1Char('x')));
        QVERIFY(m.Frame2->isVisible());
        QCOMPARE(m.Label5->text(), QStringLiteral("Message length exceeded"));

        preferences(*t, action);

        QCOMPARE(m.away, 0);
        QCOMPARE(checks(*t->client->menuform), QList<bool>({false, false, false, false, true}));
        QVERIFY(m.Frame2->isVisible());
        QVERIFY(m.Label5->isVisible());
        QCOMPARE(m.Label5->text(), QStringLiteral("Message length exceeded"));
        // Back within the limit, the warning goes.
        QTest::keyClick(m.messagetext, Qt::Key_Backspace);
        QVERIFY(!m.Frame2->isVisible());
        QCOMPARE(m.Label5->text(), QString());
    }

    // A stale check on answer 0 and a banner showing while away is 0: choosing "Off" still hides
    // the banner and resets the marks to index 4 only. With "7" free, the icon shows popups.
    void autoRespondOffWhenAlreadyOff()
    {
        auto t = started();
        FrmMain &m = t->main();
        MenuForm &menu = *t->client->menuform;
        m.Label5->setText(QStringLiteral("Message length exceeded"));
        m.Label5->show();
        m.Frame2->show();
        menu.armenu[0]->setChecked(true);
        m.setPucount(QStringLiteral("7"));
        menu.armenu[4]->trigger();
        QCOMPARE(m.away, 0);
        QVERIFY(!m.Frame2->isVisible());
        QCOMPARE(checks(menu), QList<bool>({false, false, false, false, true}));
        verifyState(*t, menu.popupsIcon, QStringLiteral("Tavix IM"));
    }

    // Clicking the banner ends away mode only while away. Here it must leave the length warning
    // and its frame as they are.
    void bannerClickWhileNotAwayDoesNothing()
    {
        auto t = started();
        FrmMain &m = t->main();
        m.Label5->setText(QStringLiteral("Message length exceeded"));
        m.Label5->show();
        m.Frame2->show();
        QTest::mouseClick(m.Label5, Qt::LeftButton);
        QVERIFY(m.Frame2->isVisible());
        QCOMPARE(m.Label5->text(), QStringLiteral("Message length exceeded"));
        QCOMPARE(m.away, 0);
    }

    void modalToolsItemsHoldTheGuard_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("stopsTimer");
        QTest::newRow("Change Settings") << 0 << true;
        QTest::newRow("Configure Groups") << 4 << false;
    }
    // Timer1 is started so the test can see whether the dialog stops it. The queued lambda runs
    // inside the dialog while it is open. It records boxopen, the timer state and whether the
    // dialog is visible, then rejects the dialog.
    void modalToolsItemsHoldTheGuard()
    {
        QFETCH(int, index);
        QFETCH(bool, stopsTimer);
        auto t = started();
        FrmMain &m = t->main();
        m.Timer1.start();
        // Index 0 opens the settings dialog and index 4 the groups dialog. Both are reached as
        // QDialog, so reject() closes either one.
        QDialog *dialog = index == 0 ? static_cast<QDialog *>(t->client->settings.get())
                                     : static_cast<QDialog *>(t->client->groups.get());
        int guard = -1;
        bool timer = false, shown = false;
        QTimer::singleShot(0, dialog, [&] {
            guard = m.boxopen;
            timer = m.Timer1.isActive();
            shown = dialog->isVisible();
            dialog->reject();
        });
        // A datagram waits in cue while the dialog is open. After the dialog closes, the guard is
        // released (boxopen 0), Timer1 runs again and Timer3 is running too.
        m.cue << QStringLiteral("***[PC2\\BOB]=BOB");   // queued meanwhile
        t->client->menuform->menutools[index]->trigger();
        QVERIFY(shown);
        QCOMPARE(guard, 1);
        QCOMPARE(timer, !stopsTimer);
        QCOMPARE(m.boxopen, 0);
        QVERIFY(m.Timer1.isActive());
        QVERIFY(m.Timer3.isActive());   // the dispatcher resumes for the waiting datagram
    }

    // The settings file is rewritten under a new name before the trigger. Find Other Users must
    // re-read it, empty the users list, show the new name and send one "***" announcement with the
    // local tag and that name.
    void findOtherUsersRereadsAndAsks()
    {
        auto t = started();
        FrmMain &m = t->main();
        m.allusers->addItem(QStringLiteral("Bob"));
        t->writeLines(QStringLiteral("settings.txt"), settingsFile(QStringLiteral("ALICIA")));
        // The number of datagrams sent before the trigger is recorded and passed to sent(), so the
        // compare covers what the trigger sent.
        const int from = int(segment.sent.size());
        t->client->menuform->menutools[2]->trigger();
        QCOMPARE(m.allusers->count(), 0);
        QCOMPARE(m.friendlyname->text(), QStringLiteral("ALICIA"));
        QCOMPARE(sent(segment, QString(), from), QStringList({"***[PC1\\ALICE]=ALICIA"}));
    }

    // Check for Updates shows the connection failure box while boxopen is 1, and releases it to 0
    // after the box closes.
    void checkForUpdatesUnderTheGuard()
    {
        auto t = started();
        FrmMain &m = t->main();
        int guard = -1;
        platform::ScriptedDialogs::Reply r;
        r.onOpen = [&] { guard = m.boxopen; };
        t->dialogs->push(r);
        t->client->menuform->menutools[6]->trigger();
        QCOMPARE(t->dialogs->texts(), QStringList({"Unable to connect to Server at this Time.\nTry again later."}));
        QCOMPARE(guard, 1);
        QCOMPARE(m.boxopen, 0);
    }

    // Index 8 shows the log window, and index 11 opens the local help file through the shell with
    // a "file:" call. Index 12 opens online help only once an address is stored under
    // OnlineHelpAddressKey, as a "url:" call.
    void viewLogsAndHelp()
    {
        auto t = started();
        MenuForm &menu = *t->client->menuform;
        menu.menutools[8]->trigger();
        QVERIFY(t->client->log->isVisible());

        menu.menutools[11]->trigger();
        QCOMPARE(t->shell->calls, QStringList({"file:" + t->path(QStringLiteral("tavixim.html"))}));

        t->shell->calls.clear();
        menu.menutools[12]->trigger();   // no address set: nothing to open
        QVERIFY(t->shell->calls.isEmpty());
        t->plat->appSettings->save("DRELMO", "Tavix IM", FrmMain::OnlineHelpAddressKey, "http://help.example/im");
        menu.menutools[12]->trigger();
        QCOMPARE(t->shell->calls, QStringList({"url:http://help.example/im"}));
    }

    // The saved messages folder is created on demand before the shell opens it with a "folder:"
    // call, and no box appears when that works.
    void openSavedMessagesFolder()
    {
        auto t = started();
        MenuForm &menu = *t->client->menuform;
        const QString folder = common::savedMessagesFolder(t->plat->env);
        QVERIFY(!QDir(folder).exists());
        menu.menutools[9]->trigger();
        QVERIFY(QDir(folder).exists());
        QCOMPARE(t->shell->calls, QStringList({"folder:" + folder}));
        QVERIFY(t->dialogs->shown.isEmpty());

        // The file manager cannot be started: the box names the folder, which exists; without
        // the guard, with the program title.
        t->shell->result = false;
        int guard = -1;
        platform::ScriptedDialogs::Reply r;
        r.onOpen = [&] { guard = t->main().boxopen; };
        t->dialogs->push(r);
        menu.menutools[9]->trigger();
        QCOMPARE(t->dialogs->texts(), QStringList({"The folder could not be opened:\r\n" + folder}));
        QCOMPARE(t->dialogs->shown.first().title, QStringLiteral("Tavix Instant Messaging"));
        QCOMPARE(guard, 0);
    }

    // Indexes 1, 3, 5, 7, 10, 13 and 14 are passed straight to menutools_Click and must show no
    // box and call no shell. Index 1 is hidden and index 3 is a separator.
    void unusedToolsIndexesDoNothing()
    {
        auto t = started();
        MenuForm &menu = *t->client->menuform;
        for (int i : {1, 3, 5, 7, 10, 13, 14})
            menu.menutools_Click(i);
        QVERIFY(t->dialogs->shown.isEmpty());
        QVERIFY(t->shell->calls.isEmpty());
        QCOMPARE(menu.menutools[0]->text(), QStringLiteral("Change Settings"));
        QVERIFY(!menu.menutools[1]->isVisible());
        QVERIFY(menu.menutools[3]->isSeparator());
    }

    // Without a notification area the window is never hidden, only minimised: the "/m" start,
    // the minimise button and the exit box's "Yes" all leave it on the task bar. Once an area
    // appears, the tray takes it again.
    void withoutATrayHostTheWindowIsMinimisedNotHidden_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("action");
        QTest::newRow("/m start") << "/m" << "";
        QTest::newRow("minimise button") << "" << "minimise";
        QTest::newRow("exit box, Yes") << "" << "exit";
        QTest::newRow("minimise on start") << "" << "MINIMIZEONSTART";
    }
    void withoutATrayHostTheWindowIsMinimisedNotHidden()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, action);
        auto t = std::make_unique<TestClient>(segment);
        // host is cleared before start, so the client finds no notification area from the
        // beginning and never shows the icon.
        tray(*t).host = false;
        QMap<QString, QString> keys;
        // The MINIMIZEONSTART row only adds the settings key. Its action string matches none of
        // the branches below, so the start itself must leave the window minimised.
        if (action == QLatin1String("MINIMIZEONSTART"))
            keys.insert(QStringLiteral("MINIMIZEONSTART"), QStringLiteral("1"));
        t->writeLines(QStringLiteral("settings.txt"), settingsFile(QStringLiteral("ALICE"), keys));
        start(*t, commandLine);
        FrmMain &m = t->main();
        m.Timer1.stop();
        QVERIFY(!tray(*t).isShown());
        if (action == QLatin1String("minimise")) {
            m.GlyphButton4_Click();
        } else if (action == QLatin1String("exit")) {
            t->dialogs->pushButton(platform::Yes);
            m.spotx_Click();
        }
        // Each of the four ways must give a visible, minimised window with minimized set to "yes".
        // A housekeeping tick must not hide it, and the exit box's "Yes" must not end the program.
        QCOMPARE(m.minimized, QStringLiteral("yes"));
        QVERIFY(m.isVisible());
        QVERIFY(m.windowState() & Qt::WindowMinimized);
        m.Timer1_Timer();   // the housekeeping tick does not hide it either
        QVERIFY(m.isVisible());
        QVERIFY(!t->client->menuform->ended);

        // A notification area appears: the icon is shown and the next tick puts the window there.
        tray(*t).host = true;
        emit tray(*t).taskbarCreated();
        QVERIFY(tray(*t).isShown());
        m.Timer1_Timer();
        QVERIFY(!m.isVisible());
        // From the tray it comes back; minimising hides it again.
        emit tray(*t).mouse(platform::traymsg::LeftDown);
        QVERIFY(m.isVisible());
        QVERIFY(!(m.windowState() & Qt::WindowMinimized));
        m.spotmin_Click();
        QVERIFY(!m.isVisible());
    }

    // Hidden in the tray when the tray goes away: the window comes back minimised on the task
    // bar, at once when the tray reports it, else at the next housekeeping tick; once a tray
    // is back, the tick hides it there again.
    void trayGoingAwayShowsTheHiddenWindowMinimised_data()
    {
        QTest::addColumn<bool>("reported");
        QTest::newRow("the tray reports it") << true;
        QTest::newRow("the housekeeping tick") << false;
    }
    // The window is hidden in the tray first. Then the host goes away, either reported through
    // taskbarLost or found by a housekeeping tick. Either way the window must reappear minimised,
    // and a tick after taskbarCreated hides it again.
    void trayGoingAwayShowsTheHiddenWindowMinimised()
    {
        QFETCH(bool, reported);
        auto t = started();
        FrmMain &m = t->main();
        m.spotmin_Click();
        QVERIFY(!m.isVisible());

        tray(*t).host = false;
        if (reported)
            emit tray(*t).taskbarLost();
        else
            m.Timer1_Timer();
        QVERIFY(m.isVisible());
        QVERIFY(m.windowState() & Qt::WindowMinimized);
        QCOMPARE(m.minimized, QStringLiteral("yes"));

        tray(*t).host = true;
        emit tray(*t).taskbarCreated();
        m.Timer1_Timer();
        QVERIFY(!m.isVisible());
    }

    // Restored by the user from the task bar, a window without a tray is back for good.
    void withoutATrayHostARestoredWindowStays()
    {
        // Started with "/m" and no host, the window is minimised on the task bar. setWindowState
        // imitates the user restoring it. The tick then records minimized as "no", so a later tray
        // return and tick leave the window visible.
        auto t = std::make_unique<TestClient>(segment);
        tray(*t).host = false;
        t->writeLines(QStringLiteral("settings.txt"), settingsFile());
        start(*t, QStringLiteral("/m"));
        FrmMain &m = t->main();
        m.Timer1.stop();
        m.setWindowState(Qt::WindowNoState);
        m.Timer1_Timer();
        QCOMPARE(m.minimized, QStringLiteral("no"));
        tray(*t).host = true;
        emit tray(*t).taskbarCreated();
        m.Timer1_Timer();
        QVERIFY(m.isVisible());
    }
};

// QTEST_MAIN supplies main(), which creates the application object and runs every private slot.
// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTray)
#include "tst_tray.moc"
