// The reply path: a message window hands its answer to the main window, which finds the
// recipient, sends, logs and stores a "Replied to" row. Alice answers on an in-memory segment
// where Bob, Carol, Dave and Eve run clients of their own.
#include "sendpeers.h"

#include "core/menuform.h"
#include "windows/settingsform.h"

#include <QFile>
#include <QtTest>

using namespace sendpeers;

namespace {

// Datagram sent after the sockets are re-bound when resetports is on; tests append it to the sends
// they expect.
const QString PresenceQuery = QStringLiteral("***[PC1\\ALICE]=ALICE");
const QString Thread = QStringLiteral("BOB> are you coming?");
const QString Answer = QStringLiteral("on my way");
// The full text that goes out: the answered thread, a CRLF, then "ALICE> " and the answer.
const QString ReplyText = Thread + QStringLiteral("\r\nALICE> ") + Answer;

// What a message window does before it calls the reply: the hand-over fields and its response.
void handOver(Lan &lan, PopupForm *window, const QString &recipient)
{
    // These three fields of the main window are what cmdSend_Click reads as the reply.
    FrmMain &m = lan.m();
    m.txtSendMessage = ReplyText;
    m.temprec = Thread;
    m.tempreply = Answer;
    // A null window leaves every response box as it is, so a test can set them itself.
    if (window)
        window->response = recipient;
}

}  // namespace

// Each test builds a new Lan, so no sockets, logs or rows carry over from one test to the next.
class TestReply : public QObject {
    Q_OBJECT

private slots:
    void replyFromPopup3()
    {
        Lan lan;
        FrmMain &m = lan.m();
        PopupForm *w = lan.a->client->popup[3].get();
        handOver(lan, w, QStringLiteral("Bob"));
        // Marking the user away first shows that a reply clears it.
        m.setAway(1);

        m.cmdSend_Click();

        // One datagram: sender id, recipient id, then the reply text.
        QCOMPARE(sentTexts(lan.segment), QStringList{"[PC1\\ALICE][PC2\\BOB]" + ReplyText});
        QCOMPARE(lan.a->client->log->entries(), QStringList{logEntry("Msg to   ", "BOB", ReplyText)});
        // The row stores "Replied to", the recipient, the thread split into head and rest, the
        // answer and Bob's id.
        QCOMPARE(lan.historyRows(), QStringList{toRow({Stamp, ShownDate, "Replied to", "Bob", "BOB>", "are you coming?",
                                                       "Bob", Answer, "[PC2\\BOB]", "Bob Msg 01:05 pm"})});
        QCOMPARE(m.statustext->text(), QStringLiteral("Message sent to Bob"));
        QCOMPARE(w->response, QString());
        QCOMPARE(m.txtSendMessage, QString());
        QCOMPARE(m.away, 0);
        QVERIFY(lan.a->client->menuform->armenu[4]->isChecked());
        // A reply that goes out leaves no failure mark for the message window.
        QVERIFY(!m.replyFailed);
        // The reply is on disk at once, whatever ends the client next.
        QCOMPARE(lan.a->readBytes("logs/logtemp.txt"), (logEntry("Msg to   ", "BOB", ReplyText) + "\r\n").toLatin1());

        // Delivery turns CRLF into "\n"; only Bob's client shows the message.
        lan.dispatchAll();
        QCOMPARE(shownMessages(*lan.b), QStringList{"Alice|BOB> are you coming?\nALICE> on my way|"});
        for (TestClient *t : {lan.a.get(), lan.c.get(), lan.d.get(), lan.e.get()})
            QVERIFY(shownMessages(*t).isEmpty());
    }

