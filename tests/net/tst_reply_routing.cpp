// Three real clients and a listener on the bridge: Dave and Eve both call themselves DAVE, and a
// fourth address announces itself as ALL. Every answer Alice gives (from a message window, from a
// recalled history row, by Forward, and automatically while away) goes to the address the message
// came from, and "All" always reaches everyone; each datagram is checked byte for byte.
#include "netlab.h"

#include <QTest>

namespace {

QString h(const QString &s) { return ClientDriver::hex(s); }

const QString A = QStringLiteral("[PC1\\ALICE]");
const QString D = QStringLiteral("[PC4\\DAVE]");
const QString E = QStringLiteral("[AA\\EVE]");     // sorts before Dave's address
const QString Mal = QStringLiteral("[PC6\\MAL]");
const QString Carol = QStringLiteral("[PC3\\CAROL]");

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

class TestReplyRouting : public QObject {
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
    void answersGoWhereTheMessageCameFrom()
    {
        NetLab lab(4);
        NETLAB_REQUIRE(lab);
        NetPeer listener(lab, lab.host(3));
        wire = &listener;
        QCOMPARE(listener.call("new l"), "ok");
        QCOMPARE(listener.call("bind l 4111"), "ok 4111");

        ClientDriver a(lab, lab.host(0), "PC1", "alice"), d(lab, lab.host(1), "PC4", "dave"),
            e(lab, lab.host(2), "AA", "eve");
        QCOMPARE(a.call("start " + h("alice")), "ok");
        QCOMPARE(d.call("start " + h("dave")), "ok");
        QCOMPARE(e.call("start " + h("dave")), "ok");
        for (ClientDriver *c : {&a, &d, &e})
            QCOMPARE(c->call("idle 20000"), "ok");
        QCOMPARE(a.call("set replytoall 1"), "ok");

        // Mal announces the name ALL, Carol (no client of her own here) her name; then Alice asks
        // again so that every list refills.
        QCOMPARE(a.call("raw " + h("**-" + Mal + "=ALL")), "ok");
        QCOMPARE(a.call("raw " + h("**-" + Carol + "=CAROL")), "ok");
        QCOMPARE(a.call("idle 20000"), "ok");
        QCOMPARE(a.call("raw " + h("***" + A + "=ALICE")), "ok");
        QCOMPARE(a.call("raw " + h("**-" + Mal + "=ALL")), "ok");
        QCOMPARE(a.call("raw " + h("**-" + Carol + "=CAROL")), "ok");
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
        QCOMPARE(a.dump("status"), QStringList({"Message sent to All"}));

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
        QCOMPARE(messages(1), QStringList({D + Carol + "DAVE> Begin forwarded message:\r\nDAVE> pass it on\r\n"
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
                         D + Carol + fwded + "DAVE> are you there",
                         A + D + ":RE: DAVE> are you there" + resp,
                         E + A + "DAVE> me too",
                         E + Carol + fwded + "DAVE> me too",
                         A + E + ":RE: DAVE> me too" + resp,
                         Mal + A + "ALL> and me",
                         Mal + Carol + fwded + "ALL> and me",
                         A + Mal + ":RE: ALL> and me" + resp};
        want.sort();
        QCOMPARE(got, want);
    }
};

QTEST_GUILESS_MAIN(TestReplyRouting)
#include "tst_reply_routing.moc"
