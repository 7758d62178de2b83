// The message windows: Alice is shown messages from Bob on an in-memory segment where Bob, Carol,
// Dave and Eve run clients of their own, and answers, forwards, saves and closes them.
#include "sendpeers.h"
#include "tests/common/uppercases.h"
#include "tests/support/clicks.h"

#include "core/menuform.h"
#include "windows/historyform.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "windows/settingsform.h"

#include <QDir>
#include <QFile>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

using namespace sendpeers;

namespace {

// Each datagram starts with two bracketed addresses, the sender's and then the recipient's, and
// the body follows them. These three heads cover a private message to the local client, the same
// sender writing to all, and the head that the local client's own private answer must carry.
const QString FromBob = QStringLiteral("[PC2\\BOB][PC1\\ALICE]");
const QString BobToAll = QStringLiteral("[PC2\\BOB][ALL]");
const QString AliceToBob = QStringLiteral("[PC1\\ALICE][PC2\\BOB]");

// Alice's client dispatches a datagram as if it had just arrived; gives the window showing it.
PopupForm &show(Lan &lan, const QString &datagram)
{
    // receive only queues the datagram on the local client, and dispatchAll runs it, so the window
    // is already filled when the search below looks for it.
    lan.a->receive(datagram);
    lan.a->dispatchAll();
    // The body starts after the second ']'. In "[PC2\BOB][PC1\ALICE]BOB> hi" the first ']' closes
    // the sender's address and the second closes the recipient's, which leaves "BOB> hi".
    const QString body = datagram.mid(datagram.indexOf(']', datagram.indexOf(']') + 1) + 1);
    // The search compares with plainText(), which keeps the received "\r\n". Comparing with
    // toPlainText() would turn them into "\n" and miss every thread of more than one line.
    for (const auto &w : lan.a->client->popup)
        if (w->isVisible() && w->message->plainText() == body)
            return *w;
    // init turns this warning into a test failure. The fallback reference only lets the caller go
    // on without a dangling reference.
    qWarning("no window shows %s", qPrintable(body));
    return *lan.a->client->popup[0];
}

// Tests record the segment's sent count before an action and pass it here, so that earlier
// traffic, such as the datagram that opened the window, is left out of the comparison.
QStringList sentSince(const Lan &lan, int from)
{
    QStringList out;
    for (int i = from; i < lan.segment.sent.size(); ++i)
        out << lan.segment.sent[i].text;
    return out;
}

// Compares the tray icon's cache key with the popups icon's key, so the result is true only while
// that same icon is set. A missing tray counts as not showing open windows.
bool trayShowsOpenWindows(const TestClient &t)
{
    const MenuForm &tray = *t.client->menuform;
    return tray.tray && tray.tray->icon().cacheKey() == tray.popupsIcon.cacheKey();
}

// Alice's pool as seen from outside: the free count and the tray menu's close-all item.
void verifyAllFree(const TestClient &t)
{
    // The free count is a string. It reads "10" when the whole pool of ten is free, "9" with one
    // window taken, as the failure tests expect, and "0" when all are taken, as in elevenMessages.
    QCOMPARE(t.client->frmMain->pucount, QStringLiteral("10"));
    QVERIFY(!t.client->menuform->closeall[0]->isEnabled());
    QVERIFY(!trayShowsOpenWindows(t));
}

// Fills the recall window as the history window does.
PopupForm &recall(Lan &lan, const QString &thread, bool toAll = false)
{
    // popuplast is not one of the pool windows. Its punumber is "10", and closing, forwarding or
    // answering it leaves m.popups and m.wins unchanged, as recallWindowKeepsItsMessage checks.
    PopupForm &w = *lan.a->client->popuplast;
    w.messagefrom->setText(QStringLiteral("Bob"));
    w.message->setPlainText(thread);
    w.setWindowTitle(QStringLiteral("Bob Msg 01:05 pm"));
    w.Label3->setText(toAll ? QStringLiteral("(Sent to ALL)") : QString());
    // The reply box is emptied first so that the recalled window opens without a draft left from
    // an earlier use.
    w.temp->setPlainText(QString());
    // Label1_Click runs the thread colouring, as threadColours relies on after changing the own
    // name. It must come after setPlainText so that the new thread is the text that gets coloured.
    w.Label1_Click();
    w.show();
    return w;
}

// Save / Print writes into this folder. The saved-name tests also check that no file lands outside
// it.
QString savedFolder(const TestClient &t)
{
    return t.path(QStringLiteral("profile/My Documents/tavixmessages"));
}

}  // namespace

