// Arrival: what the receive queue takes, what it drops at once because dispatching it could change
// nothing, and its bounds by count and by bytes.
#include "testclient.h"

#include "core/module1.h"
#include "windows/logform.h"
#include "windows/settingsform.h"

#include <QFile>
#include <QtTest>

namespace {
// Alice is the own address of a default TestClient: computer PC1, user alice, in upper case.
const QString Alice = QStringLiteral("[PC1\\ALICE]");
const QString Bob = QStringLiteral("[PC2\\BOB]");
const QString Carol = QStringLiteral("[PC3\\CAROL]");
const QString Dave = QStringLiteral("[PC4\\DAVE]");
}  // namespace

class TestArrival : public QObject {
    Q_OBJECT

    // ALICE on `segment`, knowing the users given; nothing recorded on the segment yet.
    static std::unique_ptr<TestClient> alice(platform::MemorySegment &segment, const QStringList &users)
    {
        // Every test here builds its client through this helper.
        auto t = std::make_unique<TestClient>(segment);
        t->writeLines(QStringLiteral("users.txt"), users);
        t->start(QStringLiteral("alice"));
        // The file is removed after start has read it, so users.txt later holds only what
        // dispatching writes.
        QFile::remove(t->path(QStringLiteral("users.txt")));
        // Start-up's own broadcasts are forgotten here, so sentBy sees only what the test itself
        // causes.
        segment.sent.clear();
        return t;
    }
    // A peer socket on the segment that sends to the listening port.
    static std::unique_ptr<platform::UdpSocket> peer(platform::MemorySegment &segment)
    {
        static std::vector<std::unique_ptr<platform::Network>> hosts;
        hosts.push_back(segment.host(QStringLiteral("10.0.0.%1").arg(hosts.size() + 50)));
        auto s = hosts.back()->createUdpSocket();
        // Broadcasts from port 4112 to port 4111, the default ports start binds, so the peer looks
        // like another client.
        s->remoteHost = QStringLiteral("255.255.255.255");
        s->remotePort = 4111;
        s->localPort = 4112;
        s->bind();
        return s;
    }
    static QStringList sentBy(const platform::MemorySegment &segment, const QString &host)
    {
        QStringList out;
        for (const auto &s : segment.sent)
            if (s.from == host)
                out << s.text;
        return out;
    }

private slots:
    void repeatedReplies_data()
    {
        QTest::addColumn<QStringList>("datagrams");
        // Indices into datagrams of the entries the queue should discard as they arrive.
        QTest::addColumn<QList<int>>("dropped");   // positions dropped at arrival
        const QString bob = "**-" + Bob + "=BOB";
        const QString carol = "**-" + Carol + "=CAROL";
        QTest::newRow("two identical replies") << QStringList{bob, bob} << QList<int>{1};
        QTest::newRow("three identical replies") << QStringList{bob, bob, bob} << QList<int>{1, 2};
        // A difference in letter case makes the reply count as new, so nothing is dropped.
        QTest::newRow("same reply in another letter case") << QStringList{bob, "**-[pc2\\bob]=bob"} << QList<int>{};
        QTest::newRow("sign-off between") << QStringList{bob, "-**" + Bob + "=BOB", bob} << QList<int>{};
        QTest::newRow("rename between") << QStringList{bob, "**-" + Bob + "=ROBERT", bob} << QList<int>{};
        // Index 2 follows the rename and is kept. Index 3 repeats index 2 with nothing between
        // them, so it is dropped.
        QTest::newRow("rename and back, then again")
            << QStringList{bob, "**-" + Bob + "=ROBERT", bob, bob} << QList<int>{3};
        QTest::newRow("query between") << QStringList{bob, "***" + Bob + "=BOB", bob} << QList<int>{};
        QTest::newRow("queries are never dropped") << QStringList{"***" + Bob + "=BOB", "***" + Bob + "=BOB"} << QList<int>{};
        // Only another address's reply stands between each repeat and its earlier copy, so indices
        // 2 and 3 are both dropped.
        QTest::newRow("another address between") << QStringList{bob, carol, bob, carol} << QList<int>{2, 3};
        QTest::newRow("replies of different addresses") << QStringList{bob, carol} << QList<int>{};
        // DAVE is listed under the name BOB: his sign-off takes "Bob" off the list, and so does
        // his new name; the second reply of BOB shows it again.
        QTest::newRow("sign-off of another user of the same name between")
            << QStringList{bob, "-**" + Dave + "=BOB", bob} << QList<int>{};
        QTest::newRow("another user leaving the same name between")
            << QStringList{bob, "**-" + Dave + "=DAVID", bob} << QList<int>{};
        // A query from an unknown user does not make BOB's repeated reply count again, so index 2
        // is dropped.
        QTest::newRow("a new user between") << QStringList{bob, "***[PC9\\ED]=ED", bob} << QList<int>{2};
        QTest::newRow("new user's replies") << QStringList{"**-[PC9\\ED]=ED", "**-[PC9\\ED]=ED"} << QList<int>{1};
        QTest::newRow("own replies") << QStringList{"**-" + Alice + "=ALICE", "**-" + Alice + "=ALICE"} << QList<int>{1};
    }
    // The replies dropped at arrival change nothing: directory, users file, visible list and the
    // answers sent end as they do when every datagram is dispatched.
    void repeatedReplies()
    {
        QFETCH(QStringList, datagrams);
        QFETCH(QList<int>, dropped);
        // DAVE is listed under the same name as BOB, which the same-name rows rely on.
        const QStringList users{Bob + "=BOB", Carol + "=CAROL", Dave + "=BOB"};

        platform::MemorySegment segment;
        auto t = alice(segment, users);
        FrmMain &m = t->main();
        // While boxopen is set nothing is dispatched, so after the flush cue holds exactly what
        // arrival kept.
        m.boxopen = 1;   // collect everything first
        auto s = peer(segment);
        for (const QString &d : datagrams)
            s->sendData(d);
        segment.flush();
        QStringList queued;
        // The expected queue is the datagrams minus the dropped indices, in order. For example,
        // {bob, bob, bob} with {1, 2} leaves {bob}.
        for (int i = 0; i < datagrams.size(); ++i)
            if (!dropped.contains(i))
                queued << datagrams[i];
        QCOMPARE(m.cue, queued);
        // Every dropped datagram is counted in cueRepeats.
        QCOMPARE(m.cueRepeats, int(dropped.size()));
        // Must be cleared before settle. Otherwise dispatchAll returns at once and settle never
        // finishes.
        m.boxopen = 0;
        // Each client ends with its own answers back and dispatched, whenever the other starts.
        t->settle(segment);

        // The reference client takes every datagram through receive, which bypasses arrival, so it
        // dispatches all of them on a segment of its own.
        platform::MemorySegment other;
        auto ref = alice(other, users);
        for (const QString &d : datagrams)
            ref->receive(d);
        ref->settle(other);

        QCOMPARE(m.userlist, ref->main().userlist);
        QCOMPARE(t->readBytes(QStringLiteral("users.txt")), ref->readBytes(QStringLiteral("users.txt")));
        QCOMPARE(shownUsers(m), shownUsers(ref->main()));
        QCOMPARE(sentBy(segment, QStringLiteral("10.0.0.1")), sentBy(other, QStringLiteral("10.0.0.1")));
        QCOMPARE(m.statustext->text(), ref->main().statustext->text());
    }

