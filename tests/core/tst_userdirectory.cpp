// The user directory kept from presence datagrams, and the two name look-ups.
#include "testclient.h"

#include "core/controls.h"
#include "core/module1.h"
#include "windows/settingsform.h"

#include <QFile>
#include <QtTest>


// Feeds presence datagrams straight into PresenceUpdate. It checks the directory in userlist, the
// names shown in allusers, the replies recorded in the shared segment and whether users.txt was
// written again.
class TestUserDirectory : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // A client named ALICE with a bound sending socket; the segment's record starts empty.
    std::unique_ptr<TestClient> make(const QStringList &users = {})
    {
        // users.txt is written and loaded, then deleted, so any users.txt found later proves the
        // directory was saved again.
        auto t = std::make_unique<TestClient>(segment);
        if (!users.isEmpty())
            t->writeLines(QStringLiteral("users.txt"), users);
        t->main().friendlyname->setText(QStringLiteral("ALICE"));
        t->main().loadusers_Click();
        FrmMain &m = t->main();
        // The sending socket gets a broadcast address and ports and is bound before the sent
        // record is cleared, so only the replies a test causes are counted.
        m.SckUDP1->remoteHost = QStringLiteral("255.255.255.255");
        m.SckUDP1->remotePort = 4111;
        m.SckUDP1->localPort = 4112;
        m.SckUDP1->bind();
        QFile::remove(t->path(QStringLiteral("users.txt")));
        segment.sent.clear();
        return t;
    }

    // The text of each datagram in the shared segment, in sending order, since make cleared the
    // record.
    QStringList sentTexts() const
    {
        QStringList out;
        for (const auto &s : segment.sent)
            out << s.text;
        return out;
    }

