// The message-window pool: taking, reusing and giving back the ten windows.
#include "testclient.h"

#include "core/menuform.h"
#include "core/module1.h"
#include "windows/popupform.h"

#include <QRandomGenerator>
#include <QtTest>

// Each test builds its own TestClient on the shared in-memory segment and drives the main form's
// pool of ten message windows directly.
class TestPool : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // Checks every invariant of the pool's two lists against the windows taken.
    static void checkInvariants(const FrmMain &m, const QSet<int> &inUse)
    {
        // Both lists keep ten entries however many windows are taken, so a slot is never added or
        // dropped.
        QCOMPARE(m.popups.size(), 10);
        QCOMPARE(m.wins.size(), 10);
        // A free window shows as "-" in popups, so the count of "-" entries must equal the number
        // of free windows.
        QCOMPARE(int(m.popups.count(QStringLiteral("-"))), 10 - int(inUse.size()));
        for (int k = 0; k < 10; ++k) {
            // wins is the reverse view: slot k holds "-" while window k is taken and its own
            // number while it is free.
            QCOMPARE(m.wins[k], inUse.contains(k) ? QStringLiteral("-") : QString::number(k));
            // Counts the entries stamped for window k; "popup1" cannot match "popup10" because the
            // indices only run from 0 to 9.
            int stamps = 0;
            for (const QString &e : m.popups)
                stamps += e.endsWith(QStringLiteral("popup") + QString::number(k));
            // A taken window has exactly one stamp and a free one has none, so a reuse must
            // replace the old stamp rather than add a second.
            QCOMPARE(stamps, inUse.contains(k) ? 1 : 0);
        }
        QStringList sorted = m.popups;
        std::sort(sorted.begin(), sorted.end(), controls::listLess);
        // popups must already be in controls::listLess order after every take or release.
        QCOMPARE(m.popups, sorted);
        // pucount is the free count as text, for example "8" with two taken.
        QCOMPARE(m.pucount, QString::number(10 - inUse.size()));
    }

