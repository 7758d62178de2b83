// Three real clients on one segment and a listener that sees every datagram: A sends to B, to B
// and C, to all and to a group; B replies. Then two users share a display name and a third
// address calls itself ALL: every answer goes to the address its message came from. Each datagram
// is checked byte for byte; each receiver shows and logs what is its own, nobody else does.
#include "netlab.h"


#include <QTest>

namespace {

QString h(const QString &s) { return ClientDriver::hex(s); }

const QString A = QStringLiteral("[PC1\\ALICE]");
const QString B = QStringLiteral("[PC2\\BOB]");
const QString C = QStringLiteral("[PC3\\CAROL]");
const QString D = QStringLiteral("[PC4\\DAVE]");
const QString E = QStringLiteral("[AA\\EVE]");     // sorts before Dave's address
const QString Mal = QStringLiteral("[PC6\\MAL]");

// The number of the message window that shows this text, or -1.
int windowWith(ClientDriver &d, const QString &text)
{
    for (const QString &p : d.dump("popups"))
        if (p.section(QLatin1Char('|'), 4) == text)
            return p.section(QLatin1Char('|'), 0, 0).toInt();
    return -1;
}

// The index of the history row with this direction and text (column 5), or -1.
int historyRow(ClientDriver &d, const QString &direction, const QString &text)
{
    const QStringList rows = d.dump("history");
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList c = rows[i].split(QLatin1Char('|'));
        if (c.value(2) == direction && c.value(5) == text)
            return i;
    }
    return -1;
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

    // The listener on the clients' listening port, read by messages() from now on.
    void listenWith(NetPeer &listener)
    {
        wire = &listener;
        QCOMPARE(listener.call("new l"), "ok");
        QCOMPARE(listener.call("bind l 4111"), "ok 4111");
    }

