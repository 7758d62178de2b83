// The client's windows driven as an assistive tool drives them: check boxes by their toggle
// action, buttons and the labels that act on a click by their press action. Each change acts
// once, whatever made it.
#include "tests/core/testclient.h"

#include "core/controls.h"
#include "tests/common/accessible.h"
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