    void datagramsThatChangeNothingAreNotQueued_data()
    {
        QTest::addColumn<QString>("datagram");
        QTest::addColumn<bool>("queued");
        QTest::newRow("to this user") << Bob + Alice + "BOB> hi" << true;
        QTest::newRow("to all") << Bob + "[ALL]BOB> (To All) hi" << true;
        QTest::newRow("own message to all") << Alice + "[ALL]ALICE> (To All) hi" << true;
        QTest::newRow("query") << "***" + Bob + "=BOB" << true;
        QTest::newRow("sign-off") << "-**" + Bob + "=BOB" << true;
        QTest::newRow("to another user") << Bob + Carol + "BOB> psst" << false;
        QTest::newRow("from this user to another") << Alice + Bob + "ALICE> hi" << false;
        QTest::newRow("to this user by this user") << Alice + Alice + "ALICE> me" << false;
        // A lower-case recipient address does not match Alice, so the datagram is not taken.
        QTest::newRow("address case counts") << Bob + "[pc1\\alice]BOB> x" << false;
        QTest::newRow("network probe") << " " << false;
        QTest::newRow("empty datagram") << "" << false;
        QTest::newRow("one bracket only") << "[X]abc" << false;
        QTest::newRow("presence without equals sign") << "***no equals" << false;
        QTest::newRow("presence with a bad address") << "**-PC2\\BOB=BOB" << false;
        // "[" plus 255 characters plus "]" makes 257 characters, one over the bound. The next row
        // makes exactly 256.
        QTest::newRow("address of 257 characters") << "***[" + QString(255, 'A') + "]=X" << false;
        QTest::newRow("address of 256 characters") << "***[" + QString(254, 'A') + "]=X" << true;
        // Names are bounded the same way: 256 characters are taken and 257 are refused.
        QTest::newRow("name of 257 characters") << "***" + Bob + "=" + QString(257, 'N') << false;
        QTest::newRow("name of 256 characters") << "***" + Bob + "=" + QString(256, 'N') << true;
    }
    void datagramsThatChangeNothingAreNotQueued()
    {
        QFETCH(QString, datagram);
        QFETCH(bool, queued);
        platform::MemorySegment segment;
        auto t = alice(segment, {Bob + "=BOB"});
        FrmMain &m = t->main();
        m.boxopen = 1;
        peer(segment)->sendData(datagram);
        segment.flush();
        // Each datagram lands in exactly one of cue and cueIgnored.
        QCOMPARE(m.cue.size(), queued ? 1 : 0);
        QCOMPARE(m.cueIgnored, queued ? 0 : 1);
        // The test expects Timer3 idle even when the datagram was queued, because boxopen is set.
        QCOMPARE(m.Timer3.isActive(), false);
    }

