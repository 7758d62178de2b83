// Three real clients on one segment and a listener that sees every datagram: A sends to B, to B
// and C, to all and to a group; B replies. Each datagram is checked byte for byte; each receiver
// shows and logs what is its own, nobody else does.
#include "netlab.h"


#include <QTest>

namespace {

QString h(const QString &s) { return ClientDriver::hex(s); }

const QString A = QStringLiteral("[PC1\\ALICE]");
const QString B = QStringLiteral("[PC2\\BOB]");
const QString C = QStringLiteral("[PC3\\CAROL]");

// The message texts (the last field) of the shown windows.
QStringList shownTexts(ClientDriver &d)
{
    QStringList out;
    for (const QString &p : d.dump("popups"))
        out << p.section(QLatin1Char('|'), 4);
    return out;
}

}  // namespace

class TestSendThree : public QObject {
    Q_OBJECT
    NetPeer *wire = nullptr;

    // The addressed datagrams (presence left out) that reached the listener since the last call.
    QStringList messages(int expected = 0)
    {
        return wire->receiveTexts("l", expected, 3, 20000, [](const QString &text) {
            return !text.startsWith(QLatin1String("***")) && !text.startsWith(QLatin1String("**-"));
        });
    }

private slots:
    void sendToOneSeveralAllAndAGroupThenReply()
    {
        NetLab lab(4);
        NETLAB_REQUIRE(lab);
        NetPeer listener(lab, lab.host(3));
        wire = &listener;
        QCOMPARE(listener.call("new l"), "ok");
        QCOMPARE(listener.call("bind l 4111"), "ok 4111");

        ClientDriver a(lab, lab.host(0), "PC1", "alice"), b(lab, lab.host(1), "PC2", "bob"),
            c(lab, lab.host(2), "PC3", "carol");
        QCOMPARE(a.call("start " + h("alice")), "ok");
        QCOMPARE(b.call("start " + h("bob")), "ok");
        QCOMPARE(c.call("start " + h("carol")), "ok");
        // Each start's queries are answered by the others; A lists both others.
        for (ClientDriver *d : {&a, &b, &c})
            QCOMPARE(d->call("idle 20000"), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(a.dump("users").contains("shown:Bob") && a.dump("users").contains("shown:Carol"), 20000);
        messages();

        // To one user.
        QCOMPARE(a.call("select " + h("Bob")), "ok");
        QCOMPARE(a.call("send " + h("hi bob")), "ok");
        QCOMPARE(messages(1), QStringList({A + B + "ALICE> hi bob"}));
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts(b), QStringList({"ALICE> hi bob"}), 20000);
        QVERIFY(b.dump("log").last().endsWith("Msg from ALICE\t\r\nALICE> hi bob\r\n---"));
        QVERIFY(a.dump("log").last().endsWith("Msg to   BOB\t\r\nhi bob\r\n---"));
        QVERIFY(shownTexts(c).isEmpty());
        QVERIFY(shownTexts(a).isEmpty());

        // To two users: one datagram each, in list order.
        QCOMPARE(a.call("select " + h("Bob") + "," + h("Carol")), "ok");
        QCOMPARE(a.call("send " + h("hi both")), "ok");
        QCOMPARE(messages(2), QStringList({A + B + "ALICE> hi both", A + C + "ALICE> hi both"}));
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts(c), QStringList({"ALICE> hi both"}), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts(b).size(), 2, 20000);

        // To all: the sender does not show its own (SHOWOWN off).
        QCOMPARE(a.call("all"), "ok");
        QCOMPARE(a.call("send " + h("hi all")), "ok");
        QCOMPARE(messages(1), QStringList({A + "[ALL]ALICE> (To All) hi all"}));
        QTRY_VERIFY_WITH_TIMEOUT(shownTexts(c).contains("ALICE> (To All) hi all"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shownTexts(b).contains("ALICE> (To All) hi all"), 20000);
        QVERIFY(a.dump("log").last().contains("Msg to   ALL\t"));
        QCOMPARE(a.call("idle 10000"), "ok");
        QVERIFY(shownTexts(a).isEmpty());

        // To a group: the text alone, no name prefix.
        QCOMPARE(a.call("group " + h("Team") + " " + h("BOB") + "," + h("CAROL")), "ok");
        QCOMPARE(a.call("send " + h("team talk")), "ok");
        QCOMPARE(messages(2), QStringList({A + B + "team talk", A + C + "team talk"}));
        QTRY_VERIFY_WITH_TIMEOUT(shownTexts(b).contains("team talk"), 20000);
        QVERIFY(a.dump("log").last().contains("Msg to   TEAM\t"));

        // B replies to the first message it was shown.
        QCOMPARE(b.call("reply 0 " + h("yes, later")), "ok");
        QCOMPARE(messages(1), QStringList({B + A + "ALICE> hi bob\r\nBOB> yes, later"}));
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts(a), QStringList({"ALICE> hi bob\nBOB> yes, later"}), 20000);
        QCOMPARE(c.call("idle 10000"), "ok");
        QVERIFY(!shownTexts(c).join("\n").contains("yes, later"));
    }
};

QTEST_GUILESS_MAIN(TestSendThree)
#include "tst_send_three.moc"
