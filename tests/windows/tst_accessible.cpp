// The client's windows driven as an assistive tool drives them: check boxes by their toggle
// action, buttons and the labels that act on a click by their press action. Each change acts
// once, whatever made it.
#include "tests/core/testclient.h"

#include "core/controls.h"
#include "tests/common/accessible.h"
#include "windows/groupsform.h"
#include "windows/settingsform.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>

class TestAccessible : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    void preferenceBoxesMarkAChange_data()
    {
        QTest::addColumn<QString>("box");
        for (const char *name : {"replytoall", "startminimized", "autoresmaster", "entersend"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void preferenceBoxesMarkAChange()
    {
        QFETCH(QString, box);
        TestClient t(segment);
        t.start(QStringLiteral("ALICE"));
        SettingsForm &s = *t.client->settings;
        const std::pair<const char *, controls::CheckBox *> boxes[] = {
            {"replytoall", s.replytoall}, {"startminimized", s.startminimized},
            {"autoresmaster", s.autoresmaster}, {"entersend", s.entersend}};
        controls::CheckBox *b = nullptr;
        for (const auto &[name, control] : boxes)
            if (box == QLatin1String(name))
                b = control;
        QVERIFY(b);
        s.show();
        s.acchanged = 0;
        const int before = b->value();
        QVERIFY(accessible::toggle(b));
        QCOMPARE(b->value(), 1 - before);
        QCOMPARE(s.acchanged, 1);
        s.hide();
    }

    // The sound switch goes to the main window at once, also when toggled by an assistive tool.
    void soundSwitchReachesTheMainWindow()
    {
        TestClient t(segment);
        t.start(QStringLiteral("ALICE"));
        SettingsForm &s = *t.client->settings;
        s.show();
        const int before = s.soundon->value();
        QVERIFY(accessible::toggle(s.soundon));
        QCOMPARE(t.main().Check2, 1 - before);
        QVERIFY(accessible::toggle(s.soundon));
        QCOMPARE(t.main().Check2, before);
        s.hide();
    }

    void sendToAllUsersBox()
    {
        TestClient t(segment);
        t.start(QStringLiteral("ALICE"));
        FrmMain &m = t.main();
        m.show();
        QVERIFY(accessible::toggle(m.Checkallusers));
        QCOMPARE(m.Checkallusers->value(), 1);
        QVERIFY(!m.allusers->isEnabled());
        QVERIFY(accessible::toggle(m.Checkallusers));
        QVERIFY(m.allusers->isEnabled());
    }

    void webLinksArePressable_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::newRow("home page") << "Label4" << FrmMain::HomePageAddressKey;
        QTest::newRow("maker page") << "Label3" << FrmMain::MakerPageAddressKey;
    }

    void webLinksArePressable()
    {
        QFETCH(QString, label);
        QFETCH(QString, key);
        TestClient t(segment);
        t.start(QStringLiteral("ALICE"));
        FrmMain &m = t.main();
        m.show();
        t.plat->appSettings->save("DRELMO", "Tavix IM", key, "http://www.example.org/" + label);
        QLabel *link = label == QLatin1String("Label3") ? m.Label3 : m.Label4;
        QVERIFY(!accessible::name(link).isEmpty());
        QVERIFY(accessible::press(link));
        QTRY_COMPARE_WITH_TIMEOUT(t.shell->calls, QStringList({"url:http://www.example.org/" + label}), 10000);
    }

    // A group's entry reads its name to a screen reader, without the 30 blanks and the slot
    // digit that follow it in the entry (the entries keep them), also after a rename and for a
    // new group, in the groups window and on the main window's groups tab.
    void groupEntriesReadTheirNames()
    {
        // Qt's list interface follows added and removed rows only while an assistive tool is
        // connected, which it is not here: each look starts from a new interface.
        const auto names = [](QListWidget *list) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible::of(list)));
            return accessible::childNames(list);
        };
        TestClient t(segment);
        t.start(QStringLiteral("ALICE"));
        GroupsForm &g = *t.client->groups;
        g.loadgroups_Click();   // the default groups
        const QStringList defaults = {"ACCOUNTING", "FRIENDS", "SALES"};
        QCOMPARE(names(t.main().List1), defaults);
        QCOMPARE(names(g.List1), defaults);
        QCOMPARE(t.main().List1->item(2)->text(), "SALES" + QString(30, ' ') + "2");

        g.show();
        g.List1->setCurrentRow(2);
        t.dialogs->pushText(QStringLiteral("Field Sales"));
        g.Command5_Click();
        t.dialogs->pushText(QStringLiteral("BOARD"));
        g.Command2_Click();
        const QStringList changed = {"ACCOUNTING", "BOARD", "FRIENDS", "FIELD SALES"};
        QCOMPARE(names(g.List1), changed);
        QCOMPARE(g.List1->item(3)->text(), "FIELD SALES" + QString(30, ' ') + "2");
        g.closebtn_Click();   // saved and read again: the main window's tab is filled anew
        QCOMPARE(names(t.main().List1), QStringList({"ACCOUNTING", "BOARD", "FIELD SALES", "FRIENDS"}));
    }

    // The away banner ends away mode when pressed, as when clicked.
    void awayBannerIsPressable()
    {
        TestClient t(segment);
        t.start(QStringLiteral("ALICE"));
        FrmMain &m = t.main();
        m.show();
        m.setAway(1);
        QVERIFY(m.Label5->isVisible());
        QVERIFY(accessible::name(m.Label5).startsWith("Auto Respond On: "));
        QVERIFY(accessible::press(m.Label5));
        QTRY_COMPARE_WITH_TIMEOUT(m.away, 0, 10000);
        QVERIFY(m.Label5->isHidden());
    }
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
