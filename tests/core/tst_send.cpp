// The main window's send path: recipients, compose box and keys, quick buttons, forward mode,
// the send to users, all and a group, and its failures. Alice sends on an in-memory segment where
// Bob, Carol, Dave and Eve run clients of their own.
#include "sendpeers.h"

#include "core/menuform.h"
#include "windows/historyform.h"
#include "windows/settingsform.h"

#include <QFile>
#include <QtTest>

using namespace sendpeers;

namespace {

// The only datagram expected when RESETPORTS rebinds the sockets; nothingToSend and
// noNetworkWithResetPortsKeepsNetworkError compare the segment's sent texts against it.
const QString PresenceQuery = QStringLiteral("***[PC1\\ALICE]=ALICE");

}  // namespace

// Each test slot builds its own Lan, so no state carries over between slots. lan.m() is Alice's
// main window. sentTexts, shownMessages and historyRows read back what the segment carried, what a
// client displayed and what Alice's history stored.
class TestSend : public QObject {
    Q_OBJECT

private slots:
    // Walks the limit one character each side: 970 x's keep the warning frame hidden, one typed
    // key makes 971 and shows it with its label text, and Backspace back to 970 hides it and
    // empties the label.
    void lengthWarningAndCutAt970()
    {
        Lan lan;
        FrmMain &m = lan.m();
        m.setComposeText(QString(970, QLatin1Char('x')));
        QVERIFY(m.Frame2->isHidden());
        QTest::keyClick(m.messagetext, Qt::Key_Y);
        QCOMPARE(m.composeText().size(), 971);
        QVERIFY(!m.Frame2->isHidden());
        QVERIFY(!m.Label5->isHidden());
        QCOMPARE(m.Label5->text(), QStringLiteral("Message length exceeded"));
        QTest::keyClick(m.messagetext, Qt::Key_Backspace);
        QVERIFY(m.Frame2->isHidden());
        QCOMPARE(m.Label5->text(), QString());

        // A line break counts two characters, as it goes on the wire.
        m.setComposeText(QString(968, QLatin1Char('x')) + QStringLiteral("\n"));
        // 968 characters plus a line break counted as two make 970, still within the limit, so the
        // frame stays hidden.
        QVERIFY(m.Frame2->isHidden());
        // 969 plus 2 for the break make 971, one over, so the warning shows.
        m.setComposeText(QString(969, QLatin1Char('x')) + QStringLiteral("\n"));
        QVERIFY(!m.Frame2->isHidden());

        // 971 characters go out as only the first 970: the trailing "y" is cut, Bob's header comes
        // before the body, and after the send the box is empty and the warning hidden again.
        m.setComposeText(QString(970, QLatin1Char('x')) + QStringLiteral("y"));
        lan.select({"Bob"});
        m.sendbtn_Click();
        QCOMPARE(sentTexts(lan.segment),
                 QStringList{QStringLiteral("[PC1\\ALICE][PC2\\BOB]ALICE> ") + QString(970, QLatin1Char('x'))});
        QCOMPARE(m.composeText(), QString());
        QVERIFY(m.Frame2->isHidden());
    }

    // Opening the menu item that checkArmenu(2) selects puts Alice into auto-respond, whose banner
    // shares Frame2. One key typed in the compose box must reset away to 0, hide the banner and
    // move the menu check from item 2 to item 4.
    void typingEndsAwayMode()
    {
        Lan lan;
        FrmMain &m = lan.m();
        m.setAway(1);
        lan.a->client->menuform->checkArmenu(2);
        QVERIFY(!m.Frame2->isHidden());   // the auto-respond banner
        QTest::keyClick(m.messagetext, Qt::Key_A);
        QCOMPARE(m.away, 0);
        QVERIFY(m.Frame2->isHidden());
        QVERIFY(lan.a->client->menuform->armenu[4]->isChecked());
        QVERIFY(!lan.a->client->menuform->armenu[2]->isChecked());
    }

