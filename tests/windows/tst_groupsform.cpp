// The groups window and groups.txt: the default file, reading a mixed file, new groups and their
// slots, renaming, deleting, moving members, Save and Cancel, and the Tools menu's modal guard.
#include "testclient.h"
#include "tests/common/uppercases.h"
#include "tests/support/clicks.h"

#include "core/menuform.h"
#include "windows/groupsform.h"
#include "platform/codec.h"

#include <QFile>
#include <QFontInfo>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

namespace {

QString entry(const QString &name, int slot)
{
    return name + QString(30, QLatin1Char(' ')) + QString::number(slot);
}

QString fixture(const QString &name)
{
    return qEnvironmentVariable("TAVIX_TEST_DATA") + QLatin1Char('/') + name;
}

// The ten name lines of a file with these groups (slot -> name), free slots as bare tags.
QStringList nameLines(const QMap<int, QString> &names)
{
    QStringList out;
    for (int k = 0; k < 10; ++k)
        out << GroupsForm::nameTag(k) + names.value(k);
    return out;
}

}  // namespace

class TestGroupsForm : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // A client that knows BOB and CAROL, with this groups file (the default when empty).
    std::unique_ptr<TestClient> client(const QStringList &groupsFile = {})
    {
        auto t = std::make_unique<TestClient>(segment);
        t->main().userlist = QStringList{"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL"};
        t->main().allusers->addItems({"Bob", "Carol"});
        if (!groupsFile.isEmpty())
            t->writeLines(QStringLiteral("groups.txt"), groupsFile);
        t->client->groups->loadgroups_Click();
        return t;
    }

    // A started client ALICE with this users file and groups file, its main window shown.
    std::unique_ptr<TestClient> started(const QStringList &usersFile, const QStringList &groupsFile)
    {
        auto t = std::make_unique<TestClient>(segment);
        t->writeLines(QStringLiteral("users.txt"), usersFile);
        t->writeLines(QStringLiteral("groups.txt"), groupsFile);
        t->start(QStringLiteral("ALICE"));
        t->client->groups->loadgroups_Click();   // as the start-up reads it, after the users
        t->main().show();
        if (!QTest::qWaitForWindowExposed(&t->main()))
            qWarning("main window not exposed");
        return t;
    }

    // The group of this name clicked on the groups tab, a text typed and the Send button clicked.
    static void sendToGroup(TestClient &t, const QString &name, const QString &text)
    {
        FrmMain &m = t.main();
        clickTab(m.SSTab1, 1);
        const int row = int(itemTexts(m.List1).indexOf(entry(name, slotOf(m.List1, name))));
        QVERIFY2(row >= 0, qPrintable(name));
        clickRow(m.List1, row);
        QTest::keyClicks(m.messagetext, text);
        QTest::mouseClick(m.sendbtn, Qt::LeftButton);
    }
    static int slotOf(const QListWidget *list, const QString &name)
    {
        for (const QString &text : itemTexts(list))
            if (GroupsForm::groupEntryName(text) == name)
                return text.right(1).toInt();
        return -1;
    }