private slots:
    void knownUserAlreadyShownChangesNothing()
    {
        auto t = make({"[PC2\\BOB]=BOB"});
        FrmMain &m = t->main();
        m.PresenceUpdate(QStringLiteral("**-[PC2\\BOB]=BOB"));
        QCOMPARE(shownUsers(m), QStringList({"Bob"}));
        // The lower-case repeat still matches the stored entry, so names and addresses are
        // compared without regard to case. Nothing is sent and users.txt is not rewritten.
        m.PresenceUpdate(QStringLiteral("**-[pc2\\bob]=bob"));
        QCOMPARE(shownUsers(m), QStringList({"Bob"}));
        QVERIFY(sentTexts().isEmpty());
        QVERIFY(!QFile::exists(t->path(QStringLiteral("users.txt"))));
    }

    void queryFromNewUserIsAnsweredTwiceAndStored()
    {
        auto t = make({"[PC2\\BOB]=BOB"});
        FrmMain &m = t->main();
        m.PresenceUpdate(QStringLiteral("**-[PC2\\BOB]=BOB"));
        // A datagram starting with *** is a newcomer's query. It is answered twice with the own
        // line starting with **-, and the name is stored in upper case and shown with a capital at
        // the start of each word.
        m.PresenceUpdate(QStringLiteral("***[PC3\\CAROL]=Carol Ann"));
        const QString reply = QStringLiteral("**-[PC1\\ALICE]=ALICE");
        QCOMPARE(sentTexts(), QStringList({reply, reply}));
        QCOMPARE(m.userlist, QStringList({"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL ANN"}));
        // The newcomer is shown at once; the names already shown stay.
        QCOMPARE(shownUsers(m), QStringList({"Bob", "Carol Ann"}));
        QCOMPARE(t->readLines(QStringLiteral("users.txt")), m.userlist);
        // The answer the query produces changes nothing more.
        m.PresenceUpdate(QStringLiteral("**-[PC3\\CAROL]=CAROL ANN"));
        QCOMPARE(shownUsers(m), QStringList({"Bob", "Carol Ann"}));
    }

    void renamedUserReplacesTheOldEntry()
    {
        auto t = make({"[PC2\\BOB]=BOB"});
        FrmMain &m = t->main();
        m.PresenceUpdate(QStringLiteral("**-[PC2\\BOB]=BOB"));
        // A known address with a new name replaces its own entry instead of adding a second one.
        m.PresenceUpdate(QStringLiteral("**-[PC2\\BOB]=ROBERT"));
        QCOMPARE(m.userlist, QStringList({"[PC2\\BOB]=ROBERT"}));
        QCOMPARE(shownUsers(m), QStringList({"Robert"}));   // the old name is gone, the new one shown
        m.PresenceUpdate(QStringLiteral("**-[PC2\\BOB]=ROBERT"));
        QCOMPARE(shownUsers(m), QStringList({"Robert"}));
        QVERIFY(sentTexts().isEmpty());   // replies are not answered
    }

    void visibleListKeepsNamesAndSelection()
    {
        auto t = make({"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL", "[PC4\\DAVE]=DAVE"});
        FrmMain &m = t->main();
        for (const char *d : {"**-[PC2\\BOB]=BOB", "**-[PC3\\CAROL]=CAROL", "**-[PC4\\DAVE]=DAVE"})
            m.PresenceUpdate(QString::fromLatin1(d));
        auto selected = [&] {
            QStringList out;
            for (const QListWidgetItem *i : m.allusers->selectedItems())
                out << i->text();
            out.sort();
            return out;
        };
        // In the sorted list, rows 0 and 2 are the first and third names.
        m.allusers->item(0)->setSelected(true);
        m.allusers->item(2)->setSelected(true);
        QCOMPARE(selected(), QStringList({"Bob", "Dave"}));

        m.PresenceUpdate(QStringLiteral("***[PC5\\ED]=ED"));
        QCOMPARE(shownUsers(m), QStringList({"Bob", "Carol", "Dave", "Ed"}));
        QCOMPARE(selected(), QStringList({"Bob", "Dave"}));

        // The renamed entry moves to its sorted place, and the selection stays with the same items
        // even though their rows shift.
        m.PresenceUpdate(QStringLiteral("**-[PC3\\CAROL]=ANN"));
        QCOMPARE(shownUsers(m), QStringList({"Ann", "Bob", "Dave", "Ed"}));
        QCOMPARE(selected(), QStringList({"Bob", "Dave"}));
        // A renamed user who was selected leaves the selection with the old name.
        m.PresenceUpdate(QStringLiteral("**-[PC4\\DAVE]=DAVID"));
        QCOMPARE(shownUsers(m), QStringList({"Ann", "Bob", "David", "Ed"}));
        QCOMPARE(selected(), QStringList({"Bob"}));
        QCOMPARE(t->readLines(QStringLiteral("users.txt")), m.userlist);
        // The own name renamed in or new follows SHOWMEINLIST.
        m.PresenceUpdate(QStringLiteral("***[PC6\\AL]=ALICE"));
        QVERIFY(!shownUsers(m).contains(QStringLiteral("Alice")));
        QVERIFY(m.userlist.contains(QStringLiteral("[PC6\\AL]=ALICE")));
    }

    void directoryIsBounded()
    {
        auto t = make();
        FrmMain &m = t->main();
        // Fills the directory to MaxDirectory with five-digit padded addresses, for example i = 7
        // gives [PC00007\U]=U00007. It is then sorted so it compares equal to the list after the
        // update.
        for (int i = 0; i < FrmMain::MaxDirectory; ++i)
            m.userlist << QStringLiteral("[PC%1\\U]=U%1").arg(i, 5, 10, QLatin1Char('0'));
        m.userlist.sort();
        const QStringList before = m.userlist;
        // Past the limit a newcomer is neither stored nor saved to users.txt, but its query is
        // still answered. Nothing is shown, because the filled entries never sent a presence.
        m.PresenceUpdate(QStringLiteral("***[NEW\\X]=X"));
        QCOMPARE(m.userlist, before);
        QVERIFY(!QFile::exists(t->path(QStringLiteral("users.txt"))));
        QCOMPARE(sentTexts().size(), 2);   // still answered as a newcomer
        QVERIFY(shownUsers(m).isEmpty());
        // Known users still rename.
        m.PresenceUpdate(QStringLiteral("**-[PC00007\\U]=SEVEN"));
        QCOMPARE(m.userlist.size(), FrmMain::MaxDirectory);
        QVERIFY(m.userlist.contains(QStringLiteral("[PC00007\\U]=SEVEN")));
        QCOMPARE(shownUsers(m), QStringList({"Seven"}));
    }

    void ownNameShownOnlyWithShowMe()
    {
        auto t = make({"[PC1\\ALICE]=ALICE", "[PC4\\AL]=ALICE"});
        FrmMain &m = t->main();
        // Both the own address and another address with the own name stay hidden until showme is
        // set to 1.
        m.PresenceUpdate(QStringLiteral("**-[PC1\\ALICE]=ALICE"));
        m.PresenceUpdate(QStringLiteral("**-[PC4\\AL]=ALICE"));
        QVERIFY(shownUsers(m).isEmpty());
        t->client->settings->showme->setValue(1);
        m.PresenceUpdate(QStringLiteral("**-[PC1\\ALICE]=ALICE"));
        QCOMPARE(shownUsers(m), QStringList({"Alice"}));
    }

    void signOffRemovesTheShownName()
    {
        auto t = make({"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL"});
        FrmMain &m = t->main();
        // A stray item in another case is added by hand. The sign-off removes it too, and the
        // status text uses the stored upper-case name, not the one in the datagram.
        m.allusers->addItem(QStringLiteral("bOB"));
        m.PresenceUpdate(QStringLiteral("**-[PC3\\CAROL]=CAROL"));
        m.PresenceUpdate(QStringLiteral("-**[PC2\\BOB]=Bob"));
        QCOMPARE(shownUsers(m), QStringList({"Carol"}));
        QCOMPARE(m.statustext->text(), QStringLiteral("BOB has signed off"));
        QCOMPARE(m.userlist.size(), 2);   // the directory keeps the entry
        // A sign-off under another name, or from an unknown address, changes nothing.
        m.statustext->clear();
        m.PresenceUpdate(QStringLiteral("-**[PC3\\CAROL]=CARLA"));
        m.PresenceUpdate(QStringLiteral("-**[PC9\\X]=CAROL"));
        QCOMPARE(shownUsers(m), QStringList({"Carol"}));
        QCOMPARE(m.statustext->text(), QString());
    }

    void malformedPresenceChangesNothing_data()
    {
        QTest::addColumn<QString>("datagram");
        // Each row breaks one rule: an empty or unbracketed address, a bracket inside it, no
        // equals sign, a control character, a line break or NUL, or more than 256 characters. The
        // address row is 255 characters plus both brackets, 257 in all.
        QTest::newRow("empty address") << "***=EVE";
        QTest::newRow("no equals sign") << "***[PC2\\EVE]";
        QTest::newRow("address without brackets") << "***PC2\\EVE=EVE";
        QTest::newRow("address with bracket inside") << "***[PC2]X]=EVE";
        QTest::newRow("control character in address") << QString("***[PC2\\E\tVE]=EVE");
        QTest::newRow("name with line break") << "***[PC2\\EVE]=EVE\r\n[PC6\\X]=FORGED";
        QTest::newRow("name with NUL") << QString("***[PC2\\EVE]=EV") + QChar(0) + "E";
        QTest::newRow("sign-off with empty address") << "-**=BOB";
        QTest::newRow("name of 257 characters") << "***[PC2\\EVE]=" + QString(257, 'E');
        QTest::newRow("address of 257 characters") << "***[" + QString(255, 'E') + "]=EVE";
    }
    void malformedPresenceChangesNothing()
    {
        QFETCH(QString, datagram);
        auto t = make({"[PC2\\BOB]=BOB"});
        FrmMain &m = t->main();
        // The known user is announced first, so any change to the list, any send, any rewrite of
        // users.txt or any status text could only come from the malformed datagram.
        m.PresenceUpdate(QStringLiteral("**-[PC2\\BOB]=BOB"));
        m.PresenceUpdate(datagram);
        QCOMPARE(m.userlist, QStringList({"[PC2\\BOB]=BOB"}));
        QCOMPARE(shownUsers(m), QStringList({"Bob"}));
        QVERIFY(sentTexts().isEmpty());
        QVERIFY(!QFile::exists(t->path(QStringLiteral("users.txt"))));
        QCOMPARE(m.statustext->text(), QString());
    }

    // A peer called ALL (any case) is kept in the directory but never listed: picking "All" in
    // any list would then mean that peer instead of everyone.
    void peerCalledAllIsNotListed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("upper case") << "ALL";
        QTest::newRow("mixed case") << "aLl";
    }
    void peerCalledAllIsNotListed()
    {
        QFETCH(QString, name);
        auto t = make({"[PC2\\BOB]=BOB"});
        FrmMain &m = t->main();
        // The name is stored in upper case whatever case it arrives in, yet it never reaches the
        // shown list.
        for (int i = 0; i < 2; ++i)
            m.PresenceUpdate("**-[PC6\\MAL]=" + name);
        m.PresenceUpdate(QStringLiteral("**-[PC2\\BOB]=BOB"));
        QCOMPARE(m.userlist, QStringList({"[PC2\\BOB]=BOB", "[PC6\\MAL]=ALL"}));
        QCOMPARE(shownUsers(m), QStringList({"Bob"}));
        QString all = QStringLiteral("All");
        // Even with a peer called ALL in the directory, resolving "All" still gives [ALL].
        Module1::ResolveUser(*t->client, all);
        QCOMPARE(all, QStringLiteral("[ALL]"));
    }

    void resolveUser_data()
    {
        QTest::addColumn<QStringList>("directory");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        const QStringList dir{"[PC1\\JIM]=JIMBOB", "[PC2\\BOB]=BOB"};
        // ResolveUser replaces the name with its bracketed address. A match must be the whole
        // name, in any case, so a shorter name does not match a longer entry that ends with it.
        // Unknown names give [---], All gives [ALL], and entries without = are skipped.
        QTest::newRow("exact name, not a longer one") << dir << "Bob" << "[PC2\\BOB]";
        QTest::newRow("all") << dir << "All" << "[ALL]";
        QTest::newRow("unknown") << dir << "Zed" << "[---]";
        QTest::newRow("a user called ALL never takes all")
            << QStringList{"[PC5\\ALLY]=ALL"} << "all" << "[ALL]";
        QTest::newRow("entry without equals sign is skipped") << QStringList{"[PC7\\NOEQ]BOB", "[PC2\\BOB]=BOB"} << "bob" << "[PC2\\BOB]";
        QTest::newRow("empty directory") << QStringList{} << "Bob" << "[---]";
    }
    void resolveUser()
    {
        QFETCH(QStringList, directory);
        QFETCH(QString, name);
        QFETCH(QString, address);
        TestClient t(segment);
        t.main().userlist = directory;
        Module1::ResolveUser(*t.client, name);
        QCOMPARE(name, address);
    }

    void memberName_data()
    {
        QTest::addColumn<QStringList>("directory");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        // The address after = in a group member line is looked up in any case, and the line is
        // replaced by the stored name or by "not found".
        QTest::newRow("found") << QStringList{"[PC2\\BOB]=BOB"} << "[Group01member]=[pc2\\bob]" << "BOB";
        QTest::newRow("not in directory") << QStringList{"[PC2\\BOB]=BOB"} << "[Group01member]=[PC3\\X]" << "not found";
        QTest::newRow("empty directory") << QStringList{} << "[Group01member]=[PC2\\BOB]" << "not found";
    }
    void memberName()
    {
        QFETCH(QStringList, directory);
        QFETCH(QString, line);
        QFETCH(QString, name);
        TestClient t(segment);
        t.main().userlist = directory;
        Module1::GetMemberName(*t.client, line);
        QCOMPARE(line, name);
    }

    void oneOrderForEverySortedList()
    {
        QStringList list;
        // The order ignores case, and the bracketed entry comes before every letter, as '[' does
        // against lower-case letters. The QStringList and QListWidget overloads must give the same
        // order.
        for (const QString &s : {"bob", "Carol", "ALICE", "alice", "[PC2\\B]=X", "Ann"})
            controls::addSorted(list, s);
        QCOMPARE(list, QStringList({"[PC2\\B]=X", "ALICE", "alice", "Ann", "bob", "Carol"}));
        QListWidget w;
        for (const QString &s : list)
            controls::addSorted(&w, s);
        for (int i = 0; i < list.size(); ++i)
            QCOMPARE(w.item(i)->text(), list[i]);
    }
};

QTEST_MAIN(TestUserDirectory)
#include "tst_userdirectory.moc"
