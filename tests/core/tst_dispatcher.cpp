// The receive queue and the dispatcher: filtering, display, away handling, the modal guard.
#include "testclient.h"

#include "core/menuform.h"
#include "core/module1.h"
#include "windows/historyform.h"
#include "windows/logform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"

#include <QFile>
#include <QtTest>

namespace {
// Each address is a bracketed host and user, in the same case as the user lists. The datagrams
// below are built as sender address, then recipient address (or [ALL]), then the body.
const QString Alice = QStringLiteral("[PC1\\ALICE]");
const QString Bob = QStringLiteral("[PC2\\BOB]");
const QString Carol = QStringLiteral("[PC3\\CAROL]");
}  // namespace

// Each slot drives one or more TestClient objects over the shared in-memory segment. Datagrams
// reach a client either through receive() or through segment.flush(); dispatchAll() then runs the
// queue through the dispatcher.
class TestDispatcher : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // ALICE knowing BOB and CAROL, bound on the segment; the segment's record starts empty.
    std::unique_ptr<TestClient> alice()
    {
        auto t = std::make_unique<TestClient>(segment);
        // The users file is written before start() so that the start-up reads it; BOB and CAROL
        // then resolve to display names.
        t->writeLines(QStringLiteral("users.txt"), {Bob + "=BOB", Carol + "=CAROL"});
        t->start(QStringLiteral("alice"));
        // The start may leave a log flush behind. Removing it lets filtering() check whether a
        // datagram flushed the log.
        QFile::remove(t->path(QStringLiteral("logs/logtemp.txt")));
        // This drops the start-up's own announcement, so sent() and segment.sent show only what
        // the test body causes.
        segment.sent.clear();
        return t;
    }
    // This returns only the text of each recorded datagram, in order. It sees a datagram only
    // after segment.flush() has delivered it.
    QStringList sent() const
    {
        QStringList out;
        for (const auto &s : segment.sent)
            out << s.text;
        return out;
    }
    // It counts the popups that are visible now, not the popups allocated. A released but hidden
    // window therefore counts zero.
    static int shownWindows(const TestClient &t)
    {
        int n = 0;
        for (const auto &p : t.client->popup)
            n += p->isVisible();
        return n;
    }