    // Starts each client with its display name (the first-run answer) and lets every start's
    // queries be answered.
    static void startAll(const QList<QPair<ClientDriver *, QString>> &clients)
    {
        for (const auto &[client, name] : clients)
            QCOMPARE(client->call("start " + h(name)), "ok");
        for (const auto &entry : clients)
            QCOMPARE(entry.first->call("idle 20000"), "ok");
    }

private slots:
    void sendToOneSeveralAllAndAGroupThenReply()
    {
        NetLab lab(4);
        NETLAB_REQUIRE(lab);
        NetPeer listener(lab, lab.host(3));
        listenWith(listener);

        ClientDriver a(lab, lab.host(0), "PC1", "alice"), b(lab, lab.host(1), "PC2", "bob"),
            c(lab, lab.host(2), "PC3", "carol");
        // Each start's queries are answered by the others; A lists both others.
        startAll({{&a, "alice"}, {&b, "bob"}, {&c, "carol"}});
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(a.dump("users").contains("shown:Bob") && a.dump("users").contains("shown:Carol"), 20000);
        messages();

        // To one user.
        QCOMPARE(a.call("select " + h("Bob")), "ok");
        QCOMPARE(a.call("send " + h("hi bob")), "ok");
        QCOMPARE(messages(1), QStringList({A + B + "ALICE> hi bob"}));
        QTRY_COMPARE_WITH_TIMEOUT(b.shownTexts(), QStringList({"ALICE> hi bob"}), 20000);
        QVERIFY(b.dump("log").last().endsWith("Msg from ALICE\t\r\nALICE> hi bob\r\n---"));
        QVERIFY(a.dump("log").last().endsWith("Msg to   BOB\t\r\nhi bob\r\n---"));
        QVERIFY(c.shownTexts().isEmpty());
        QVERIFY(a.shownTexts().isEmpty());

        // To two users: one datagram each, in list order.
        QCOMPARE(a.call("select " + h("Bob") + "," + h("Carol")), "ok");
        QCOMPARE(a.call("send " + h("hi both")), "ok");
        QCOMPARE(messages(2), QStringList({A + B + "ALICE> hi both", A + C + "ALICE> hi both"}));
        QTRY_COMPARE_WITH_TIMEOUT(c.shownTexts(), QStringList({"ALICE> hi both"}), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(b.shownTexts().size(), 2, 20000);

        // To all: the sender does not show its own (SHOWOWN off).
        QCOMPARE(a.call("all"), "ok");
        QCOMPARE(a.call("send " + h("hi all")), "ok");
        QCOMPARE(messages(1), QStringList({A + "[ALL]ALICE> (To All) hi all"}));
        QTRY_VERIFY_WITH_TIMEOUT(c.shownTexts().contains("ALICE> (To All) hi all"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(b.shownTexts().contains("ALICE> (To All) hi all"), 20000);
        QVERIFY(a.dump("log").last().contains("Msg to   ALL\t"));
        QCOMPARE(a.call("idle 10000"), "ok");
        QVERIFY(a.shownTexts().isEmpty());

        // To a group: the text alone, no name prefix.
        QCOMPARE(a.call("group " + h("Team") + " " + h("BOB") + "," + h("CAROL")), "ok");
        QCOMPARE(a.call("send " + h("team talk")), "ok");
        QCOMPARE(messages(2), QStringList({A + B + "team talk", A + C + "team talk"}));
        QTRY_VERIFY_WITH_TIMEOUT(b.shownTexts().contains("team talk"), 20000);
        QVERIFY(a.dump("log").last().contains("Msg to   TEAM\t"));

        // B replies to the first message it was shown.
        QCOMPARE(b.call("reply 0 " + h("yes, later")), "ok");
        QCOMPARE(messages(1), QStringList({B + A + "ALICE> hi bob\r\nBOB> yes, later"}));
        QTRY_COMPARE_WITH_TIMEOUT(a.shownTexts(), QStringList({"ALICE> hi bob\nBOB> yes, later"}), 20000);
        QCOMPARE(c.call("idle 10000"), "ok");
        QVERIFY(!c.shownTexts().join("\n").contains("yes, later"));
    }

    // Dave and Eve both call themselves DAVE, and a fourth address announces itself as ALL. Every
    // answer Alice gives (from a message window, from a recalled history row, by Forward, and
    // automatically while away) goes to the address the message came from, and "All" always
    // reaches everyone.
    void answersGoWhereTheMessageCameFrom()
    {
        NetLab lab(4);
        NETLAB_REQUIRE(lab);
        NetPeer listener(lab, lab.host(3));
        listenWith(listener);

        ClientDriver a(lab, lab.host(0), "PC1", "alice"), d(lab, lab.host(1), "PC4", "dave"),
            e(lab, lab.host(2), "AA", "eve");
        startAll({{&a, "alice"}, {&d, "dave"}, {&e, "dave"}});
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(a.call("set replytoall 1"), "ok");

        // Mal announces the name ALL, Carol (no client of her own here) her name; then Alice asks
        // again so that every list refills.
        QCOMPARE(a.call("raw " + h("**-" + Mal + "=ALL")), "ok");
        QCOMPARE(a.call("raw " + h("**-" + C + "=CAROL")), "ok");
        QCOMPARE(a.call("idle 20000"), "ok");
        QCOMPARE(a.call("raw " + h("***" + A + "=ALICE")), "ok");
        QCOMPARE(a.call("raw " + h("**-" + Mal + "=ALL")), "ok");
        QCOMPARE(a.call("raw " + h("**-" + C + "=CAROL")), "ok");
        for (ClientDriver *c : {&a, &d, &e})
            QCOMPARE(c->call("idle 20000"), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(a.dump("users").contains("shown:Carol") && a.dump("users").contains("shown:Dave"),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(d.dump("users").contains("shown:Alice"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(e.dump("users").contains("shown:Alice"), 20000);
        const QStringList users = a.dump("users");
        QVERIFY(users.contains(Mal + "=ALL"));
        QVERIFY(users.contains(E + "=DAVE") && users.contains(D + "=DAVE"));
        QVERIFY(!users.contains("shown:All"));
        messages();

        // Dave's private message is answered to Dave, not to the first DAVE of the list.
        QCOMPARE(d.call("select " + h("Alice")), "ok");
        QCOMPARE(d.call("send " + h("hi alice")), "ok");
        QCOMPARE(messages(1), QStringList({D + A + "DAVE> hi alice"}));
        int n = -1;
        QTRY_VERIFY_WITH_TIMEOUT((n = windowWith(a, "DAVE> hi alice")) >= 0, 20000);
        QCOMPARE(a.call(QStringLiteral("answer %1 ").arg(n) + h("yes dave")), "ok");
        QCOMPARE(messages(1), QStringList({A + D + "DAVE> hi alice\r\nALICE> yes dave"}));

        // Eve's message to all, answered with "Reply to All": to everyone, never to Mal.
        QCOMPARE(e.call("all"), "ok");
        QCOMPARE(e.call("send " + h("party at 5")), "ok");
        QCOMPARE(messages(1), QStringList({E + "[ALL]DAVE> (To All) party at 5"}));
        QTRY_VERIFY_WITH_TIMEOUT((n = windowWith(a, "DAVE> (To All) party at 5")) >= 0, 20000);
        QCOMPARE(a.call(QStringLiteral("answer %1 ").arg(n) + h("count me in")), "ok");
        QCOMPARE(messages(1), QStringList({A + "[ALL]DAVE> (To All) party at 5\r\nALICE> count me in"}));

        // Mal's private message is answered to Mal, under its address.
        QCOMPARE(a.call("raw " + h(Mal + A + "ALL> psst")), "ok");
        QCOMPARE(messages(1), QStringList({Mal + A + "ALL> psst"}));
        QTRY_VERIFY_WITH_TIMEOUT((n = windowWith(a, "ALL> psst")) >= 0, 20000);
        QCOMPARE(a.call(QStringLiteral("answer %1 ").arg(n) + h("who is this?")), "ok");
        QCOMPARE(messages(1), QStringList({A + Mal + "ALL> psst\r\nALICE> who is this?"}));

        // The history's row of Dave's message, recalled and answered: to Dave again.
        const int row = historyRow(a, "From", "hi alice");
        QVERIFY(row >= 0);
        QCOMPARE(a.call(QStringLiteral("recall %1 ").arg(row) + h("still on?")), "ok");
        QCOMPARE(messages(1), QStringList({A + D + "DAVE> hi alice\r\nALICE> still on?"}));

        // Dave's message forwarded to Carol carries Dave's address.
        QCOMPARE(d.call("select " + h("Alice")), "ok");
        QCOMPARE(d.call("send " + h("pass it on")), "ok");
        QCOMPARE(messages(1), QStringList({D + A + "DAVE> pass it on"}));
        QTRY_VERIFY_WITH_TIMEOUT((n = windowWith(a, "DAVE> pass it on")) >= 0, 20000);
        QCOMPARE(a.call(QStringLiteral("forward %1 ").arg(n) + h("Carol")), "ok");
        QCOMPARE(messages(1), QStringList({D + C + "DAVE> Begin forwarded message:\r\nDAVE> pass it on\r\n"
                                                       "ALICE> I'm forwarding this to you."}));

        // Away, forwarding to Carol and answering as well: each of Dave, Eve and Mal gets its
        // own answer, and each forward carries its writer's address.
        QCOMPARE(a.call("set autoreply 1"), "ok");
        QCOMPARE(a.call("away " + h("Forward to: Carol")), "ok");
        QCOMPARE(d.call("select " + h("Alice")), "ok");
        QCOMPARE(d.call("send " + h("are you there")), "ok");
        QCOMPARE(e.call("select " + h("Alice")), "ok");
        QCOMPARE(e.call("send " + h("me too")), "ok");
        QCOMPARE(a.call("raw " + h(Mal + A + "ALL> and me")), "ok");
        QCOMPARE(a.call("idle 20000"), "ok");
        const QString fwded = QStringLiteral("-- Msg auto fwded by ALICE --\r\n");
        const QString resp = QStringLiteral("\r\nALICE> (Auto Resp) Forward to: Carol");
        QStringList got = messages(9);
        got.sort();
        QStringList want{D + A + "DAVE> are you there",
                         D + C + fwded + "DAVE> are you there",
                         A + D + ":RE: DAVE> are you there" + resp,
                         E + A + "DAVE> me too",
                         E + C + fwded + "DAVE> me too",
                         A + E + ":RE: DAVE> me too" + resp,
                         Mal + A + "ALL> and me",
                         Mal + C + fwded + "ALL> and me",
                         A + Mal + ":RE: ALL> and me" + resp};
        want.sort();
        QCOMPARE(got, want);
    }
};

QTEST_GUILESS_MAIN(TestSendThree)
#include "tst_send_three.moc"
