// The preferences window: the store's change marking, activation and the network information,
// Save and Cancel, name and port changes, the sound file, the forward-to picker and the admin tasks.
#include "tests/core/testclient.h"

#include "core/controls.h"
#include "core/menuform.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "platform/tray.h"
#include "windows/fwdtofrm.h"
#include "windows/logform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"
#include "tests/support/clicks.h"

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Alice's client, started, with Bob and Carol on the segment's user list.
struct Desk {
    explicit Desk(platform::MemorySegment &segment) : t(segment)
    {
        t.start(QStringLiteral("ALICE"));
        for (const QString &e : {QStringLiteral("[PC2\\BOB]=BOB"), QStringLiteral("[PC3\\CAROL]=CAROL")})
            controls::addSorted(m().userlist, e);
        m().saveusers_Click();
        s().loadbuttons_Click();
        m().allusers->addItem(QStringLiteral("Bob"));
        m().allusers->addItem(QStringLiteral("Carol"));
        segment.sent.clear();
    }
    FrmMain &m() const { return t.main(); }
    SettingsForm &s() const { return *t.client->settings; }
    TestClient t;
};

QStringList sentWith(const platform::MemorySegment &segment, const QString &prefix)
{
    QStringList out;
    for (const auto &d : segment.sent)
        if (d.text.startsWith(prefix))
            out << d.text;
    return out;
}

// Opens the picker from the preferences window and, once it shows, runs `choose` on it.
void usePicker(SettingsForm &s, const std::function<void(FwdToFrm &)> &choose)
{
    QTimer::singleShot(0, &s, [&s, choose] {
        QVERIFY(s.fwdtofrm && s.fwdtofrm->isVisible());
        choose(*s.fwdtofrm);
    });
    s.GlyphButton8_Click();
    QVERIFY(!s.fwdtofrm);
}

void pick(FwdToFrm &f, const QString &entry)
{
    const QList<QListWidgetItem *> items = f.fwdto->findItems(entry, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    items.first()->setSelected(true);
}

}  // namespace

