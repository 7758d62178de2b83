// Twenty real clients start together on one segment: every users file ends complete, every list
// shows everyone, and a message to all sent 30 s after the last start reaches every other client.
#include "loginstorm.h"

#include <QTest>

class TestLoginStorm : public QObject {
    Q_OBJECT

private slots:
    void twentyDesktopsStartTogether()
    {
        const int n = 20;
        LoginStorm storm(n);
        NETLAB_REQUIRE(storm.lab);
        QString error;
        QVERIFY2(storm.start(&error), qPrintable(error));

        for (int k = 0; k < n; ++k) {
            QTRY_VERIFY_WITH_TIMEOUT(storm.missingFromUsersFile(k).isEmpty(), 120000);
            QTRY_VERIFY_WITH_TIMEOUT(storm.missingFromList(k).isEmpty(), 120000);
        }
        while (LoginStorm::now() < storm.lastStart + 30000)
            QThread::msleep(100);
        const qint64 sent = storm.sendToAll(QStringLiteral("good morning"));
        QVERIFY(sent > 0);
        for (int k = 1; k < n; ++k) {
            QTRY_VERIFY_WITH_TIMEOUT(storm.shownAfter(k, sent) > 0, 20000);
            const QStringList popups = storm.clients[size_t(k)]->dump(QStringLiteral("popups"));
            QVERIFY(!popups.isEmpty());
            QVERIFY(popups.last().endsWith(QStringLiteral("USER0> (To All) good morning")));
        }
        for (int k = 0; k < n; ++k)
            QCOMPARE(storm.clients[size_t(k)]->call(QStringLiteral("queue")).section(QLatin1Char(' '), 2, 2),
                     QStringLiteral("0"));   // nothing dropped
    }
};

QTEST_MAIN(TestLoginStorm)
#include "tst_login_storm.moc"
