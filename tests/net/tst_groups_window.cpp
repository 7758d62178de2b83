// The groups window of a real client used with the mouse, as a user does: one click on a group
// chooses it for "<", Change Name and Delete Group, Save writes groups.txt byte for byte, and a
// message to a group chosen by a click on the groups tab reaches that group's members only. With
// no group highlighted on the groups tab, Send sends nothing; a member whose desktop starts later
// gets the group's messages once it is there. Of two users with one name, the group's member gets
// its messages, the namesake does not.
#include "netlab.h"

#include <QFile>
#include <QTest>

namespace {

QString h(const QString &s) { return ClientDriver::hex(s); }

const QString A = QStringLiteral("[PC1\\ALICE]");
const QString B = QStringLiteral("[PC2\\BOB]");
const QString C = QStringLiteral("[PC3\\CAROL]");

// A groups file: the ten name lines (slot -> name), then the member lines, CR LF after each.
QByteArray groupsFile(const QMap<int, QString> &names, const QStringList &members)
{
    QByteArray out;
    for (int k = 0; k < 10; ++k)
        out += QStringLiteral("[Group%1name  ]=").arg(k + 1, 2, 10, QLatin1Char('0')).toLatin1() +
               names.value(k).toLatin1() + "\r\n";
    for (const QString &line : members)
        out += line.toLatin1() + "\r\n";
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes `bytes` to `path`; false when the file could not be opened.
bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return true;
}

}  // namespace

class TestGroupsWindow : public QObject {
    Q_OBJECT

private slots:
    void oneClickChoosesAGroup()
    {
        NetLab lab(4);
        NETLAB_REQUIRE(lab);
        NetPeer wire(lab, lab.host(3));
        QCOMPARE(listenOnClientPort(wire), (QStringList{"ok", "ok 4111"}));
        const auto messages = [&wire](int expected = 0) { return messagesHeard(wire, expected); };

        ClientDriver a(lab, lab.host(0), "PC1", "alice"), b(lab, lab.host(1), "PC2", "bob"),
            c(lab, lab.host(2), "PC3", "carol");
        const QString groups = a.folder() + QStringLiteral("/groups.txt");
        QVERIFY(putFile(groups, groupsFile({{0, "ACCOUNTING"}, {1, "FRIENDS"}, {2, "SALES"}}, {"[Group01member]=[PC2\\BOB]"})));
        QCOMPARE(startClients({{&a, "alice"}, {&b, "bob"}, {&c, "carol"}}), QStringList(6, "ok"));
        QTRY_VERIFY_WITH_TIMEOUT(a.dump("users").contains("shown:Bob") && a.dump("users").contains("shown:Carol"), 20000);

        // Carol into SALES; FRIENDS renamed.
        QCOMPARE(a.call("tools 4"), "ok");
        QCOMPARE(a.call("click groups " + h("SALES")), "ok");
        QCOMPARE(a.call("click available " + h("CAROL")), "ok");
        QCOMPARE(a.call("press " + h("<")), "ok");
        QCOMPARE(a.call("click groups " + h("FRIENDS")), "ok");
        QCOMPARE(a.call("input " + h("pals")), "ok");
        QCOMPARE(a.call("press " + h("Change Name")), "ok");
        QCOMPARE(a.call("press " + h("Save")), "ok");
        QCOMPARE(fileBytes(groups), groupsFile({{0, "ACCOUNTING"}, {1, "PALS"}, {2, "SALES"}},
                                               {"[Group01member]=[PC2\\BOB]", "[Group03member]=[PC3\\CAROL]"}));

        // A new group with Bob in it; PALS deleted.
        QCOMPARE(a.call("tools 4"), "ok");
        QCOMPARE(a.call("input " + h("team")), "ok");
        QCOMPARE(a.call("press " + h("New Group")), "ok");
        QCOMPARE(a.call("click groups " + h("team")), "ok");
        QCOMPARE(a.call("click available " + h("BOB")), "ok");
        QCOMPARE(a.call("press " + h("<")), "ok");
        QCOMPARE(a.call("click groups " + h("PALS")), "ok");
        QCOMPARE(a.call("press " + h("Delete Group")), "ok");
        QCOMPARE(a.call("press " + h("Save")), "ok");
        QCOMPARE(fileBytes(groups),
                 groupsFile({{0, "ACCOUNTING"}, {2, "SALES"}, {3, "TEAM"}},
                            {"[Group01member]=[PC2\\BOB]", "[Group03member]=[PC3\\CAROL]", "[Group04member]=[PC2\\BOB]"}));

        // SALES clicked on the groups tab: the message goes to Carol, its one member, only.
        messages();
        QCOMPARE(a.call("click grouptab " + h("SALES")), "ok");
        QCOMPARE(a.call("send " + h("sales news")), "ok");
        QCOMPARE(messages(1), QStringList({A + C + "sales news"}));
        QTRY_COMPARE_WITH_TIMEOUT(c.shownTexts(), QStringList({"sales news"}), 20000);
        QCOMPARE(b.call("idle 10000"), "ok");
        QVERIFY(b.shownTexts().isEmpty());
        QVERIFY(a.dump("log").last().contains("Msg to   SALES\t"));
    }