class TestSettingsForm : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    // The window as the user sees it: caption, the client area, the five tabs in order, a tab row
    // without scroll arrows, and hidden fields owned by the window.
    void window()
    {
        TestClient t(segment);
        SettingsForm &s = *t.client->settings;
        QCOMPARE(s.windowTitle(), QStringLiteral("Tavix Instant Messaging - Settings"));
        QCOMPARE(s.size(), QSize(425, 534));
        QStringList tabs;
        for (int i = 0; i < s.SSTab1->count(); ++i)
            tabs << s.SSTab1->tabText(i);
        QCOMPARE(tabs, (QStringList{"General ", "Send Buttons", "Response Buttons ", "Auto Resp ", "Admin"}));
        s.show();
        QVERIFY(!s.SSTab1->usesScrollButtons());
        QVERIFY(s.SSTab1->tabBar()->sizeHint().width() <= s.SSTab1->width());
        QVERIFY(s.SSTab1->tabBar()->width() <= s.SSTab1->width());
        for (int i = 0; i < s.SSTab1->count(); ++i)
            QVERIFY(s.SSTab1->tabBar()->tabRect(i).right() < s.SSTab1->width());
        s.hide();
        QCOMPARE(s.watchdog->parent(), &s);
        QCOMPARE(s.ar[3]->parent(), &s);
        QVERIFY(!s.watchdog->isVisible() && !s.ar[3]->isVisible());
        QCOMPARE(s.msgfontsize->currentText(), QStringLiteral("10"));
        QCOMPARE(s.msgfontsize->count(), 5);
    }

    // Every change of a preference marks the store, whether made by the user or by code.
    void changesAreMarked_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *w : {"check box", "preset", "font list", "sound switch"})
            QTest::newRow(w) << w;
    }
    void changesAreMarked()
    {
        QFETCH(QString, what);
        Desk d(segment);
        SettingsForm &s = d.s();
        s.acchanged = 0;
        if (what == QLatin1String("check box"))
            s.startminimized->click();
        else if (what == QLatin1String("preset"))
            s.ar[2]->setText(QStringLiteral("Gone fishing"));
        else if (what == QLatin1String("font list"))
            emit s.msgfontsize->activated(2);
        else
            s.soundon->setValue(1);
        QCOMPARE(s.acchanged, 1);
        // The window system activating the window again (after a message box, say) is no new
        // activation: the mark stays for Save.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&s, &activate);
        QCOMPARE(s.acchanged, 1);
    }

    // Activation fills the network information panel and the port boxes from the sockets.
    void networkInformation_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("lastLines");
        QTest::newRow("bound") << "" << false << "Winsock 1 State: Listening\r\nWinsock 2 State: Ready";
        QTest::newRow("closed") << "" << true << "Winsock 1 State: Closed\r\nWinsock 2 State: Closed";
        QTest::newRow("network error") << "Network Error" << false << "Network Error:\r\nNo network connection";
    }
    void networkInformation()
    {
        QFETCH(QString, status);
        QFETCH(bool, closed);
        QFETCH(QString, lastLines);
        Desk d(segment);
        SettingsForm &s = d.s();
        d.m().statustext->setText(status);
        if (closed) {
            d.m().SckUDP->close();
            d.m().SckUDP1->close();
        }
        s.show();
        QCOMPARE(s.localinfo->text(), QStringLiteral("Version: 1.5.3\r\nLocal IP Address: 10.0.0.1\r\n"
                                                     "Local Host Name: 10.0.0.1\r\nLocal User Name: alice\r\n") +
                                          lastLines);
        QCOMPARE(s.portlisten->text(), QStringLiteral("4111"));
        QCOMPARE(s.portsend->text(), QStringLiteral("4112"));
        QCOMPARE(s.Frame1->title(), QStringLiteral("Tavix Instant Messaging "));
        s.hide();
    }

    // The transfer utility is looked for at every activation, and only then.
    void transferAvailability()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        s.show();
        QVERIFY(!s.GlyphButton5->isEnabled());
        QVERIFY(!s.Label19->isEnabled());
        QCOMPARE(s.Label18->text(), QStringLiteral("Settings and Buttons Transfer Utility  (Utility not Installed)"));

        d.t.writeLines(QStringLiteral("cfgferry"), {QStringLiteral("#!/bin/sh")});
        QVERIFY(!s.GlyphButton5->isEnabled());
        s.hide();
        s.show();
        QVERIFY(s.GlyphButton5->isEnabled());
        QVERIFY(s.Label19->isEnabled());
        QCOMPARE(s.Label18->text(), QStringLiteral("Settings and Buttons Transfer Utility"));
        s.GlyphButton5->click();
        QCOMPARE(d.t.shell->calls, QStringList{"start:" + d.t.path(QStringLiteral("cfgferry"))});

        QFile::remove(d.t.path(QStringLiteral("cfgferry")));
        s.hide();
        s.show();
        QVERIFY(!s.GlyphButton5->isEnabled());
        s.hide();
    }

    // Save writes both files and reads them back; only a marked change (or a picker "Save")
    // empties the visible user list and rediscovers.
    void save_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reload");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("a box ticked") << "tick" << true;
        QTest::newRow("ticked and unticked") << "tick untick" << true;
        QTest::newRow("picker saved") << "picker save" << true;
        QTest::newRow("picker cancelled") << "picker cancel" << false;
        QTest::newRow("only a button edited") << "button" << false;
    }
    void save()
    {
        QFETCH(QString, change);
        QFETCH(bool, reload);
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        QFile::remove(d.t.path(QStringLiteral("settings.txt")));
        s.show();
        if (change.startsWith(QLatin1String("tick")))
            s.replytoall->click();
        if (change.endsWith(QLatin1String("untick")))
            s.replytoall->click();
        if (change == QLatin1String("picker save"))
            usePicker(s, [](FwdToFrm &f) {
                pick(f, QStringLiteral("Carol"));
                f.savebtn->click();
            });
        if (change == QLatin1String("picker cancel"))
            usePicker(s, [](FwdToFrm &f) { f.cancelbtn->click(); });
        if (change == QLatin1String("button"))
            s.qsend[4] = QStringLiteral("Free?");

        s.savebtn->click();
        QVERIFY(!s.isVisible());
        QCOMPARE(t_log(d).last(), QStringLiteral("03-04-26:01:05p: Settings changed and saved."));
        QCOMPARE(d.t.readLines(QStringLiteral("settings.txt")).size(), 29);
        QCOMPARE(d.t.readLines(QStringLiteral("buttons.txt")).size(), 24);
        QCOMPARE(m.allusers->count(), reload ? 0 : 2);
        QCOMPARE(sentWith(segment, QStringLiteral("***")).size(), reload ? 1 : 0);
        QCOMPARE(s.acchanged, 0);
        QCOMPARE(s.fwdchange, 0);
        // Away is off: the banner stays hidden and names no answer.
        QCOMPARE(m.Label5->text(), QString());
        QVERIFY(!m.Frame2->isVisible());
        if (change == QLatin1String("button"))
            QCOMPARE(m.qb[4]->text(), QStringLiteral("Free?"));
        // Every message window's Reply to All box follows the preference after the reload.
        for (const auto &w : d.t.client->popup)
            QCOMPARE(w->Check1->value(), change == QLatin1String("tick") ? 1 : 0);
        QCOMPARE(d.t.client->popuplast->Check1->value(), change == QLatin1String("tick") ? 1 : 0);
        if (change == QLatin1String("picker save"))
            QVERIFY(d.t.readLines(QStringLiteral("settings.txt"))
                        .contains(QStringLiteral("[AUTORESPONSEMSG3    ]=Forward to: Carol")));
    }

    // A file that cannot be written is reported; the window stays open with what the user typed.
    void saveFailureKeepsTheWindow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("logged");
        QTest::newRow("settings.txt") << "settings.txt" << false;
        QTest::newRow("buttons.txt") << "buttons.txt" << true;
    }
    void saveFailureKeepsTheWindow()
    {
        QFETCH(QString, file);
        QFETCH(bool, logged);
        Desk d(segment);
        SettingsForm &s = d.s();
        QFile::remove(d.t.path(file));
        QVERIFY(QDir().mkpath(d.t.path(file)));   // a folder in its place cannot be replaced
        s.show();
        s.qsendtext[2] = QStringLiteral("typed, not yet saved");
        s.savebtn->click();
        QVERIFY(s.isVisible());
        QVERIFY(d.t.dialogs->texts().value(0).startsWith(QLatin1String("Error :")));
        QCOMPARE(s.qsendtext[2].text(), QStringLiteral("typed, not yet saved"));
        QCOMPARE(t_log(d).contains(QStringLiteral("03-04-26:01:05p: Settings changed and saved.")), logged);
        s.hide();
    }

    // After a marked change the user list fills again as the other clients answer the discovery.
    void saveRediscovers()
    {
        Desk d(segment);
        TestClient bob(segment, QStringLiteral("10.0.0.2"), QStringLiteral("PC2"), QStringLiteral("bob"));
        bob.start(QStringLiteral("BOB"));
        SettingsForm &s = d.s();
        s.show();
        s.startminimized->click();
        s.savebtn->click();
        QCOMPARE(d.m().allusers->count(), 0);
        bob.dispatchAll();
        d.t.dispatchAll();
        QStringList listed;
        for (int i = 0; i < d.m().allusers->count(); ++i)
            listed << d.m().allusers->item(i)->text();
        QCOMPARE(listed, QStringList{"Bob"});
    }

    // The Tools menu shows the window modally under the guard; Save ends it and the guard.
    void openedFromToolsMenu()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        s.acchanged = 1;
        bool seen = false;
        QTimer::singleShot(0, &s, [&] {
            seen = s.isVisible() && s.isModal() && m.boxopen == 1 && s.acchanged == 0;
            s.savebtn->click();
        });
        d.t.client->menuform->menutools_Click(0);
        QVERIFY(seen);
        QVERIFY(!s.isVisible());
        QCOMPARE(m.boxopen, 0);
        QVERIFY(m.Timer1.isActive());
    }

    // Cancel brings back the saved presets, forward target and buttons; what was saved at once
    // (the name) stays.
    void cancel()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        s.ar[1]->setText(QStringLiteral("At lunch"));
        usePicker(s, [](FwdToFrm &f) {
            pick(f, QStringLiteral("Bob"));
            f.savebtn->click();
        });
        m.saveallsettings_Click();

        // Opened as the Tools menu opens it, under its guard: the name change's discovery waits
        // in the queue. Without the guard the dispatcher would take it in the picker's event loop,
        // list the own entry anew and save the users file, and with it settings.txt holding the
        // unsaved edits, which Cancel would then read back.
        m.boxopen = 1;
        s.show();
        d.t.dialogs->pushText(QStringLiteral("zed"));
        s.Command1->click();
        s.ar[1]->setText(QStringLiteral("Gone home"));
        usePicker(s, [](FwdToFrm &f) {
            pick(f, QStringLiteral("Carol"));
            f.savebtn->click();
        });
        s.qsendtext[3] = QStringLiteral("Changed my mind");
        s.soundon->setValue(1);
        QCOMPARE(m.Check2, 1);

        s.cancelbtn->click();
        QVERIFY(!s.isVisible());
        QCOMPARE(s.ar[1]->text(), QStringLiteral("At lunch"));
        QCOMPARE(s.ar[3]->text(), QStringLiteral("Forward to: Bob"));
        QCOMPARE(s.ar3temp->text(), QStringLiteral("Bob"));
        QCOMPARE(s.qsendtext[3].text(), QStringLiteral("Your spouse is on the phone"));
        QCOMPARE(m.Check2, 0);
        QCOMPARE(s.soundon->value(), 0);
        QCOMPARE(m.friendlyname->text(), QStringLiteral("ZED"));
        QCOMPARE(s.friendlyname->text(), QStringLiteral("ZED"));
        QCOMPARE(s.fwdchange, 0);
    }

    // A name or port change saves at once, but only itself: the edits made before it stay
    // unsaved, so Cancel still undoes them, in the window and in the file.
    void nameOrPortChangeSavesOnlyItself_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("line");
        QTest::newRow("name") << "Command1" << "Zed" << "[MY NAME             ]=ZED";
        QTest::newRow("listening port") << "Command2" << "5000" << "[LISTENINGPORT       ]=5000";
        QTest::newRow("sending port") << "Command3" << "5001" << "[SENDINGPORT         ]=5001";
    }
    void nameOrPortChangeSavesOnlyItself()
    {
        QFETCH(QString, change);
        QFETCH(QString, answer);
        QFETCH(QString, line);
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        s.ar[1]->setText(QStringLiteral("At lunch"));
        m.saveallsettings_Click();
        const QStringList saved = d.t.readLines(QStringLiteral("settings.txt"));
        s.show();
        s.ar[1]->setText(QStringLiteral("EDITED PRESET"));
        s.replytoall->click();
        s.soundon->click();
        d.t.processes->table = {{101, QStringLiteral("tavixwatchdog")}};

        d.t.dialogs->pushText(answer);
        QPushButton *button = change == QLatin1String("Command1") ? s.Command1
                              : change == QLatin1String("Command2") ? s.Command2 : s.Command3;
        button->click();

        // The file as saved before, but for the one changed line.
        QStringList expected = saved;
        int at = 0;
        while (at < expected.size() && !expected[at].startsWith(line.left(23)))
            ++at;
        QVERIFY(at < expected.size());
        expected[at] = line;
        QCOMPARE(d.t.readLines(QStringLiteral("settings.txt")), expected);
        QCOMPARE(d.t.processes->terminated, QList<qint64>{101});   // a settings save ends the watchdog

        s.cancelbtn->click();
        QCOMPARE(s.ar[1]->text(), QStringLiteral("At lunch"));
        QCOMPARE(s.replytoall->value(), 0);
        QCOMPARE(m.Check2, 0);
        QCOMPARE(d.t.readLines(QStringLiteral("settings.txt")), expected);
    }

    // Opening the forward-to picker and closing it with Cancel keeps the changes made before:
    // the next Save applies them (reload and rediscovery), as it would without the picker.
    void pickerCancelKeepsPendingChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("Enable Auto Respond unticked") << "auto respond";
        QTest::newRow("Auto Clean") << "auto clean";
        QTest::newRow("forward target saved in the picker") << "picker save";
    }
    void pickerCancelKeepsPendingChanges()
    {
        QFETCH(QString, change);
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        s.autoresmaster->setValue(1);
        m.saveallsettings_Click();
        m.loadusers_Click();
        QVERIFY(!m.GlyphButton2->isHidden());
        s.show();
        if (change == QLatin1String("auto respond"))
            s.autoresmaster->click();
        else if (change == QLatin1String("auto clean"))
            s.autoclean->click();
        else
            usePicker(s, [](FwdToFrm &f) {
                pick(f, QStringLiteral("Carol"));
                f.savebtn->click();
            });
        segment.sent.clear();

        usePicker(s, [](FwdToFrm &f) { f.cancelbtn->click(); });
        s.savebtn->click();

        QCOMPARE(m.allusers->count(), 0);
        QCOMPARE(sentWith(segment, QStringLiteral("***")).size(), 1);
        const QStringList file = d.t.readLines(QStringLiteral("settings.txt"));
        if (change == QLatin1String("auto respond")) {
            QVERIFY(file.contains(QStringLiteral("[AUTORESPONSEALLOW   ]=0")));
            QVERIFY(m.GlyphButton2->isHidden());   // the Auto button goes with the preference
        } else if (change == QLatin1String("picker save")) {
            QVERIFY(file.contains(QStringLiteral("[AUTORESPONSEMSG3    ]=Forward to: Carol")));
            QCOMPARE(d.t.client->menuform->armenu[3]->text(), QStringLiteral("Forward to: Carol"));
        }
    }

    // The font-size box keeps its five sizes: a size typed and entered is not added to them.
    void fontSizesStayFixed()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        s.show();
        s.SSTab1->setCurrentIndex(0);
        s.msgfontsize->lineEdit()->selectAll();
        QTest::keyClicks(s.msgfontsize->lineEdit(), QStringLiteral("13"));
        QTest::keyClick(s.msgfontsize->lineEdit(), Qt::Key_Return);
        QStringList sizes;
        for (int i = 0; i < s.msgfontsize->count(); ++i)
            sizes << s.msgfontsize->itemText(i);
        QCOMPARE(sizes, (QStringList{"8", "10", "12", "14", "16"}));
        s.hide();
    }

    // A default font size the windows cannot show is refused at Save with a message, before
    // anything is written: the window stays open on the typed size, selected to be put right, the
    // windows keep their size, and Cancel brings back the saved one. A size from 1 to 72 is saved.
    void fontSizeCheckedAtSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("999") << "999" << false;
        QTest::newRow("73") << "73" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("-5") << "-5" << false;
        QTest::newRow("abc") << "abc" << false;
        QTest::newRow("12pt") << "12pt" << false;
        QTest::newRow("12.5") << "12.5" << false;
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("72") << "72" << true;
        QTest::newRow("13, not in the list") << "13" << true;
    }
    void fontSizeCheckedAtSave()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        m.saveallsettings_Click();
        const QByteArray saved = d.t.readBytes(QStringLiteral("settings.txt"));
        const int shownSize = m.messagetext->font().pointSize();
        QLineEdit *field = s.msgfontsize->lineEdit();
        bool stayedOpen = false, onItsTab = false;
        QString selected;
        int sizeAfterSave = 0;
        QTimer::singleShot(0, &s, [&] {
            clickTab(s.SSTab1, 1);
            clickTab(s.SSTab1, 0);
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, typed);
            clickTab(s.SSTab1, 3);   // Save is pressed from another tab
            QTest::mouseClick(s.savebtn, Qt::LeftButton);
            stayedOpen = s.isVisible();
            onItsTab = s.SSTab1->currentWidget()->isAncestorOf(field);
            selected = field->selectedText();
            sizeAfterSave = m.messagetext->font().pointSize();
            if (s.isVisible())
                QTest::mouseClick(s.cancelbtn, Qt::LeftButton);
        });
        d.t.client->menuform->menutools[0]->trigger();   // Tools -> Change Settings
        QVERIFY(!s.isVisible());
        if (taken) {
            QVERIFY(!stayedOpen);
            QVERIFY(d.t.dialogs->shown.isEmpty());
            QVERIFY(d.t.readLines(QStringLiteral("settings.txt")).contains("[MESSAGEFONTSIZE     ]=" + typed));
            return;
        }
        QVERIFY(stayedOpen);
        QCOMPARE(d.t.dialogs->texts(), QStringList{"The font size must be a whole number from 1 to 72."});
        QCOMPARE(d.t.dialogs->shown.value(0).icon, int(platform::Exclamation));
        QVERIFY(onItsTab);
        QCOMPARE(selected, typed);
        QCOMPARE(d.t.readBytes(QStringLiteral("settings.txt")), saved);
        QVERIFY(!t_log(d).contains(QStringLiteral("03-04-26:01:05p: Settings changed and saved.")));
        QCOMPARE(sizeAfterSave, shownSize);
        QCOMPARE(s.msgfontsize->currentText(), QStringLiteral("10"));   // Cancel read the saved size back
    }

    // Closing the window by Escape is Cancel: the unsaved edit goes.
    void escapeCancels()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        d.m().saveallsettings_Click();
        s.show();
        s.ar[0]->setText(QStringLiteral("edited"));
        QTest::keyClick(&s, Qt::Key_Escape);
        QVERIFY(!s.isVisible());
        QCOMPARE(s.ar[0]->text(), QStringLiteral("I'm away from my desk"));
    }

    // The sound switch takes effect in the main window at once, before Save.
    void soundSwitchAtOnce()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        s.soundon->click();
        QCOMPARE(d.m().Check2, 1);
        s.soundon->click();
        QCOMPARE(d.m().Check2, 0);
    }

    // The picker lists "None" and the users in the main window's order but the own name, in any
    // case, and opens with the current target selected; what its Save stores. Save with nothing
    // selected is Cancel: an empty target would forward to nobody.
    void picker_data()
    {
        QTest::addColumn<QString>("choice");   // "" leaves the selection as it opened, "-" clears it
        QTest::addColumn<QString>("item3");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("fwdchange");
        QTest::newRow("a user") << "Carol" << "Forward to: Carol" << "Carol" << 1;
        QTest::newRow("None") << "None" << "" << "" << 1;
        QTest::newRow("as it opened") << "" << "Forward to: Bob" << "Bob" << 1;
        QTest::newRow("nothing selected") << "-" << "Forward to: Bob" << "Bob" << 0;
    }
    void picker()
    {
        QFETCH(QString, choice);
        QFETCH(QString, item3);
        QFETCH(QString, target);
        QFETCH(int, fwdchange);
        Desk d(segment);
        SettingsForm &s = d.s();
        d.m().allusers->insertItem(0, QStringLiteral("Alice"));
        s.friendlyname->setText(QStringLiteral("ALICE"));
        s.ar[3]->setText(QStringLiteral("Forward to: Bob"));
        s.setAr3temp(QStringLiteral("Bob"));
        QVERIFY(s.autoreply->isEnabled());
        s.show();
        usePicker(s, [choice](FwdToFrm &f) {
            QStringList listed;
            for (int i = 0; i < f.fwdto->count(); ++i)
                listed << f.fwdto->item(i)->text();
            QCOMPARE(listed, (QStringList{"None", "Bob", "Carol"}));
            QCOMPARE(f.windowTitle(), QStringLiteral("Forward to"));
            QCOMPARE(f.currentText(), QStringLiteral("Bob"));
            if (choice == QLatin1String("-"))
                f.fwdto->clearSelection();
            else if (!choice.isEmpty())
                pick(f, choice);
            f.savebtn->click();
        });
        QCOMPARE(s.ar[3]->text(), item3);
        QCOMPARE(s.ar3temp->text(), target);
        QCOMPARE(s.autoreply->isEnabled(), !target.isEmpty());
        QCOMPARE(s.fwdchange, fwdchange);
        // The picker closing activates the preferences window again.
        QCOMPARE(s.acchanged, 0);

        // Cancel changes nothing but the flag.
        usePicker(s, [](FwdToFrm &f) {
            pick(f, QStringLiteral("Bob"));
            f.cancelbtn->click();
        });
        QCOMPARE(s.ar[3]->text(), item3);
        QCOMPARE(s.fwdchange, 0);
        s.hide();
    }

    // What the picker selects as it opens: "None" without a target; a target who is not listed
    // right now is offered under "None", so that Save keeps it.
    void pickerOpensOnTheCurrentTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("selected");
        QTest::newRow("no target") << "" << QStringList{"None", "Bob", "Carol"} << "None";
        QTest::newRow("listed, other case") << "CAROL" << QStringList{"None", "Bob", "Carol"} << "Carol";
        QTest::newRow("not listed now") << "Dave" << QStringList{"None", "Dave", "Bob", "Carol"} << "Dave";
    }
    void pickerOpensOnTheCurrentTarget()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, listed);
        QFETCH(QString, selected);
        Desk d(segment);
        SettingsForm &s = d.s();
        s.ar[3]->setText(target.isEmpty() ? QString() : "Forward to: " + target);
        s.setAr3temp(target);
        s.show();
        usePicker(s, [&](FwdToFrm &f) {
            QStringList names;
            for (int i = 0; i < f.fwdto->count(); ++i)
                names << f.fwdto->item(i)->text();
            QCOMPARE(names, listed);
            QCOMPARE(f.currentText(), selected);
            QCOMPARE(f.fwdto->selectedItems().size(), 1);
            f.savebtn->click();
        });
        QCOMPARE(s.ar[3]->text(), target.isEmpty() ? QString() : "Forward to: " + selected);
        QCOMPARE(s.ar3temp->text(), target.isEmpty() ? QString() : selected);
        s.hide();
    }

    // The sound file: only a name ending in ".wav", in any case, is taken. A wave file under a
    // path the code page cannot hold is refused and the dialog opens again on it ("again": the
    // answer there).
    void soundFile_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("taken");   // empty: the sound file stays
        QTest::addColumn<int>("marked");
        QTest::newRow("capitals") << "/snd/DING.WAV" << "" << "/snd/DING.WAV" << 1;
        QTest::newRow("lower case") << "/snd/ding.wav" << "" << "/snd/ding.wav" << 1;
        QTest::newRow(".wave") << "/snd/ding.wave" << "" << "" << 0;
        QTest::newRow(".mp3") << "/snd/ding.mp3" << "" << "" << 0;
        QTest::newRow("no extension") << "/snd/wav" << "" << "" << 0;
        // Cancelled: the dialog keeps the name it started with, which ends in ".wav".
        QTest::newRow("cancelled") << "" << "" << "" << 1;
        QTest::newRow("outside the code page, then cancelled") << "/snd/Łódź.wav" << "" << "" << 1;
        QTest::newRow("outside the code page, then another") << "/Łódź/ding.wav" << "/snd/Lodz.wav" << "/snd/Lodz.wav"
                                                             << 1;
        // Not a wave file: ignored without a word, whatever its characters.
        QTest::newRow("outside the code page, .mp3") << "/snd/Łódź.mp3" << "" << "" << 0;
    }
    void soundFile()
    {
        QFETCH(QString, answer);
        QFETCH(QString, again);
        QFETCH(QString, taken);
        QFETCH(int, marked);
        Desk d(segment);
        SettingsForm &s = d.s();
        const QString before = s.wavefile;
        QCOMPARE(before, d.t.path(QStringLiteral("tavix.wav")));
        const bool refused = answer.endsWith(QLatin1String(".wav")) && answer.contains(QChar(u'Ł'));
        s.acchanged = 0;
        d.t.dialogs->pushText(answer);
        if (refused) {
            d.t.dialogs->pushButton(platform::OK);
            d.t.dialogs->pushText(again);
        }
        s.GlyphButton9->click();
        const auto &boxes = d.t.dialogs->shown;
        QCOMPARE(boxes.size(), refused ? 3 : 1);
        for (int i = 0; i < boxes.size(); i += 2) {
            QVERIFY(boxes[i].file);
            QCOMPARE(boxes[i].title, QStringLiteral("Select Sound file"));
            QCOMPARE(boxes[i].text, QStringLiteral("All Files (*.*)|*.*|Wave Files (*.wav)|*.wav"));
            QCOMPARE(boxes[i].defaultText, i == 0 ? before : answer);
        }
        if (refused) {
            QCOMPARE(boxes[1].text, "The sound file path cannot contain the character \"Ł\".\r\n"
                                    "Only Western European (Windows-1252) characters can be used.");
            QCOMPARE(boxes[1].icon, int(platform::Exclamation));
        }
        QCOMPARE(s.wavefile, taken.isEmpty() ? before : taken);
        QCOMPARE(s.acchanged, marked);
        s.Command6->click();
        QCOMPARE(d.t.sound->played, QStringList{s.wavefile});
    }

    // Name and port changes go through the main window and show their result at once.
    void nameAndPorts()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        s.show();
        d.t.dialogs->pushText(QStringLiteral("Carl"));
        s.Command1->click();
        QCOMPARE(s.friendlyname->text(), QStringLiteral("CARL"));
        QCOMPARE(m.friendlyname->text(), QStringLiteral("CARL"));

        d.t.dialogs->pushText(QStringLiteral("5000"));
        s.Command2->click();
        QCOMPARE(s.portlisten->text(), QStringLiteral("5000"));
        d.t.dialogs->pushText(QStringLiteral("5001"));
        s.Command3->click();
        QCOMPARE(s.portsend->text(), QStringLiteral("5001"));
        QVERIFY(s.localinfo->text().endsWith(QLatin1String("Winsock 1 State: Listening\r\nWinsock 2 State: Ready")));

        d.t.dialogs->pushText(QStringLiteral("5000"));
        s.Command3->click();
        QCOMPARE(d.t.dialogs->texts().last(), QStringLiteral("   Listening and Sending\r\nPorts cannot be the same."));
        QCOMPARE(s.portsend->text(), QStringLiteral("5001"));
        s.hide();
    }

    // A port that no socket can use (outside 1 to 65535, or no number) is refused with a message
    // and asked again with what was typed, as the name is; the good answer then changes the port,
    // and Cancel keeps the one there was.
    void portThatIsNoPortIsAskedAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("then");
        QTest::newRow("listening 70000, then 5000") << "Command2" << "70000" << "5000";
        QTest::newRow("listening 0, then 5000") << "Command2" << "0" << "5000";
        QTest::newRow("sending -5, then 5001") << "Command3" << "-5" << "5001";
        QTest::newRow("sending abc, then 5001") << "Command3" << "abc" << "5001";
        QTest::newRow("sending 65536, then Cancel") << "Command3" << "65536" << "";
        QTest::newRow("listening beyond 32 bits, then Cancel") << "Command2" << "99999999999" << "";
    }
    void portThatIsNoPortIsAskedAgain()
    {
        QFETCH(QString, change);
        QFETCH(QString, typed);
        QFETCH(QString, then);
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        const bool listening = change == QLatin1String("Command2");
        const QByteArray saved = d.t.readBytes(QStringLiteral("settings.txt"));
        m.boxopen = 1;   // the Tools menu's guard
        s.show();
        clickTab(s.SSTab1, 0);
        d.t.dialogs->pushText(typed);
        d.t.dialogs->pushButton(platform::OK);
        d.t.dialogs->pushText(then);
        QPushButton *button = listening ? s.Command2 : s.Command3;
        QTest::mouseClick(button, Qt::LeftButton);

        const QString prompt = listening ? QStringLiteral("Please enter the new Listening Port #:\r\n")
                                         : QStringLiteral("Please enter the new Sending Port #:\r\n");
        QCOMPARE(d.t.dialogs->texts(), QStringList({prompt, "Please enter a port number from 1 to 65535.", prompt}));
        QCOMPARE(d.t.dialogs->shown.value(1).icon, int(platform::Exclamation));
        QCOMPARE(d.t.dialogs->shown.value(2).title, QStringLiteral("Change your Ports"));
        QCOMPARE(d.t.dialogs->shown.value(2).defaultText, typed);   // asked again with what was typed
        const int port = then.isEmpty() ? (listening ? 4111 : 4112) : then.toInt();
        QCOMPARE(listening ? m.ListenPort : m.SendPort, port);
        QCOMPARE((listening ? s.portlisten : s.portsend)->text(), QString::number(port));
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Open));
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Open));
        if (then.isEmpty())
            QCOMPARE(d.t.readBytes(QStringLiteral("settings.txt")), saved);
        else
            QVERIFY(d.t.readLines(QStringLiteral("settings.txt"))
                        .contains(QLatin1String(listening ? "[LISTENINGPORT       ]=" : "[SENDINGPORT         ]=")
                                  + then));
        s.hide();
    }

    // A name the client cannot take is refused with a message and asked again; giving up keeps
    // the old name, and nothing is announced or saved.
    void nameThatCannotBeTakenIsAskedAgain_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("outside the code page")
            << QStringLiteral("Łukasz")
            << QStringLiteral("The name cannot contain the character \"Ł\".\r\n"
                              "Only Western European (Windows-1252) characters can be used.");
        QTest::newRow("257 characters") << QString(257, QLatin1Char('n'))
                                        << "The name is too long: at most 256 characters.";
        QTest::newRow("all, any case") << "aLL"
                                       << "The name ALL is kept for messages to all users.\r\nPlease choose another name.";
        QTest::newRow("a tab and a letter")
            << "\tj"
            << "The name must show: at least one letter, digit or sign, and no tab or other control character.";
    }
    void nameThatCannotBeTakenIsAskedAgain()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        const QByteArray settingsBefore = d.t.readBytes(QStringLiteral("settings.txt"));
        s.show();
        d.t.dialogs->pushText(typed);
        d.t.dialogs->pushButton(platform::OK);
        d.t.dialogs->pushText(QString());
        s.Command1->click();
        const QString prompt = QStringLiteral("Please enter your name:\r\n");
        QCOMPARE(d.t.dialogs->texts(), QStringList({prompt, message, prompt}));
        QCOMPARE(d.t.dialogs->shown.value(2).defaultText, typed);   // asked again with what was typed
        QCOMPARE(m.friendlyname->text(), QStringLiteral("ALICE"));
        QCOMPARE(s.friendlyname->text(), QStringLiteral("ALICE"));
        QVERIFY(segment.sent.isEmpty());
        QCOMPARE(d.t.readBytes(QStringLiteral("settings.txt")), settingsBefore);

        // A name at the bound, in the code page, is taken.
        const QString longest = QStringLiteral("Groß ") + QString(251, QLatin1Char('n'));
        d.t.dialogs->pushText(longest);
        s.Command1->click();
        QCOMPARE(m.friendlyname->text(), platform::cp1252::toUpper(longest));
        QCOMPARE(sentWith(segment, QStringLiteral("***")),
                 QStringList{"***[PC1\\ALICE]=" + platform::cp1252::toUpper(longest)});
        s.hide();
    }

    // Auto Clean leaves only the own entry in users.txt, marks the store and rediscovers.
    void autoClean()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        QCOMPARE(d.t.readLines(QStringLiteral("users.txt")).size(), 2);
        s.acchanged = 0;
        s.autoclean->click();
        QCOMPARE(d.t.readLines(QStringLiteral("users.txt")), QStringList{"[PC1\\ALICE]=ALICE"});
        QCOMPARE(s.acchanged, 1);
        QCOMPARE(sentWith(segment, QStringLiteral("***")), QStringList{"***[PC1\\ALICE]=ALICE"});
    }

    // "No": nothing changes, and what arrived while the question was open waits in the queue.
    void resetAnsweredNo()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        m.boxopen = 1;   // the Tools menu's guard
        TestClient bob(segment, QStringLiteral("10.0.0.2"), QStringLiteral("PC2"), QStringLiteral("bob"));
        bob.start(QStringLiteral("BOB"));
        platform::ScriptedDialogs::Reply no;
        no.button = platform::No;
        no.onOpen = [&] { bob.main().send(QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> are you there?")); };
        no.until = [&] { return !m.cue.isEmpty(); };
        d.t.dialogs->push(no);
        s.Command4->click();

        QCOMPARE(d.t.dialogs->shown.last().text, QStringLiteral("Are you Sure?"));
        QCOMPARE(d.t.dialogs->shown.last().title, QStringLiteral("Reset All"));
        QCOMPARE(d.t.dialogs->shown.last().buttons, platform::YesNo);
        QCOMPARE(m.cue, QStringList{"[PC2\\BOB][PC1\\ALICE]BOB> are you there?"});
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Open));
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Open));
        QVERIFY(QFile::exists(d.t.path(QStringLiteral("settings.txt"))));
        QVERIFY(QFile::exists(d.t.path(QStringLiteral("buttons.txt"))));
        QVERIFY(!d.t.client->menuform->ended);
    }

    // "No" with the listening socket closed binds it again; a port taken meanwhile is reported.
    void resetRebindsTheListeningSocket()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        m.SckUDP->close();
        d.t.dialogs->pushButton(platform::No);
        s.Command4->click();
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Open));

        m.SckUDP->close();
        auto other = segment.host(QStringLiteral("10.0.0.1"));
        auto squatter = other->createUdpSocket();
        squatter->localPort = 4111;
        squatter->bind();
        d.t.dialogs->pushButton(platform::No);
        s.Command4->click();
        QCOMPARE(d.t.dialogs->texts().last(), QStringLiteral("Port 4111 is in use."));
        QVERIFY(!d.t.client->menuform->ended);
    }

    // "Yes": the four data files go (a missing one is skipped), history and logs stay, the user is
    // asked to restart and the program ends.
    void resetAnsweredYes()
    {
        Desk d(segment);
        SettingsForm &s = d.s();
        FrmMain &m = d.m();
        auto icon = std::make_unique<platform::FakeTrayIcon>();
        icon->add(QIcon(), QStringLiteral("Tavix"));
        d.t.client->menuform->tray = std::move(icon);
        m.saveallsettings_Click();
        QFile::remove(d.t.path(QStringLiteral("users.txt")));
        d.t.writeLines(QStringLiteral("groups.txt"), {QStringLiteral("Team")});
        d.t.writeLines(QStringLiteral("hist.dat"), {QStringLiteral("row")});
        d.t.writeLines(QStringLiteral("logs/log260304130512.txt"), {QStringLiteral("entry")});
        m.logCarriedOver = true;   // as after start-up
        m.addLog(QStringLiteral("03-04-26:01:05p: Settings changed and saved."));   // not flushed yet

        d.t.dialogs->pushButton(platform::Yes);
        s.Command4->click();
        QCOMPARE(d.t.dialogs->texts(), (QStringList{"Are you Sure?", "Please Restart Tavix Instant Messaging"}));
        for (const char *gone : {"settings.txt", "users.txt", "buttons.txt", "groups.txt"})
            QVERIFY2(!QFile::exists(d.t.path(QString::fromLatin1(gone))), gone);
        QVERIFY(QFile::exists(d.t.path(QStringLiteral("hist.dat"))));
        QVERIFY(QFile::exists(d.t.path(QStringLiteral("logs/log260304130512.txt"))));
        // The running log stays for the next start, with every entry.
        QCOMPARE(d.t.readLines(QStringLiteral("logs/logtemp.txt")).last(),
                 QStringLiteral("03-04-26:01:05p: Settings changed and saved."));
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Closed));
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Closed));
        QVERIFY(!d.t.client->menuform->tray->isShown());
        QVERIFY(d.t.client->menuform->ended);
        QVERIFY(sentWith(segment, QStringLiteral("-**")).isEmpty());   // no sign-off
    }

    // A data file that cannot be deleted is named; the others still go and the program still ends.
    void resetReportsWhatItCannotDelete()
    {
        Desk d(segment);
        QVERIFY(QDir().mkpath(d.t.path(QStringLiteral("groups.txt/inside"))));
        d.t.dialogs->pushButton(platform::Yes);
        d.s().Command4->click();
        QCOMPARE(d.t.dialogs->texts(), (QStringList{"Are you Sure?", "Could not delete groups.txt.",
                                                    "Please Restart Tavix Instant Messaging"}));
        QVERIFY(!QFile::exists(d.t.path(QStringLiteral("users.txt"))));
        QVERIFY(!QFile::exists(d.t.path(QStringLiteral("buttons.txt"))));
        QVERIFY(d.t.client->menuform->ended);
    }

private:
    static QStringList t_log(const Desk &d) { return d.t.client->log->entries(); }
};

QTEST_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"
