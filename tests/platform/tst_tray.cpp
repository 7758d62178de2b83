// SystemTrayIcon: mouse actions become the classic callback codes; without a notification area
// the icon is kept as state, and an area that appears (again) shows it and announces itself.
#include "platform/tray.h"

#include <QPixmap>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>

using platform::SystemTrayIcon;
namespace traymsg = platform::traymsg;

namespace {

QIcon solidIcon(Qt::GlobalColor color)
{
    QPixmap p(16, 16);
    p.fill(color);
    return QIcon(p);
}

// A tray whose notification area the test switches on and off.
class ScriptedAreaTray : public SystemTrayIcon {
public:
    bool area = false;
    using SystemTrayIcon::pollTray;

protected:
    bool trayAvailable() const override { return area; }
};

}  // namespace

class TestTray : public QObject {
    Q_OBJECT

private slots:
    void mouseCodes_data()
    {
        QTest::addColumn<QList<int>>("reasons");
        QTest::addColumn<QList<int>>("codes");

        QTest::newRow("click") << QList<int>{QSystemTrayIcon::Trigger} << QList<int>{traymsg::LeftDown};
        QTest::newRow("double click")
            << QList<int>{QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}
            << QList<int>{traymsg::LeftDown, traymsg::LeftDoubleClick};
        QTest::newRow("context") << QList<int>{QSystemTrayIcon::Context} << QList<int>{traymsg::RightUp};
        QTest::newRow("middle: nothing") << QList<int>{QSystemTrayIcon::MiddleClick} << QList<int>{};
        QTest::newRow("unknown: nothing") << QList<int>{QSystemTrayIcon::Unknown} << QList<int>{};
    }

    void mouseCodes()
    {
        QFETCH(QList<int>, reasons);
        QFETCH(QList<int>, codes);
        SystemTrayIcon tray;
        auto *qtIcon = tray.findChild<QSystemTrayIcon *>();
        QVERIFY(qtIcon);
        QSignalSpy spy(&tray, &platform::TrayIcon::mouse);
        for (int r : reasons)
            emit qtIcon->activated(QSystemTrayIcon::ActivationReason(r));
        QList<int> got;
        for (const QList<QVariant> &args : spy)
            got << args.at(0).toInt();
        QCOMPARE(got, codes);
    }

    void noContextMenuAttached()
    {
        SystemTrayIcon tray;
        tray.add(solidIcon(Qt::red), "Tavix Instant Messaging");
        QVERIFY(!tray.findChild<QSystemTrayIcon *>()->contextMenu());
    }

    // The real class where no notification area exists (as offscreen): calls report false, the
    // state is kept, nothing breaks.
    void withoutNotificationArea()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("a notification area exists here");
        SystemTrayIcon tray;
        QVERIFY(!tray.add(solidIcon(Qt::red), "Tavix Instant Messaging"));
        QVERIFY(!tray.isShown());
        QCOMPARE(tray.tip(), QString("Tavix Instant Messaging"));
        QVERIFY(!tray.setTip("Away"));
        QVERIFY(!tray.setIcon(solidIcon(Qt::blue)));
        QCOMPARE(tray.tip(), QString("Away"));
        QCOMPARE(tray.icon().pixmap(16).toImage().pixelColor(0, 0), QColor(Qt::blue));
        QVERIFY(!tray.remove());
        QVERIFY(!tray.isShown());
    }

    // A tip keeps its first 63 characters, whatever it is given.
    void tipIsBounded()
    {
        SystemTrayIcon tray;
        const QString wide(30000, QLatin1Char('W'));
        tray.add(solidIcon(Qt::red), wide);
        QCOMPARE(tray.tip(), wide.left(63));
        QCOMPARE(tray.findChild<QSystemTrayIcon *>()->toolTip(), wide.left(63));
        tray.setTip(QStringLiteral("Tavix IM AWAY") + wide);
        QCOMPARE(tray.tip().size(), 63);
        QVERIFY(tray.tip().startsWith(QStringLiteral("Tavix IM AWAYW")));
        tray.setTip(QStringLiteral("Tavix IM"));
        QCOMPARE(tray.tip(), QStringLiteral("Tavix IM"));
    }

    void keptUntilAnAreaAppears()
    {
        ScriptedAreaTray tray;
        QSignalSpy created(&tray, &platform::TrayIcon::taskbarCreated);
        QVERIFY(!tray.add(solidIcon(Qt::red), "Tavix Instant Messaging"));
        QVERIFY(!tray.setTip("2 messages"));
        QVERIFY(!tray.isShown());
        tray.pollTray();
        QCOMPARE(created.size(), 0);

        tray.area = true;
        tray.pollTray();
        QCOMPARE(created.size(), 1);
        QVERIFY(tray.isShown());
        QCOMPARE(tray.tip(), QString("2 messages"));
        QVERIFY(tray.findChild<QSystemTrayIcon *>()->isVisible());
        QCOMPARE(tray.findChild<QSystemTrayIcon *>()->toolTip(), QString("2 messages"));

        tray.pollTray();                 // no news
        QCOMPARE(created.size(), 1);
        QVERIFY(tray.setTip("Away"));
        QVERIFY(tray.add(solidIcon(Qt::green), "Tavix Instant Messaging"));   // added again: fine
        QVERIFY(tray.isShown());
    }

    void areaRestarts()
    {
        ScriptedAreaTray tray;
        tray.area = true;
        QSignalSpy created(&tray, &platform::TrayIcon::taskbarCreated);
        QSignalSpy lost(&tray, &platform::TrayIcon::taskbarLost);
        QVERIFY(tray.add(solidIcon(Qt::red), "Tavix Instant Messaging"));
        QVERIFY(tray.isShown());
        tray.pollTray();
        QCOMPARE(created.size(), 0);     // present from the start: no news

        tray.area = false;               // the desktop's panel goes away ...
        tray.pollTray();
        QVERIFY(!tray.isShown());
        QCOMPARE(created.size(), 0);
        QCOMPARE(lost.size(), 1);        // the icon went with it
        tray.pollTray();
        QCOMPARE(lost.size(), 1);
        QVERIFY(!tray.setIcon(solidIcon(Qt::blue)));

        tray.area = true;                // ... and comes back
        tray.pollTray();
        QCOMPARE(created.size(), 1);
        QVERIFY(tray.isShown());
        QCOMPARE(tray.icon().pixmap(16).toImage().pixelColor(0, 0), QColor(Qt::blue));

        // A removed icon stays away when the area comes back; the news still comes.
        QVERIFY(tray.remove());
        QVERIFY(!tray.isShown());
        QVERIFY(!tray.remove());         // nothing left to remove
        tray.area = false;
        tray.pollTray();
        QCOMPARE(lost.size(), 1);        // no icon was there to lose
        tray.area = true;
        tray.pollTray();
        QCOMPARE(created.size(), 2);
        QVERIFY(!tray.isShown());
        QVERIFY(!tray.findChild<QSystemTrayIcon *>()->isVisible());
    }

    void areaIsWatchedByATimer()
    {
        ScriptedAreaTray tray;
        QSignalSpy created(&tray, &platform::TrayIcon::taskbarCreated);
        QVERIFY(!tray.add(solidIcon(Qt::red), "Tavix Instant Messaging"));
        tray.area = true;
        QTRY_VERIFY_WITH_TIMEOUT(created.size() == 1, SystemTrayIcon::PollIntervalMs * 2 + 10000);
        QVERIFY(tray.isShown());
    }
};

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