// Each test builds a fresh Lan, so no window, pool, user list or history row carries over from one
// test to the next. Data-driven tests pair a _data slot with the slot that fetches its rows.
class TestPopupForm : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function. Any warning that mentions QTextCursor, or the miss that
    // show() reports, fails the test even when every check passes.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("QTextCursor|no window shows"))); }

    // ---- the reply text and its shortened quote

    void replyText_data()
    {
        QTest::addColumn<QString>("thread");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("length");
        // Appends the digits 0 to 9 in turn until the string reaches 1000 characters, so numbered
        // is "0123456789" a hundred times, and right(n) or mid() results can be told apart by
        // their digits.
        QString numbered;
        for (int i = 0; numbered.size() < 1000; ++i)
            numbered += QString::number(i % 10);
        const QString a10(10, QLatin1Char('a')), a970(970, QLatin1Char('a'));
        // Nothing is shortened here. 7 for "BOB> hi", plus 2 for "\r\n", plus 7 for "ALICE> ",
        // plus 3 for "yes" gives 19.
        QTest::newRow("fits: quoted whole") << "BOB> hi" << "yes" << "BOB> hi\r\nALICE> yes" << 19;
        // room = 970 - (3 + 5 + 10 + 9) = 943
        QTest::newRow("1000-char thread") << numbered << a10
                                          << "ALICE/BOB> ... " + numbered.right(943) + "\r\nALICE> " + a10 << 977;
        // A thread exactly as long as the room is quoted whole, without the "ALICE/BOB> ... "
        // marker: 943 + 2 + 7 + 10 = 943 + 19.
        QTest::newRow("thread of exactly room") << numbered.left(943) << a10 << numbered.left(943) + "\r\nALICE> " + a10
                                                << 943 + 19;
        // One character over the room drops only the first character. mid(1, 943) of a
        // 944-character thread is its last 943, under the marker.
        QTest::newRow("one over room") << numbered.left(944) << a10
                                       << "ALICE/BOB> ... " + numbered.mid(1, 943) + "\r\nALICE> " + a10 << 977;
        // room = 970 - (3 + 5 + 970 + 9) = -17: the quote keeps the last 17 characters
        QTest::newRow("970-char answer") << numbered << a970
                                         << "ALICE/BOB> ... " + numbered.right(17) + "\r\nALICE> " + a970
                                         << 15 + 17 + 2 + 7 + 970;
        // The 7-character thread is no longer than the 17 characters a room of -17 keeps, so it
        // stays whole. It still gets the "ALICE/BOB> ... " marker, because the room was exceeded.
        QTest::newRow("negative room, short thread kept whole")
            << "BOB> hi" << a970 << "ALICE/BOB> ... BOB> hi\r\nALICE> " + a970 << 15 + 7 + 2 + 7 + 970;
        // An empty answer still adds the line break and the own head: 7 + 2 + 7 = 16.
        QTest::newRow("empty answer") << "BOB> hi" << "" << "BOB> hi\r\nALICE> " << 16;
    }
    // replyText is static and takes the thread, the sender's name, the own name and the answer.
    // Both the shortened-quote marker and the answer head are built from those two names.
    void replyText()
    {
        QFETCH(QString, thread);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QFETCH(int, length);
        const QString text = PopupForm::replyText(thread, QStringLiteral("BOB"), QStringLiteral("ALICE"), answer);
        QCOMPARE(text, expected);
        QCOMPARE(text.size(), length);
    }

    // ---- Send

    void sendAnswersAndGivesTheWindowBack()
    {
        Lan lan;
        FrmMain &m = lan.m();
        // The first message takes window "0", the first in the pool.
        PopupForm &w = show(lan, FromBob + "BOB> are you there?");
        QCOMPARE(w.punumber, QStringLiteral("0"));
        QVERIFY(w.isVisible());
        QVERIFY(trayShowsOpenWindows(*lan.a));
        // Send stays disabled while the reply box is empty and becomes enabled once it holds text.
        QVERIFY(!w.Command2->isEnabled());
        w.temp->setPlainText(QStringLiteral("yes\nright here"));
        QVERIFY(w.Command2->isEnabled());
        const int before = int(lan.segment.sent.size());

        QTest::mouseClick(w.Command2, Qt::LeftButton);

        // The "\n" typed in the box goes out as "\r\n". The datagram carries the whole thread with
        // the answer appended, addressed back to the sender.
        QCOMPARE(sentSince(lan, before), QStringList{AliceToBob + "BOB> are you there?\r\nALICE> yes\r\nright here"});
        QVERIFY(!w.isVisible());
        // Closing after a send empties the shown thread and the response, which frees the window
        // for the pool.
        QCOMPARE(w.message->plainText(), QString());
        QCOMPARE(w.response, QString());
        QCOMPARE(w.temp->toPlainText(), QStringLiteral("yes\nright here"));   // emptied by the next fill
        verifyAllFree(*lan.a);
        // The main window keeps the last answer and the thread it answered, with the answer
        // already in "\r\n" form.
        QCOMPARE(m.tempreply, QStringLiteral("yes\r\nright here"));
        QCOMPARE(m.temprec, QStringLiteral("BOB> are you there?"));
        QCOMPARE(m.statustext->text(), QStringLiteral("Message sent to Bob"));

        // Bob is shown the whole thread, Alice's answer last.
        dispatch(lan.segment, *lan.b);
        QCOMPARE(shownMessages(*lan.b), QStringList{"Alice|BOB> are you there?\nALICE> yes\nright here|"});
    }

    // A thread of 1000 characters and an answer of 1000: the answer is cut to 970 in the box, the
    // thread shortened to the last characters that fit.
    void sendLongThreadAndAnswer()
    {
        Lan lan;
        // The thread grows one digit at a time, taken from its own length modulo 10, until it
        // reaches 1000 characters.
        QString thread = QStringLiteral("BOB> ");
        while (thread.size() < 1000)
            thread += QString::number(thread.size() % 10);
        PopupForm &w = show(lan, FromBob + thread);
        const QString answer = QString(990, QLatin1Char('a')) + QString(10, QLatin1Char('b'));
        w.temp->setPlainText(answer);
        // The label warns as soon as the box holds more than 970 characters. Only the send cuts
        // the text.
        QCOMPARE(w.Label1->text(), QStringLiteral("Message length exceeded"));
        const int before = int(lan.segment.sent.size());

        // The send trims the box to 970 characters before building the reply. The quote then gets
        // a room of -17.
        w.Command2_Click();

        QCOMPARE(w.temp->toPlainText(), answer.left(970));
        QCOMPARE(w.Label1->text(), QStringLiteral("Response"));
        // room = 970 - (3 + 5 + 970 + 9) = -17
        QCOMPARE(sentSince(lan, before),
                 QStringList{AliceToBob + "ALICE/Bob> ... " + thread.right(17) + "\r\nALICE> " + answer.left(970)});
    }

    // "Reply to All" shows only for a message to all; ticked, the answer goes to all.
    void replyToAll_data()
    {
        QTest::addColumn<bool>("toAll");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("status");
        QTest::newRow("to all, ticked") << true << true << "[ALL]" << "Message sent to All";
        // Ticking alone does not send to all. The message itself must have gone to all.
        QTest::newRow("to all, not ticked") << true << false << "[PC2\\BOB]" << "Message sent to Bob";
        // The box is ticked, but the message went to the local client alone, so the answer still
        // goes to the sender.
        QTest::newRow("to Alice alone, ticked") << false << true << "[PC2\\BOB]" << "Message sent to Bob";
    }
    void replyToAll()
    {
        QFETCH(bool, toAll);
        QFETCH(bool, ticked);
        QFETCH(QString, target);
        QFETCH(QString, status);
        Lan lan;
        // The window's Check1 starts from this setting, as the check a few lines down confirms.
        lan.a->client->settings->replytoall->setValue(ticked ? 1 : 0);
        PopupForm &w = show(lan, (toAll ? BobToAll : FromBob) + "BOB> lunch?");
        QCOMPARE(w.Label3->text(), toAll ? QStringLiteral("(Sent to ALL)") : QString());
        // isVisibleTo(&w) asks whether the box would show inside the window, whatever the window's
        // own visibility.
        QCOMPARE(w.Check1->isVisibleTo(&w), toAll);
        QCOMPARE(w.Check1->value(), ticked ? 1 : 0);
        w.temp->setPlainText(QStringLiteral("sure"));
        const int before = int(lan.segment.sent.size());

        w.Command2_Click();

        QCOMPARE(sentSince(lan, before), QStringList{"[PC1\\ALICE]" + target + "BOB> lunch?\r\nALICE> sure"});
        QCOMPARE(lan.m().statustext->text(), status);
        // After a send the tick and the "(Sent to ALL)" label are reset, so the next message shown
        // in this window starts unticked.
        QCOMPARE(w.Check1->value(), 0);
        QCOMPARE(w.Label3->text(), QString());
    }

    // A reply that did not go out keeps the window open with its answer; sent later, it closes.
    void unsentReplyKeepsTheWindow_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("box");
        QTest::newRow("unknown recipient") << "unknown" << "User: Bob could not be found";
        QTest::newRow("no network") << "offline" << "No Network Connection.";
    }
    void unsentReplyKeepsTheWindow()
    {
        QFETCH(QString, fault);
        QFETCH(QString, box);
        Lan lan;
        FrmMain &m = lan.m();
        PopupForm &w = show(lan, FromBob + "BOB> ping");
        const QStringList users = m.userlist;
        // Dropping every user-list entry that starts with the sender's address makes the recipient
        // unknown to the local client.
        if (fault == QLatin1String("unknown"))
            m.userlist.removeIf([](const QString &e) { return e.startsWith(QLatin1String("[PC2\\BOB]")); });
        else
            lan.failSending(fault);
        w.temp->setPlainText(QStringLiteral("pong"));
        const int before = int(lan.segment.sent.size());

        w.Command2_Click();

        QCOMPARE(lan.a->dialogs->texts(), QStringList{box});
        QCOMPARE(sentSince(lan, before), QStringList());
        QVERIFY(w.isVisible());
        QCOMPARE(w.message->plainText(), QStringLiteral("BOB> ping"));
        QCOMPARE(w.temp->toPlainText(), QStringLiteral("pong"));
        // The response stays empty, and pucount stays "9", so the window keeps its place in the
        // pool until the send succeeds.
        QCOMPARE(w.response, QString());
        QCOMPARE(m.pucount, QStringLiteral("9"));
        QVERIFY(trayShowsOpenWindows(*lan.a));

        // Once the recipient is back, the same window sends and closes.
        m.userlist = users;
        lan.segment.setOffline(Alice.host, false);
        w.Command2_Click();
        QCOMPARE(sentSince(lan, before), QStringList{AliceToBob + "BOB> ping\r\nALICE> pong"});
        QVERIFY(!w.isVisible());
        verifyAllFree(*lan.a);
    }

    // Dave and Eve both call themselves DAVE; Eve's address sorts after Dave's, so a look-up by
    // name finds Dave. Every way of answering Eve's message goes back to Eve.
    void answerGoesToTheSenderAddress_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Send") << "send";
        QTest::newRow("send key") << "key";
        QTest::newRow("quick reply sent at once") << "quick";
        QTest::newRow("history recall") << "recall";
    }
    void answerGoesToTheSenderAddress()
    {
        QFETCH(QString, how);
        Lan lan;
        FrmMain &m = lan.m();
        // Renames Eve's entry to DAVE, so two entries carry one name and only the address tells
        // them apart.
        m.userlist.replace(m.userlist.indexOf(Eve.address() + "=EVE"), Eve.address() + "=DAVE");
        // With entersend at 1, a plain Return in the reply box sends.
        m.entersend = 1;
        SettingsForm &s = *lan.a->client->settings;
        // qsendi at 1 makes quick reply 14 send its text at once instead of only filling the box,
        // as quickReplies shows with 0 and 1.
        s.qsendtext[14] = QStringLiteral("ok");
        s.qsendi[14] = 1;
        PopupForm *w = &show(lan, "[PC5\\EVE][PC1\\ALICE]DAVE> free?");
        QCOMPARE(w->messagefrom->text(), QStringLiteral("Dave"));
        QString answer = QStringLiteral("yes");
        if (how == QLatin1String("recall")) {
            // Closing the window first and then double-clicking the last history row reopens the
            // thread in popuplast. The later send must take the sender's address from that row.
            w->Command1_Click();
            HistoryForm &h = *lan.a->client->historyfrm;
            h.CurrentItem = h.rowCount();
            h.ListView1_DblClick();
            w = lan.a->client->popuplast.get();
            QVERIFY(w->isVisible());
        }
        const int before = int(lan.segment.sent.size());

        if (how == QLatin1String("quick")) {
            answer = QStringLiteral("ok");
            w->qb_Click(14);
        } else if (how == QLatin1String("key")) {
            w->temp->setPlainText(answer);
            QTest::keyClick(w->temp, Qt::Key_Return);
        } else {
            w->temp->setPlainText(answer);
            w->Command2_Click();
        }

        // The answer goes to [PC5\EVE] in every case, although a look-up of the name DAVE would
        // find Dave first.
        QCOMPARE(sentSince(lan, before), QStringList{"[PC1\\ALICE][PC5\\EVE]DAVE> free?\r\nALICE> " + answer});
        QVERIFY(!w->isVisible());
        QCOMPARE(m.statustext->text(), QStringLiteral("Message sent to Dave"));
        // The "Replied to" row keeps the address, for a recall of it to answer Eve again.
        QCOMPARE(lan.a->client->historyfrm->row(lan.a->client->historyfrm->rowCount() - 1).value(8), Eve.address());
    }

    // A peer calling itself ALL: its message shows under its address, a private answer goes to
    // it and an answer to all goes to everyone, whatever the status line would read.
    void peerCalledAllIsAnsweredByAddress_data()
    {
        QTest::addColumn<bool>("toAll");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("status");
        // The status line shows the lowercased address because the name ALL is not used there. The
        // datagram still goes to the sender's address.
        QTest::newRow("private answer") << false << "[PC5\\EVE]" << "Message sent to [pc5\\eve]";
        QTest::newRow("answer to all") << true << "[ALL]" << "Message sent to All";
    }
    void peerCalledAllIsAnsweredByAddress()
    {
        QFETCH(bool, toAll);
        QFETCH(QString, target);
        QFETCH(QString, status);
        Lan lan;
        FrmMain &m = lan.m();
        // Eve's entry is renamed ALL, so the name cannot tell a private answer from an answer to
        // all.
        m.userlist.replace(m.userlist.indexOf(Eve.address() + "=EVE"), Eve.address() + "=ALL");
        lan.a->client->settings->replytoall->setValue(1);
        // The message goes to [ALL], so Check1 is shown. The test sets its value itself on the
        // next lines.
        PopupForm &w = show(lan, "[PC5\\EVE][ALL]ALL> (To All) lunch?");
        QCOMPARE(w.messagefrom->text(), QStringLiteral("[pc5\\eve]"));
        w.Check1->setValue(toAll ? 1 : 0);
        w.temp->setPlainText(QStringLiteral("sure"));
        const int before = int(lan.segment.sent.size());
        w.Command2_Click();
        QCOMPARE(sentSince(lan, before), QStringList{"[PC1\\ALICE]" + target + "ALL> (To All) lunch?\r\nALICE> sure"});
        QCOMPARE(m.statustext->text(), status);
    }

    // An empty reply box answers nothing, however Send is reached, and the window stays.
    void emptyAnswerSendsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "key";
        QTest::newRow("Send run directly") << "send";
        QTest::newRow("quick reply without text") << "quick";
    }
    void emptyAnswerSendsNothing()
    {
        QFETCH(QString, how);
        Lan lan;
        lan.m().entersend = 1;
        SettingsForm &s = *lan.a->client->settings;
        // Quick reply 15 is set to send at once but has no text. Through the send path it must act
        // like an empty box.
        s.qsendtext[15] = QString();
        s.qsendi[15] = 1;
        PopupForm &w = show(lan, FromBob + "BOB> empty enter");
        // Send is disabled with the box empty, so the direct call to Command2_Click in the "send"
        // row reaches a disabled path.
        QVERIFY(!w.Command2->isEnabled());
        const int before = int(lan.segment.sent.size());
        const int rows = lan.a->client->historyfrm->rowCount();

        if (how == QLatin1String("key"))
            QTest::keyClick(w.temp, Qt::Key_Return);
        else if (how == QLatin1String("quick"))
            w.qb_Click(15);
        else
            w.Command2_Click();

        QCOMPARE(sentSince(lan, before), QStringList());
        QVERIFY(w.isVisible());
        QCOMPARE(w.temp->toPlainText(), QString());
        QCOMPARE(w.message->plainText(), QStringLiteral("BOB> empty enter"));
        // Nothing was sent, so the history gains no row and the window keeps its place in the
        // pool.
        QCOMPARE(lan.a->client->historyfrm->rowCount(), rows);
        QCOMPARE(lan.m().pucount, QStringLiteral("9"));
    }

    // ---- Close

    void closeWays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "button";
        QTest::newRow("window manager's close box") << "closebox";
        QTest::newRow("Escape") << "escape";
    }
    void closeWays()
    {
        QFETCH(QString, how);
        Lan lan;
        PopupForm &w = show(lan, BobToAll + "BOB> hello all");
        w.temp->setPlainText(QStringLiteral("draft"));
        const QString caption = w.windowTitle();
        QVERIFY(caption.startsWith(QLatin1String("Bob Msg ")));

        // Each of the three ways must end in the same state: hidden, the pool free, and the
        // thread, label and response cleared.
        if (how == QLatin1String("button"))
            QTest::mouseClick(w.Command1, Qt::LeftButton);
        else if (how == QLatin1String("closebox"))
            QVERIFY(w.close());
        else
            QTest::keyClick(w.temp, Qt::Key_Escape);

        QVERIFY(!w.isVisible());
        verifyAllFree(*lan.a);
        QCOMPARE(w.message->plainText(), QString());
        QCOMPARE(w.Label3->text(), QString());
        QCOMPARE(w.response, QString());
        // The reply box and the caption stay until the next fill.
        QCOMPARE(w.temp->toPlainText(), QStringLiteral("draft"));
        QCOMPARE(w.windowTitle(), caption);

        // The window is taken again for the next message.
        PopupForm &next = show(lan, FromBob + "BOB> again");
        // The freed window is the one taken for the next message, and filling it is what empties
        // the reply box.
        QCOMPARE(&next, &w);
        QCOMPARE(w.temp->toPlainText(), QString());
    }

    // Eleven messages while all ten windows stay open: the eleventh replaces what the window
    // opened first shows.
    void elevenMessages()
    {
        Lan lan;
        FrmMain &m = lan.m();
        for (int i = 1; i <= 11; ++i) {
            // Each message gets a different time on the test clock, presumably giving each window
            // a different caption time.
            lan.a->clock->advance(1000);
            show(lan, FromBob + "BOB> message " + QString::number(i));
        }
        QStringList shown;
        for (const auto &w : lan.a->client->popup) {
            QVERIFY(w->isVisible());
            shown << w->message->plainText();
        }
        // With all ten taken, the eleventh message goes to popup[0], the window opened first.
        // popup[9] still shows the tenth.
        QCOMPARE(shown.first(), QStringLiteral("BOB> message 11"));
        QCOMPARE(shown.last(), QStringLiteral("BOB> message 10"));
        QCOMPARE(m.pucount, QStringLiteral("0"));
        // Closing them one by one frees the pool and the tray icon goes idle.
        for (const auto &w : lan.a->client->popup)
            w->Command1_Click();
        verifyAllFree(*lan.a);
        // After every window is closed in pool order, the free list holds "0" to "9" in that
        // order.
        QCOMPARE(m.wins, QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    }

    // ---- Forward

    void forwardHandsTheThreadToTheMainWindow()
    {
        Lan lan;
        FrmMain &m = lan.m();
        // Quick buttons 1 to 12 are enabled first so that the test can see the forward turn them
        // off.
        for (int i = 1; i <= 12; ++i)
            m.qb[i]->setEnabled(true);
        QString thread = QStringLiteral("BOB> ");
        while (thread.size() < 1000)
            thread += QLatin1Char('t');
        PopupForm &w = show(lan, FromBob + thread);
        // 1000 characters in the box. The forward leaves the box at 970, as the check below shows.
        w.temp->setPlainText(QString(1000, QLatin1Char('a')));
        // The main window is put away, hidden and marked minimised, so the forward must bring it
        // back, end the away mode and set minimised to "no".
        m.setAway(1);
        m.hide();
        m.minimized = QStringLiteral("yes");

        QTest::mouseClick(w.fwd, Qt::LeftButton);

        // The forwarded text is the thread in full, not shortened like a reply quote, followed by
        // a fixed own line. Only the later send cuts it to 970.
        const QString forwarded = "Begin forwarded message:\r\n" + thread + "\r\nALICE> I'm forwarding this to you.";
        QCOMPARE(m.composeText(), forwarded);
        QCOMPARE(w.temp->toPlainText().size(), 970);
        QCOMPARE(m.fwd, 1);
        // fwdCaption keeps the sender's name in upper case. The main window's send then writes the
        // datagram under the sender's address and name.
        QCOMPARE(m.fwdCaption, QStringLiteral("BOB"));
        for (int i = 1; i <= 12; ++i)
            QVERIFY(!m.qb[i]->isEnabled());
        QCOMPARE(m.away, 0);
        QCOMPARE(w.response, QString());
        QVERIFY(!w.isVisible());
        QCOMPARE(w.message->plainText(), QString());
        verifyAllFree(*lan.a);
        QVERIFY(m.isVisible());
        QCOMPARE(m.minimized, QStringLiteral("no"));

        // The main window sends it on as a forward from Bob, cut to 970 characters.
        lan.select({QStringLiteral("Carol")});
        const int before = int(lan.segment.sent.size());
        m.sendbtn_Click();
        // The datagram goes out with the original sender's address and name as its head, to the
        // user selected on the main window, and fwd drops back to 0 afterwards.
        QCOMPARE(sentSince(lan, before), QStringList{"[PC2\\BOB][PC3\\CAROL]BOB> " + forwarded.left(970)});
        QCOMPARE(m.fwd, 0);
    }

    // The forward names its sender in the code page's upper case and carries the sender's
    // address, also when another user shares the name (Eve is DAVE too, and sorts after Dave).
    void forwardKeepsTheSenderNameAndAddress_data() { uppercases::addColumnsAndRows(); }
    void forwardKeepsTheSenderNameAndAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, upper);
        Lan lan;
        FrmMain &m = lan.m();
        // Both Dave and Eve get the same row name, so only the address picks out Eve.
        m.userlist.replace(m.userlist.indexOf(Dave.address() + "=DAVE"), Dave.address() + "=" + upper);
        m.userlist.replace(m.userlist.indexOf(Eve.address() + "=EVE"), Eve.address() + "=" + upper);
        PopupForm &w = show(lan, "[PC5\\EVE][PC1\\ALICE]" + upper + "> news");
        w.fwd_Click();
        QCOMPARE(m.fwdCaption, upper);
        lan.select({QStringLiteral("Carol")});
        const int before = int(lan.segment.sent.size());
        m.sendbtn_Click();
        const QString forwarded = "Begin forwarded message:\r\n" + upper + "> news\r\nALICE> I'm forwarding this to you.";
        // A name the code page cannot encode makes the main window refuse the send with its usual
        // box. The forward text stays in the compose field for the user to change.
        if (!platform::cp1252::encodable(typed)) {
            // Text the code page lacks would go out as "?": refused like any typed text.
            QCOMPARE(sentSince(lan, before), QStringList());
            QVERIFY(lan.a->dialogs->texts().value(0).startsWith(QLatin1String("The message cannot contain")));
            QCOMPARE(m.composeText(), forwarded);
            return;
        }
        // The head carries Eve's address, and the body starts with the name again before the
        // forwarded text.
        QCOMPARE(sentSince(lan, before), QStringList{"[PC5\\EVE][PC3\\CAROL]" + upper + "> " + forwarded});
    }

    // Forward mode keeps buttons 1-12 off and greyed, also after the preferences window reloads
    // the buttons: a quick text would otherwise go out as a forward, under Bob's name.
    void quickButtonsStayOffInForwardMode_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("preferences cancelled") << false;
        QTest::newRow("preferences saved") << true;
    }
    void quickButtonsStayOffInForwardMode()
    {
        QFETCH(bool, save);
        Lan lan;
        FrmMain &m = lan.m();
        SettingsForm &s = *lan.a->client->settings;
        // Loads the quick buttons and saves the user settings, so that a Cancel in the preferences
        // reads back this same state.
        s.loadbuttons_Click();
        m.saveusers_Click();   // with the settings: what Cancel reads back
        QVERIFY(m.qb[1]->isEnabled());
        // The picture of the enabled button is kept, to check later that forward mode also changes
        // how it looks, not only its enabled flag.
        const QImage enabledLook = m.qb[1]->grab().toImage();

        PopupForm &w = show(lan, FromBob + "BOB> see below");
        w.fwd_Click();
        lan.select({QStringLiteral("Carol")});
        const QString forwarded = m.composeText();
        // The zero-delay timer is queued before menutools_Click(0) opens the preferences, so the
        // Save or Cancel click lands while that call runs the event loop.
        QTimer::singleShot(0, &s, [&] { (save ? s.savebtn : s.cancelbtn)->click(); });
        lan.a->client->menuform->menutools_Click(0);
        QVERIFY(!s.isVisible());
        // Save empties the user list and asks again; Carol answers.
        if (controls::findNoCase(m.allusers, QStringLiteral("Carol")) < 0)
            controls::addSorted(m.allusers, QStringLiteral("Carol"));
        lan.select({QStringLiteral("Carol")});

        for (int i = 1; i <= 12; ++i)
            QVERIFY2(!m.qb[i]->isEnabled(), qPrintable(QString::number(i)));
        QVERIFY(m.qb[1]->grab().toImage() != enabledLook);
        const int before = int(lan.segment.sent.size());
        // A mouse click and the function-key path both run while forward mode is on. Neither may
        // send, and the compose text must stay the forward.
        QTest::mouseClick(m.qb[1], Qt::LeftButton);
        m.qb_Click(1);   // its function key
        QCOMPARE(sentSince(lan, before), QStringList());
        QCOMPARE(m.composeText(), forwarded);

        m.sendbtn_Click();
        QCOMPARE(sentSince(lan, before), QStringList{"[PC2\\BOB][PC3\\CAROL]BOB> " + forwarded});
        QCOMPARE(m.fwd, 0);
        // Only the send that ends forward mode gives the buttons back, with their earlier look.
        QVERIFY(m.qb[1]->isEnabled());
        QCOMPARE(m.qb[1]->grab().toImage(), enabledLook);
    }

    // ---- the recall window

    void recallWindowKeepsItsMessage()
    {
        Lan lan;
        FrmMain &m = lan.m();
        // A snapshot of the pool's taken and free lists. The recall window must never change them.
        const QStringList pool = m.popups + m.wins;
        PopupForm &w = recall(lan, QStringLiteral("BOB> old news"), true);
        QCOMPARE(w.punumber, QStringLiteral("10"));
        // The label has its own place in the recall window.
        QCOMPARE(w.Label3->geometry().topLeft(), QPoint(10, 266));

        w.Command1_Click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.message->plainText(), QStringLiteral("BOB> old news"));
        QCOMPARE(w.Label3->text(), QStringLiteral("(Sent to ALL)"));
        // Closing the recall window keeps its thread and its label, unlike a pool window.
        QCOMPARE(m.popups + m.wins, pool);

        w.show();
        // Forwarding from the recall window also hides it but keeps its thread and label, and it
        // sets forward mode on the main window.
        w.fwd_Click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.message->plainText(), QStringLiteral("BOB> old news"));
        QCOMPARE(w.Label3->text(), QStringLiteral("(Sent to ALL)"));
        QCOMPARE(m.fwd, 1);
        // Command3_Click on the main window runs before the recall window is shown again for the
        // send check.
        m.Command3_Click();

        w.show();
        w.Check1->setValue(1);
        w.temp->setPlainText(QStringLiteral("noted"));
        const int before = int(lan.segment.sent.size());
        w.Command2_Click();
        QCOMPARE(sentSince(lan, before), QStringList{"[PC1\\ALICE][ALL]BOB> old news\r\nALICE> noted"});
        QVERIFY(!w.isVisible());
        QCOMPARE(w.message->plainText(), QStringLiteral("BOB> old news"));
        // Unlike a pool window, the recall window keeps its tick after sending. Only the label and
        // the response are reset.
        QCOMPARE(w.Check1->value(), 1);
        QCOMPARE(w.Label3->text(), QString());
        QCOMPARE(w.response, QString());
        QCOMPARE(m.popups + m.wins, pool);
    }

    // Away, Alice's client answers Bob's group message, which carries no "BOB> " head: the row
    // names nobody in its User column and keeps Bob's address. Back, with users highlighted in her
    // list, Alice double-clicks the row, types an answer and clicks Send: it goes to Bob alone. A
    // row that kept no address (as an older history file holds it) sends nothing, the status line
    // says why and the window stays open with the answer.
    void recalledAutoAnswerGoesToItsSender_data()
    {
        QTest::addColumn<QStringList>("highlighted");
        QTest::addColumn<bool>("addressKept");
        QTest::addColumn<QString>("status");
        QTest::newRow("nobody highlighted") << QStringList() << true << "Message sent to Bob";
        QTest::newRow("Carol highlighted") << QStringList{"Carol"} << true << "Message sent to Bob";
        QTest::newRow("Carol and Dave highlighted") << QStringList{"Carol", "Dave"} << true << "Message sent to Bob";
        QTest::newRow("no address kept, Carol highlighted")
            << QStringList{"Carol"} << false << "Answer not sent: the message names no sender";
    }
    void recalledAutoAnswerGoesToItsSender()
    {
        QFETCH(QStringList, highlighted);
        QFETCH(bool, addressKept);
        QFETCH(QString, status);
        Lan lan;
        FrmMain &m = lan.m();
        MenuForm &tray = *lan.a->client->menuform;
        lan.a->client->settings->ar[0]->setText(QStringLiteral("Out to lunch"));
        // Picks auto-answer 0. The received group message is then answered automatically with its
        // text.
        tray.armenu_Click(0);
        QCOMPARE(m.away, 1);
        lan.a->receive(FromBob + "hello team");
        lan.a->dispatchAll();
        // The automatic answer quotes the message under ":RE: " and marks its own line "(Auto
        // Resp)".
        QCOMPARE(sentTexts(lan.segment),
                 QStringList{AliceToBob + ":RE: hello team\r\nALICE> (Auto Resp) Out to lunch"});
        // Auto-answer item 4 ends the away mode.
        tray.armenu_Click(4);
        QCOMPARE(m.away, 0);
        lan.dispatchAll();
        const QStringList autoAnswer{"Alice|:RE: hello team\nALICE> (Auto Resp) Out to lunch|"};
        QCOMPARE(shownMessages(*lan.b), autoAnswer);

        HistoryForm &h = *lan.a->client->historyfrm;
        // The last history row is the automatic answer. Its User column is empty because the
        // message carried no "NAME> " head, but column 8 still holds the sender's address.
        QTreeWidgetItem *item = h.ListView1->topLevelItem(h.rowCount() - 1);
        QCOMPARE(item->text(2), QStringLiteral("Auto Rep to"));
        QCOMPARE(item->text(3), QString());
        QCOMPARE(item->text(8), Bob.address());
        if (!addressKept)
            item->setText(8, QString());

        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // The first name is clicked plainly and every further name with Ctrl held, so several
        // users end up highlighted.
        for (int i = 0; i < highlighted.size(); ++i)
            clickRow(m.allusers, controls::findNoCase(m.allusers, highlighted[i]),
                     i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        QStringList chosen;
        for (const QListWidgetItem *i : m.allusers->selectedItems())
            chosen << i->text();
        // selectedItems() has no fixed order, so the names are sorted before the comparison.
        chosen.sort();
        QCOMPARE(chosen, highlighted);

        h.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h));
        const QPoint at = h.ListView1->visualItemRect(item).center();
        // A single click before the double-click selects the row, and the double-click then opens
        // the recall in popuplast.
        QTest::mouseClick(h.ListView1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(h.ListView1->viewport(), Qt::LeftButton, {}, at);
        PopupForm &w = *lan.a->client->popuplast;
        QVERIFY(w.isVisible());
        QVERIFY(w.windowTitle().startsWith(QLatin1String("Bob Msg ")));
        // The row names nobody; the window names the sender its address belongs to, as the
        // message window did.
        QCOMPARE(w.messagefrom->text(), addressKept ? QStringLiteral("Bob") : QString());
        QTest::keyClick(w.temp, Qt::Key_A, Qt::ControlModifier);   // the automatic answer replaced
        QTest::keyClicks(w.temp, QStringLiteral("see you at two"));
        // Clearing the sent list means the checks below see only what this Send produced.
        lan.segment.sent.clear();
        QTest::mouseClick(w.Command2, Qt::LeftButton);

        QCOMPARE(m.statustext->text(), status);
        if (!addressKept) {
            QCOMPARE(sentTexts(lan.segment), QStringList());
            QVERIFY(w.isVisible());
            QCOMPARE(w.temp->toPlainText(), QStringLiteral("see you at two"));
            // Only the automatic-answer row is there. A refused send adds no "Replied to" row.
            QCOMPARE(h.rowCount(), 1);
            return;
        }
        // The answer goes to Bob alone, whatever was highlighted in the user list.
        QCOMPARE(sentTexts(lan.segment), QStringList{AliceToBob + " hello team\r\nALICE> see you at two"});
        QVERIFY(!w.isVisible());
        QCOMPARE(lan.a->client->log->entries().last(),
                 logEntry("Msg to   ", "BOB", " hello team\r\nALICE> see you at two"));
        const QStringList replied = h.row(h.rowCount() - 1);
        // Columns 2 to 5 of the new row: the kind, the sender's name, an empty column and the
        // quoted thread.
        QCOMPARE(replied.mid(2, 4), (QStringList{"Replied to", "Bob", "", " hello team"}));
        QCOMPARE(replied[8], Bob.address());
        lan.dispatchAll();
        QCOMPARE(shownMessages(*lan.b), autoAnswer + QStringList{"Alice| hello team\nALICE> see you at two|"});
        QVERIFY(shownMessages(*lan.c).isEmpty());
        QVERIFY(shownMessages(*lan.d).isEmpty());
    }

    // ---- colouring

    void ownSpans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("spans");   // "from-to" pairs
        // Spans run from the start of an own part to the start of the sender's next part. "ALICE>
        // hi\n" is 10 characters, so the span is 0-10.
        QTest::newRow("own line, then the sender's") << "ALICE> hi\nBOB> hello" << "ALICE" << "BOB" << "0-10";
        // "BOB> a\n" takes 7 characters and "ALICE> b\n" takes 9, so the own part runs from 7 to
        // 16.
        QTest::newRow("sender first") << "BOB> a\nALICE> b\nBOB> c" << "ALICE" << "BOB" << "7-16";
        // An own part with no sender's part after it forms no span, so it keeps the default
        // colour.
        QTest::newRow("own part last stays red") << "BOB> a\nALICE> b" << "ALICE" << "BOB" << "";
        QTest::newRow("letter case ignored") << "alice> hi\nBob> yo" << "ALICE" << "BOB" << "0-10";
        // The own name is found inside "malice" at 6 without regard to case, and the span ends at
        // 12, where "BOB>" starts again.
        QTest::newRow("own name inside words") << "BOB> malice\nBOB> x" << "ALICE" << "BOB" << "6-12";
        // Consecutive own parts join into one span that reaches the sender's part: 9 + 9 = 18.
        QTest::newRow("several own parts before one reply")
            << "ALICE> a\nALICE> b\nBOB> c" << "ALICE" << "BOB" << "0-18";
        QTest::newRow("empty own name") << "BOB> a\nBOB> b" << "" << "BOB" << "";
        QTest::newRow("empty sender") << "ALICE> a" << "ALICE" << "" << "";
        // Here the sender's name occurs inside the own name, and no span comes out.
        QTest::newRow("own name holds the sender's") << "BOBBY> a\nBOB> b" << "BOBBY" << "BOB" << "";
    }
    void ownSpans()
    {
        QFETCH(QString, text);
        QFETCH(QString, own);
        QFETCH(QString, sender);
        QFETCH(QString, spans);
        QStringList got;
        // Each span is a pair of positions, written as "from-to" and joined with commas to compare
        // with the row.
        for (const auto &[from, to] : PopupForm::ownSpans(text, own, sender))
            got << QStringLiteral("%1-%2").arg(from).arg(to);
        QCOMPARE(got.join(QLatin1Char(',')), spans);
    }

    // The colours are character formats of the shown thread; the text itself stays as received.
    void threadColours()
    {
        Lan lan;
        PopupForm &w = show(lan, FromBob + "ALICE> hi\r\nBOB> <b>hello</b>");
        // plainText() keeps the datagram's "\r\n". The tags stay as text and are not read as rich
        // text.
        QCOMPARE(w.message->plainText(), QStringLiteral("ALICE> hi\r\nBOB> <b>hello</b>"));
        // The document stores the break as one "\n", so the positions below count "ALICE> hi\n" as
        // 0 to 9, and "BOB>" starts at 10.
        QCOMPARE(w.message->toPlainText(), QStringLiteral("ALICE> hi\nBOB> <b>hello</b>"));
        // Selecting the single character at pos and reading the cursor's char format gives that
        // character's foreground colour.
        const auto colourAt = [&](int pos) {
            QTextCursor c(w.message->document());
            c.setPosition(pos);
            c.setPosition(pos + 1, QTextCursor::KeepAnchor);
            return c.charFormat().foreground().color();
        };
        // 0, 5 and 8 lie inside the own span, which is black.
        for (int pos : {0, 5, 8})
            QCOMPARE(colourAt(pos), QColor(Qt::black));
        // 10 onwards is the sender's part, red to the end, tags included.
        for (int pos : {10, 14, 17, 25})
            QCOMPARE(colourAt(pos), QColor(Qt::red));

        // An empty own name: all red, and the colouring ends.
        lan.m().friendlyname->setText(QString());
        // Running the colouring again after the own name was emptied must colour from position 0
        // and return, with no own span.
        w.Label1_Click();
        QCOMPARE(colourAt(0), QColor(Qt::red));
    }

    // A large thread full of own parts colours at once (one search for the sender per run).
    void colouringLargeThread()
    {
        QString text;
        // About 60000 characters of "ALICE " with no sender's part until the very end. The whole
        // stretch forms one span.
        while (text.size() < 60000)
            text += QStringLiteral("ALICE ");
        text += QStringLiteral("BOB> end");
        const auto spans = PopupForm::ownSpans(text, QStringLiteral("ALICE"), QStringLiteral("BOB"));
        QCOMPARE(spans.size(), 1);
        // "BOB> end" is 8 characters, so the span ends at size − 8, where the sender's head
        // starts.
        QCOMPARE(spans.first().second, int(text.size()) - 8);
    }

    // ---- Save / Print

    void saveWritesTheMessageFile_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("lines");
        // The two extra lines are the "Response (not sent):" heading and the answer. The answer's
        // "\n" is written as "\r\n".
        QTest::newRow("with an answer") << "see you\nat noon" << 22;
        QTest::newRow("empty reply box") << "" << 20;
    }
    void saveWritesTheMessageFile()
    {
        QFETCH(QString, answer);
        QFETCH(int, lines);
        Lan lan;
        PopupForm &w = show(lan, FromBob + "BOB> lunch?\r\nALICE> where?\r\nBOB> usual place");
        w.temp->setPlainText(answer);

        w.printbtn_Click();

        // The file name is "tavix-", a stamp from the test clock, and the sender's name in lower
        // case.
        const QString path = savedFolder(*lan.a) + "/tavix-260304130512-bob.txt";
        QCOMPARE(lan.a->shell->calls, QStringList{"file:" + path});
        QStringList expected{"",
                             "Tavix Instant Messaging",
                             "",
                             QString(60, '-'),
                             "To       : Alice",
                             "From     : Bob",
                             "Date     : Wed Mar 4, 2026",
                             "Time     : 01:05 pm",
                             QString(60, '-'),
                             "",
                             "Message:",
                             "BOB> lunch?\r\nALICE> where?\r\nBOB> usual place",
                             ""};
        if (!answer.isEmpty())
            expected << "Response (not sent):" << "see you\r\nat noon";
        // After the message, and the response when there is one, come the rule, two blank lines
        // and the saved path. The file ends with "\r\n".
        expected << "" << QString(60, '-') << "" << "" << "Saved to:" << path << "";
        QCOMPARE(expected.size(), lines);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is written Latin-1 with "\r\n" after every line, the last line included.
        QCOMPARE(f.readAll(), (expected.join("\r\n") + "\r\n").toLatin1());
        // The window is left as it was.
        QVERIFY(w.isVisible());
        QCOMPARE(w.temp->toPlainText(), answer);
        QCOMPARE(lan.a->dialogs->shown.size(), 0);
    }

    // A second save in the same second writes a file of its own; a name cannot lead elsewhere.
    void saveNeverReplacesAndStaysInTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Bob" << "bob";
        // Slashes become '_', so the name cannot climb out of the folder.
        QTest::newRow("climbing out") << "../../x" << ".._.._x";
        // Backslashes and control characters become '_' as well.
        QTest::newRow("backslashes and controls") << "a\\b\tc" << "a_b_c";
        // A 300-character name is lowercased and cut to 64 characters.
        QTest::newRow("long name") << QString(300, 'N') << QString(64, 'n');
    }
    void saveNeverReplacesAndStaysInTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        Lan lan;
        PopupForm &w = show(lan, FromBob + "BOB> one");
        w.messagefrom->setText(name);
        w.printbtn_Click();
        // Changing the thread between saves shows that each save writes the text shown at that
        // moment, into a file of its own.
        w.message->setPlainText(QStringLiteral("BOB> two"));
        w.printbtn_Click();
        w.printbtn_Click();

        const QString base = savedFolder(*lan.a) + "/tavix-260304130512-" + file;
        QCOMPARE(lan.a->shell->calls,
                 QStringList({"file:" + base + ".txt", "file:" + base + "-2.txt", "file:" + base + "-3.txt"}));
        QVERIFY(platform::textfile::readAll(base + ".txt")->contains("BOB> one"));
        QVERIFY(platform::textfile::readAll(base + "-2.txt")->contains("BOB> two"));
        QCOMPARE(QDir(savedFolder(*lan.a)).entryList(QDir::Files).size(), 3);
        // Nothing was written into the profile beside "My Documents", so no name reached a path
        // outside the folder.
        QCOMPARE(QDir(lan.a->path("profile")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"My Documents"});
    }

    // A file that cannot be written shows "Cannot create file", one written but not opened names
    // the file; both under the modal guard: a datagram that arrives meanwhile waits and is shown
    // after OK.
    void saveFailureUnderTheGuard_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");   // %1: the saved file
        QTest::newRow("folder cannot be made") << "folder" << "Cannot create file";
        QTest::newRow("editor does not start")
            << "editor" << "The file was saved but could not be opened:\r\n%1";
    }
    void saveFailureUnderTheGuard()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        Lan lan;
        FrmMain &m = lan.m();
        PopupForm &w = show(lan, FromBob + "BOB> keep this");
        if (fault == QLatin1String("folder"))
            QVERIFY(platform::textfile::writeAll(lan.a->path("profile/My Documents"), "in the way"));
        else
            lan.a->shell->result = false;
        bool guarded = false;
        platform::ScriptedDialogs::Reply r;
        r.onOpen = [&] {
            // Records whether the modal guard was up while the box was open. boxopen must then
            // drop back to 0 after OK.
            guarded = m.boxopen == 1;
            // Bob's client sends during the box. The local client must hold the message in its cue
            // and not open a window.
            lan.b->main().send(QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> meanwhile"));
        };
        // Keeps the box open until the datagram is waiting in the cue, so the test never depends
        // on timing.
        r.until = [&] { return m.cue.size() == 1; };
        lan.a->dialogs->push(r);

        w.printbtn_Click();

        const QString file = savedFolder(*lan.a) + "/tavix-260304130512-bob.txt";
        QCOMPARE(lan.a->dialogs->texts(), QStringList{text.contains("%1") ? text.arg(file) : text});
        QCOMPARE(QFile::exists(file), fault == QLatin1String("editor"));
        QCOMPARE(lan.a->dialogs->shown.first().title, QStringLiteral("Tavix Instant Messaging"));
        QVERIFY(guarded);
        QCOMPARE(m.boxopen, 0);
        QVERIFY(w.isVisible());
        QCOMPARE(w.message->plainText(), QStringLiteral("BOB> keep this"));
        // Once the box closes, the held message takes a second window, and the free count goes
        // from 9 to 8.
        QTRY_COMPARE_WITH_TIMEOUT(m.pucount, QStringLiteral("8"), 10000);
    }

    // ---- quick replies and the send keys

    void quickReplies()
    {
        Lan lan;
        SettingsForm &s = *lan.a->client->settings;
        s.qsendtext[13] = QStringLiteral("On my way");
        // qsendi at 0 only fills the box with the quick text. At 1, as for button 24, the text is
        // sent at once.
        s.qsendi[13] = 0;
        s.qsendtext[24] = QStringLiteral("Yes");
        s.qsendi[24] = 1;
        PopupForm &w = show(lan, FromBob + "BOB> coming?");
        const int before = int(lan.segment.sent.size());

        w.qb_Click(13);
        QCOMPARE(w.temp->toPlainText(), QStringLiteral("On my way"));
        QVERIFY(w.isVisible());
        QCOMPARE(sentSince(lan, before), QStringList());
        // The tooltip appears only once the mouse is over the button, and it is built as plain
        // text wrapped in markup.
        w.qb_MouseMove(13);
        QCOMPARE(w.qb[13]->toolTip(), textviews::plainToolTip(QStringLiteral("On my way")));
        QVERIFY(w.qb[13]->toolTip().contains(QStringLiteral(">On my way<")));

        // Button 24 is enabled by hand before the click so that the mouse click reaches its
        // handler.
        w.qb[24]->setEnabled(true);
        QTest::mouseClick(w.qb[24], Qt::LeftButton);
        QCOMPARE(sentSince(lan, before), QStringList{AliceToBob + "BOB> coming?\r\nALICE> Yes"});
        QVERIFY(!w.isVisible());
    }

    void quickButtonsAtTheirPlaces()
    {
        Lan lan;
        const PopupForm &w = *lan.a->client->popup[0];
        QCOMPARE(w.size(), QSize(349, 457));
        QCOMPARE(w.qb[13]->geometry(), QRect(5, 290, 111, 29));
        QCOMPARE(w.qb[17]->geometry(), QRect(119, 322, 111, 29));
        QCOMPARE(w.qb[24]->geometry(), QRect(233, 386, 111, 29));
        QCOMPARE(w.message->geometry(), QRect(6, 21, 337, 136));
        QCOMPARE(w.Command2->geometry(), QRect(253, 258, 90, 25));
        // "(Sent to ALL)" stands on the button row between Save / Print and Close, on neither.
        QCOMPARE(w.Label3->geometry().top(), w.printbtn->geometry().top());
        QVERIFY(!w.Label3->geometry().intersects(w.printbtn->geometry()));
        QVERIFY(!w.Label3->geometry().intersects(w.Command1->geometry()));
        // The point lies inside Save / Print, which stays clickable beside the label.
        QCOMPARE(w.childAt(40, 428), w.printbtn);
        QCOMPARE(w.Command1->text(), QStringLiteral("Close"));
        QCOMPARE(w.printbtn->text(), QStringLiteral("Save / Print"));
        // Neither a minimise nor a maximise button is set on the window.
        QVERIFY(!w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }

    // A long name neither sizes the window nor its label: it is elided, whole in the tooltip.
    void longNameIsElided()
    {
        Lan lan;
        PopupForm &w = show(lan, FromBob + "BOB> hi");
        // 30000 characters followed by markup, to check both the size of the window and that the
        // markup is not rendered.
        const QString name = QString(30000, QLatin1Char('W')) + QStringLiteral("<b>x</b>");
        w.messagefrom->setText(name);
        w.setWindowTitle(name);
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), QSize(349, 457));
        QCOMPARE(w.messagefrom->geometry(), QRect(91, 2, 183, 19));
        // text() on messagefrom gives back the full name, while QLabel::text() shows the elided
        // string drawn in the label.
        QCOMPARE(w.messagefrom->text(), name);
        QVERIFY(w.messagefrom->QLabel::text().size() < 100);
        // The tooltip shows the name in full, with its markup escaped so it shows as characters.
        QVERIFY(w.messagefrom->toolTip().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    }

    // The send key sends without adding anything; the other key breaks the line at the caret.
    void sendKeys_data()
    {
        QTest::addColumn<int>("entersend");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sends");
        // With entersend at 1, Enter and Shift+Enter send and Ctrl+Enter breaks the line. With 0,
        // only Ctrl+Enter sends, while Enter and Ctrl+Shift+Enter break the line.
        QTest::newRow("ENTERSEND on, Enter") << 1 << int(Qt::NoModifier) << true;
        QTest::newRow("ENTERSEND on, Shift+Enter") << 1 << int(Qt::ShiftModifier) << true;
        QTest::newRow("ENTERSEND on, Ctrl+Enter") << 1 << int(Qt::ControlModifier) << false;
        QTest::newRow("ENTERSEND off, Enter") << 0 << int(Qt::NoModifier) << false;
        QTest::newRow("ENTERSEND off, Ctrl+Enter") << 0 << int(Qt::ControlModifier) << true;
        QTest::newRow("ENTERSEND off, Ctrl+Shift+Enter") << 0 << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    }
    void sendKeys()
    {
        QFETCH(int, entersend);
        QFETCH(int, modifiers);
        QFETCH(bool, sends);
        Lan lan;
        lan.m().entersend = entersend;
        PopupForm &w = show(lan, FromBob + "BOB> ?");
        w.temp->setPlainText(QStringLiteral("abcd"));
        QTextCursor c = w.temp->textCursor();
        // The caret at 2 makes a line break turn "abcd" into "ab\ncd". A send must carry "abcd"
        // without adding a break.
        c.setPosition(2);
        w.temp->setTextCursor(c);
        const int before = int(lan.segment.sent.size());

        QTest::keyClick(w.temp, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));

        if (sends) {
            QCOMPARE(sentSince(lan, before), QStringList{AliceToBob + "BOB> ?\r\nALICE> abcd"});
            QVERIFY(!w.isVisible());
        } else {
            QCOMPARE(sentSince(lan, before), QStringList());
            QCOMPARE(w.temp->toPlainText(), QStringLiteral("ab\ncd"));
            QVERIFY(w.isVisible());
        }
    }

    void keepOnTop()
    {
        Lan lan;
        PopupForm &w = show(lan, FromBob + "BOB> hi");
        w.ontop_Click();
        // Changing a Qt widget's window flags hides it, so the visibility checks confirm the
        // window is shown again after each switch.
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w.isVisible());
        QCOMPARE(w.keepOnTop, 1);
        w.ontopoff_Click();
        QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w.isVisible());
        QCOMPARE(w.keepOnTop, 0);
    }
};

QTEST_MAIN(TestPopupForm)
#include "tst_popupform.moc"