    // A message for this client behind thousands for others waits only behind what concerns it.
    void messageForThisUserPassesMessagesForOthers()
    {
        platform::MemorySegment segment;
        auto t = alice(segment, {Bob + "=BOB"});
        FrmMain &m = t->main();
        auto s = peer(segment);
        // None of these 500 datagrams concerns Alice, so none of them takes a place in the queue.
        for (int i = 0; i < 500; ++i)
            s->sendData(Bob + Carol + QStringLiteral("BOB> %1").arg(i));
        s->sendData(Bob + Alice + "BOB> for alice");
        segment.flush();
        QCOMPARE(m.cue, QStringList({Bob + Alice + "BOB> for alice"}));
        // A single dispatcher call hands the message on, and the log gains one entry.
        m.Timer3_Timer();
        QCOMPARE(t->client->log->count(), 1);
        QVERIFY(m.cue.isEmpty());
    }

    void queueIsBoundedByBytes()
    {
        platform::MemorySegment segment;
        auto t = alice(segment, {Bob + "=BOB"});
        FrmMain &m = t->main();
        m.boxopen = 1;
        auto s = peer(segment);
        // Each datagram is addressed to Alice, so it is eligible for the queue, and only the byte
        // bound can refuse it.
        const QString big = Bob + Alice + QString(60000, 'x');
        // The queue is preset so exactly two of these fit. The third would pass MaxQueueBytes, so
        // it is refused and counted in cueDropped.
        m.cueBytes = FrmMain::MaxQueueBytes - 2 * FrmMain::queuedBytes(big);   // as if full but for two of them
        for (int i = 0; i < 3; ++i)
            s->sendData(big);
        segment.flush();
        QCOMPARE(m.cue.size(), 2);
        QCOMPARE(m.cueDropped, 1);
        // What leaves the queue makes room again.
        m.boxopen = 0;
        // One dispatch takes an entry off the queue and frees its bytes, so the fourth datagram
        // fits and cueDropped stays at 1.
        m.Timer3_Timer();
        s->sendData(big);
        segment.flush();
        QCOMPARE(m.cue.size(), 2);
        QCOMPARE(m.cueDropped, 1);
        t->dispatchAll();
        // If the count were only decremented, it would end at the preset MaxQueueBytes minus two
        // datagrams. This check requires the count to be 0 once the queue is empty.
        QCOMPARE(m.cueBytes, 0);
    }

    void dispatcherTimerIsPrecise()
    {
        platform::MemorySegment segment;
        TestClient t(segment);
        // The 120 ms interval is the delay settle exists to avoid waiting on.
        QCOMPARE(t.main().Timer3.interval(), 120);
        QCOMPARE(t.main().Timer3.timerType(), Qt::PreciseTimer);
    }
};

QTEST_MAIN(TestArrival)
#include "tst_arrival.moc"