    // Which window's response box names the recipient: the recall window first, then 1 to 9,
    // then 0. Only a pooled window's box is emptied here.
    void recipientOrder_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("second");   // popup2
        QTest::addColumn<QString>("zero");     // popup0
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("lastAfter");
        QTest::addColumn<QString>("secondAfter");
        QTest::addColumn<QString>("zeroAfter");
        // The recall window names Carol, so popup2's Bob is never reached; Carol's box is kept
        // because the recall window is not pooled, and Bob's stays because the search stopped.
        QTest::newRow("recall window wins over popup2")
            << "Carol" << "Bob" << "" << "[PC3\\CAROL]" << "Carol" << "Carol" << "Bob" << "";
        // popup2 is found before popup0, so its box is emptied and Dave's is untouched.
        QTest::newRow("popup2 before popup0") << "" << "Bob" << "Dave" << "[PC2\\BOB]" << "Bob" << "" << "" << "Dave";
        QTest::newRow("popup0 last") << "" << "" << "Dave" << "[PC4\\DAVE]" << "Dave" << "" << "" << "";
        // "All" goes to [ALL]; the log name is the status in upper case.
        QTest::newRow("reply to all") << "" << "All" << "" << "[ALL]" << "All" << "" << "" << "";
    }
    void recipientOrder()
    {
        QFETCH(QString, last);
        QFETCH(QString, second);
        QFETCH(QString, zero);
        QFETCH(QString, target);
        QFETCH(QString, status);
        QFETCH(QString, lastAfter);
        QFETCH(QString, secondAfter);
        QFETCH(QString, zeroAfter);
        Lan lan;
        FrmMain &m = lan.m();
        Client &c = *lan.a->client;
        // A null window leaves the boxes to the values this row sets just below.
        handOver(lan, nullptr, QString());
        c.popuplast->response = last;
        c.popup[2]->response = second;
        c.popup[0]->response = zero;

        m.cmdSend_Click();

        QCOMPARE(sentTexts(lan.segment), QStringList{"[PC1\\ALICE]" + target + ReplyText});
        // The log names the recipient as the status text in upper case.
        QCOMPARE(lan.a->client->log->entries(), QStringList{logEntry("Msg to   ", status.toUpper(), ReplyText)});
        QCOMPARE(m.statustext->text(), "Message sent to " + status);
        QCOMPARE(c.popuplast->response, lastAfter);
        QCOMPARE(c.popup[2]->response, secondAfter);
        QCOMPARE(c.popup[0]->response, zeroAfter);
    }

    // No window names a recipient: the main window's choice decides.
    void recipientFromMainWindow_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("rowUser");
        // A reply to all adds a header line naming the sender before the reply text.
        const QString toAll = "To All (from ALICE):\r\n" + ReplyText;
        QTest::newRow("users tab, focused user")
            << "user" << QStringList{"[PC1\\ALICE][PC3\\CAROL]" + ReplyText}
            << QStringList{logEntry("Msg to   ", "CAROL", ReplyText)} << "Message sent to Carol" << "Carol";
        QTest::newRow("users tab, send to all")
            << "all" << QStringList{"[PC1\\ALICE][ALL]" + toAll} << QStringList{logEntry("Msg to   ", "ALL", toAll)}
            << "Message sent to ALL" << "ALL";
        // A group reply sends one datagram per member, logs the group name in upper case and
        // leaves the status text as it was.
        QTest::newRow("groups tab")
            << "group"
            << QStringList{"[PC1\\ALICE][PC2\\BOB]" + ReplyText, "[PC1\\ALICE][PC3\\CAROL]" + ReplyText,
                           "[PC1\\ALICE][PC4\\DAVE]" + ReplyText, "[PC1\\ALICE][PC5\\EVE]" + ReplyText}
            << QStringList{logEntry("Msg to   ", "TEAM", ReplyText)} << "before" << "Team";
    }
    void recipientFromMainWindow()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, log);
        QFETCH(QString, status);
        QFETCH(QString, rowUser);
        Lan lan;
        FrmMain &m = lan.m();
        lan.makeGroups();
        // With resetports on, every reply but the group one ends with a re-bind, which sets the
        // status to "Reset Port".
        lan.a->client->settings->resetports->setValue(1);
        // Carol is the focused user, chosen when no window names a recipient.
        lan.select({"Carol"});
        if (choice == QLatin1String("all"))
            m.Checkallusers->setValue(1);
        if (choice == QLatin1String("group"))
            lan.chooseGroup(1);
        m.statustext->setText(QStringLiteral("before"));
        handOver(lan, nullptr, QString());

        m.cmdSend_Click();

        // Every reply ends with a re-bind and discovery, but the group reply: it ends early.
        if (choice != QLatin1String("group"))
            sent << PresenceQuery;
        QCOMPARE(sentTexts(lan.segment), sent);
        QCOMPARE(lan.a->client->log->entries(), log);
        QCOMPARE(lan.historyRows().size(), 1);
        // Field 3 of the stored row holds the recipient.
        QCOMPARE(lan.a->client->historyfrm->row(0).at(3), rowUser);
        QCOMPARE(m.statustext->text(), choice == QLatin1String("group") ? status : QStringLiteral("Reset Port"));
        // The send-to-all choice is cleared after the reply, and the main window's user list is
        // enabled again.
        QCOMPARE(m.Checkallusers->value(), 0);
        QVERIFY(m.allusers->isEnabled());
        QCOMPARE(m.txtSendMessage, QString());
        // Every reply writes the running log out.
        QCOMPARE(lan.a->readLines("logs/logtemp.txt").join("\r\n"), log.join("\r\n"));
    }

    void resetPorts_data()
    {
        QTest::addColumn<int>("resetports");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("off") << 0 << QStringList{"[PC1\\ALICE][PC2\\BOB]" + ReplyText};
        // With resetports on, the presence query follows the reply, and either way both sockets
        // end open.
        QTest::newRow("on") << 1 << QStringList{"[PC1\\ALICE][PC2\\BOB]" + ReplyText, PresenceQuery};
    }
    void resetPorts()
    {
        QFETCH(int, resetports);
        QFETCH(QStringList, sent);
        Lan lan;
        FrmMain &m = lan.m();
        lan.a->client->settings->resetports->setValue(resetports);
        handOver(lan, lan.a->client->popup[5].get(), QStringLiteral("Bob"));
        m.cmdSend_Click();
        QCOMPARE(sentTexts(lan.segment), sent);
        QCOMPARE(m.statustext->text(), resetports ? QStringLiteral("Reset Port") : QStringLiteral("Message sent to Bob"));
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Open));
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Open));
    }

    // The socket reset after an empty reply fails like a send: reported, never thrown out.
    void resetAfterAnEmptyReplyFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("status");
        // Offline shows a box and sets the status to "Network Error"; an address in use shows no
        // box and leaves the status text as it was.
        QTest::newRow("no network") << "offline" << QStringList{"No Network Connection."} << "Network Error";
        QTest::newRow("address in use") << "inuse" << QStringList{} << "before";
    }
    void resetAfterAnEmptyReplyFails()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, boxes);
        QFETCH(QString, status);
        Lan lan;
        FrmMain &m = lan.m();
        lan.a->client->settings->resetports->setValue(1);
        lan.failSending(kind);
        // With empty text the reply itself sends nothing, so only the reset can fail.
        m.txtSendMessage.clear();
        m.statustext->setText(QStringLiteral("before"));
        m.cmdSend_Click();
        QCOMPARE(lan.a->dialogs->texts(), boxes);
        QCOMPARE(m.statustext->text(), status);
        QCOMPARE(m.boxopen, 0);
        // Only the reset failed, so the reply is not marked as failed.
        QVERIFY(!m.replyFailed);
        QVERIFY(lan.segment.sent.isEmpty());
    }

    // An empty reply sends nothing of its own, yet the reset still sends the presence query and
    // away is cleared; nothing is logged or stored.
    void emptyReplySendsNothing()
    {
        Lan lan;
        FrmMain &m = lan.m();
        lan.a->client->settings->resetports->setValue(1);
        handOver(lan, lan.a->client->popup[1].get(), QStringLiteral("Bob"));
        m.txtSendMessage.clear();
        m.setAway(1);
        m.cmdSend_Click();
        QCOMPARE(sentTexts(lan.segment), QStringList{PresenceQuery});
        QCOMPARE(lan.a->client->log->count(), 0);
        QCOMPARE(lan.historyRows().size(), 0);
        QCOMPARE(m.away, 0);
    }

    // A recipient who left the user list: one box, nothing sent, logged or stored; datagrams that
    // arrive while the box is open are dispatched once it closes.
    void unknownRecipient()
    {
        Lan lan;
        FrmMain &m = lan.m();
        // When the box opens, Bob's client sends a message; the box stays open until that datagram
        // waits in the cue, so it arrives while the box is open.
        platform::ScriptedDialogs::Reply r;
        r.onOpen = [&] { lan.b->main().send(QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> still there?")); };
        r.until = [&] { return m.cue.size() == 1; };
        lan.a->dialogs->push(r);
        // Zed is not in the user list.
        handOver(lan, lan.a->client->popup[4].get(), QStringLiteral("Zed"));

        m.cmdSend_Click();

        QCOMPARE(lan.a->dialogs->texts(), QStringList{"User: Zed could not be found"});
        QCOMPARE(lan.a->dialogs->shown.first().title, QStringLiteral("Tavix Instant Messaging"));
        QCOMPARE(sentTexts(lan.segment), QStringList{"[PC2\\BOB][PC1\\ALICE]BOB> still there?"});
        QCOMPARE(lan.historyRows().size(), 0);
        // The reply text is kept for another try.
        QCOMPARE(m.txtSendMessage, ReplyText);
        QCOMPARE(m.boxopen, 0);
        // The waiting datagram is only shown after the box closes, so the check retries for up to
        // 10000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(shownMessages(*lan.a), QStringList{"Bob|BOB> still there?|"}, 10000);
        QCOMPARE(lan.a->client->log->count(), 1);   // the message shown, nothing of the reply
    }

    // The "Replied to" row splits the answered thread at its first "> "; a thread without one
    // (a group message carries no name) is all text.
    void repliedRowSplit_data()
    {
        QTest::addColumn<QString>("temprec");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("rest");
        QTest::newRow("name and text") << "BOB> are you coming?" << "BOB>" << "are you coming?";
        // Only the first "> " splits the thread; later markers stay in the rest.
        QTest::newRow("first of several") << "BOB> a> b\r\nALICE> c" << "BOB>" << "a> b\r\nALICE> c";
        QTest::newRow("no name") << "meeting at 3" << "" << "meeting at 3";
        QTest::newRow("empty message") << "" << "" << "";
        // A name with nothing after it leaves the rest empty.
        QTest::newRow("name only") << "BOB> " << "BOB>" << "";
    }
    void repliedRowSplit()
    {
        QFETCH(QString, temprec);
        QFETCH(QString, head);
        QFETCH(QString, rest);
        Lan lan;
        FrmMain &m = lan.m();
        handOver(lan, lan.a->client->popup[6].get(), QStringLiteral("Bob"));
        // Overwrites the thread that handOver set with this row's value.
        m.temprec = temprec;
        m.cmdSend_Click();
        QCOMPARE(lan.a->dialogs->shown.size(), 0);
        const QStringList row = lan.a->client->historyfrm->row(0);
        // Fields 4 and 5 of the stored row are the thread's head and rest.
        QCOMPARE(row.at(4), head);
        QCOMPARE(row.at(5), rest);
    }

    // A reply that fails keeps everything for another try: the handed-over text, the window's
    // answer (replyFailed tells it so) and the "send to all" choice.
    void failure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("toAll");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("logged");
        const QString invalid = platform::sock::InvalidArgumentText;
        QTest::newRow("no network") << "offline" << false << QStringList{"No Network Connection."}
                                    << "Network Error No route to host.";
        QTest::newRow("no network, reply to all") << "offline" << true << QStringList{"No Network Connection."}
                                                  << "Network Error No route to host.";
        QTest::newRow("other socket error") << "badport" << false
                                            << QStringList{"Error :" + invalid + "\r\nError #10014"}
                                            << "Network Error " + invalid;
        // An address in use shows no box and writes no log entry.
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
        // The failure is set up before any reply is handed over.
        lan.failSending(kind);
        lan.select({"Bob"});
        // The reply to all uses the main window's choice with no window; otherwise popup3 names
        // Bob.
        if (toAll)
            m.Checkallusers->setValue(1);
        else
            handOver(lan, lan.a->client->popup[3].get(), QStringLiteral("Bob"));
        // Sets the reply fields in both cases; with a null window, popup3's response is kept.
        handOver(lan, nullptr, QString());
        m.statustext->setText(QStringLiteral("before"));

        m.cmdSend_Click();

        QVERIFY(lan.segment.sent.isEmpty());
        QVERIFY(m.replyFailed);
        QCOMPARE(m.txtSendMessage, ReplyText);
        QCOMPARE(m.Checkallusers->value(), toAll ? 1 : 0);
        QCOMPARE(lan.a->dialogs->texts(), boxes);
        QCOMPARE(m.boxopen, 0);
        QCOMPARE(lan.historyRows().size(), 0);
        if (logged.isEmpty()) {
            QCOMPARE(lan.a->client->log->count(), 0);
            QCOMPARE(m.statustext->text(), QStringLiteral("before"));
        } else {
            // The log entry is "Network Error " followed by the socket's error text.
            QCOMPARE(lan.a->client->log->entries(), QStringList{"03-04-26:01:05p:" + logged});
            QCOMPARE(m.statustext->text(), QStringLiteral("Network Error"));
        }

        // A later reply that goes out clears the mark.
        lan.segment.setOffline(Alice.host, false);
        m.SckUDP1->remotePort = 4111;
        lan.squatterSocket.reset();
        m.Checkallusers->setValue(0);
        // The same window retries the same reply.
        handOver(lan, lan.a->client->popup[3].get(), QStringLiteral("Bob"));
        m.cmdSend_Click();
        QVERIFY(!m.replyFailed);
        QCOMPARE(sentTexts(lan.segment), QStringList{"[PC1\\ALICE][PC2\\BOB]" + ReplyText});
    }
};

QTEST_MAIN(TestReply)
#include "tst_reply.moc"
