// An answer from the history's recall window across three real clients: Alice is away when Bob's
// group message (no "BOB> " head) arrives, so her client answers it by itself and keeps a row that
// names nobody. Back, with Carol highlighted in her users list, Alice double-clicks the row, types
// an answer and clicks Send: it reaches Bob alone; Carol's desktop receives nothing. Every datagram
// is checked byte for byte on the wire.
#include "netlab.h"

#include <QTest>

namespace {

QString h(const QString &s) { return ClientDriver::hex(s); }

const QString A = QStringLiteral("[PC1\\ALICE]");
const QString B = QStringLiteral("[PC2\\BOB]");

}  // namespace

class TestRecallAnswer : public QObject {
    Q_OBJECT

private slots:
    void recalledAutoAnswerReachesItsSenderAlone()
    {
        NetLab lab(4);
        NETLAB_REQUIRE(lab);
        NetPeer wire(lab, lab.host(3));
        QCOMPARE(listenOnClientPort(wire), (QStringList{"ok", "ok 4111"}));
        const auto messages = [&wire](int expected = 0) { return messagesHeard(wire, expected); };

        ClientDriver a(lab, lab.host(0), "PC1", "alice"), b(lab, lab.host(1), "PC2", "bob"),
            c(lab, lab.host(2), "PC3", "carol");
        QCOMPARE(startClients({{&a, "alice"}, {&b, "bob"}, {&c, "carol"}}), QStringList(6, "ok"));
        QTRY_VERIFY_WITH_TIMEOUT(a.dump("users").contains("shown:Bob") && a.dump("users").contains("shown:Carol"),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(b.dump("users").contains("shown:Alice"), 20000);
        messages(0);

        // Away, Alice's client answers Bob's group message by itself.
        QCOMPARE(a.call("away " + h("Out to lunch")), "ok");
        QCOMPARE(b.call("group " + h("TEAM") + " " + h("ALICE")), "ok");
        QCOMPARE(b.call("send " + h("hello team")), "ok");
        QCOMPARE(messages(2), (QStringList{B + A + "hello team", A + B + ":RE: hello team\r\nALICE> (Auto Resp) Out to lunch"}));
        QCOMPARE(a.call("idle 10000"), "ok");
        const QStringList rows = a.dump("history");
        QCOMPARE(rows.size(), 1);
        const QStringList row = rows[0].split(QLatin1Char('|'));
        QCOMPARE(row.value(2), QStringLiteral("Auto Rep to"));
        QCOMPARE(row.value(3), QString());
        QCOMPARE(row.value(8), B);
        QCOMPARE(a.call("away -"), "ok");
        QTRY_COMPARE_WITH_TIMEOUT(b.dump("window 0").value(4),
                                  QStringLiteral(":RE: hello team\r\nALICE> (Auto Resp) Out to lunch"), 20000);
        QCOMPARE(c.call("idle 10000"), "ok");
        QVERIFY(c.shownTexts().isEmpty());

        // Back, Carol highlighted: the recalled row answered with Send goes to Bob alone.
        QCOMPARE(a.call("click users " + h("Carol")), "ok");
        QCOMPARE(a.call("dblclick 0 " + h("see you at two")), "ok");
        QCOMPARE(messages(1), QStringList{A + B + " hello team\r\nALICE> see you at two"});
        QVERIFY(a.dump("log").last().contains("Msg to   BOB\t"));
        QTRY_COMPARE_WITH_TIMEOUT(b.dump("window 1").value(0), QStringLiteral("1"), 20000);
        QCOMPARE(b.dump("window 1").value(4), QStringLiteral(" hello team\r\nALICE> see you at two"));
        QCOMPARE(c.call("idle 10000"), "ok");
        QVERIFY(c.shownTexts().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRecallAnswer)
#include "tst_recall_answer.moc"
