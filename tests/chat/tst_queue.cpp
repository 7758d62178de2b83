// The chat datagrams on arrival and in the queue processor: which are kept, how they colour, how
// sign-ons, presence replies and sign-offs keep the user list, the sound holding the queue, and the
// sending of typed lines to the ticked users.
#include "testchat.h"

#include "chat/chatprotocol.h"
#include "chat/form2.h"
#include "common/displayname.h"

#include <QTextBlock>
#include <QTimer>
#include <QtTest>

namespace {
const QString Stamp = QStringLiteral("1:05 pm 3/4/26");   // the test clock
const QString OwnLine = QStringLiteral("BOB> Signed On (") + Stamp + QStringLiteral(")");

// Lists users as the processor does.
void addRow(Form1 &f, const QString &name)
{
    auto *row = new QListWidgetItem(name);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Unchecked);
    f.ListView1->addItem(row);
}
}  // namespace

class TestQueue : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // Another host's socket that broadcasts to `port`.
    auto peer(quint16 port = 4113)
    {
        auto socket = segment.host("10.0.0.9")->createUdpSocket();
        socket->remoteHost = "255.255.255.255";
        socket->remotePort = port;
        return socket;
    }

private slots:
    void init() { segment.sent.clear(); }

    void keepsWhatIsForMe_data()
    {
        QTest::addColumn<QString>("datagram");
        QTest::addColumn<QString>("shown");   // empty: dropped
        QTest::newRow("to me") << "BOB}JOHN> hi" << "JOHN> hi";
        QTest::newRow("to me in lower case") << "bob}JOHN> hi" << "JOHN> hi";
        QTest::newRow("to all") << "ALL}JOHN> hi all" << "JOHN> hi all";
        QTest::newRow("own broadcast") << "ALL}BOB> hi" << "";
        QTest::newRow("from me to me") << "BOB}BOB> hi" << "";
        QTest::newRow("for another user") << "JANE}JOHN> hi" << "";
        QTest::newRow("all in lower case") << "all}JOHN> hi" << "";
        QTest::newRow("sender case counts") << "ALL}bob> hi" << "bob> hi";
        QTest::newRow("no brace") << "hello" << "";
        QTest::newRow("no angle") << "ALL}JOHN" << "";
        QTest::newRow("angle before brace") << "A>B}JOHN> hi" << "";
        QTest::newRow("markup stays text") << "ALL}<b>JOHN</b>> <a href='x'>hi</a> &amp;"
                                           << "<b>JOHN</b>> <a href='x'>hi</a> &amp;";
    }
    void keepsWhatIsForMe()
    {
        QFETCH(QString, datagram);
        QFETCH(QString, shown);
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        bob.receive(datagram);
        bob.drain();
        const QStringList expected = shown.isEmpty() ? QStringList{OwnLine} : QStringList{OwnLine, shown};
        QCOMPARE(bob.transcript(), expected);
        QVERIFY(sentTexts(segment).isEmpty());
        QVERIFY(bob.f().que.isEmpty());
        QVERIFY(!bob.f().Timer3.isActive());
        QCOMPARE(bob.f().chattxt->document()->toHtml().contains("<b>JOHN"), false);
    }

    void linesAlternatePurpleAndBlueAndSignOnsCount()
    {
        TestChat bob(segment);
        bob.start("BOB");
        QCOMPARE(bob.lineColour(0), chatcolor::Green);   // the own sign-on line
        bob.receive("ALL}JOHN> one");
        bob.receive("ALL}JOHN> two");
        bob.receive("ALL}JANE> Signed On (" + Stamp + ")");   // not shown, but takes a colour
        bob.receive("ALL}JOHN> three");
        bob.receive("BOB}JANE> four");
        bob.drain();
        QCOMPARE(bob.transcript(), QStringList({OwnLine, "JOHN> one", "JOHN> two", "JOHN> three", "JANE> four"}));
        QCOMPARE(bob.lineColour(1), chatcolor::Purple);
        QCOMPARE(bob.lineColour(2), chatcolor::Blue);
        QCOMPARE(bob.lineColour(3), chatcolor::Blue);
        QCOMPARE(bob.lineColour(4), chatcolor::Purple);
        QVERIFY(!bob.f().chattxt->document()->findBlockByNumber(1).charFormat().font().bold());
    }

    void signOnListsTheNewcomerAndAnswersOnce()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        bob.receive("ALL}JOHN> Signed On (2:05 pm 3/7/09)");
        bob.drain();
        QCOMPARE(bob.f().users(), QStringList({"JOHN"}));
        QCOMPARE(bob.f().ListView1->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(sentTexts(segment), QStringList({"JOHN}BOB> |~\\%"}));
        QCOMPARE(segment.sent.first().toPort, 4113);
        QCOMPARE(segment.sent.first().fromPort, 4114);
        QCOMPARE(bob.transcript(), QStringList({OwnLine}));

        // Listed already: no second answer.
        bob.receive("ALL}JOHN> Signed On (2:06 pm 3/7/09)");
        bob.drain();
        QCOMPARE(sentTexts(segment).size(), 1);
        QCOMPARE(bob.f().users(), QStringList({"JOHN"}));
    }

    void presenceReplyListsTheAnswerer()
    {
        TestChat john(segment);
        john.startQuiet(segment, "JOHN");
        john.receive("JOHN}BOB> |~\\%");
        john.drain();
        QCOMPARE(john.f().users(), QStringList({"BOB"}));
        QCOMPARE(sentTexts(segment), QStringList({"BOB}JOHN> |~\\%"}));
        QCOMPARE(john.transcript().size(), 1);
    }

    void userLookUpIsByWholeNameIgnoringCase_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("replies");
        QTest::newRow("a longer name") << "JOHNNY" << QStringList{"JOHN", "JOHNNY"} << 1;
        QTest::newRow("a shorter name") << "JO" << QStringList{"JO", "JOHN"} << 1;
        QTest::newRow("the same name in lower case") << "john" << QStringList{"john"} << 0;
    }
    void userLookUpIsByWholeNameIgnoringCase()
    {
        QFETCH(QString, listed);
        QFETCH(QStringList, after);
        QFETCH(int, replies);
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        addRow(bob.f(), listed);
        bob.receive("ALL}JOHN> Signed On (" + Stamp + ")");
        bob.drain();
        QCOMPARE(bob.f().users(), after);
        QCOMPARE(sentTexts(segment).size(), replies);
    }

    void signOffDropsTheUserInRedSilently()
    {
        TestChat bob(segment);
        bob.start("BOB");
        addRow(bob.f(), "JOHN");
        addRow(bob.f(), "JANE");
        bob.f().show();
        bob.f().setWindowState(Qt::WindowMinimized);
        bob.receive("ALL}JOHN> Signed Off (2:07 pm 3/7/09)");
        bob.drain();
        QCOMPARE(bob.f().users(), QStringList({"JANE"}));
        QCOMPARE(bob.transcript().last(), "JOHN> Signed Off (2:07 pm 3/7/09)");
        QCOMPARE(bob.lineColour(1), chatcolor::Red);
        QVERIFY(bob.sound->played.isEmpty());
        QVERIFY(bob.f().windowState() & Qt::WindowMinimized);
    }

    void chatLineSoundsAndRestores_data()
    {
        QTest::addColumn<bool>("soundOn");
        QTest::addColumn<bool>("popUp");
        QTest::newRow("both on") << true << true;
        QTest::newRow("sound only") << true << false;
        QTest::newRow("pop up only") << false << true;
    }
    void chatLineSoundsAndRestores()
    {
        QFETCH(bool, soundOn);
        QFETCH(bool, popUp);
        TestChat bob(segment);
        bob.start("BOB");
        bob.f().Check1->setChecked(soundOn);
        bob.f().Check2->setChecked(popUp);
        bob.f().setWindowState(Qt::WindowMinimized);
        bob.receive("BOB}JOHN> hi");
        bob.drain();
        QCOMPARE(bob.sound->played, soundOn ? QStringList{bob.path("chat.wav")} : QStringList());
        QCOMPARE(bool(bob.f().windowState() & Qt::WindowMinimized), !popUp);
    }

    void soundHoldsTheQueueUntilItHasPlayed()
    {
        TestChat bob(segment);
        bob.start("BOB");
        bob.sound->hold = true;
        bob.receive("BOB}JOHN> one");
        bob.receive("BOB}JOHN> two");
        bob.f().Timer3_Timer();
        QCOMPARE(bob.f().que, QStringList({"BOB}JOHN> two"}));
        QVERIFY(bob.f().soundPlaying);
        QVERIFY(!bob.f().Timer3.isActive());
        // A tick or an arrival meanwhile takes nothing; the event loop is free.
        bob.f().Timer3_Timer();
        bob.f().SckUDP_DataArrival(0);
        QCOMPARE(bob.f().que.size(), 1);
        QVERIFY(!bob.f().Timer3.isActive());

        bob.sound->release();
        QVERIFY(!bob.f().soundPlaying);
        QVERIFY(bob.f().Timer3.isActive());
        QTRY_VERIFY_WITH_TIMEOUT(bob.sound->waiting.size() == 1, 10000);
        QCOMPARE(bob.transcript().last(), "JOHN> two");
        bob.sound->release();
        QTRY_VERIFY_WITH_TIMEOUT(!bob.f().Timer3.isActive(), 10000);
    }

    void aPlayerThatNeverEndsHoldsTheQueueOnlyForAWhile()
    {
        TestChat bob(segment);
        bob.start("BOB");
        bob.sound->hold = true;
        bob.f().soundLimitMs = 50;
        bob.receive("BOB}JOHN> one");
        bob.receive("BOB}JOHN> two");
        bob.f().Timer3_Timer();
        QTRY_COMPARE_WITH_TIMEOUT(bob.transcript().last(), QStringLiteral("JOHN> two"), 10000);
        // The late end of the first sound does not cut the second one's wait short.
        bob.sound->waiting.first()();
        QVERIFY(bob.f().soundPlaying);
    }

    void arrivalQueuesFromThreeCharacters()
    {
        TestChat bob(segment);
        bob.start("B");
        segment.flush();
        bob.drain();
        bob.f().Check4 = 1;   // keep the processor out of it
        auto sender = peer();
        // With a name of one letter, three characters make a line for the user.
        for (const char *text : {"ab", "", "B}>", "B}JOHN> hi"})
            sender->sendData(QString::fromLatin1(text));
        segment.flush();
        QCOMPARE(bob.f().que, QStringList({"B}>", "B}JOHN> hi"}));
        QVERIFY(!bob.f().Timer3.isActive());
    }

    void aFullQueueDropsWhatArrives()
    {
        TestChat bob(segment);
        bob.start("BOB");
        segment.flush();
        bob.f().Check4 = 1;
        bob.f().que.clear();
        for (int i = 0; i < Form1::MaxQueue; ++i)
            bob.f().que << "x";
        auto sender = peer();
        sender->sendData("BOB}JOHN> late");
        segment.flush();
        QCOMPARE(bob.f().que.size(), Form1::MaxQueue);
        QCOMPARE(bob.f().que.last(), QStringLiteral("x"));
    }

    // Datagrams of 60 KB fill the queue up to its byte cap; what comes beyond is dropped, and
    // the room comes back as the queue drains.
    void aQueueFullOfBytesDropsWhatArrives()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        bob.f().Check1->setChecked(false);
        bob.f().Check4 = 1;
        auto sender = peer();
        const QString big = "BOB}EVE> " + QString(60000 - 9, 'x');
        const int fit = int(Form1::MaxQueueBytes / Form1::queuedBytes(big));
        for (int i = 0; i < fit + 10; ++i)
            sender->sendData(big);
        segment.flush();
        QCOMPARE(bob.f().que.size(), fit);
        QVERIFY(bob.f().queBytes <= Form1::MaxQueueBytes);
        bob.f().Check4 = 0;
        bob.drain();
        QCOMPARE(bob.f().queBytes, 0);
        sender->sendData("BOB}EVE> after");
        segment.flush();
        QCOMPARE(bob.f().que, QStringList{"BOB}EVE> after"});
    }

    // Nothing reads the sending socket: what peers send to its port is not kept.
    void theSendingSocketKeepsNothing()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        auto sender = peer(4114);
        for (int i = 0; i < 50; ++i)
            sender->sendData(QString(60000, 'x'));
        segment.flush();
        QCOMPARE(bob.f().SckUDP1->pendingCount(), 0);
        QVERIFY(bob.f().que.isEmpty());
        // It still sends.
        bob.f().GlyphButton1_Click();
        segment.flush();
        QCOMPARE(sentTexts(segment).size(), 2 + 50);
    }

    // A sender's name that cannot stand as one row, or is longer than a display name may be, is
    // neither listed nor answered.
    void oddSenderNamesAreNotListed_data()
    {
        QTest::addColumn<QString>("datagram");
        QTest::newRow("empty sign-on") << "ALL}> Signed On (" + Stamp + ")";
        QTest::newRow("blank sign-on") << "ALL}   > Signed On (" + Stamp + ")";
        QTest::newRow("CR LF in a sign-on") << "ALL}JO\r\nHN> Signed On (" + Stamp + ")";
        QTest::newRow("LF in a presence reply") << "BOB}JO\nHN> |~\\%";
        QTest::newRow("empty presence reply") << "BOB}> |~\\%";
        QTest::newRow("NUL") << "ALL}" + QString(QChar(0)) + "> Signed On (" + Stamp + ")";
        QTest::newRow("a tab and a letter") << "ALL}\tA> Signed On (" + Stamp + ")";
        QTest::newRow("control characters only") << "BOB}\x01\x1f> |~\\%";
        QTest::newRow("257 characters") << "ALL}" + QString(257, 'N') + "> Signed On (" + Stamp + ")";
        // Its answer, "ALL}EVE}BOB> ...", would read as a reply to everyone from "EVE}BOB".
        QTest::newRow("a brace in a presence reply") << "ALL}ALL}EVE> |~\\%";
        QTest::newRow("a brace in a sign-on") << "ALL}EVE}X> Signed On (" + Stamp + ")";
    }
    void oddSenderNamesAreNotListed()
    {
        QFETCH(QString, datagram);
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        bob.receive(datagram);
        bob.drain();
        segment.flush();
        QVERIFY(bob.f().users().isEmpty());
        QVERIFY(sentTexts(segment).isEmpty());
        QCOMPARE(bob.transcript(), QStringList{OwnLine});
    }

    // Past MaxUsers rows a new name is neither listed nor answered, so that one line to All Users
    // sends at most MaxUsers datagrams; a row freed by a sign-off takes the next newcomer.
    void theUserListIsBounded()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        bob.f().Check1->setChecked(false);
        const int n = Form1::MaxUsers;
        for (int i = 0; i < n + 20; ++i)
            bob.receive(QStringLiteral("ALL}U%1> Signed On (%2)").arg(i).arg(Stamp));
        bob.drain();
        QStringList first;
        for (int i = 0; i < n; ++i)
            first << QStringLiteral("U%1").arg(i);
        QStringList users = bob.f().users();
        users.sort();
        first.sort();
        QCOMPARE(users, first);
        QCOMPARE(sentTexts(segment).size(), n);

        segment.sent.clear();
        QTest::mouseClick(bob.f().Check3, Qt::LeftButton);   // All Users
        QCOMPARE(bob.f().tickedUsers().size(), n);
        QTest::keyClicks(bob.f().typedtxt, "hello");
        QTest::keyClick(bob.f().typedtxt, Qt::Key_Return);
        QCOMPARE(sentTexts(segment).size(), n);
        QCOMPARE(sentTexts(segment).first(), "U0}BOB> hello");

        segment.sent.clear();
        const QString longest(common::MaxDisplayNameLength, 'L');
        bob.receive("ALL}U0> Signed Off (" + Stamp + ")");
        bob.receive("ALL}" + longest + "> Signed On (" + Stamp + ")");
        bob.receive("ALL}LATE> Signed On (" + Stamp + ")");
        bob.drain();
        QCOMPARE(bob.f().users().size(), n);
        QVERIFY(bob.f().users().contains(longest));
        QVERIFY(!bob.f().users().contains("U0"));
        QCOMPARE(sentTexts(segment), QStringList{longest + "}BOB> |~\\%"});
    }

    // What the processor would only drop does not wait in the queue: lines for another name, the
    // own broadcasts heard back, and sign-ons and presence replies that can list nobody new.
    void arrivalDropsWhatCanChangeNothing_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("arriving");
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("after");   // the list once the queue is processed
        const QString onJohn = "ALL}JOHN> Signed On (" + Stamp + ")", offJohn = "ALL}JOHN> Signed Off (" + Stamp + ")";
        const QString onJane = "ALL}JANE> Signed On (" + Stamp + ")";
        QTest::newRow("a line for another name") << QStringList{} << QStringList{"JANE}JOHN> hi"} << QStringList{}
                                                 << QStringList{};
        QTest::newRow("an own line heard back") << QStringList{} << QStringList{"ALL}BOB> hi"} << QStringList{}
                                                << QStringList{};
        QTest::newRow("an own presence reply heard back")
            << QStringList{} << QStringList{"JOHN}BOB> |~\\%"} << QStringList{} << QStringList{};
        QTest::newRow("a listed name signs on again, in other letters")
            << QStringList{"JOHN"} << QStringList{"ALL}john> Signed On (" + Stamp + ")"} << QStringList{}
            << QStringList{"JOHN"};
        QTest::newRow("a listed name answers") << QStringList{"JOHN"} << QStringList{"BOB}JOHN> |~\\%"}
                                               << QStringList{} << QStringList{"JOHN"};
        QTest::newRow("a newcomer twice") << QStringList{} << QStringList{onJohn, onJohn, "BOB}JOHN> |~\\%"}
                                          << QStringList{onJohn} << QStringList{"JOHN"};
        QTest::newRow("a name that does not show") << QStringList{} << QStringList{"ALL}\t> Signed On (" + Stamp + ")"}
                                                   << QStringList{} << QStringList{};
        QTest::newRow("kept: a line for me, a sign-off, a newcomer")
            << QStringList{"JOHN"} << QStringList{"BOB}JOHN> hi", offJohn, onJane}
            << QStringList{"BOB}JOHN> hi", offJohn, onJane} << QStringList{"JANE"};
        QTest::newRow("kept: a listed name signs off and on again")
            << QStringList{"JOHN"} << QStringList{offJohn, onJohn, onJohn} << QStringList{offJohn, onJohn, onJohn}
            << QStringList{"JOHN"};
        QTest::newRow("kept: on again after its queued sign-off")
            << QStringList{} << QStringList{onJohn, offJohn, onJohn} << QStringList{onJohn, offJohn, onJohn}
            << QStringList{"JOHN"};
    }
    void arrivalDropsWhatCanChangeNothing()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, arriving);
        QFETCH(QStringList, queued);
        QFETCH(QStringList, after);
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        for (const QString &name : listed)
            addRow(bob.f(), name);
        bob.f().Check4 = 1;   // the queue waits
        auto sender = peer();
        for (const QString &d : arriving)
            sender->sendData(d);
        segment.flush();
        QCOMPARE(bob.f().que, queued);
        bob.f().Check4 = 0;
        bob.drain();
        QCOMPARE(bob.f().users(), after);
    }

    // A sign-on dropped on arrival still takes its turn in the colours, at its place in the queue.
    void aDroppedSignOnKeepsItsTurnInTheColours()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        bob.f().Check1->setChecked(false);
        addRow(bob.f(), "JOHN");
        auto sender = peer();
        const QString onJohn = "ALL}JOHN> Signed On (" + Stamp + ")";
        bob.f().Check4 = 1;
        for (const QString &d : {QStringLiteral("BOB}JOHN> one"), onJohn, QStringLiteral("BOB}JOHN> two"), onJohn})
            sender->sendData(d);
        segment.flush();
        QCOMPARE(bob.f().que, QStringList({"BOB}JOHN> one", "BOB}JOHN> two"}));
        bob.f().Check4 = 0;
        bob.drain();
        // With the queue empty the turn is taken at once.
        sender->sendData(onJohn);
        sender->sendData("BOB}JOHN> three");
        segment.flush();
        bob.drain();
        // one, a sign-on, two, a sign-on, a sign-on, three: purple, blue, purple, blue, purple, blue.
        QCOMPARE(bob.transcript(), QStringList({OwnLine, "JOHN> one", "JOHN> two", "JOHN> three"}));
        QCOMPARE(bob.lineColour(1), chatcolor::Purple);
        QCOMPARE(bob.lineColour(2), chatcolor::Purple);
        QCOMPARE(bob.lineColour(3), chatcolor::Blue);
    }

    // A flood of new names: arrival keeps only as many as the list can still take, so that a line
    // behind them waits that many ticks at most; while a queued sign-off may free a row, newcomers
    // are kept.
    void aFloodOfNewNamesQueuesWhatTheListCanTake()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        bob.f().Check1->setChecked(false);
        auto sender = peer();
        auto on = [](const QString &name) { return "ALL}" + name + "> Signed On (" + Stamp + ")"; };
        bob.f().Check4 = 1;
        for (int i = 0; i < 2000; ++i)
            sender->sendData(on(QStringLiteral("U%1").arg(i)));
        sender->sendData("BOB}JOHN> hi");
        segment.flush();
        QCOMPARE(bob.f().que.size(), Form1::MaxUsers + 1);
        QCOMPARE(bob.f().que.last(), "BOB}JOHN> hi");
        bob.f().Check4 = 0;
        bob.drain();
        QCOMPARE(bob.f().users().size(), Form1::MaxUsers);

        TestChat jim(segment, "10.0.0.2");
        jim.startQuiet(segment, "JIM");
        jim.f().userBound = 3;
        addRow(jim.f(), "JOHN");
        jim.f().Check4 = 1;
        for (const char *name : {"A", "B", "C", "D"})
            sender->sendData(on(name));
        sender->sendData("ALL}JOHN> Signed Off (" + Stamp + ")");
        for (const char *name : {"E", "F", "G"})
            sender->sendData(on(name));
        segment.flush();
        QCOMPARE(jim.f().que, QStringList({on("A"), on("B"), "ALL}JOHN> Signed Off (" + Stamp + ")", on("E"), on("F"),
                                           on("G")}));
        jim.f().Check4 = 0;
        jim.drain();
        QCOMPARE(jim.f().users(), QStringList({"A", "B", "E"}));
    }

    // A line that arrived for the old name while Setup renames the user is still shown, and so is
    // one for the old name that arrives before Setup is closed; the own broadcast is not.
    void aLineQueuedForTheOldNameSurvivesARename()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        bob.f().Check1->setChecked(false);
        auto sender = peer();
        QTimer::singleShot(0, [&] {
            sender->sendData("BOB}JOHN> for bob");
            sender->sendData("ALL}BOB> bob's own broadcast");
            segment.flush();
            bob.dialogs->pushText("jane");
            bob.chat->form2().changename_Click();
            QCOMPARE(bob.f().myname, "JANE");
            segment.flush();   // the old name's sign-off comes back
            sender->sendData("BOB}JOHN> too late for bob");
            sender->sendData("JANE}JOHN> for jane");
            segment.flush();
            bob.chat->form2().GlyphButton1_Click();
        });
        bob.f().setup_Click();   // Setup is open: the queue waits
        bob.drain();
        const QStringList lines = bob.transcript();
        QVERIFY2(lines.contains("JOHN> for bob"), qPrintable(lines.join('|')));
        QVERIFY(lines.contains("JOHN> for jane"));
        QVERIFY(!lines.contains("BOB> bob's own broadcast"));
        QVERIFY(lines.contains("JOHN> too late for bob"));
        QVERIFY(bob.f().arrivalNames.isEmpty());
    }

    // Setup open: lines for the name held then and for the name taken there reach the user, from
    // before the rename and after it, in the order they came and in their colour turn; lines for
    // other names and the own broadcasts do not, and once Setup is closed the old name is another
    // user's. Without a rename, a line for another name that waited takes no turn.
    void linesForEitherNameSurviveARenameInSetup_data()
    {
        QTest::addColumn<QString>("rename");   // the answer at "Change My Name"; empty: no rename
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("BEN renames to BENNY")
            << "benny" << QStringList{"ANN> for ben", "ANN> for benny", "ANN> to all", "ANN> later for ben",
                                      "ANN> later for benny", "ANN> after for benny", "ANN> last"};
        QTest::newRow("BEN renames to BENNY and back")
            << "benny,ben" << QStringList{"ANN> for ben", "ANN> for benny", "ANN> to all", "ANN> later for ben",
                                          "ANN> later for benny", "ANN> after for ben", "ANN> last"};
        QTest::newRow("no rename") << "" << QStringList{"ANN> for ben", "ANN> to all", "ANN> later for ben",
                                                         "ANN> after for ben", "ANN> last"};
    }
    void linesForEitherNameSurviveARenameInSetup()
    {
        QFETCH(QString, rename);
        QFETCH(QStringList, shown);
        TestChat ben(segment);
        ben.startQuiet(segment, "BEN");
        ben.f().Check1->setChecked(false);
        addRow(ben.f(), "ANN");
        auto sender = peer();
        QTimer::singleShot(0, [&] {
            QCOMPARE(ben.f().Check4, 1);
            for (const char *d : {"BEN}ANN> for ben", "BENNY}ANN> for benny", "JIM}ANN> for jim", "ALL}BEN> own",
                                  "ALL}ANN> to all"})
                sender->sendData(d);
            segment.flush();
            for (const QString &name : rename.split(',', Qt::SkipEmptyParts)) {
                ben.dialogs->pushText(name);
                ben.chat->form2().changename_Click();
            }
            segment.flush();   // the old names' sign-offs come back
            for (const char *d : {"BEN}ANN> later for ben", "BENNY}ANN> later for benny", "JIM}ANN> later for jim"})
                sender->sendData(d);
            segment.flush();
            ben.chat->form2().GlyphButton1_Click();
        });
        ben.f().setup_Click();
        QVERIFY(ben.f().setupNames == nullptr);
        segment.flush();   // Close's sign-off and sign-on under the name kept, and ANN is gone
        for (const char *d : {"BEN}ANN> after for ben", "BENNY}ANN> after for benny", "ALL}ANN> last"})
            sender->sendData(d);
        segment.flush();
        QTRY_VERIFY_WITH_TIMEOUT(ben.f().que.isEmpty(), 10000);
        QVERIFY(ben.f().arrivalNames.isEmpty());

        // The own sign-offs of the names left (red) are not chat lines.
        QStringList lines;
        QList<int> colours;
        const QStringList transcript = ben.transcript();
        for (int i = 1; i < transcript.size(); ++i) {
            if (transcript[i].contains("> Signed Off ("))
                continue;
            lines << transcript[i];
            colours << ben.lineColour(i);
        }
        QCOMPARE(lines, shown);
        // Each line accepted turns the colour; so does each sign-off heard, shown in red.
        int turn = 0;
        for (int i = 1, k = 0; i < transcript.size(); ++i) {
            ++turn;
            if (transcript[i].contains("> Signed Off ("))
                continue;
            QCOMPARE(colours[k++], turn % 2 ? chatcolor::Purple : chatcolor::Blue);
        }
    }

    // While Setup is open, lines for other names wait in at most half the queue: a busy segment
    // never crowds out a line for the user.
    void linesForOtherNamesTakeAtMostHalfTheQueueInSetup()
    {
        TestChat ben(segment);
        ben.startQuiet(segment, "BEN");
        ben.f().Check1->setChecked(false);
        auto sender = peer();
        int waiting = -1;
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < Form1::MaxQueue; ++i)
                sender->sendData(QStringLiteral("JIM}EVE> %1").arg(i));
            sender->sendData("BEN}EVE> mine");
            segment.flush();
            waiting = int(ben.f().que.size());
            ben.chat->form2().GlyphButton1_Click();
        });
        ben.f().setup_Click();
        QCOMPARE(waiting, Form1::MaxQueue / 2 + 1);
        QCOMPARE(ben.f().que.last(), "BEN}EVE> mine");
        ben.drain();
        QCOMPARE(ben.transcript().mid(1), QStringList{"EVE> mine"});
        QCOMPARE(ben.lineColour(1), chatcolor::Purple);
    }

    // Find Users pressed while lines wait in the queue: the list empties and refills from the
    // answers, and the lines after it keep the turn that each accepted datagram takes, those
    // dropped on arrival included.
    void findUsersWithDatagramsQueuedKeepsTheColourTurn()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        addRow(bob.f(), "JOHN");
        addRow(bob.f(), "JANE");
        bob.sound->hold = true;   // the first line's sound holds the queue
        auto sender = peer();
        const QString onJohn = "ALL}JOHN> Signed On (" + Stamp + ")";
        for (const QString &d : {QStringLiteral("BOB}JOHN> one"), QStringLiteral("BOB}JANE> two"), onJohn,
                                 QStringLiteral("BOB}JOHN> |~\\%"), QStringLiteral("BOB}JANE> three")})
            sender->sendData(d);
        segment.flush();
        QTRY_VERIFY_WITH_TIMEOUT(bob.f().soundPlaying, 10000);
        QVERIFY(!bob.f().que.isEmpty());
        QTest::mouseClick(bob.f().GlyphButton1, Qt::LeftButton);   // Find Users
        QVERIFY(bob.f().users().isEmpty());
        segment.flush();   // the own sign-off and sign-on come back
        for (const QString &d : {QStringLiteral("BOB}JOHN> |~\\%"), QStringLiteral("BOB}JANE> |~\\%"),
                                 QStringLiteral("BOB}JANE> |~\\%"), QStringLiteral("BOB}JOHN> four"),
                                 QStringLiteral("ALL}JANE> five")})
            sender->sendData(d);
        segment.flush();
        bob.sound->hold = false;
        bob.sound->release();
        QTRY_VERIFY_WITH_TIMEOUT(bob.f().que.isEmpty() && !bob.f().soundPlaying, 10000);
        bob.sound->release();
        QCOMPARE(bob.f().users(), QStringList({"JANE", "JOHN"}));
        QCOMPARE(bob.transcript(), QStringList({OwnLine, "JOHN> one", "JANE> two", "JANE> three", "JOHN> four",
                                                "JANE> five"}));
        // one, two, a sign-on, a reply, three, three replies, four, five.
        const QList<int> turns{1, 2, 5, 9, 10};
        for (int i = 0; i < turns.size(); ++i)
            QCOMPARE(bob.lineColour(i + 1), turns[i] % 2 ? chatcolor::Purple : chatcolor::Blue);
    }

    // A sign-on or presence reply of a name listed (or queued to be) when it arrives lists nobody
    // then; but Find Users pressed before its place in the queue is reached empties the list, and
    // at its place it lists the name again and answers it, in the order the datagrams came.
    void findUsersBeforeASignOnsPlaceListsItsSenderAgain_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("arriving");   // the first line's sound holds the queue
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("answers");    // sent after Find Users's sign-off and sign-on
        const QString onJohn = "ALL}JOHN> Signed On (" + Stamp + ")";
        QTest::newRow("behind a line")
            << QStringList{"JOHN", "JANE"}
            << QStringList{"BOB}JOHN> one", onJohn, "BOB}JANE> |~\\%", "BOB}JOHN> two"}
            << QStringList{"JANE", "JOHN"} << QStringList{"JOHN}BOB> |~\\%", "JANE}BOB> |~\\%"};
        QTest::newRow("after the last line")
            << QStringList{"JOHN", "JANE"} << QStringList{"BOB}JOHN> one", "BOB}JANE> |~\\%", onJohn}
            << QStringList{"JANE", "JOHN"} << QStringList{"JANE}BOB> |~\\%", "JOHN}BOB> |~\\%"};
        QTest::newRow("in other letters, once")
            << QStringList{"JOHN"}
            << QStringList{"BOB}JOHN> one", "ALL}john> Signed On (" + Stamp + ")", onJohn, "BOB}JOHN> two", onJohn}
            << QStringList{"john"} << QStringList{"john}BOB> |~\\%"};
        QTest::newRow("queued to be listed")
            << QStringList{} << QStringList{onJohn, "BOB}JOHN> one", onJohn, "BOB}JOHN> two"}
            << QStringList{"JOHN"} << QStringList{"JOHN}BOB> |~\\%"};
    }
    void findUsersBeforeASignOnsPlaceListsItsSenderAgain()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, arriving);
        QFETCH(QStringList, users);
        QFETCH(QStringList, answers);
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        for (const QString &name : listed)
            addRow(bob.f(), name);
        bob.sound->hold = true;
        auto sender = peer();
        for (const QString &d : arriving)
            sender->sendData(d);
        segment.flush();
        QTRY_VERIFY_WITH_TIMEOUT(bob.f().soundPlaying, 10000);
        QTest::mouseClick(bob.f().GlyphButton1, Qt::LeftButton);   // Find Users
        QVERIFY(bob.f().users().isEmpty());
        const qsizetype clicked = segment.sent.size();
        segment.flush();   // the own sign-off and sign-on come back
        bob.sound->hold = false;
        bob.sound->release();
        QTRY_VERIFY_WITH_TIMEOUT(bob.f().que.isEmpty() && !bob.f().soundPlaying, 10000);
        QCOMPARE(bob.f().users(), users);
        QCOMPARE(sentTexts(segment).mid(clicked), answers);
        // one, the datagrams after it, two: each takes its turn.
        const QStringList lines = bob.transcript();
        for (int i = 1; i < lines.size(); ++i) {
            const int turn = int(arriving.indexOf("BOB}JOHN> " + lines[i].mid(6))) + 1;
            QCOMPARE(bob.lineColour(i), turn % 2 ? chatcolor::Purple : chatcolor::Blue);
        }
    }

    // A flood of new names while the list is full waits in no queue; Find Users pressed before
    // their place lists the first ones as far as the list takes them, as if each had waited.
    void findUsersBeforeAFloodOfNamesListsAsManyAsTheListTakes()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        bob.f().Check1->setChecked(false);
        bob.f().userBound = 3;
        for (const char *name : {"JOHN", "JANE", "JIM"})
            addRow(bob.f(), name);
        auto sender = peer();
        bob.f().Check4 = 1;   // the queue waits
        for (int i = 0; i < 2000; ++i)
            sender->sendData(QStringLiteral("ALL}U%1> Signed On (").arg(i) + Stamp + ")");
        sender->sendData("BOB}JOHN> hi");
        segment.flush();
        QCOMPARE(bob.f().que, QStringList{"BOB}JOHN> hi"});
        QTest::mouseClick(bob.f().GlyphButton1, Qt::LeftButton);   // Find Users
        const qsizetype clicked = segment.sent.size();
        bob.f().Check4 = 0;
        bob.drain();
        QCOMPARE(bob.f().users(), QStringList({"U0", "U1", "U2"}));
        QCOMPARE(sentTexts(segment).mid(clicked), QStringList({"U0}BOB> |~\\%", "U1}BOB> |~\\%", "U2}BOB> |~\\%"}));
        // 2,000 sign-ons, then the line.
        QCOMPARE(bob.transcript().mid(1), QStringList{"JOHN> hi"});
        QCOMPARE(bob.lineColour(1), chatcolor::Purple);
    }

    void aDatagramThatFailsIsDroppedAndTheNextTaken()
    {
        TestChat bob(segment, "10.0.0.5");
        bob.start("BOB");
        segment.setOffline("10.0.0.5", true);   // the presence reply cannot be sent
        bob.receive("ALL}JOHN> Signed On (" + Stamp + ")");
        bob.receive("BOB}JOHN> still here");
        bob.drain();
        segment.setOffline("10.0.0.5", false);
        QCOMPARE(bob.transcript().last(), "JOHN> still here");
        QVERIFY(bob.f().que.isEmpty());
    }

    void processorWaitsWhileSettingsAreOpen()
    {
        TestChat bob(segment);
        bob.start("BOB");
        segment.flush();
        bob.drain();
        bob.f().Check4 = 1;
        bob.receive("BOB}JOHN> hi");
        bob.f().SckUDP_DataArrival(0);
        QVERIFY(!bob.f().Timer3.isActive());
        bob.f().Timer3.start();
        bob.f().Timer3_Timer();
        QVERIFY(!bob.f().Timer3.isActive());
        QCOMPARE(bob.f().que.size(), 1);
    }

    void sendsOneLineAPerTickedRowAndEchoesOnce()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        for (const char *n : {"JANE", "JIM", "JOHN"})
            addRow(bob.f(), n);
        bob.f().ListView1->item(0)->setCheckState(Qt::Checked);
        bob.f().ListView1->item(2)->setCheckState(Qt::Checked);
        bob.f().typedtxt->setPlainText("lunch at noon?");
        bob.f().cmdSend_Click();
        QCOMPARE(sentTexts(segment), QStringList({"JANE}BOB> lunch at noon?", "JOHN}BOB> lunch at noon?"}));
        QCOMPARE(bob.transcript(), QStringList({OwnLine, "BOB> lunch at noon?"}));
        QCOMPARE(bob.lineColour(1), chatcolor::Black);
        QVERIFY(bob.f().typedtxt->toPlainText().isEmpty());
        QCOMPARE(bob.f().Text1, QString::number(bob.f().transcriptLength()));

        bob.f().typedtxt->setPlainText("see you");
        bob.f().cmdSend_Click();
        QCOMPARE(bob.transcript(), QStringList({OwnLine, "BOB> lunch at noon?", "BOB> see you"}));
    }

    void nothingToSendOrNobodyTicked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("nobody ticked") << "hello" << false << QStringList();
        QTest::newRow("empty input") << "" << true << QStringList();
        // The code page cannot carry it: the others would read "?".
        QTest::newRow("outside the code page")
            << QStringLiteral("Łódź Ω") << true
            << QStringList({"The message cannot contain the character \"Ł\".\r\n"
                            "Only Western European (Windows-1252) characters can be used."});
    }
    void nothingToSendOrNobodyTicked()
    {
        QFETCH(QString, typed);
        QFETCH(bool, tick);
        QFETCH(QStringList, boxes);
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        addRow(bob.f(), "JOHN");
        bob.f().ListView1->item(0)->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
        bob.f().typedtxt->setPlainText(typed);
        bob.f().cmdSend_Click();
        QVERIFY(segment.sent.isEmpty());
        QCOMPARE(bob.f().typedtxt->toPlainText(), typed);
        QCOMPARE(bob.f().typedtxt->textCursor().position(), typed.size());
        QCOMPARE(bob.transcript(), QStringList({OwnLine}));
        QCOMPARE(bob.dialogs->texts(), boxes);
    }

    void aFailedSendKeepsTheLine()
    {
        TestChat bob(segment, "10.0.0.5");
        bob.start("BOB");
        addRow(bob.f(), "JOHN");
        bob.f().ListView1->item(0)->setCheckState(Qt::Checked);
        bob.f().typedtxt->setPlainText("hello");
        segment.setOffline("10.0.0.5", true);
        bob.f().cmdSend_Click();
        segment.setOffline("10.0.0.5", false);
        QCOMPARE(bob.dialogs->texts().last(), "Error :No route to host.\r\nError #10065");
        QCOMPARE(bob.f().typedtxt->toPlainText(), "hello");
        QCOMPARE(bob.transcript(), QStringList({OwnLine}));
    }

    void enterSendsAndControlEnterBreaksTheLine()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        addRow(bob.f(), "JOHN");
        bob.f().ListView1->item(0)->setCheckState(Qt::Checked);
        QTest::keyClicks(bob.f().typedtxt, "two");
        QTest::keyClick(bob.f().typedtxt, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(bob.f().typedtxt, "lines");
        QVERIFY(segment.sent.isEmpty());
        QTest::keyClick(bob.f().typedtxt, Qt::Key_Return);
        QCOMPARE(sentTexts(segment), QStringList({"JOHN}BOB> two\r\nlines"}));
        QVERIFY(bob.f().typedtxt->toPlainText().isEmpty());
        QCOMPARE(bob.transcript(), QStringList({OwnLine, "BOB> two", "lines"}));
    }

    void allUsersTicksAndClearsEveryRow()
    {
        TestChat bob(segment);
        bob.start("BOB");
        for (const char *n : {"JANE", "JOHN"})
            addRow(bob.f(), n);
        bob.f().Check3->setChecked(true);
        QCOMPARE(bob.f().tickedUsers(), QStringList({"JANE", "JOHN"}));
        bob.f().Check3->setChecked(false);
        QVERIFY(bob.f().tickedUsers().isEmpty());
    }

    // The length counts each line break as CR LF, two characters.
    void transcriptIsTrimmedBeyond20000Characters_data()
    {
        QTest::addColumn<int>("lines");    // lines of 100 characters before the one that arrives
        QTest::addColumn<int>("length");   // the transcript's length after it arrived
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("head");
        QTest::newRow("20000 stays") << 0 << 20000 << 20000 << "JOHN> ";
        QTest::newRow("20001 loses 1000") << 0 << 20001 << 19001 << "aaa";
        QTest::newRow("many lines, 20000 stay") << 199 << 20000 << 20000 << "L000";
        QTest::newRow("many lines, 20001 lose ten") << 199 << 20001 << 19001 << "L010";
        // A long line goes as many thousands as it takes, in one tick.
        QTest::newRow("a 60 KB line") << 0 << 60008 << 19008 << "aaa";
        QTest::newRow("many lines, then a 60 KB line") << 199 << 80000 << 20000 << "aaa";
    }
    void transcriptIsTrimmedBeyond20000Characters()
    {
        QFETCH(int, lines);
        QFETCH(int, length);
        QFETCH(int, after);
        QFETCH(QString, head);
        TestChat bob(segment);
        bob.start("BOB");
        bob.f().GlyphButton2_Click();
        QCOMPARE(bob.f().Text1, QStringLiteral("0"));
        for (int i = 0; i < lines; ++i)
            bob.f().appendTranscript(QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')) + QString(94, 'a') + "\r\n",
                                     chatcolor::Black);
        QCOMPARE(bob.f().transcriptLength(), lines * 100);
        // A line arrives that brings the transcript to the length ("JOHN> ", the text, CR LF).
        const QString body = QString(length - lines * 100 - 8, QLatin1Char('a'));
        bob.receive("BOB}JOHN> " + body);
        bob.drain();
        QCOMPARE(bob.f().transcriptLength(), after);
        QVERIFY2(bob.f().chattxt->toPlainText().startsWith(head), qPrintable(bob.f().chattxt->toPlainText().left(20)));
        // Nothing of what left the transcript is kept for an undo.
        QCOMPARE(bob.f().chattxt->document()->availableUndoSteps(), 0);
    }

    // Long lines one after another: the transcript never ends a tick beyond the bound.
    void longLinesKeepTheTranscriptBounded()
    {
        TestChat bob(segment);
        bob.startQuiet(segment, "BOB");
        bob.f().Check1->setChecked(false);
        for (int i = 0; i < 12; ++i) {
            bob.receive("ALL}EVE> " + QString(60000 + i * 731, QChar(u'a' + i % 26)));
            bob.drain();
            QVERIFY2(bob.f().transcriptLength() <= Form1::MaxTranscript, qPrintable(QString::number(i)));
            QCOMPARE(bob.f().Text1, QString::number(bob.f().transcriptLength()));
        }
        // A short line after them trims again when it passes the bound.
        const int before = bob.f().transcriptLength();
        bob.receive("ALL}EVE> " + QString(Form1::MaxTranscript - before + 1, 'z'));
        bob.drain();
        QVERIFY(bob.f().transcriptLength() <= Form1::MaxTranscript);
    }
};

QTEST_MAIN(TestQueue)
#include "tst_queue.moc"