    // Nothing to send: no message, no log line, no row; away mode ends, the history button shows,
    // the text stays, and with RESETPORTS the sockets are bound again (status and a discovery).
    void nothingToSend_data()
    {
        // 0 is the users tab and 1 the groups tab, as set on SSTab1 below.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("recipient");   // "current", "selected only" (no current entry) or ""
        QTest::addColumn<int>("resetports");
        QTest::newRow("empty compose box") << 0 << "" << "current" << 0;
        QTest::newRow("empty compose box, RESETPORTS") << 0 << "" << "current" << 1;
        QTest::newRow("users tab, nobody chosen") << 0 << "keep me" << "" << 0;
        QTest::newRow("users tab, nobody chosen, RESETPORTS") << 0 << "keep me" << "" << 1;
        QTest::newRow("users tab, selection without a current entry") << 0 << "keep me" << "selected only" << 0;
        QTest::newRow("groups tab, no group chosen") << 1 << "keep me" << "" << 0;
        QTest::newRow("groups tab, no group chosen, RESETPORTS") << 1 << "keep me" << "" << 1;
    }
    // Each row sets up the state that a send with nothing to do must reset (away, the hidden
    // history button) or keep (text, forward mode, status), then checks that nothing reached the
    // log, history or segment.
    void nothingToSend()
    {
        QFETCH(int, tab);
        QFETCH(QString, text);
        QFETCH(QString, recipient);
        QFETCH(int, resetports);
        Lan lan;
        FrmMain &m = lan.m();
        // Groups exist but none is chosen, so the groups-tab rows have no recipient either.
        lan.makeGroups();
        lan.a->client->settings->resetports->setValue(resetports);
        if (!recipient.isEmpty())
            lan.select({"Bob"});
        if (recipient == QLatin1String("selected only"))
            m.allusers->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        m.SSTab1->setCurrentIndex(tab);
        m.setAway(1);
        m.GlyphButton6->hide();
        m.fwd = 1;
        m.fwdCaption = QStringLiteral("EVE");
        m.setComposeText(text);
        m.statustext->setText(QStringLiteral("before"));

        m.sendbtn_Click();

        QCOMPARE(m.away, 0);
        QVERIFY(lan.a->client->menuform->armenu[4]->isChecked());
        QVERIFY(!m.GlyphButton6->isHidden());
        QVERIFY(m.GlyphButton6->isEnabled());
        QCOMPARE(m.composeText(), text);
        QCOMPARE(m.fwd, 1);
        QCOMPARE(lan.a->client->log->count(), 0);
        QCOMPARE(lan.a->client->historyfrm->rowCount(), 0);
        // With RESETPORTS the rebind sends exactly one presence query and writes "Reset Port";
        // without it nothing goes out and the status keeps "before".
        QCOMPARE(sentTexts(lan.segment), resetports ? QStringList{PresenceQuery} : QStringList{});
        QCOMPARE(m.statustext->text(), resetports ? QStringLiteral("Reset Port") : QStringLiteral("before"));
        // Both sockets end open, whether or not they were bound again.
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Open));
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Open));
    }

    // Chosen in the order Dave, Bob, Carol, the messages still go out in list order Bob, Carol,
    // Dave. The compose box's "\n" becomes "\r\n" on the wire.
    void threeUsersInListOrder()
    {
        Lan lan;
        FrmMain &m = lan.m();
        lan.select({"Dave", "Bob", "Carol"});
        m.setComposeText(QStringLiteral("Lunch at one?\nBring cake"));
        m.sendbtn_Click();

        const QString text = QStringLiteral("Lunch at one?\r\nBring cake");
        QCOMPARE(sentTexts(lan.segment), QStringList({
                                             "[PC1\\ALICE][PC2\\BOB]ALICE> " + text,
                                             "[PC1\\ALICE][PC3\\CAROL]ALICE> " + text,
                                             "[PC1\\ALICE][PC4\\DAVE]ALICE> " + text,
                                         }));
        // Every datagram is a broadcast from port 4112 to port 4111; the bracketed header, not the
        // address, picks the receiver.
        for (const auto &s : lan.segment.sent) {
            QCOMPARE(s.to, QStringLiteral("255.255.255.255"));
            QCOMPARE(s.fromPort, 4112);
            QCOMPARE(s.toPort, 4111);
        }
        // One log entry for each recipient, each with the name in upper case.
        QCOMPARE(lan.a->client->log->entries(), QStringList({logEntry("Msg to   ", "BOB", text),
                                                             logEntry("Msg to   ", "CAROL", text),
                                                             logEntry("Msg to   ", "DAVE", text)}));
        // Carol was chosen last: the recall index is her row.
        QStringList rows;
        for (const char *name : {"Bob", "Carol", "Dave"})
            rows << toRow({Stamp, ShownDate, "To", name, "", text, "", "0", "1", ""});
        QCOMPARE(lan.historyRows(), rows);
        QCOMPARE(m.statustext->text(), QStringLiteral("Message sent to Bob, Carol, Dave"));
        QCOMPARE(m.composeText(), QString());
        // Three log entries at four lines each give 12 lines, so the log file is written during
        // the send itself.
        QCOMPARE(lan.a->readLines("logs/logtemp.txt").size(), 12);   // flushed: four lines an entry

        // After dispatch each chosen peer shows Alice's display name and the body with "\r\n"
        // turned back into "\n". Eve, who was not chosen, and Alice herself show nothing.
        lan.dispatchAll();
        const QString shown = QStringLiteral("Alice|ALICE> Lunch at one?\nBring cake|");
        QCOMPARE(shownMessages(*lan.b), QStringList{shown});
        QCOMPARE(shownMessages(*lan.c), QStringList{shown});
        QCOMPARE(shownMessages(*lan.d), QStringList{shown});
        QVERIFY(shownMessages(*lan.e).isEmpty());
        QVERIFY(shownMessages(*lan.a).isEmpty());
        QCOMPARE(lan.b->client->log->entries(), QStringList{logEntry("Msg from ", "ALICE", "ALICE> " + text)});
        QCOMPARE(lan.e->client->log->count(), 0);
    }

    // Zed is added to the list but not to userlist, so no address is found for him. The send still
    // logs him, stores one history row and names him in the status.
    void oneUserStatusAndUnknownRecipient()
    {
        Lan lan;
        FrmMain &m = lan.m();
        // A name in the list whose user has left the directory: logged and stored, not sent.
        m.allusers->addItem(QStringLiteral("Zed"));
        lan.select({"Zed"});
        m.setComposeText(QStringLiteral("hello"));
        m.sendbtn_Click();
        QVERIFY(sentTexts(lan.segment).isEmpty());
        QCOMPARE(lan.a->client->log->entries(), QStringList{logEntry("Msg to   ", "ZED", "hello")});
        QCOMPARE(lan.historyRows().size(), 1);
        QCOMPARE(m.statustext->text(), QStringLiteral("Message sent to Zed"));
    }

    // Ticking Checkallusers disables the user list even though Bob is selected. The header carries
    // [ALL] in place of a recipient address, and the body gets "(To All) " after the sender
    // prefix.
    void sendToAll()
    {
        Lan lan;
        FrmMain &m = lan.m();
        lan.select({"Bob"});
        m.Checkallusers->setValue(1);
        QVERIFY(!m.allusers->isEnabled());
        m.setComposeText(QStringLiteral("Fire drill at 3"));
        m.sendbtn_Click();

        const QString text = QStringLiteral("ALICE> (To All) Fire drill at 3");
        QCOMPARE(sentTexts(lan.segment), QStringList{"[PC1\\ALICE][ALL]" + text});
        QCOMPARE(lan.a->client->log->entries(), QStringList{logEntry("Msg to   ", "ALL", text)});
        QCOMPARE(lan.historyRows(), QStringList{toRow({Stamp, ShownDate, "To", "ALL", "", text, "", "0", "0", ""})});
        QCOMPARE(m.statustext->text(), QStringLiteral("Message sent to ALL"));
        // A successful send to all clears the tick and enables the list again.
        QCOMPARE(m.Checkallusers->value(), 0);
        QVERIFY(m.allusers->isEnabled());
        QCOMPARE(m.composeText(), QString());

        // All four peers show the message tagged "(Sent to ALL)"; the sender shows nothing.
        lan.dispatchAll();
        const QString shown = "Alice|" + text + "|(Sent to ALL)";
        for (TestClient *t : {lan.b.get(), lan.c.get(), lan.d.get(), lan.e.get()})
            QCOMPARE(shownMessages(*t), QStringList{shown});
        QVERIFY(shownMessages(*lan.a).isEmpty());
    }

    // Eve calls herself ALL: as a group member she is never everyone. Read from the groups file
    // she keeps her address; without one she gets nothing, and nobody else does either.
    void groupMemberCalledAllIsNeverEveryone_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("address from the groups file") << "[PC5\\EVE]"
                                                      << QStringList{"[PC1\\ALICE][PC5\\EVE]Stand-up now"};
        QTest::newRow("no address") << "" << QStringList{};
    }
    void groupMemberCalledAllIsNeverEveryone()
    {
        QFETCH(QString, kept);
        QFETCH(QStringList, sent);
        Lan lan;
        FrmMain &m = lan.m();
        // Renames Eve's userlist entry from EVE to ALL while keeping her address.
        m.userlist.replace(m.userlist.indexOf(Eve.address() + "=EVE"), Eve.address() + "=ALL");
        lan.makeGroups();
        // Leaves ALL as the only member of slot 7, with the address from the data row, either
        // "[PC5\EVE]" or empty.
        lan.a->client->groups->group[7].clear();
        lan.a->client->groups->group[7].add(QStringLiteral("ALL"), kept);
        lan.chooseGroup(0);   // Admins, slot 7
        m.setComposeText(QStringLiteral("Stand-up now"));
        m.sendbtn_Click();
        // With the address, one datagram goes to Eve's address. With an empty address nothing goes
        // out. In neither case is there an [ALL] header.
        QCOMPARE(sentTexts(lan.segment), sent);
    }

    // Group 1 holds five members, one of them unknown. Four datagrams go out, one for each known
    // member, in member order. A group body carries no "ALICE> " prefix.
    void groupOfFiveWithOneUnknown()
    {
        Lan lan;
        FrmMain &m = lan.m();
        lan.makeGroups();
        lan.chooseGroup(1);
        m.statustext->setText(QStringLiteral("before"));
        m.setComposeText(QStringLiteral("Stand-up now"));
        m.sendbtn_Click();

        QCOMPARE(sentTexts(lan.segment), QStringList({"[PC1\\ALICE][PC2\\BOB]Stand-up now",
                                                       "[PC1\\ALICE][PC3\\CAROL]Stand-up now",
                                                       "[PC1\\ALICE][PC4\\DAVE]Stand-up now",
                                                       "[PC1\\ALICE][PC5\\EVE]Stand-up now"}));
        // A group send logs a single entry under the group name in upper case and stores one
        // history row, not one for each member.
        QCOMPARE(lan.a->client->log->entries(), QStringList{logEntry("Msg to   ", "TEAM", "Stand-up now")});
        QCOMPARE(lan.historyRows(),
                 QStringList{toRow({Stamp, ShownDate, "To", "Team", "", "Stand-up now", "", "1", "1", ""})});
        // A group send leaves the status line as it was.
        QCOMPARE(m.statustext->text(), QStringLiteral("before"));
        QCOMPARE(m.composeText(), QString());

        lan.dispatchAll();
        for (TestClient *t : {lan.b.get(), lan.c.get(), lan.d.get(), lan.e.get()})
            QCOMPARE(shownMessages(*t), QStringList{"Alice|Stand-up now|"});

        // After a group send the users tab's (empty) selection is the recipient list again, so
        // the send keys do nothing until a group or user is chosen.
        QVERIFY(m.multiusers.isEmpty());
        // Clears the segment so that the checks below count only the new sends.
        lan.segment.sent.clear();
        m.setComposeText(QStringLiteral("again"));
        QTest::keyClick(m.messagetext, Qt::Key_Return);
        QVERIFY(sentTexts(lan.segment).isEmpty());
        // List1_Click makes the group list the source of recipients again; with entersend 1,
        // Return then sends to the same four members.
        m.List1_Click();
        m.entersend = 1;
        m.setComposeText(QStringLiteral("again"));
        QTest::keyClick(m.messagetext, Qt::Key_Return);
        QCOMPARE(sentTexts(lan.segment).size(), 4);
    }

    // Forward mode: every recipient gets the message as if from the forwarded sender; the mode
    // then ends and the quick buttons with a caption come back.
    void forwardToTwoUsers_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("shownFrom");
        QTest::newRow("known sender") << "EVE" << "[PC5\\EVE]" << "Eve";
        QTest::newRow("sender no longer known") << "ZED" << "[---]" << "[---]";
    }
    void forwardToTwoUsers()
    {
        QFETCH(QString, caption);
        QFETCH(QString, from);
        QFETCH(QString, shownFrom);
        Lan lan;
        FrmMain &m = lan.m();
        m.qb[1]->setText(QStringLiteral("Call on 1"));
        m.qb[2]->setText(QString());
        // All twelve quick buttons start disabled: button 1 has a caption and button 2 has none,
        // so re-enabling can be told apart.
        for (int i = 1; i <= 12; ++i)
            m.qb[i]->setEnabled(false);
        m.fwd = 1;
        m.fwdCaption = caption;
        // The forwarded text keeps "\r\n" breaks, which the receivers later show as "\n".
        const QString text = "Begin forwarded message:\r\n" + caption + "> see you\r\nALICE> I'm forwarding this to you.";
        m.setComposeText(text);
        lan.select({"Carol", "Bob"});
        m.sendbtn_Click();

        // The header starts with the forwarded sender's address, or "[---]" when the caption is
        // not in userlist. The body is prefixed with caption + "> " in place of ALICE, and
        // Carol-then-Bob still goes out Bob first.
        QCOMPARE(sentTexts(lan.segment), QStringList({from + "[PC2\\BOB]" + caption + "> " + text,
                                                       from + "[PC3\\CAROL]" + caption + "> " + text}));
        // Forwarded sends are logged as "Fwd to" with the text without the caption prefix.
        QCOMPARE(lan.a->client->log->entries(),
                 QStringList({logEntry("Fwd to   ", "BOB", text), logEntry("Fwd to   ", "CAROL", text)}));
        QCOMPARE(lan.historyRows().size(), 2);
        // Forward mode ends, and only the quick button that has a caption is enabled again.
        QCOMPARE(m.fwd, 0);
        QVERIFY(m.qb[1]->isEnabled());
        QVERIFY(!m.qb[2]->isEnabled());

        lan.dispatchAll();
        QString body = caption + "> " + text;
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(shownMessages(*lan.b), QStringList{shownFrom + "|" + body + "|"});
        QCOMPARE(shownMessages(*lan.c), QStringList{shownFrom + "|" + body + "|"});
        QVERIFY(shownMessages(*lan.d).isEmpty());
        QVERIFY(shownMessages(*lan.e).isEmpty());
    }

    // To all, forward mode is ignored: the header is Alice's own, the body uses "ALICE> (To All)"
    // and not EVE, and forward mode still ends.
    void forwardToAllIsAnOrdinaryAllMessage()
    {
        Lan lan;
        FrmMain &m = lan.m();
        m.fwd = 1;
        m.fwdCaption = QStringLiteral("EVE");
        m.Checkallusers->setValue(1);
        m.setComposeText(QStringLiteral("fwd"));
        m.sendbtn_Click();
        QCOMPARE(sentTexts(lan.segment), QStringList{"[PC1\\ALICE][ALL]ALICE> (To All) fwd"});
        QCOMPARE(m.fwd, 0);
    }

    // The Command3 button empties the compose box, ends forward mode and re-enables captioned
    // quick button 3.
    void clearEndsForwardMode()
    {
        Lan lan;
        FrmMain &m = lan.m();
        m.qb[3]->setText(QStringLiteral("Busy?"));
        m.qb[3]->setEnabled(false);
        m.fwd = 1;
        m.setComposeText(QStringLiteral("something"));
        QTest::mouseClick(m.Command3, Qt::LeftButton);
        QCOMPARE(m.fwd, 0);
        QVERIFY(m.qb[3]->isEnabled());
        QCOMPARE(m.composeText(), QString());
    }

    // The send keys decide before the key reaches the box: the key that sends inserts nothing and
    // the other one inserts a line break at the caret, wherever the caret is.
    void sendKeys_data()
    {
        QTest::addColumn<int>("entersend");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("recipient");
        QTest::addColumn<bool>("sends");
        // The modifiers travel through the data table as ints and are cast back to
        // Qt::KeyboardModifiers at the key press.
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        // With ENTERSEND on, Enter and Shift+Enter send and Ctrl+Enter breaks the line. With it
        // off, only Ctrl alone sends, so Ctrl+Shift+Enter breaks. With nobody chosen no key sends.
        QTest::newRow("ENTERSEND on, Enter") << 1 << none << true << true;
        QTest::newRow("ENTERSEND on, Shift+Enter") << 1 << shift << true << true;
        QTest::newRow("ENTERSEND on, Ctrl+Enter") << 1 << ctrl << true << false;
        QTest::newRow("ENTERSEND off, Enter") << 0 << none << true << false;
        QTest::newRow("ENTERSEND off, Ctrl+Enter") << 0 << ctrl << true << true;
        QTest::newRow("ENTERSEND off, Ctrl+Shift+Enter") << 0 << (ctrl | shift) << true << false;
        QTest::newRow("ENTERSEND on, Enter, nobody chosen") << 1 << none << false << false;
        QTest::newRow("ENTERSEND off, Ctrl+Enter, nobody chosen") << 0 << ctrl << false << false;
    }
    void sendKeys()
    {
        QFETCH(int, entersend);
        QFETCH(int, modifiers);
        QFETCH(bool, recipient);
        QFETCH(bool, sends);
        Lan lan;
        FrmMain &m = lan.m();
        m.entersend = entersend;
        if (recipient)
            lan.select({"Bob"});
        m.setComposeText(QStringLiteral("Hello world"));
        QTextCursor cursor = m.messagetext->textCursor();
        // The caret sits mid-text so the test shows where a line break lands.
        cursor.setPosition(5);   // after "Hello"
        m.messagetext->setTextCursor(cursor);

        QTest::keyClick(m.messagetext, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));

        if (sends) {
            QCOMPARE(sentTexts(lan.segment), QStringList{"[PC1\\ALICE][PC2\\BOB]ALICE> Hello world"});
            QCOMPARE(m.composeText(), QString());
        } else {
            QVERIFY(sentTexts(lan.segment).isEmpty());
            // The break lands at the caret, and composeText reports it as "\r\n".
            QCOMPARE(m.composeText(), QStringLiteral("Hello\r\n world"));
        }
    }

    // Key_Enter with KeypadModifier is the keypad key; with entersend 1 it sends like Return.
    void keypadEnterSendsToo()
    {
        Lan lan;
        FrmMain &m = lan.m();
        m.entersend = 1;
        lan.select({"Bob"});
        m.setComposeText(QStringLiteral("hi"));
        QTest::keyClick(m.messagetext, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(sentTexts(lan.segment), QStringList{"[PC1\\ALICE][PC2\\BOB]ALICE> hi"});
    }

    // F1 to F12 press quick buttons 1 to 12 while the compose box has focus. F1 only replaces the
    // compose text; button 12, with qsendi[12] set to 1, sends its text at once.
    void functionKeysPressQuickButtons()
    {
        Lan lan;
        FrmMain &m = lan.m();
        SettingsForm &s = *lan.a->client->settings;
        s.qsendtext[1] = QStringLiteral("You have a call on line 1");
        m.qb[1]->setEnabled(true);
        s.qsendtext[12] = QStringLiteral("Are you busy?");
        s.qsendi[12] = 1;
        m.setComposeText(QStringLiteral("typed"));

        // No recipient: F1 does nothing.
        QTest::keyClick(m.messagetext, Qt::Key_F1);
        // With no recipient the function key leaves the typed text alone.
        QCOMPARE(m.composeText(), QStringLiteral("typed"));

        lan.select({"Bob"});
        QTest::keyClick(m.messagetext, Qt::Key_F1);
        QCOMPARE(m.composeText(), QStringLiteral("You have a call on line 1"));
        QVERIFY(sentTexts(lan.segment).isEmpty());
        // F12 of a disabled button does nothing; enabled, it sends at once.
        QVERIFY(!m.qb[12]->isEnabled());
        QTest::keyClick(m.messagetext, Qt::Key_F12);
        QCOMPARE(m.composeText(), QStringLiteral("You have a call on line 1"));
        QVERIFY(sentTexts(lan.segment).isEmpty());
        m.qb[12]->setEnabled(true);
        QTest::keyClick(m.messagetext, Qt::Key_F12);
        QCOMPARE(sentTexts(lan.segment), QStringList{"[PC1\\ALICE][PC2\\BOB]ALICE> Are you busy?"});
    }

    // A click on a user puts the focus into the compose box, also on the user already chosen
    // (after a send), so that the function keys and the send key work at once.
    void clickOnUserFocusesComposeBox_data()
    {
        QTest::addColumn<bool>("alreadyChosen");
        QTest::newRow("a new choice") << false;
        QTest::newRow("the user already chosen") << true;
    }
    // Clicks on Bob while the focus is on the list, both as a new choice and when he is already
    // chosen, then sends F1 to whatever widget has focus to prove the focus moved.
    void clickOnUserFocusesComposeBox()
    {
        QFETCH(bool, alreadyChosen);
        Lan lan;
        FrmMain &m = lan.m();
        SettingsForm &s = *lan.a->client->settings;
        s.qsendtext[1] = QStringLiteral("You have a call on line 1");
        m.qb[1]->setEnabled(true);
        // The window must be shown and active for focus checks and a real mouse click to work.
        m.show();
        QVERIFY(QTest::qWaitForWindowActive(&m));
        if (alreadyChosen)
            lan.select({"Bob"});
        m.allusers->setFocus();
        QVERIFY(m.allusers->hasFocus());

        // Finds Bob's row ignoring case and clicks the centre of that item on the viewport, as a
        // user would.
        const int row = controls::findNoCase(m.allusers, QStringLiteral("Bob"));
        const QPoint at = m.allusers->visualItemRect(m.allusers->item(row)).center();
        QTest::mouseClick(m.allusers->viewport(), Qt::LeftButton, {}, at);

        QVERIFY(m.messagetext->hasFocus());
        QCOMPARE(m.multiusers, QStringList{"Bob"});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(m.composeText(), QStringLiteral("You have a call on line 1"));
        m.hide();
    }

    // qb_MouseMove sets the button's tooltip to its full text, and a click fills the box and puts
    // the caret at the end: "Please come see me" has 18 characters.
    void quickButtonTooltipAndText()
    {
        Lan lan;
        FrmMain &m = lan.m();
        SettingsForm &s = *lan.a->client->settings;
        s.qsendtext[4] = QStringLiteral("Please come see me");
        m.qb[4]->setText(QStringLiteral("See me"));
        m.qb[4]->setEnabled(true);
        m.qb_MouseMove(4);
        QCOMPARE(m.qb[4]->toolTip(), QStringLiteral("Please come see me"));
        lan.select({"Bob"});
        QTest::mouseClick(m.qb[4], Qt::LeftButton);
        QCOMPARE(m.composeText(), QStringLiteral("Please come see me"));
        QCOMPARE(m.messagetext->textCursor().position(), 18);
        QVERIFY(sentTexts(lan.segment).isEmpty());
    }

    // A red ("emergency") quick button ticks "Send to All Users" first: on the users tab its text
    // goes to all at once; on the groups tab it goes to the chosen group and the tick stays.
    void redQuickButton_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("allAfter");
        QTest::newRow("users tab") << 0 << QStringList{"[PC1\\ALICE][ALL]ALICE> (To All) Leave the building"} << 0;
        QTest::newRow("groups tab") << 1 << QStringList{"[PC1\\ALICE][PC5\\EVE]Leave the building"} << 1;
    }
    // Button 5 is given its colours here, and qsendi[5] makes it send at once; the tab decides
    // whether the text goes to all or to the group.
    void redQuickButton()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, sent);
        QFETCH(int, allAfter);
        Lan lan;
        FrmMain &m = lan.m();
        lan.makeGroups();
        SettingsForm &s = *lan.a->client->settings;
        s.qsendtext[5] = QStringLiteral("Leave the building");
        s.qsendi[5] = 1;
        m.qb[5]->setText(QStringLiteral("EMERGENCY"));
        m.qb[5]->setEnabled(true);
        m.setQbColors(5, 255, 65535);
        // On the groups tab chooseGroup(0) picks Admins, which in these tests holds Eve, so the
        // message goes to her alone.
        if (tab == 1)
            lan.chooseGroup(0);

        QTest::mouseClick(m.qb[5], Qt::LeftButton);

        QCOMPARE(sentTexts(lan.segment), sent);
        // The tick is cleared after the send to all but stays on the groups tab, and the user list
        // is enabled exactly when the tick is off.
        QCOMPARE(m.Checkallusers->value(), allAfter);
        QCOMPARE(m.allusers->isEnabled(), allAfter == 0);
    }

    // The gauge shows 4 per queued item, capped at 100: 5 gives 20, 24 gives 96, and 25 and 300
    // both give 100.
    void queueGauge_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("gauge");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("5") << 5 << 20;
        QTest::newRow("24") << 24 << 96;
        QTest::newRow("25") << 25 << 100;
        QTest::newRow("300") << 300 << 100;
    }
    void queueGauge()
    {
        QFETCH(int, queued);
        QFETCH(int, gauge);
        Lan lan;
        FrmMain &m = lan.m();
        m.cuetotal->setText(QString::number(queued));
        // cuetotal_Change reads the count from cuetotal's text and sets the traffic bar from it.
        m.cuetotal_Change();
        QCOMPARE(m.traffic->value(), gauge);
    }

    void recipientChoice()
    {
        Lan lan;
        FrmMain &m = lan.m();
        lan.select({"Carol", "Bob"});
        // Selected Carol then Bob, multiusers lists them in list order, Bob before Carol.
        m.allusers_Click();
        QCOMPARE(m.multiusers, QStringList({"Bob", "Carol"}));
        m.Checkallusers->setValue(1);
        QVERIFY(!m.allusers->isEnabled());
        m.Checkallusers->setValue(0);
        QVERIFY(m.allusers->isEnabled());
        // A click on the group list replaces the users with a single empty name.
        m.List1_Click();
        QCOMPARE(m.multiusers, QStringList{QString()});
    }

    // A failed send stops where it fails and keeps what the user typed (and the "send to all"
    // choice) for another try; "Address in use" only brings the main window up.
    void failure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("toAll");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("logged");
        // The text that the platform socket layer gives for an invalid argument, reused in the
        // expected box and log line.
        const QString invalid = platform::sock::InvalidArgumentText;
        QTest::newRow("no network") << "offline" << false << QStringList{"No Network Connection."}
                                    << "Network Error No route to host.";
        QTest::newRow("no network, to all") << "offline" << true << QStringList{"No Network Connection."}
                                            << "Network Error No route to host.";
        QTest::newRow("other socket error") << "badport" << false
                                            << QStringList{"Error :" + invalid + "\r\nError #10014"}
                                            << "Network Error " + invalid;
        QTest::newRow("address in use") << "inuse" << false << QStringList{} << "";
    }
    void failure()
    {
        QFETCH(QString, kind);
        QFETCH(bool, toAll);
        QFETCH(QStringList, boxes);
        QFETCH(QString, logged);
        Lan lan;
        FrmMain &m = lan.m();
        // Makes Alice's sends fail in the way the row names, before anything is sent.
        lan.failSending(kind);
        m.fwd = 1;
        m.fwdCaption = QStringLiteral("EVE");
        lan.select({"Bob", "Carol"});
        m.Checkallusers->setValue(toAll ? 1 : 0);
        // Hidden first, so the check below shows that every failure, "Address in use" included,
        // brings the main window back.
        m.hide();
        m.statustext->setText(QStringLiteral("before"));
        m.setComposeText(QStringLiteral("Are you there?"));

        m.sendbtn_Click();

        // Nothing reaches the segment, not even for Bob, who comes before Carol.
        QVERIFY(lan.segment.sent.isEmpty());
        QVERIFY(m.isVisible());
        QCOMPARE(lan.a->dialogs->texts(), boxes);
        for (const auto &shown : lan.a->dialogs->shown)
            QCOMPARE(shown.title, QStringLiteral("Tavix Instant Messaging"));
        QCOMPARE(m.composeText(), QStringLiteral("Are you there?"));
        QCOMPARE(m.Checkallusers->value(), toAll ? 1 : 0);
        QCOMPARE(m.fwd, 1);
        // boxopen is back to 0 once the failure box has closed.
        QCOMPARE(m.boxopen, 0);
        QCOMPARE(lan.historyRows().size(), 0);
        if (logged.isEmpty()) {
            QCOMPARE(lan.a->client->log->count(), 0);
            QCOMPARE(m.statustext->text(), QStringLiteral("before"));
        } else {
            QCOMPARE(lan.a->client->log->entries(), QStringList{"03-04-26:01:05p:" + logged});
            QCOMPARE(m.statustext->text(), QStringLiteral("Network Error"));
            QCOMPARE(lan.a->readLines("logs/logtemp.txt"), QStringList{"03-04-26:01:05p:" + logged});
        }
    }

    // With RESETPORTS on, the failure handler's re-bind cannot announce the client either: that
    // failure is absorbed and the status line keeps "Network Error" for the network probe.
    void noNetworkWithResetPortsKeepsNetworkError()
    {
        Lan lan;
        FrmMain &m = lan.m();
        lan.a->client->settings->resetports->setValue(1);
        // Takes Alice's host off the segment, so both the send and the rebind that follows fail.
        lan.segment.setOffline(Alice.host, true);
        lan.select({"Bob"});
        m.setComposeText(QStringLiteral("anyone?"));
        m.sendbtn_Click();
        QCOMPARE(lan.a->dialogs->texts(), QStringList{"No Network Connection."});
        QCOMPARE(m.statustext->text(), QStringLiteral("Network Error"));
        QCOMPARE(m.composeText(), QStringLiteral("anyone?"));

        // Back on the network, the same text goes out on the next try.
        lan.segment.setOffline(Alice.host, false);
        m.sendbtn_Click();
        // The message goes first, and the RESETPORTS rebind's presence query follows it.
        QCOMPARE(sentTexts(lan.segment), QStringList({"[PC1\\ALICE][PC2\\BOB]ALICE> anyone?", PresenceQuery}));
        QCOMPARE(m.composeText(), QString());
    }

    // Datagrams that arrive while the failure box is open wait in the queue and are dispatched
    // after it closes.
    void failureBoxHoldsTheDispatcher()
    {
        Lan lan;
        FrmMain &m = lan.m();
        lan.segment.setOffline(Alice.host, true);
        // onOpen runs when the failure box opens: it brings Alice back online and has Bob send her
        // a ping. until keeps the box open until that ping sits in Alice's queue as its only
        // entry.
        platform::ScriptedDialogs::Reply r;
        r.onOpen = [&] {
            lan.segment.setOffline(Alice.host, false);
            lan.b->main().send(QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> ping"));
        };
        r.until = [&] { return m.cue.size() == 1; };
        lan.a->dialogs->push(r);
        lan.select({"Bob"});
        m.setComposeText(QStringLiteral("anyone?"));
        m.sendbtn_Click();
        QCOMPARE(lan.a->dialogs->texts(), QStringList{"No Network Connection."});
        // Waits up to 10000 ms for the queued ping to be dispatched and shown once the box has
        // closed.
        QTRY_COMPARE_WITH_TIMEOUT(shownMessages(*lan.a), QStringList{"Bob|BOB> ping|"}, 10000);
    }
};

// QTEST_MAIN creates the application and runs every private slot, each _data slot feeding rows to
// the slot of the same name.
QTEST_MAIN(TestSend)
#include "tst_send.moc"