    void sendGoesToTheHighlightedGroupOnly()
    {
        NetLab lab(4);
        NETLAB_REQUIRE(lab);
        NetPeer wire(lab, lab.host(3));
        QCOMPARE(listenOnClientPort(wire), (QStringList{"ok", "ok 4111"}));
        const auto messages = [&wire](int expected = 0) { return messagesHeard(wire, expected); };

        // Alice knows Bob from her users file, not Carol, whose desktop starts later.
        ClientDriver a(lab, lab.host(0), "PC1", "alice"), b(lab, lab.host(1), "PC2", "bob"),
            c(lab, lab.host(2), "PC3", "carol");
        const QString groups = a.folder() + QStringLiteral("/groups.txt");
        const QByteArray groupsBytes =
            groupsFile({{0, "ACCOUNTING"}, {1, "FRIENDS"}, {2, "SALES"}},
                       {"[Group01member]=[PC2\\BOB]", "[Group02member]=[PC2\\BOB]", "[Group03member]=[PC3\\CAROL]"});
        QVERIFY(putFile(groups, groupsBytes));
        QVERIFY(putFile(a.folder() + QStringLiteral("/users.txt"), "[PC2\\BOB]=BOB\r\n"));
        QCOMPARE(startClients({{&a, "alice"}, {&b, "bob"}}), QStringList(4, "ok"));
        QTRY_VERIFY_WITH_TIMEOUT(a.dump("users").contains("shown:Bob"), 20000);
        messages();

        // The focus only passes through the groups list (Shift+Tab from the compose box): Qt
        // makes ACCOUNTING current, nothing is highlighted, and Send sends nothing.
        QCOMPARE(a.call("backtab"), "ok grouptab");
        QCOMPARE(a.call("send " + h("passing through")), "ok");
        QCOMPARE(messages(), QStringList());

        // One click on FRIENDS: Bob gets it. Then the highlight taken off by a Ctrl+click, or by a
        // click on the blank space below the groups: Send sends nothing.
        QCOMPARE(a.call("click grouptab " + h("FRIENDS")), "ok");
        QCOMPARE(a.call("send " + h("friends first")), "ok");
        QCOMPARE(messages(1), QStringList({A + B + "friends first"}));
        QCOMPARE(a.call("click grouptab " + h("FRIENDS") + " ctrl"), "ok");
        QCOMPARE(a.call("send " + h("after ctrl click")), "ok");
        QCOMPARE(a.call("click grouptab " + h("FRIENDS")), "ok");
        QCOMPARE(a.call("blank grouptab"), "ok");
        QCOMPARE(a.call("send " + h("after blank click")), "ok");
        QCOMPARE(messages(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(b.shownTexts(), QStringList({"friends first"}), 20000);

        // Carol's desktop starts: Alice learns her, and SALES's message reaches her.
        QCOMPARE(c.call("start " + h("carol")), "ok");
        QCOMPARE(c.call("idle 20000"), "ok");
        QCOMPARE(a.call("idle 20000"), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(a.dump("users").contains("shown:Carol"), 20000);
        messages();
        QCOMPARE(a.call("click grouptab " + h("SALES")), "ok");
        QCOMPARE(a.call("send " + h("sales news")), "ok");
        QCOMPARE(messages(1), QStringList({A + C + "sales news"}));
        QTRY_COMPARE_WITH_TIMEOUT(c.shownTexts(), QStringList({"sales news"}), 20000);
        QCOMPARE(b.call("idle 5000"), "ok");
        QCOMPARE(b.shownTexts(), QStringList({"friends first"}));

        // The groups window saved unchanged writes the file as it was.
        QCOMPARE(a.call("tools 4"), "ok");
        QCOMPARE(a.call("press " + h("Save")), "ok");
        QCOMPARE(fileBytes(groups), groupsBytes);
    }

    // Two desktops whose users are both called CAROL; ACCOUNTING holds the second. A message to
    // ACCOUNTING reaches her only; the first CAROL, moved in with "<", gets the next one as well.
    void groupMessageReachesTheMemberNotANamesake()
    {
        NetLab lab(4);
        NETLAB_REQUIRE(lab);
        NetPeer wire(lab, lab.host(3));
        QCOMPARE(listenOnClientPort(wire), (QStringList{"ok", "ok 4111"}));
        const auto messages = [&wire](int expected = 0) { return messagesHeard(wire, expected); };

        const QString C2 = QStringLiteral("[PC7\\CAROL2]");
        ClientDriver a(lab, lab.host(0), "PC1", "alice"), c(lab, lab.host(1), "PC3", "carol"),
            c2(lab, lab.host(2), "PC7", "carol2");
        const QString groups = a.folder() + QStringLiteral("/groups.txt");
        const QByteArray groupsBytes = groupsFile({{0, "ACCOUNTING"}}, {"[Group01member]=" + C2});
        QVERIFY(putFile(groups, groupsBytes));
        QVERIFY(putFile(a.folder() + QStringLiteral("/users.txt"), "[PC3\\CAROL]=CAROL\r\n[PC7\\CAROL2]=CAROL\r\n"));
        QCOMPARE(startClients({{&a, "alice"}, {&c, "carol"}, {&c2, "carol"}}), QStringList(6, "ok"));
        QTRY_VERIFY_WITH_TIMEOUT(a.dump("users").contains("shown:Carol"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(c.dump("users").contains("shown:Alice") && c2.dump("users").contains("shown:Alice"),
                                 20000);
        QVERIFY(a.dump("users").contains(C + "=CAROL") && a.dump("users").contains(C2 + "=CAROL"));
        messages();

        // ACCOUNTING clicked on the groups tab: the datagram goes to its member's address.
        QCOMPARE(a.call("click grouptab " + h("ACCOUNTING")), "ok");
        QCOMPARE(a.call("send " + h("month end")), "ok");
        QCOMPARE(messages(1), QStringList({A + C2 + "month end"}));
        QTRY_COMPARE_WITH_TIMEOUT(c2.shownTexts(), QStringList({"month end"}), 20000);
        QCOMPARE(c.call("idle 10000"), "ok");
        QVERIFY(c.shownTexts().isEmpty());

        // Saved unchanged, groups.txt stays byte for byte.
        QCOMPARE(a.call("tools 4"), "ok");
        QCOMPARE(a.call("press " + h("Save")), "ok");
        QCOMPARE(fileBytes(groups), groupsBytes);

        // The other CAROL, the one available, moved into ACCOUNTING: each gets the next message.
        QCOMPARE(a.call("tools 4"), "ok");
        QCOMPARE(a.call("click groups " + h("ACCOUNTING")), "ok");
        QCOMPARE(a.call("click available " + h("CAROL")), "ok");
        QCOMPARE(a.call("press " + h("<")), "ok");
        QCOMPARE(a.call("press " + h("Save")), "ok");
        QCOMPARE(fileBytes(groups), groupsFile({{0, "ACCOUNTING"}}, {"[Group01member]=" + C2, "[Group01member]=" + C}));
        QCOMPARE(a.call("click grouptab " + h("ACCOUNTING")), "ok");
        QCOMPARE(a.call("send " + h("audit friday")), "ok");
        QCOMPARE(messages(2), QStringList({A + C2 + "audit friday", A + C + "audit friday"}));
        QTRY_COMPARE_WITH_TIMEOUT(c.shownTexts(), QStringList({"audit friday"}), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(c2.shownTexts().contains("audit friday"), 20000);
        QCOMPARE(c2.shownTexts().size(), 2);
    }
};

QTEST_MAIN(TestGroupsWindow)
#include "tst_groups_window.moc"