private slots:
    void missingFileIsCreatedWithTheDefaults()
    {
        auto t = client();
        const QByteArray expected = "[Group01name  ]=ACCOUNTING\r\n[Group02name  ]=FRIENDS\r\n[Group03name  ]=SALES\r\n"
                                    "[Group04name  ]=\r\n[Group05name  ]=\r\n[Group06name  ]=\r\n[Group07name  ]=\r\n"
                                    "[Group08name  ]=\r\n[Group09name  ]=\r\n[Group10name  ]=\r\n\r\n";
        QCOMPARE(t->readBytes(QStringLiteral("groups.txt")), expected);
        const QStringList groups = {entry("ACCOUNTING", 0), entry("FRIENDS", 1), entry("SALES", 2)};
        QCOMPARE(itemTexts(t->client->groups->List1), groups);
        QCOMPARE(itemTexts(t->main().List1), groups);
        QCOMPARE(t->client->groups->usedgroups, QStringList({"1", "1", "1", "0", "0", "0", "0", "0", "0", "0"}));
    }

    void mixedFileIsReadAndWrittenBack()
    {
        // Members before their name line, an unknown address, members of a free slot, a name with
        // a comma, a stray line and an eleventh slot.
        TestClient t(segment);
        t.main().userlist = QStringList{"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL"};
        QVERIFY(QFile::copy(fixture(QStringLiteral("groups_mixed.txt")), t.path(QStringLiteral("groups.txt"))));
        GroupsForm &g = *t.client->groups;
        g.loadgroups_Click();
        QCOMPARE(itemTexts(g.List1), QStringList({entry("ACCOUNTING", 0), entry("SALES, EAST", 4)}));
        QCOMPARE(itemTexts(t.main().List1), itemTexts(g.List1));
        QCOMPARE(g.group[0].names(), QStringList({"BOB", "not found"}));
        QCOMPARE(g.group[1].names(), QStringList({"CAROL"}));
        QCOMPARE(g.group[4].names(), QStringList({"CAROL"}));
        QCOMPARE(itemTexts(g.group[0].view), g.group[0].names());
        QCOMPARE(g.usedgroups.value(1), QStringLiteral("0"));

        g.savegroups_Click();
        // The unknown member keeps its address; the free slot's members are dropped.
        QCOMPARE(t.readLines(QStringLiteral("groups.txt")),
                 nameLines({{0, "ACCOUNTING"}, {4, "SALES, EAST"}})
                     << "[Group01member]=[PC2\\BOB]" << "[Group01member]=[PC9\\GONE]"
                     << "[Group05member]=[PC3\\CAROL]");
        QVERIFY(t.readBytes(QStringLiteral("groups.txt")).endsWith("[Group05member]=[PC3\\CAROL]\r\n"));
    }

    void namesKeepEveryLetterOfTheCodePage_data()
    {
        // Names and addresses are upper-cased letter by letter within the code page: a letter
        // without an upper case there (the micro sign, the sharp s) stays as it is.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("saved");
        QTest::newRow("micro sign in a group name")
            << QStringLiteral("[Group01name  ]=\u00b5 team") << QStringLiteral("[Group01name  ]=\u00b5 TEAM");
        QTest::newRow("sharp s in a group name")
            << QStringLiteral("[Group01name  ]=stra\u00dfe") << QStringLiteral("[Group01name  ]=STRA\u00dfE");
        QTest::newRow("y with diaeresis in a group name")
            << QStringLiteral("[Group01name  ]=\u00ffes") << QStringLiteral("[Group01name  ]=\u0178ES");
        QTest::newRow("sharp s and micro sign in a member's address")
            << QStringLiteral("[Group02member]=[pc9\\j\u00fcrgen\u00df\u00b5]")
            << QStringLiteral("[Group02member]=[PC9\\J\u00dcRGEN\u00df\u00b5]");
    }
    void namesKeepEveryLetterOfTheCodePage()
    {
        QFETCH(QString, line);
        QFETCH(QString, saved);
        auto t = client(nameLines({{1, QStringLiteral("OTHER")}}) << line);
        GroupsForm &g = *t->client->groups;
        g.savegroups_Click();
        g.loadgroups_Click();
        g.savegroups_Click();
        QVERIFY(t->readLines(QStringLiteral("groups.txt")).contains(saved));
    }

    void membersKeepTheirAddressWhenTwoUsersShareAName()
    {
        // Two users called JOHN: each member is written back under the address it was read with,
        // not under the first JOHN's; a JOHN known by name only takes the first.
        auto t = client(nameLines({{0, "TEAM"}, {1, "OTHERS"}}) << "[Group01member]=[PC5\\JOHN]"
                                                                << "[Group01member]=[PC2\\BOB]");
        t->main().userlist = QStringList{"[PC4\\JOHN]=JOHN", "[PC2\\BOB]=BOB", "[PC5\\JOHN]=JOHN"};
        GroupsForm &g = *t->client->groups;
        g.loadgroups_Click();
        QCOMPARE(g.group[0].names(), QStringList({"BOB", "JOHN"}));
        g.group[1].add(QStringLiteral("JOHN"));
        g.savegroups_Click();
        QCOMPARE(t->readLines(QStringLiteral("groups.txt")).mid(10),
                 QStringList({"[Group01member]=[PC2\\BOB]", "[Group01member]=[PC5\\JOHN]",
                              "[Group02member]=[PC4\\JOHN]"}));
    }

    // Two users called CAROL; ACCOUNTING holds the second of them. A message to ACCOUNTING, sent
    // or answered to the group from a message window, goes to the member's address, never to
    // the first CAROL of the user list; the other CAROL, moved in with "<", goes under her own.
    void groupMessageGoesToTheMembersAddress_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("addOther");   // the other CAROL moved into ACCOUNTING first
        QTest::addColumn<QStringList>("members");   // groups.txt's member lines afterwards
        QTest::addColumn<QString>("sentTo");
        const QString member = QStringLiteral("[Group01member]=[PC7\\CAROL2]");
        QTest::newRow("Send") << "send" << false << QStringList{member} << "[PC7\\CAROL2]";
        QTest::newRow("reply to the group") << "reply" << false << QStringList{member} << "[PC7\\CAROL2]";
        QTest::newRow("the other CAROL added, Send")
            << "send" << true << QStringList{member, "[Group01member]=[PC3\\CAROL]"} << "[PC7\\CAROL2], [PC3\\CAROL]";
        QTest::newRow("the other CAROL added, reply")
            << "reply" << true << QStringList{member, "[Group01member]=[PC3\\CAROL]"} << "[PC7\\CAROL2], [PC3\\CAROL]";
    }
    void groupMessageGoesToTheMembersAddress()
    {
        QFETCH(QString, how);
        QFETCH(bool, addOther);
        QFETCH(QStringList, members);
        QFETCH(QString, sentTo);
        auto t = started({"[PC3\\CAROL]=CAROL", "[PC7\\CAROL2]=CAROL"},
                         nameLines({{0, "ACCOUNTING"}}) << "[Group01member]=[PC7\\CAROL2]");
        const QByteArray before = t->readBytes(QStringLiteral("groups.txt"));
        GroupsForm &g = *t->client->groups;
        FrmMain &m = t->main();

        g.show();
        clickRow(g.List1, 0);
        QCOMPARE(g.group[0].names(), QStringList{"CAROL"});
        if (addOther) {
            // The CAROL not in the group is available.
            QCOMPARE(itemTexts(g.users), QStringList{"CAROL"});
            clickRow(g.users, 0);
            QTest::mouseClick(g.Command4, Qt::LeftButton);
            QCOMPARE(g.group[0].names(), QStringList({"CAROL", "CAROL"}));
            QCOMPARE(itemTexts(g.users), QStringList());
        }
        QTest::mouseClick(g.closebtn, Qt::LeftButton);
        QVERIFY(!g.isVisible());
        QCOMPARE(t->readLines(QStringLiteral("groups.txt")).mid(10), members);
        if (!addOther)
            QCOMPARE(t->readBytes(QStringLiteral("groups.txt")), before);

        segment.sent.clear();
        if (how == QLatin1String("send")) {
            sendToGroup(*t, QStringLiteral("ACCOUNTING"), QStringLiteral("month end"));
        } else {
            // A message window's Send with no recipient name: the groups tab's group answers.
            clickTab(m.SSTab1, 1);
            clickRow(m.List1, 0);
            m.txtSendMessage = QStringLiteral("month end");
            m.cmdSend_Click();
        }
        QCOMPARE(recipients(segment), sentTo);
        for (const auto &datagram : segment.sent)
            QVERIFY(datagram.text.endsWith(QLatin1String("]month end")));
    }

    // A new group takes a free slot without the member lines a hand-edited file left for it.
    void newGroupStartsEmpty()
    {
        auto t = started({"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL"},
                         nameLines({{0, "ACCOUNTING"}, {1, "FRIENDS"}}) << "[Group03member]=[PC2\\BOB]");
        GroupsForm &g = *t->client->groups;
        g.show();
        t->dialogs->pushText(QStringLiteral("fresh"));
        QTest::mouseClick(g.Command2, Qt::LeftButton);
        QVERIFY(itemTexts(g.List1).contains(entry("fresh", 2)));
        QVERIFY(g.group[2].isEmpty());
        QTest::mouseClick(g.closebtn, Qt::LeftButton);
        QCOMPARE(t->readLines(QStringLiteral("groups.txt")), nameLines({{0, "ACCOUNTING"}, {1, "FRIENDS"}, {2, "FRESH"}}));

        // Its member list is empty and BOB is available.
        g.show();
        clickRow(g.List1, int(itemTexts(g.List1).indexOf(entry("FRESH", 2))));
        QCOMPARE(g.curgroup, QStringLiteral("2"));
        QVERIFY(g.group[2].isEmpty());
        QCOMPARE(itemTexts(g.users), QStringList({"BOB", "CAROL"}));
        QTest::mouseClick(g.Command6, Qt::LeftButton);

        segment.sent.clear();
        sendToGroup(*t, QStringLiteral("FRESH"), QStringLiteral("welcome"));
        QCOMPARE(recipients(segment), QString());
    }

    // A damaged file names two groups for slot 04. Deleting one leaves the other listed, with
    // the slot's members, and Save writes what the window lists.
    void deletingOneOfTwoGroupsOfASlotKeepsTheOther()
    {
        QStringList file = nameLines({{0, "ACCOUNTING"}, {3, "DUP"}});
        file.insert(4, GroupsForm::nameTag(3) + "DUP2");
        file << "[Group04member]=[PC2\\BOB]";
        auto t = started({"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL"}, file);
        GroupsForm &g = *t->client->groups;
        g.show();
        QCOMPARE(itemTexts(g.List1), QStringList({entry("ACCOUNTING", 0), entry("DUP", 3), entry("DUP2", 3)}));
        clickRow(g.List1, 1);
        QTest::mouseClick(g.Command3, Qt::LeftButton);
        QCOMPARE(itemTexts(g.List1), QStringList({entry("ACCOUNTING", 0), entry("DUP2", 3)}));
        clickRow(g.List1, 1);
        QCOMPARE(g.group[3].names(), QStringList{"BOB"});
        QTest::mouseClick(g.closebtn, Qt::LeftButton);
        QCOMPARE(t->readLines(QStringLiteral("groups.txt")),
                 nameLines({{0, "ACCOUNTING"}, {3, "DUP2"}}) << "[Group04member]=[PC2\\BOB]");
        QCOMPARE(itemTexts(t->main().List1), QStringList({entry("ACCOUNTING", 0), entry("DUP2", 3)}));

        // Deleting the second as well frees the slot.
        g.show();
        clickRow(g.List1, 1);
        QTest::mouseClick(g.Command3, Qt::LeftButton);
        QTest::mouseClick(g.closebtn, Qt::LeftButton);
        QCOMPARE(t->readLines(QStringLiteral("groups.txt")), nameLines({{0, "ACCOUNTING"}}));
    }

    // With no group highlighted (after Change Name, a Ctrl+click on the group, a click on the
    // blank space below the groups), "Available Users" lists every known user as it always does:
    // in upper case, each user once, also two users of one name.
    void noGroupHighlightedListsEveryUser_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Change Name") << "rename";
        QTest::newRow("Ctrl+click") << "ctrl";
        QTest::newRow("blank space") << "blank";
    }
    void noGroupHighlightedListsEveryUser()
    {
        QFETCH(QString, how);
        auto t = started({"[PC2\\BOB]=BOB", "[PC4\\ANN]=ANN LEE", "[PC5\\ANN]=ANN LEE"},
                         nameLines({{0, "ACCOUNTING"}, {1, "FRIENDS"}}) << "[Group01member]=[PC2\\BOB]");
        t->main().allusers->addItems({"Ann Lee", "Bob"});
        GroupsForm &g = *t->client->groups;
        g.show();
        clickRow(g.List1, 0);
        QCOMPARE(itemTexts(g.users), QStringList({"ANN LEE", "ANN LEE"}));
        if (how == QLatin1String("rename")) {
            t->dialogs->pushText(QStringLiteral("books"));
            QTest::mouseClick(g.Command5, Qt::LeftButton);
            QCOMPARE(g.List1->item(0)->text(), entry("BOOKS", 0));
        } else if (how == QLatin1String("ctrl")) {
            clickRow(g.List1, 0, Qt::ControlModifier);
        } else {
            const QRect last = g.List1->visualItemRect(g.List1->item(g.List1->count() - 1));
            QTest::mouseClick(g.List1->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
        }
        QTRY_COMPARE(g.List1->selectedItems().size(), 0);
        QTRY_VERIFY(!g.Command4->isEnabled());
        QCOMPARE(itemTexts(g.users), QStringList({"ANN LEE", "ANN LEE", "BOB"}));
        g.hide();
    }

    void newGroupTakesTheFirstFreeSlot_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("slot");   // -1: nothing added
        QTest::newRow("defaults: slot 3") << QStringList() << "Marketing" << 3;
        QTest::newRow("a hole before the used slots")
            << nameLines({{1, "A"}, {2, "B"}}) << "first" << 0;
        QTest::newRow("cancelled") << QStringList() << "" << -1;
    }
    void newGroupTakesTheFirstFreeSlot()
    {
        QFETCH(QStringList, file);
        QFETCH(QString, answer);
        QFETCH(int, slot);
        auto t = client(file);
        GroupsForm &g = *t->client->groups;
        const QStringList before = itemTexts(g.List1);
        t->dialogs->pushText(answer);
        g.Command2_Click();
        QCOMPARE(t->dialogs->shown.value(0).text, QStringLiteral("Please new Group Name:\r\n"));
        QCOMPARE(t->dialogs->shown.value(0).title, QStringLiteral("Add Group"));
        if (slot < 0) {
            QCOMPARE(itemTexts(g.List1), before);
            return;
        }
        // Shown as typed, not selected; stored in upper case.
        QVERIFY(itemTexts(g.List1).contains(entry(answer, slot)));
        QCOMPARE(g.List1->selectedItems().size(), 0);
        QCOMPARE(g.usedgroups[slot], QStringLiteral("1"));
        g.closebtn_Click();
        QCOMPARE(t->readLines(QStringLiteral("groups.txt")).value(slot), GroupsForm::nameTag(slot) + answer.toUpper());
        QVERIFY(itemTexts(t->main().List1).contains(entry(answer.toUpper(), slot)));
    }

    // Both group lists show the names whole, without the entries' tails; the window uses the
    // face of Arial's widths, in which the default names and the buttons' captions fit.
    void namesAndCaptionsFit()
    {
        auto t = client({nameLines({{0, "ACCOUNTING"}, {1, "FRIENDS"}, {2, "SALES, EAST"}})});
        GroupsForm &g = *t->client->groups;
        g.show();
        const QStringList names{"ACCOUNTING", "FRIENDS", "SALES, EAST"};
        for (QListWidget *list : {g.List1, t->main().List1}) {
            QCOMPARE(list->count(), 3);
            auto *delegate = qobject_cast<QStyledItemDelegate *>(list->itemDelegate());
            QVERIFY(delegate);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(delegate->displayText(list->item(i)->data(Qt::DisplayRole), QLocale()), names[i]);
        }
        QVERIFY2(QStringList({"Arial", "Liberation Sans", "Arimo"}).contains(QFontInfo(g.List1->font()).family()),
                 qPrintable(QFontInfo(g.List1->font()).family()));
        // A name keeps a pixel from each edge of the list.
        const QFontMetrics fm(g.List1->font());
        for (const QString &name : names)
            QVERIFY2(fm.horizontalAdvance(name) + 2 <= g.List1->viewport()->width(),
                     qPrintable(QStringLiteral("%1: %2 in %3").arg(name).arg(fm.horizontalAdvance(name))
                                    .arg(g.List1->viewport()->width())));
        for (QPushButton *b : {g.Command2, g.Command5, g.Command3})
            QVERIFY2(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 12 <= b->width(),
                     qPrintable(QStringLiteral("%1: %2 in %3 (%4)").arg(b->text())
                                    .arg(QFontMetrics(b->font()).horizontalAdvance(b->text())).arg(b->width())
                                    .arg(QFontInfo(b->font()).family())));
        g.hide();
    }

    void eleventhGroupIsRefused()
    {
        QMap<int, QString> ten;
        for (int k = 0; k < 10; ++k)
            ten[k] = QStringLiteral("G") + QString::number(k);
        auto t = client(nameLines(ten));
        GroupsForm &g = *t->client->groups;
        g.Command2_Click();
        QCOMPARE(t->dialogs->texts(), QStringList({"10 groups max!"}));
        QVERIFY(!t->dialogs->shown[0].input);
        QCOMPARE(g.List1->count(), 10);
    }

    void changedNameShowsInUpperCaseAtOnce()
    {
        auto t = client();
        GroupsForm &g = *t->client->groups;
        g.show();   // selects the first group
        g.List1->setCurrentRow(2);   // SALES, slot 2
        QCOMPARE(g.curgroup, QStringLiteral("2"));
        t->dialogs->pushText(QStringLiteral("Field Sales"));
        g.Command5_Click();
        QCOMPARE(t->dialogs->shown.value(0).defaultText, QStringLiteral("SALES"));
        QCOMPARE(t->dialogs->shown.value(0).title, QStringLiteral("Change Group Name"));
        QCOMPARE(g.List1->item(2)->text(), entry("FIELD SALES", 2));
        QCOMPARE(g.List1->selectedItems().size(), 0);
        g.closebtn_Click();
        QVERIFY(!g.isVisible());
        QCOMPARE(t->readLines(QStringLiteral("groups.txt")).value(2), QStringLiteral("[Group03name  ]=FIELD SALES"));
    }

    // A group name and a member's name in the code page's upper case: shown so, saved so, and
    // the member saved under its address.
    void namesKeepTheirLetters_data() { uppercases::addColumnsAndRows(); }
    void namesKeepTheirLetters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, upper);
        auto t = client();
        t->main().userlist = QStringList{"[PC2\\BOB]=BOB", "[PC7\\HANS]=" + upper};
        GroupsForm &g = *t->client->groups;
        g.show();
        g.List1->setCurrentRow(2);   // SALES, slot 2
        // A group name the code page cannot hold is refused as it is typed; the member's name
        // is the user's own and still comes through.
        const bool typeable = platform::cp1252::encodable(typed);
        const QString groupName = typeable ? upper : QStringLiteral("SALES");
        t->dialogs->pushText(typed);
        if (!typeable) {
            t->dialogs->pushButton(platform::OK);
            t->dialogs->pushText(QString());
        }
        g.Command5_Click();
        QCOMPARE(g.List1->item(2)->text(), entry(groupName, 2));
        g.List1->setCurrentRow(2);
        g.List1_Click();
        const int row = int(itemTexts(g.users).indexOf(upper));
        QVERIFY(row >= 0);
        QCOMPARE(g.users->count(), 2);
        g.users->setCurrentRow(row);
        g.Command4_Click();
        QCOMPARE(g.group[2].names(), QStringList({upper}));
        g.closebtn_Click();
        const QStringList lines = t->readLines(QStringLiteral("groups.txt"));
        QCOMPARE(lines.value(2), "[Group03name  ]=" + groupName);
        QCOMPARE(lines.mid(10).filter(QStringLiteral("[Group03member]")), QStringList({"[Group03member]=[PC7\\HANS]"}));
    }

    void membersMoveBothWaysAndAreSaved()
    {
        auto t = client(nameLines({{0, "TEAM"}}) << "[Group01member]=[PC9\\GONE]");
        GroupsForm &g = *t->client->groups;
        g.show();
        QCOMPARE(g.curgroup, QStringLiteral("0"));
        QVERIFY(g.group[0].view->isVisible());
        QCOMPARE(itemTexts(g.users), QStringList({"BOB", "CAROL"}));

        g.users->setCurrentRow(1);   // CAROL
        g.Command4_Click();
        QCOMPARE(g.group[0].names(), QStringList({"CAROL", "not found"}));
        QCOMPARE(itemTexts(g.users), QStringList({"BOB"}));
        g.users->setCurrentRow(0);   // BOB
        g.Command4_Click();
        QCOMPARE(g.group[0].names(), QStringList({"BOB", "CAROL", "not found"}));
        // The member read from the file goes out without joining the available users.
        g.group[0].view->setCurrentRow(2);
        g.Command1_Click();
        QCOMPARE(itemTexts(g.users), QStringList());
        g.group[0].view->setCurrentRow(0);   // BOB back
        g.Command1_Click();
        QCOMPARE(itemTexts(g.users), QStringList({"BOB"}));
        // Nothing selected: nothing moves.
        g.users->clearSelection();
        g.Command4_Click();
        QCOMPARE(g.group[0].names(), QStringList({"CAROL"}));

        g.closebtn_Click();
        QCOMPARE(t->readLines(QStringLiteral("groups.txt")).mid(10), QStringList({"[Group01member]=[PC3\\CAROL]"}));
    }

    void deleteSelectsThePreviousGroup_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("selectedAfter");   // -1: none
        QTest::newRow("the last of three") << 2 << 1;
        QTest::newRow("the first of three") << 0 << -1;
    }
    void deleteSelectsThePreviousGroup()
    {
        QFETCH(int, row);
        QFETCH(int, selectedAfter);
        auto t = client(nameLines({{0, "A"}, {1, "B"}, {2, "C"}}) << "[Group02member]=[PC2\\BOB]"
                                                                   << "[Group03member]=[PC3\\CAROL]");
        GroupsForm &g = *t->client->groups;
        g.show();
        g.List1->setCurrentRow(row);
        const int slot = row;   // A, B, C sit in slots 0, 1, 2
        g.Command3_Click();
        QCOMPARE(t->dialogs->shown.size(), 0);   // without asking
        QCOMPARE(g.List1->count(), 2);
        QCOMPARE(g.usedgroups[slot], QStringLiteral("0"));
        QVERIFY(g.group[slot].isEmpty());
        QCOMPARE(g.List1->selectedItems().size(), selectedAfter < 0 ? 0 : 1);
        if (selectedAfter >= 0) {
            QCOMPARE(g.List1->currentRow(), selectedAfter);
            QCOMPARE(g.curgroup, QString::number(selectedAfter));
            QVERIFY(g.group[selectedAfter].view->isVisible());
        }
    }

    // A deletion that leaves no group chosen shows no member list, and "<" adds nobody to the
    // deleted group (whose members Save would drop) until a group is chosen.
    void noGroupChosenTakesNoMembers_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<int>("groupsLeft");
        QTest::newRow("the first of two deleted") << (nameLines({{0, "A"}, {1, "B"}}) << "[Group02member]=[PC2\\BOB]")
                                                  << 1;
        QTest::newRow("the only group deleted") << nameLines({{0, "A"}}) << 0;
    }
    void noGroupChosenTakesNoMembers()
    {
        QFETCH(QStringList, file);
        QFETCH(int, groupsLeft);
        auto t = client(file);
        GroupsForm &g = *t->client->groups;
        g.show();
        QVERIFY(g.Command4->isEnabled());
        g.List1->setCurrentRow(0);
        g.Command3_Click();
        QCOMPARE(g.List1->selectedItems().size(), 0);
        for (int k = 0; k < 10; ++k)
            QVERIFY(!g.group[k].view->isVisible());
        QVERIFY(!g.Command4->isEnabled());
        QVERIFY(!g.Command1->isEnabled());

        const QStringList available = itemTexts(g.users);
        g.users->setCurrentRow(0);
        g.Command4_Click();
        QCOMPARE(itemTexts(g.users), available);
        QVERIFY(g.group[0].isEmpty());

        // Choosing a group makes its members editable again.
        if (groupsLeft > 0) {
            g.List1->setCurrentRow(0);
            QVERIFY(g.Command4->isEnabled() && g.Command1->isEnabled());
            QVERIFY(g.group[1].view->isVisible());
        }
        g.hide();
    }

    void deletingTheLastGroupListsAllUsersAndEmptiesTheGroupsTab()
    {
        auto t = client(nameLines({{6, "ONLY"}}) << "[Group07member]=[PC2\\BOB]");
        GroupsForm &g = *t->client->groups;
        g.show();
        QCOMPARE(itemTexts(g.users), QStringList({"CAROL"}));
        g.Command3_Click();
        QCOMPARE(g.List1->count(), 0);
        QCOMPARE(itemTexts(g.users), QStringList({"Bob", "Carol"}));
        g.closebtn_Click();
        QCOMPARE(t->readLines(QStringLiteral("groups.txt")), nameLines({}));
        QCOMPARE(t->main().List1->count(), 0);
        // Activating the window with no group selects nothing and shows no member list.
        g.show();
        for (int k = 0; k < 10; ++k)
            QVERIFY(!g.group[k].view->isVisible());
    }

    void cancelRestoresTheFile()
    {
        auto t = client(nameLines({{0, "TEAM"}}) << "[Group01member]=[PC2\\BOB]");
        const QByteArray before = t->readBytes(QStringLiteral("groups.txt"));
        GroupsForm &g = *t->client->groups;
        g.show();
        t->dialogs->pushText(QStringLiteral("extra"));
        g.Command2_Click();
        g.users->setCurrentRow(0);
        g.Command4_Click();
        g.List1->setCurrentRow(g.List1->count() - 1);
        g.Command3_Click();
        g.Command6_Click();
        QVERIFY(!g.isVisible());
        QCOMPARE(t->readBytes(QStringLiteral("groups.txt")), before);
        QCOMPARE(itemTexts(g.List1), QStringList({entry("TEAM", 0)}));
        QCOMPARE(g.group[0].names(), QStringList({"BOB"}));
        QCOMPARE(g.usedgroups.count(QStringLiteral("1")), 1);
    }

    void saveFailureKeepsTheWindowAndItsEdits()
    {
        auto t = client(nameLines({{0, "TEAM"}}));
        GroupsForm &g = *t->client->groups;
        g.show();
        t->dialogs->pushText(QStringLiteral("second"));
        g.Command2_Click();
        // A folder in the file's place cannot be replaced by a file.
        QFile::remove(t->path(QStringLiteral("groups.txt")));
        QVERIFY(QDir(t->dir.path()).mkdir(QStringLiteral("groups.txt")));
        g.closebtn_Click();
        QVERIFY(g.isVisible());
        QCOMPARE(g.List1->count(), 2);
        QVERIFY(t->dialogs->texts().value(1).startsWith(QStringLiteral("Error :")));
    }

    void toolsMenuHoldsTheModalGuardAroundTheWindow()
    {
        auto t = client();
        GroupsForm &g = *t->client->groups;
        FrmMain &m = t->main();
        int guardWhileOpen = -1;
        bool dispatcherWhileOpen = true;
        QTimer::singleShot(0, &g, [&] {
            QTRY_VERIFY(g.isVisible());
            guardWhileOpen = m.boxopen;
            m.cue << QStringLiteral("***[PC2\\BOB]=BOB");   // a datagram arrives meanwhile
            dispatcherWhileOpen = m.Timer3.isActive();
            g.Command6_Click();
        });
        t->client->menuform->menutools_Click(4);
        QCOMPARE(guardWhileOpen, 1);
        QVERIFY(!dispatcherWhileOpen);
        QCOMPARE(m.boxopen, 0);
        QVERIFY(m.Timer3.isActive());   // restarted for the waiting datagram
    }

    // A member the client did not know at the start (the user cache cleared, a desktop that starts
    // later) or knew under another name announces itself: from then on the member list shows the
    // name, a message to the group reaches the member, and Save writes groups.txt as it was.
    void memberLearnedAfterTheStartGetsTheGroupsMessages_data()
    {
        QTest::addColumn<QStringList>("known");      // users.txt at the start
        QTest::addColumn<QString>("presence");       // what the member sends
        QTest::addColumn<QString>("shown");          // SALES's member list afterwards
        QTest::newRow("unknown, presence reply") << QStringList() << "**-[PC3\\CAROL]=CAROL" << "CAROL";
        QTest::newRow("unknown, presence query") << QStringList() << "***[PC3\\CAROL]=CAROL" << "CAROL";
        QTest::newRow("known, renamed") << QStringList{"[PC3\\CAROL]=CAROL"} << "**-[PC3\\CAROL]=CARRIE" << "CARRIE";
    }
    void memberLearnedAfterTheStartGetsTheGroupsMessages()
    {
        QFETCH(QStringList, known);
        QFETCH(QString, presence);
        QFETCH(QString, shown);
        TestClient t(segment);
        t.writeLines(QStringLiteral("users.txt"), known);
        const QStringList file = nameLines({{0, "ACCOUNTING"}, {2, "SALES"}})
                                 << GroupsForm::memberTag(0) + "[PC2\\BOB]" << GroupsForm::memberTag(2) + "[PC3\\CAROL]";
        t.writeLines(QStringLiteral("groups.txt"), file);
        t.start(QStringLiteral("ALICE"));
        FrmMain &m = t.main();
        GroupsForm &g = *t.client->groups;
        g.loadgroups_Click();   // as the start-up reads it, after the users
        const QByteArray before = t.readBytes(QStringLiteral("groups.txt"));
        QCOMPARE(g.group[2].names(), QStringList{known.isEmpty() ? "not found" : "CAROL"});

        t.receive(presence);
        t.dispatchAll();
        QCOMPARE(g.group[2].names(), QStringList{shown});
        QCOMPARE(g.group[0].names(), QStringList{"not found"});   // BOB is still unknown

        // SALES chosen on the groups tab with the mouse, a message typed and sent.
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        clickTab(m.SSTab1, 1);
        clickRow(m.List1, 1);
        QTest::keyClicks(m.messagetext, QStringLiteral("sales news"));
        segment.sent.clear();
        QTest::mouseClick(m.sendbtn, Qt::LeftButton);
        QCOMPARE(segment.sent.size(), qsizetype(1));
        QCOMPARE(segment.sent.first().text, QStringLiteral("[PC1\\ALICE][PC3\\CAROL]sales news"));

        // Saved unchanged, the file stays byte for byte.
        g.show();
        QTest::mouseClick(g.closebtn, Qt::LeftButton);
        QCOMPARE(t.readBytes(QStringLiteral("groups.txt")), before);
        QCOMPARE(g.group[2].names(), QStringList{shown});
    }
};

QTEST_MAIN(TestGroupsForm)
#include "tst_groupsform.moc"