private slots:
    void lowestFreeWindowFirst()
    {
        TestClient t(segment);
        FrmMain &m = t.main();
        // Runs the count once before any take, so the pool is counted while still empty.
        m.popupcount();
        QCOMPARE(m.TakePopup(), 0);
        QCOMPARE(m.TakePopup(), 1);
        // Taking a window stores its index as text in that window's punumber.
        QCOMPARE(t.client->popup[1]->punumber, QStringLiteral("1"));
        Module1::ReleasePopup(*t.client, 0);
        // Window 0 is free again and lower than the next unused window 2, so it is handed out
        // first.
        QCOMPARE(m.TakePopup(), 0);
        m.popupcount();
        checkInvariants(m, {0, 1});
    }

    void eleventhReusesTheOldest()
    {
        TestClient t(segment);
        FrmMain &m = t.main();
        for (int i = 0; i < 10; ++i) {
            // The one-second step after each take gives all ten stamps distinct times.
            QCOMPARE(m.TakePopup(), i);
            t.clock->advance(1000);
        }
        // With every window taken the pool reuses the oldest stamp, window 0, then the next
        // oldest, window 1.
        QCOMPARE(m.TakePopup(), 0);
        QCOMPARE(m.TakePopup(), 1);
        m.popupcount();
        QCOMPARE(m.pucount, QStringLiteral("0"));
        QVERIFY(m.popups.last().endsWith(QStringLiteral("popup1")));   // its stamp is now the newest
        checkInvariants(m, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    }

    void sameSecondReusesLowerNumberFirst()
    {
        TestClient t(segment);
        FrmMain &m = t.main();
        for (int i = 0; i < 10; ++i)
            m.TakePopup();   // all in one second
        // All ten stamps share one time, so the tie goes to the lowest number, window 0.
        QCOMPARE(m.TakePopup(), 0);
    }

    void releaseAndTrayState()
    {
        TestClient t(segment);
        FrmMain &m = t.main();
        MenuForm &menu = *t.client->menuform;
        // The tray icon must exist before its tip, icon and close-all entry can be checked.
        menu.ShellTrayAdd();
        m.popupcount();
        // With no window taken, close-all is disabled.
        QVERIFY(!menu.closeall[0]->isEnabled());
        for (int i = 0; i < 8; ++i)
            m.TakePopup();
        m.popupcount();
        QCOMPARE(m.pucount, QStringLiteral("2"));
        QCOMPARE(menu.tray->tip(), QStringLiteral("Tavix IM"));
        QVERIFY(menu.closeall[0]->isEnabled());
        Module1::ReleasePopup(*t.client, 7);
        QCOMPARE(m.wins[7], QStringLiteral("7"));
        // ReleasePopup updates pucount by itself: 2 free plus window 7 gives "3" without another
        // popupcount() call.
        QCOMPARE(m.pucount, QStringLiteral("3"));
        // The last window closed while away: the icon goes idle all the same.
        m.setAway(1);
        for (int i = 0; i < 7; ++i)
            Module1::ReleasePopup(*t.client, i);
        QCOMPARE(m.pucount, QStringLiteral("10"));
        QVERIFY(!menu.closeall[0]->isEnabled());
        QVERIFY(menu.tray->icon().cacheKey() == menu.idleIcon.cacheKey());
        QCOMPARE(menu.tray->tip(), QStringLiteral("Tavix IM"));
        QVERIFY(m.dissmissall->isEnabled());
    }

    void dismissAll()
    {
        TestClient t(segment);
        FrmMain &m = t.main();
        for (int i = 0; i < 3; ++i) {
            const int n = m.TakePopup();
            // Fills each field so the checks below can show which ones dismiss-all clears and
            // which it leaves alone.
            t.client->popup[n]->message->setPlainText(QStringLiteral("msg"));
            t.client->popup[n]->Label3->setText(QStringLiteral("(Sent to ALL)"));
            t.client->popup[n]->response = QStringLiteral("BOB");
            t.client->popup[n]->temp->setPlainText(QStringLiteral("draft"));
            t.client->popup[n]->show();
        }
        // popuplast is a separate window outside the ten-window pool; dismiss-all hides it but
        // keeps its text.
        t.client->popuplast->message->setPlainText(QStringLiteral("recalled"));
        t.client->popuplast->show();
        m.dissmissall_Click();
        for (int i = 0; i < 3; ++i) {
            PopupForm &w = *t.client->popup[i];
            QVERIFY(!w.isVisible());
            QCOMPARE(w.message->toPlainText(), QString());
            QCOMPARE(w.Label3->text(), QString());
            QCOMPARE(w.response, QString());
            // The draft in temp survives dismiss-all, while the message, Label3 and response are
            // cleared.
            QCOMPARE(w.temp->toPlainText(), QStringLiteral("draft"));
        }
        QVERIFY(!t.client->popuplast->isVisible());
        QCOMPARE(t.client->popuplast->message->toPlainText(), QStringLiteral("recalled"));
        checkInvariants(m, {});
    }

    void randomTakesAndReleasesKeepTheInvariants()
    {
        TestClient t(segment);
        FrmMain &m = t.main();
        // The fixed seed makes all 2000 rounds repeat exactly, so a failing round can be replayed.
        QRandomGenerator rng(20261217);
        QSet<int> inUse;
        for (int round = 0; round < 2000; ++round) {
            // Advances 0, 1 or 2 seconds, so some takes share a stamp time and exercise the tie on
            // the lower number.
            t.clock->advance(rng.bounded(3) * 1000);
            if (rng.bounded(2) == 0) {
                // When the pool is full, TakePopup returns a window already in the set; the insert
                // then does nothing, matching the reuse.
                inUse.insert(m.TakePopup());
            } else {
                const int n = rng.bounded(10);   // may release a window that is not in use
                Module1::ReleasePopup(*t.client, n);
                // Removing a number that is not in the set does nothing, so releasing a free
                // window must leave both lists as they were.
                inUse.remove(n);
            }
            m.popupcount();
            checkInvariants(m, inUse);
            // A QCOMPARE that fails inside checkInvariants returns only from the helper, so the
            // loop checks for failure itself and stops, reporting the round.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }
};

QTEST_MAIN(TestPool)
#include "tst_pool.moc"