private slots:
    // Flushing here delivers anything still pending, so that no datagram leaks into the next
    // slot's segment.sent.
    void cleanup() { segment.flush(); segment.sent.clear(); }

    void messageIsShownLoggedAndRecorded()
    {
        auto t = alice();
        t->main().Check2 = 1;
        // The body carries a CRLF line break. The popup shows it as one newline, while the log and
        // the history keep the CRLF.
        t->receive(Bob + Alice + "BOB> hello\r\nthere");
        t->dispatchAll();
        PopupForm &w = *t->client->popup[0];
        QVERIFY(w.isVisible());
        QCOMPARE(w.messagefrom->text(), QStringLiteral("Bob"));
        QCOMPARE(w.message->toPlainText(), QStringLiteral("BOB> hello\nthere"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Bob Msg 01:05 pm"));
        QCOMPARE(w.Label3->text(), QString());
        QCOMPARE(t->sound->played, QStringList({t->main().wavefile}));
        // A log entry is the stamp, "Msg from" with the raw sender name and a tab, the body lines,
        // and a closing "---".
        QCOMPARE(t->client->log->entries(), QStringList({"03-04-26:01:05p:Msg from BOB\t\r\nBOB> hello\r\nthere\r\n---"}));
        // The entry split at its CRLFs gives 4 lines: the header, "BOB> hello", "there" and "---".
        QCOMPARE(t->readLines(QStringLiteral("logs/logtemp.txt")).size(), 4);
        // The columns run as follows: sortable stamp, shown stamp, direction, display name, head
        // up to ">", the text after "> ", recipient address, answer (empty here), sender address
        // and window title.
        QCOMPARE(t->client->historyfrm->row(0),
                 QStringList({"20260304130512", "03/04/26 01:05 pm", "From", "Bob", "BOB>", "hello\r\nthere", Alice,
                              "", Bob, "Bob Msg 01:05 pm"}));
        QCOMPARE(t->main().pucount, QStringLiteral("9"));
        // An empty cue with Timer3 stopped means the dispatcher drained the queue and then stopped
        // itself.
        QVERIFY(t->main().cue.isEmpty());
        QVERIFY(!t->main().Timer3.isActive());
    }

    void filtering_data()
    {
        // The column logFlushed tells whether logs/logtemp.txt exists afterwards. A well-formed
        // datagram flushes the log even when nothing is shown; the probe and the malformed rows do
        // not.
        QTest::addColumn<QString>("datagram");
        QTest::addColumn<int>("showOwn");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("logFlushed");
        QTest::newRow("own message to all") << Alice + "[ALL]ALICE> (To All) hi" << 0 << false << true;
        QTest::newRow("own message to all with SHOWOWN") << Alice + "[ALL]ALICE> (To All) hi" << 1 << true << true;
        QTest::newRow("to all from another") << Bob + "[ALL]BOB> (To All) hi" << 0 << true << true;
        // A message from self to self stays hidden even with the own-message setting on.
        QTest::newRow("to self by self") << Alice + Alice + "ALICE> me" << 1 << false << true;
        QTest::newRow("to another user") << Bob + Carol + "BOB> psst" << 0 << false << true;
        // Addresses are compared case-sensitively, so a lowercase copy of ALICE's address is not a
        // message to ALICE.
        QTest::newRow("address case counts") << Bob + "[pc1\\alice]BOB> x" << 0 << false << true;
        QTest::newRow("network probe") << " " << 0 << false << false;
        QTest::newRow("empty datagram") << "" << 0 << false << false;
        QTest::newRow("one bracket only") << "[X]abc" << 0 << false << false;
        QTest::newRow("malformed presence") << "***no equals" << 0 << false << false;
    }
    void filtering()
    {
        QFETCH(QString, datagram);
        QFETCH(int, showOwn);
        QFETCH(bool, shown);
        QFETCH(bool, logFlushed);
        auto t = alice();
        // The own-message setting here is myown, which the rows call SHOWOWN.
        t->client->settings->myown->setValue(showOwn);
        t->receive(datagram);
        t->dispatchAll();
        // The check is written as "== 1" so that it fails if a second popup were opened for a
        // single datagram.
        QCOMPARE(shownWindows(*t) == 1, shown);
        QCOMPARE(QFile::exists(t->path(QStringLiteral("logs/logtemp.txt"))), logFlushed);
        QCOMPARE(t->client->log->count(), shown ? 1 : 0);
        QCOMPARE(t->client->historyfrm->rowCount(), shown ? 1 : 0);
        // A client that is not away never answers, whatever arrives.
        QVERIFY(sent().isEmpty());
        QVERIFY(t->main().cue.isEmpty());
    }

    void messageToAllIsMarkedAndTheMarkerClearedOnReuse()
    {
        auto t = alice();
        // With replytoall on, a popup for an [ALL] message gets Check1 ticked, so a reply goes to
        // everyone.
        t->client->settings->replytoall->setValue(1);
        t->receive(Bob + "[ALL]BOB> (To All) meeting");
        t->dispatchAll();
        PopupForm &w = *t->client->popup[0];
        QCOMPARE(w.Label3->text(), QStringLiteral("(Sent to ALL)"));
        QCOMPARE(w.Check1->value(), 1);
        // Releasing slot 0 lets the next message reuse the same PopupForm object. The reference w
        // therefore still names the window shown next.
        Module1::ReleasePopup(*t->client, 0);
        t->receive(Bob + Alice + "BOB> only you");
        t->dispatchAll();
        // Reuse must clear the "(Sent to ALL)" marker left from the previous message.
        QCOMPARE(w.Label3->text(), QString());
        QCOMPARE(w.message->toPlainText(), QStringLiteral("BOB> only you"));
    }

    void unknownSenderShownUnderItsAddress()
    {
        auto t = alice();
        // This sender is not in users.txt, so no display name exists for it.
        t->receive("[PC9\\ZED Q]" + Alice + "hello");
        t->dispatchAll();
        QCOMPARE(t->client->popup[0]->messagefrom->text(), QStringLiteral("[pc9\\zed Q]"));
        // The log keeps the address exactly as received, while the popup shows the form checked
        // above.
        QVERIFY(t->client->log->entries().first().contains(QStringLiteral("Msg from [PC9\\ZED Q]\t")));
        // No "> " in the body: the whole body is the history row's text.
        QCOMPARE(t->client->historyfrm->row(0)[4], QString());
        QCOMPARE(t->client->historyfrm->row(0)[5], QStringLiteral("hello"));
    }

    void awayAnswer()
    {
        auto t = alice();
        t->main().setAway(1);
        t->receive(Bob + Alice + "BOB> are you there?");
        t->dispatchAll();
        // The automatic answer is only queued on the segment until this flush records it in
        // segment.sent.
        segment.flush();
        // The answer is the own address, the asker's address, ":RE: ", the original body, a CRLF,
        // the own name and "> (Auto Resp) ", followed by the away text.
        QCOMPARE(sent(), QStringList({Alice + Bob + ":RE: BOB> are you there?\r\nALICE> (Auto Resp) I'm away from my desk"}));
        QCOMPARE(shownWindows(*t), 0);
        QCOMPARE(t->client->log->count(), 0);
        QCOMPARE(t->client->historyfrm->rowCount(), 1);
        // Columns 2 to 7 of the single row: the direction is "Auto Rep to" and column 7 holds the
        // text sent back.
        QCOMPARE(t->client->historyfrm->row(0).mid(2, 6),
                 QStringList({"Auto Rep to", "Bob", "BOB>", "are you there?", Alice, "I'm away from my desk"}));
    }

    void awayNeverAnswers_data()
    {
        QTest::addColumn<QString>("datagram");
        // The rows here are an automatic answer from another client, the client's own broadcast,
        // and two datagrams whose sender field is not a user address.
        QTest::newRow("an automatic answer") << Bob + Alice + ":RE: ALICE> hi\r\nBOB> (Auto Resp) away";
        QTest::newRow("own message to all") << Alice + "[ALL]ALICE> (To All) hi";
        QTest::newRow("forged sender ALL") << "[ALL]" + Alice + "x";
        QTest::newRow("forged sender unknown") << "[---]" + Alice + "x";
    }
    void awayNeverAnswers()
    {
        QFETCH(QString, datagram);
        auto t = alice();
        // The own-message setting is on, so the own broadcast passes the display filter. Even so,
        // it is neither answered nor recorded while away.
        t->client->settings->myown->setValue(1);
        t->main().setAway(1);
        t->receive(datagram);
        t->dispatchAll();
        segment.flush();
        QVERIFY(sent().isEmpty());
        QCOMPARE(t->client->historyfrm->rowCount(), 0);
    }

    void awayForward_data()
    {
        QTest::addColumn<int>("answerToo");
        QTest::newRow("forward only") << 0;
        QTest::newRow("forward and answer") << 1;
    }
    void awayForward()
    {
        QFETCH(int, answerToo);
        auto t = alice();
        SettingsForm &s = *t->client->settings;
        // The answer text names Carol; the datagram itself is sent to CAROL's address from
        // users.txt.
        s.setAr3temp(QStringLiteral("CAROL"));
        s.autoreply->setValue(answerToo);
        s.autorespond = QStringLiteral("Forward to: Carol");
        t->main().setAway(1);
        t->receive(Bob + Alice + "BOB> lunch?");
        t->dispatchAll();
        segment.flush();
        // The forwarded copy keeps BOB's address as its sender. It is addressed to Carol, and its
        // body carries a "-- Msg auto fwded by ALICE --" line before the original.
        QStringList expected{Bob + Carol + "-- Msg auto fwded by ALICE --\r\nBOB> lunch?"};
        if (answerToo)
            expected << Alice + Bob + ":RE: BOB> lunch?\r\nALICE> (Auto Resp) Forward to: Carol";
        QCOMPARE(sent(), expected);
        HistoryForm &h = *t->client->historyfrm;
        // Row 0 is the arrival, with column 7 holding the away text. Row 1 appears only when an
        // answer went back too.
        QCOMPARE(h.rowCount(), answerToo ? 2 : 1);
        QCOMPARE(h.row(0)[2], QStringLiteral("From"));
        QCOMPARE(h.row(0)[7], QStringLiteral("Forward to: Carol"));
        if (answerToo)
            QCOMPARE(h.row(1)[2], QStringLiteral("Auto Rep to"));
    }

    void autoForwardNeverLoops_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("body");
        QTest::newRow("forward target is this client") << "ALICE" << "BOB> hi";
        QTest::newRow("message was forwarded once already") << "CAROL" << "-- Msg auto fwded by DAN --\r\nBOB> hi";
    }
    void autoForwardNeverLoops()
    {
        QFETCH(QString, target);
        QFETCH(QString, body);
        auto t = alice();
        // Without this entry, the name ALICE would not resolve to an address in ALICE's own list.
        t->main().userlist << Alice + "=ALICE";
        t->client->settings->autorespond = "Forward to: " + target;
        t->main().setAway(1);
        t->receive(Bob + Alice + body);
        t->dispatchAll();
        segment.flush();
        QVERIFY(sent().isEmpty());
        QCOMPARE(t->client->historyfrm->rowCount(), 1);   // the arrival is still recorded
    }

    void twoAwayClientsDoNotAnswerEachOther()
    {
        auto a = alice();
        // A second client on the same segment, with its own host, machine and folder name.
        TestClient b(segment, QStringLiteral("10.0.0.2"), QStringLiteral("PC2"), QStringLiteral("bob"));
        b.start(QStringLiteral("bob"));
        a->main().setAway(1);
        b.main().setAway(1);
        a->main().send(Alice + Bob + "ALICE> hi");
        // The five rounds of delivery and dispatch give the two away clients every chance to
        // answer each other.
        for (int round = 0; round < 5; ++round) {
            segment.flush();
            a->dispatchAll();
            b.dispatchAll();
        }
        segment.flush();
        // Exactly two datagrams are expected: ALICE's message and BOB's single ":RE:" answer.
        // ALICE must not answer that answer.
        QCOMPARE(segment.sent.size(), 2);   // the message and one automatic answer
        QVERIFY(segment.sent[1].text.startsWith(Bob + Alice + ":RE: "));
    }

    void datagramWaitsWhileAModalBoxIsOpen()
    {
        auto t = alice();
        TestClient b(segment, QStringLiteral("10.0.0.2"), QStringLiteral("PC2"), QStringLiteral("bob"));
        b.start(QStringLiteral("bob"));
        FrmMain &m = t->main();
        platform::ScriptedDialogs::Reply reply;
        reply.button = platform::OK;
        // While the box is open, BOB sends a message. The box stays open until that datagram sits
        // in ALICE's cue and Timer3 has not been started.
        reply.onOpen = [&] { b.main().send(Bob + Alice + "BOB> while boxed"); };
        reply.until = [&] { return !m.cue.isEmpty() && m.Timer3.isActive() == false; };
        t->dialogs->push(reply);
        // Setting boxopen makes the receive path queue datagrams without starting the dispatcher.
        m.boxopen = 1;
        t->client->msgBox(QStringLiteral("a box"));
        QCOMPARE(m.cue.size(), 1);            // queued during the box ...
        QCOMPARE(shownWindows(*t), 0);        // ... but not shown
        m.closeModalGuard();
        // Closing the guard starts Timer3, which then displays what was queued during the box.
        QVERIFY(m.Timer3.isActive());
        // This waits on the real timer, so the generous timeout only bounds a hung run.
        QTRY_VERIFY_WITH_TIMEOUT(t->client->popup[0]->isVisible(), 10000);   // the real 120 ms timer
        QVERIFY(m.cue.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m.Timer3.isActive(), 10000);
    }

    void guardHoldsTheDispatcher()
    {
        auto t = alice();
        t->main().boxopen = 1;
        t->receive(Bob + Alice + "BOB> x");
        // The tick is called directly with the guard still set. It must leave the datagram in the
        // cue.
        t->main().Timer3_Timer();
        QCOMPARE(t->main().cue.size(), 1);
        QCOMPARE(shownWindows(*t), 0);
    }

    void fullQueueDropsAndCounts()
    {
        auto t = alice();
        FrmMain &m = t->main();
        m.boxopen = 1;
        // The cue is filled to one below MaxQueue with probe datagrams. The guard keeps the
        // dispatcher from draining them.
        for (int i = 0; i < FrmMain::MaxQueue - 1; ++i)
            m.cue << QStringLiteral(" ");
        TestClient b(segment, QStringLiteral("10.0.0.2"), QStringLiteral("PC2"), QStringLiteral("bob"));
        b.start(QStringLiteral("bob"));
        b.main().send(Bob + Alice + "BOB> first");
        b.main().send(Bob + Alice + "BOB> second");
        segment.flush();
        // "first" takes the last free slot and "second" is dropped. Only the drop counter records
        // the second message.
        QCOMPARE(m.cue.size(), FrmMain::MaxQueue);
        QCOMPARE(m.cueDropped, 1);
        QCOMPARE(m.cue.last(), Bob + Alice + "BOB> first");
        QCOMPARE(m.cuetotal->text(), QString::number(FrmMain::MaxQueue - 1));
    }

    void peerTextIsShownAsPlainText()
    {
        auto t = alice();
        // The display name contains HTML tags.
        t->main().userlist << "[PC5\\HTML]=<B>X</B>";
        t->receive("[PC5\\HTML]" + Alice + "<B>X</B>> <i>hi</i>");
        t->dispatchAll();
        PopupForm &w = *t->client->popup[0];
        // Plain-text format makes the label show the tags literally instead of rendering them.
        QCOMPARE(w.messagefrom->textFormat(), Qt::PlainText);
        QCOMPARE(w.messagefrom->text(), QStringLiteral("<b>x</b>"));
        // The body is shown verbatim, including its markup.
        QCOMPARE(w.message->toPlainText(), QStringLiteral("<B>X</B>> <i>hi</i>"));
    }
};

// The Q_OBJECT class lives in this .cpp file, so the .moc include below is needed for the build.
QTEST_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
