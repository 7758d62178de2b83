// The chat program's start, its own name, "Find Users", the web links and every way it ends.
#include "testchat.h"
#include "tests/common/uppercases.h"

#include "chat/form2.h"
#include "common/version.h"
#include "platform/codec.h"

#include "tests/support/crashedlock.h"

#include <QDir>
#include <QTimer>
#include <QtTest>

namespace {
const QString Stamp = QStringLiteral("1:05 pm 3/4/26");   // the test clock
// The name box's first-start prompt; its CR LF pairs are compared exactly in every test that reads
// dialog texts, so a change to the prompt's breaks shows up across the suite.
const QString NoName = QStringLiteral("No username found\r\n\r\nPlease enter your name:");
// The one message for both "}" and ">", which the data rows below reuse as `travel`.
const QString Refused = QStringLiteral("A name cannot contain the characters } and >.");
const QString ExitQuestion = QStringLiteral("Are you Sure you want to End Tavix Chat?");
}  // namespace

// Each private slot builds its own TestChat instances on the shared in-memory segment, scripts the
// dialogs they will meet, then checks what was sent, shown and saved.
class TestLife : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    // The segment is a member that every test and data row shares, so without this clear sentTexts
    // would still hold the datagrams of the test before.
    void init() { segment.sent.clear(); }

    void firstStartAsksTheNameAndSignsOn()
    {
        // The third argument comes back as the name box's default text, as checked below.
        TestChat t(segment, "10.0.0.1", "jsmith");
        // Queues the answer the scripted box gives; it must be pushed before load, which is where
        // the box is asked.
        t.dialogs->pushText("john smith");
        t.load();
        Form1 &f = t.f();
        QVERIFY(!t.chat->ended);
        QCOMPARE(t.dialogs->shown.size(), 1);
        QCOMPARE(t.dialogs->shown[0].text, NoName);
        QCOMPARE(t.dialogs->shown[0].title, "Create Username");
        QCOMPARE(t.dialogs->shown[0].defaultText, "jsmith");
        // The name typed in lower case is kept upper-cased, and `user` is that name plus "> ", the
        // prefix of every line sent.
        QCOMPARE(f.myname, "JOHN SMITH");
        QCOMPARE(f.user, "JOHN SMITH> ");
        QCOMPARE(sentTexts(segment), QStringList({"ALL}JOHN SMITH> Signed On (" + Stamp + ")"}));
        // The sign-on leaves from the sending socket's port 4114 and goes to the listening port
        // 4113, the two ports the sockets are bound to.
        QCOMPARE(segment.sent[0].fromPort, 4114);
        QCOMPARE(segment.sent[0].toPort, 4113);
        QCOMPARE(f.SckUDP->localPort, 4113);
        QCOMPARE(f.SckUDP1->localPort, 4114);
        QCOMPARE(t.transcript(), QStringList({"JOHN SMITH> Signed On (" + Stamp + ")"}));
        // The own sign-on line is green; lines from others take purple and blue in turn.
        QCOMPARE(t.lineColour(0), chatcolor::Green);
        QCOMPARE(f.Label3->text(), "JOHN SMITH signed on since " + Stamp);
        QCOMPARE(f.Label4->text(), "v" + common::programVersion(common::Program::Chat).text());
        QCOMPARE(f.windowTitle(), "Tavix Chat");
        QVERIFY(f.isVisible());
        QVERIFY(f.chattxt->isVisible() && f.typedtxt->isVisible() && f.ListView1->isVisible());
        QCOMPARE(f.size(), QSize(345, 466));
        QVERIFY(f.Check1->isChecked() && f.Check2->isChecked() && !f.Check3->isChecked());

        // Seven key lines in a fixed order; other tests index into it: 0 SOUNDON, 1 AUTOPOPUP, 2
        // TOP, 3 LEFT, 4 MYNAME.
        const QStringList file = t.readLines("chatsettings.txt");
        QCOMPARE(file, QStringList({keyLine("SOUNDON", "1"), keyLine("AUTOPOPUP", "1"),
                                    keyLine("TOP", QString::number(f.Top())), keyLine("LEFT", QString::number(f.Left())),
                                    keyLine("MYNAME", "JOHN SMITH"), keyLine("CHATLISTENINGPORT", "4113"),
                                    keyLine("CHATSENDINGPORT", "4114")}));
        // Placed by the design size from the screen's bottom right.
        QCOMPARE(f.Top(), Form1::pxToTwips(Form1::twipsToPx(f.screenHeightTwips() - 6990 - 600)));
        // The twips-to-pixels-to-twips round trip gives the expected value the same rounding as a
        // window placed in whole pixels, so an exact compare can hold.
        QCOMPARE(f.Left(), Form1::pxToTwips(Form1::twipsToPx(f.screenWidthTwips() - 11100 - 100)));
    }

    // In the client's settings.txt, "MY NAME " with a trailing blank is not the key, and of the
    // two real MY NAME lines the later one, "Bea", is used, upper-cased to BEA, with no box shown.
    void nameFromTheClientSettingsLastLineWins()
    {
        TestChat t(segment);
        t.writeLines("settings.txt", {"Tavix Instant Messaging v1.5.3", "Settings file", keyLine("MY NAME", "ann"),
                                      keyLine("MY NAME ", "NOT A KEY"), keyLine("MY NAME", "Bea"), "End"});
        t.load();
        QVERIFY(t.dialogs->shown.isEmpty());
        QCOMPARE(t.f().myname, "BEA");
        QCOMPARE(t.readLines("chatsettings.txt").at(4), keyLine("MYNAME", "BEA"));
    }

    // A name read from the client's settings.txt or from chatsettings.txt that the name box would
    // refuse counts as none: the box asks as at a first start, the name given there is signed on
    // and saved, and the refused one is never written back, even when the box is cancelled after
    // a repair of the ports has rewritten the file.
    void aNameFromAFileFollowsTheNameBoxRule_data()
    {
        // Each data row runs twice, once per file, so the two files are held to one rule.
        QTest::addColumn<bool>("chatFile");   // the name in chatsettings.txt, else in settings.txt
        QTest::addColumn<QString>("stored");
        // An empty refusal marks a name that is taken; the test then expects no box at all.
        QTest::addColumn<QString>("refusal"); // empty: the name is taken
        const QString travel = Refused;
        const QString all = "The name ALL is kept for messages to all users.\r\nPlease choose another name.";
        const QString noShow = "The name must show: at least one letter, digit or sign, and no tab or other control "
                               "character.";
        for (const bool chatFile : {false, true}) {
            const char *file = chatFile ? "chatsettings.txt" : "settings.txt";
            // Names each row "file: what", so the rows of the two passes differ.
            auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s: %s", file, what); };
            row("angle") << chatFile << "jo>hn" << travel;
            row("brace") << chatFile << "jo}hn" << travel;
            row("ALL") << chatFile << "all" << all;
            row("blanks only") << chatFile << "   " << noShow;
            row("a control character") << chatFile << "jo\x01hn" << noShow;
            // One character over the 256 allowed.
            row("257 characters") << chatFile << QString(257, 'n') << "The name is too long: at most 256 characters.";
            // A blank inside the name is allowed, so this row is taken from either file.
            row("a name that is taken") << chatFile << "jo hn" << QString();
        }
    }
    void aNameFromAFileFollowsTheNameBoxRule()
    {
        QFETCH(bool, chatFile);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        // The name box's own rule on the same text.
        {
            TestChat box(segment);
            box.dialogs->pushText(stored);
            box.dialogs->pushButton(platform::OK);
            box.dialogs->pushText("");
            box.load();
            QCOMPARE(box.dialogs->texts().value(1), refusal.isEmpty() ? QString() : refusal);
        }
        // The box run above may have signed on, so its datagrams are cleared before the file runs
        // are checked.
        segment.sent.clear();
        // The expected stored name is upper-cased by the same code page routine the program uses.
        const QString upper = platform::cp1252::toUpper(stored);
        // The first pass answers the box with "john", the second cancels; when the name is taken
        // no box is asked, so the loop ends after one pass.
        for (const bool cancel : {false, true}) {
            TestChat t(segment, "10.0.0.1", "jsmith");
            // One port only: the ports are repaired and the file written before the name is settled.
            t.writeLines("chatsettings.txt", {keyLine("MYNAME", chatFile ? stored : QString()),
                                              keyLine("CHATLISTENINGPORT", "5000")});
            // For the settings.txt rows the chat file's MYNAME is left empty, so the name can come
            // only from the client file.
            if (!chatFile)
                t.writeLines("settings.txt", {"Tavix Instant Messaging v1.5.3", "Settings file",
                                              keyLine("MY NAME", stored), "End"});
            // An empty answer is a cancel, as in cancelAtTheNameBoxEndsBeforeAnythingIsSent.
            t.dialogs->pushText(cancel ? QString() : QStringLiteral("john"));
            t.load();
            const QStringList file = t.readLines("chatsettings.txt");
            if (refusal.isEmpty()) {
                QVERIFY(t.dialogs->shown.isEmpty());
                QCOMPARE(t.f().myname, upper);
                QCOMPARE(sentTexts(segment), QStringList({"ALL}" + upper + "> Signed On (" + Stamp + ")"}));
                QCOMPARE(file.at(4), keyLine("MYNAME", upper));
                break;
            }
            // A refused name leads to the first-start prompt alone, with the default from the
            // constructor, not the refused text.
            QCOMPARE(t.dialogs->texts(), QStringList{NoName});
            QCOMPARE(t.dialogs->shown[0].defaultText, "jsmith");
            // The refused name, upper-cased, must appear on no line of the file in either pass.
            QVERIFY2(!file.contains(keyLine("MYNAME", upper)), qPrintable(file.join('|')));
            if (cancel) {
                // The port repair wrote the file before the box, so MYNAME is there but empty;
                // cancelling ends the program before any datagram.
                QCOMPARE(file.at(4), keyLine("MYNAME", ""));
                QVERIFY(t.chat->ended);
                QVERIFY(segment.sent.isEmpty());
                continue;
            }
            QCOMPARE(t.f().myname, "JOHN");
            QCOMPARE(t.f().user, "JOHN> ");
            QCOMPARE(sentTexts(segment), QStringList({"ALL}JOHN> Signed On (" + Stamp + ")"}));
            QCOMPARE(t.transcript(), QStringList({"JOHN> Signed On (" + Stamp + ")"}));
            QCOMPARE(file.at(4), keyLine("MYNAME", "JOHN"));
            // Clears this pass's sign-on so the cancel pass can check that nothing is sent.
            segment.sent.clear();
        }
    }

    void cancelAtTheNameBoxEndsBeforeAnythingIsSent()
    {
        TestChat t(segment);
        t.dialogs->pushText("");
        t.load();
        QVERIFY(t.chat->ended);
        QVERIFY(segment.sent.isEmpty());
        // The listening socket is closed and the form stays hidden after the cancel.
        QCOMPARE(t.f().SckUDP->state(), int(platform::sock::Closed));
        QVERIFY(!t.f().isVisible());
    }

    void namesThatCannotTravelAreRefused_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::newRow("brace") << "jo}hn";
        QTest::newRow("angle") << "jo>hn";
    }
    void namesThatCannotTravelAreRefused()
    {
        QFETCH(QString, bad);
        TestChat t(segment);
        t.dialogs->pushText(bad);
        t.dialogs->pushButton(platform::OK);
        t.dialogs->pushText("john");
        t.load();
        // Bad name, its refusal, then the prompt again, which takes "john".
        QCOMPARE(t.dialogs->texts(), QStringList({NoName, Refused, NoName}));
        QCOMPARE(t.f().myname, "JOHN");

        // The same at "Change My Name", asked again; Cancel then changes nothing and sends nothing.
        segment.sent.clear();
        t.dialogs->pushText(bad);
        t.dialogs->pushButton(platform::OK);
        t.dialogs->pushText("");
        // Renaming from the settings form repeats the rule with its own prompt; mid(3) skips the
        // three boxes of the start.
        t.chat->form2().changename_Click();
        const QString change = QStringLiteral("Change User Name\r\n\r\nPlease enter your name:");
        QCOMPARE(t.dialogs->texts().mid(3), QStringList({change, Refused, change}));
        QVERIFY(segment.sent.isEmpty());
        QCOMPARE(t.f().myname, "JOHN");
        // The empty answer at the second prompt cancels, so the name stays JOHN and `changed`
        // stays 0.
        QCOMPARE(t.chat->form2().changed, 0);
    }

    // The suite's display-name rule: a name that others would not list (too long, or one that
    // does not show as text) is refused at the name box and asked again; a name at the length
    // bound is taken.
    void namesOthersWouldNotListAreRefused_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("message");
        const QString noShow = "The name must show: at least one letter, digit or sign, and no tab or other control "
                               "character.";
        QTest::newRow("257 characters") << QString(257, 'n') << "The name is too long: at most 256 characters.";
        QTest::newRow("blanks only") << "   " << noShow;
        QTest::newRow("a tab and a letter") << "\tj" << noShow;
        QTest::newRow("a control character") << QString(QChar(1)) << noShow;
    }
    void namesOthersWouldNotListAreRefused()
    {
        QFETCH(QString, bad);
        QFETCH(QString, message);
        TestChat t(segment);
        t.dialogs->pushText(bad);
        t.dialogs->pushButton(platform::OK);
        // The second answer is exactly 256 characters, the bound, so it is accepted and
        // upper-cased to 256 'J'.
        t.dialogs->pushText(QString(256, 'j'));
        t.load();
        QCOMPARE(t.dialogs->texts(), QStringList({NoName, message, NoName}));
        QCOMPARE(t.f().myname, QString(256, 'J'));
        QCOMPARE(sentTexts(segment), QStringList({"ALL}" + QString(256, 'J') + "> Signed On (" + Stamp + ")"}));
    }

    // The name in the code page's upper case, on the wire as typed; a name the code page cannot
    // carry (it would reach the others with "?") is refused at the name box and asked again.
    void nameKeepsItsLetters_data() { uppercases::addColumnsAndRows(); }
    void nameKeepsItsLetters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, upper);
        TestChat t(segment);
        // Which branch runs is decided by the code page, the same test the program applies to the
        // typed name.
        const bool carried = platform::cp1252::encodable(typed);
        t.dialogs->pushText(typed);
        if (!carried) {
            t.dialogs->pushButton(platform::OK);
            t.dialogs->pushText("john");
        }
        t.load();
        if (!carried) {
            // The expected refusal quotes only typed.left(1), so rows the code page cannot carry
            // must start with such a character.
            QCOMPARE(t.dialogs->texts().mid(1),
                     QStringList({"The name cannot contain the character \"" + typed.left(1) +
                                      "\".\r\nOnly Western European (Windows-1252) characters can be used.",
                                  NoName}));
            QCOMPARE(t.f().myname, "JOHN");
            return;
        }
        QCOMPARE(t.f().myname, upper);
        QCOMPARE(sentTexts(segment), QStringList({"ALL}" + upper + "> Signed On (" + Stamp + ")"}));
    }

    // ALL is everyone's address: nobody may call himself so, in any case.
    void nameAllIsRefused()
    {
        TestChat t(segment);
        // Mixed case is refused too; "allan" is then taken, since only the whole name is kept.
        t.dialogs->pushText("aLl");
        t.dialogs->pushButton(platform::OK);
        t.dialogs->pushText("allan");
        t.load();
        QCOMPARE(t.dialogs->texts(),
                 QStringList({NoName, "The name ALL is kept for messages to all users.\r\nPlease choose another name.",
                              NoName}));
        QCOMPARE(t.f().myname, "ALLAN");
    }

    // The first copy starts at once also over what a killed copy left of its lock; the second is
    // refused.
    void secondCopyIsRefused_data()
    {
        QTest::addColumn<QString>("leftover");   // what a killed copy left in the lock folder
        QTest::newRow("clean folder") << QString();
        // One row per leftover form that crashedlock knows, each left in a fresh folder before the
        // first copy starts.
        for (const QString &leftover : crashedlock::leftovers())
            QTest::newRow(qPrintable(leftover)) << leftover;
    }
    void secondCopyIsRefused()
    {
        QFETCH(QString, leftover);
        QTemporaryDir locks;
        QVERIFY(crashedlock::leave(Chat::exeFileName(), locks.path(), leftover));
        // Both copies use the same lock folder, host and login, so the second finds the first's
        // lock.
        TestChat first(segment, "10.0.0.1", "alice", locks.path());
        first.start("ANN");
        QVERIFY(!first.chat->ended);
        QCOMPARE(first.dialogs->texts(), QStringList());
        segment.sent.clear();
        TestChat second(segment, "10.0.0.1", "alice", locks.path());
        second.start("ANN");
        // The second copy shows only the "already running" box and ends without sending; the first
        // is untouched.
        QVERIFY(second.chat->ended);
        QCOMPARE(second.dialogs->texts(), QStringList({"Tavix Chat v1.5.3\r\nis already running."}));
        QVERIFY(segment.sent.isEmpty());
        QVERIFY(!first.chat->ended);
    }

    void findUsersEmptiesAndRefillsTheList()
    {
        TestChat a(segment, "10.0.0.1"), b(segment, "10.0.0.2"), c(segment, "10.0.0.3");
        a.start("ANN");
        b.start("BEN");
        c.start("CY");
        TestChat::settle(segment, {&a, &b, &c});
        QCOMPARE(a.f().users(), QStringList({"BEN", "CY"}));
        QCOMPARE(b.f().users(), QStringList({"ANN", "CY"}));
        QCOMPARE(c.f().users(), QStringList({"ANN", "BEN"}));

        // A ticked row before Find Users, to show the refill comes back unticked.
        a.f().ListView1->item(0)->setCheckState(Qt::Checked);
        segment.sent.clear();
        // One minute later, so the sign-off and new sign-on carry the time of the click, not the
        // start.
        a.clock->advance(60000);
        a.f().GlyphButton1_Click();
        // The list is emptied at once, before any answer arrives; the refill comes only from the
        // answers.
        QVERIFY(a.f().users().isEmpty());
        QCOMPARE(sentTexts(segment).mid(0, 2), QStringList({"ALL}ANN> Signed Off (1:06 pm 3/4/26)",
                                                              "ALL}ANN> Signed On (1:06 pm 3/4/26)"}));
        QCOMPARE(a.f().Label3->text(), "ANN signed on since 1:06 pm 3/4/26");
        TestChat::settle(segment, {&a, &b, &c});
        QCOMPARE(a.f().users(), QStringList({"BEN", "CY"}));
        QCOMPARE(b.f().users(), QStringList({"ANN", "CY"}));
        QVERIFY(a.f().tickedUsers().isEmpty());
        // The others show the sign-off in red; the sign-on is not shown.
        QCOMPARE(b.transcript().last(), "ANN> Signed Off (1:06 pm 3/4/26)");
    }

    void exitAnsweredNoLeavesEverything()
    {
        TestChat a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
        a.start("ANN");
        b.start("BEN");
        TestChat::settle(segment, {&a, &b});
        segment.sent.clear();
        // No keeps the program running with its socket open, its size unchanged and nothing sent.
        b.dialogs->pushButton(platform::No);
        b.f().GlyphButton3_Click();
        QVERIFY(!b.chat->ended);
        QCOMPARE(b.dialogs->shown.last().text, ExitQuestion);
        QCOMPARE(b.dialogs->shown.last().title, "Exit Tavix Chat");
        QCOMPARE(b.dialogs->shown.last().buttons, platform::YesNo);
        QCOMPARE(b.dialogs->shown.last().icon, platform::Question);
        QVERIFY(segment.sent.isEmpty());
        QCOMPARE(b.f().SckUDP->state(), int(platform::sock::Open));
        QCOMPARE(b.f().size(), QSize(345, 466));
    }

    void exitAnsweredYesSignsOffSavesAndEnds_data()
    {
        QTest::addColumn<bool>("fromOutside");
        QTest::newRow("X") << false;
        QTest::newRow("closed from outside") << true;
    }
    void exitAnsweredYesSignsOffSavesAndEnds()
    {
        QFETCH(bool, fromOutside);
        TestChat a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
        a.start("ANN");
        b.start("BEN");
        TestChat::settle(segment, {&a, &b});
        segment.sent.clear();
        b.f().Check1->setChecked(false);
        b.f().move(120, 80);
        b.dialogs->pushButton(platform::Yes);
        // Form_Unload stands for a close from outside the window; it returns true when the close
        // goes ahead.
        if (fromOutside)
            QVERIFY(b.f().Form_Unload());
        else
            b.f().closebtn_Click();
        QVERIFY(b.chat->ended);
        QCOMPARE(sentTexts(segment), QStringList({"ALL}BEN> Signed Off (" + Stamp + ")"}));
        QCOMPARE(b.f().SckUDP->state(), int(platform::sock::Closed));
        QCOMPARE(b.f().SckUDP1->state(), int(platform::sock::Closed));
        const QStringList file = b.readLines("chatsettings.txt");
        // SOUNDON follows the unticked Check1.
        QCOMPARE(file.at(0), keyLine("SOUNDON", "0"));
        // The move to 120, 80 pixels is saved as 1800 and 1200 twips: 15 twips to the pixel at
        // these values.
        QCOMPARE(file.at(2), keyLine("TOP", "1200"));
        QCOMPARE(file.at(3), keyLine("LEFT", "1800"));
        TestChat::settle(segment, {&a});
        // After the sign-off reaches ANN, BEN leaves ANN's list.
        QVERIFY(a.f().users().isEmpty());
    }

    void outsideCloseAnsweredNoIsCancelled()
    {
        TestChat a(segment);
        a.start("ANN");
        segment.sent.clear();
        a.dialogs->pushButton(platform::No);
        // Answering No makes Form_Unload return false, so the outside close is refused.
        QVERIFY(!a.f().Form_Unload());
        QVERIFY(!a.chat->ended);
        QVERIFY(segment.sent.isEmpty());
    }

    void endedBySignalSignsOffAndSavesWithoutAsking()
    {
        TestChat a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
        a.start("ANN");
        b.start("BEN");
        TestChat::settle(segment, {&a, &b});
        segment.sent.clear();
        // The box count before the end; ending this way must add no box.
        const int boxes = b.dialogs->shown.size();
        b.f().Check2->setChecked(false);
        b.f().sessionEnd();
        QVERIFY(b.chat->ended);
        QCOMPARE(b.dialogs->shown.size(), boxes);
        QCOMPARE(sentTexts(segment), QStringList({"ALL}BEN> Signed Off (" + Stamp + ")"}));
        QCOMPARE(b.f().SckUDP->state(), int(platform::sock::Closed));
        // AUTOPOPUP, at index 1, is saved from the unticked Check2.
        QCOMPARE(b.readLines("chatsettings.txt").at(1), keyLine("AUTOPOPUP", "0"));
        TestChat::settle(segment, {&a});
        QVERIFY(a.f().users().isEmpty());
    }

    void endedBySignalAtTheNameBoxSendsNothing()
    {
        TestChat t(segment);
        platform::ScriptedDialogs::Reply cancel;
        // onOpen runs while the name box is open, so the session ends from inside the box.
        cancel.onOpen = [&t] { t.f().sessionEnd(); };
        t.dialogs->push(cancel);
        t.load();
        QVERIFY(t.chat->ended);
        QVERIFY(segment.sent.isEmpty());
        // The file is left at its four lines as created, with no name written.
        QCOMPARE(t.readLines("chatsettings.txt").size(), 4);   // as created, no name written
    }

    void aListeningPortInUseShowsTheSettingsThenEnds()
    {
        // Another socket on the same host binds 4113 first, so the chat's listening port is taken.
        auto squatter = segment.host("10.0.0.1")->createUdpSocket();
        squatter->localPort = 4113;
        squatter->bind();
        TestChat t(segment, "10.0.0.1");
        // The settings dialog opens after the box; it is closed as the user would.
        bool dialogShown = false;
        // The settings form opens inside start, so this timer, polling every 10 ms, fires within
        // start's own event loop and closes the form the way its button does; dialogShown proves
        // it ran.
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (!t.chat->hasForm2() || !t.chat->form2().isVisible())
                return;
            dialogShown = true;
            closer.stop();
            t.chat->form2().GlyphButton1_Click();
        });
        closer.start();
        t.start("ANN");
        QVERIFY(t.chat->ended);
        // The port box is the only message box; nothing is sent before the program ends.
        QCOMPARE(t.dialogs->texts(), QStringList({"Port 4113 is in use.\r\nPlease assign different port #"}));
        QVERIFY(dialogShown);
        QVERIFY(segment.sent.isEmpty());
    }

    void webLinksOpenTheirSettingsAddresses()
    {
        TestChat t(segment);
        t.start("ANN");
        // Calling the handlers directly with no address stored sends nothing to the shell.
        t.f().Label5_Click();
        t.f().Label6_Click();
        QVERIFY(t.shell->calls.isEmpty());   // no address by default
        // The addresses are read from app settings at click time, so storing them after start is
        // enough.
        t.plat->appSettings->save("DRELMO", "Tavix Chat", Form1::ProductPageAddressKey, "https://example.org/tavix");
        t.plat->appSettings->save("DRELMO", "Tavix Chat", Form1::MakerPageAddressKey, "https://example.org/more");
        // Real mouse clicks go through the labels' own click handling, and the shell records each
        // address with a "url:" prefix.
        QTest::mouseClick(t.f().Label5, Qt::LeftButton);
        QTest::mouseClick(t.f().Label6, Qt::LeftButton);
        QCOMPARE(t.shell->calls, QStringList({"url:https://example.org/tavix", "url:https://example.org/more"}));
    }

    void minimiseButtons()
    {
        TestChat t(segment);
        t.start("ANN");
        t.f().GlyphButton4_Click();
        QVERIFY(t.f().windowState() & Qt::WindowMinimized);
        // The state is reset so the second button's minimise is seen on its own.
        t.f().setWindowState(Qt::WindowNoState);
        QTest::mouseClick(t.f().minbtn, Qt::LeftButton);
        QVERIFY(t.f().windowState() & Qt::WindowMinimized);
    }
};

// Creates the application and runs every private slot in turn; the moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestLife)
#include "tst_life.moc"
