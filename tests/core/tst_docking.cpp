// Where the start-up puts the main window and the history window docked under it, on the screen
// of this run: ctest runs this test on the default screen and again on an 800 x 600 and a
// 1280 x 1024 screen (data/screen-*.json). Where both windows fit under the saved top it holds;
// otherwise both windows stay whole on the screen, the main window's controls uncovered.
#include "lifehelpers.h"

#include "windows/historyform.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QtTest>

using namespace life;

namespace {

QRect globalRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QString text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class TestDocking : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // A client that ran before with its main window saved at 1500, `savedTop` twips and the
    // history window anchored as `anchor` says, started as the user starts it.
    std::unique_ptr<TestClient> started(int savedTop, int anchor = 1)
    {
        auto t = std::make_unique<TestClient>(segment);
        t->writeLines(QStringLiteral("settings.txt"),
                      settingsFile(QStringLiteral("ALICE"),
                                   {{"WINPOSX", "1500"}, {"WINPOSY", QString::number(savedTop)}}));
        t->writeLines(QStringLiteral("hist.dat"), {QStringLiteral(" 0 "), QStringLiteral("0,1,%1").arg(anchor),
                                                   QStringLiteral("--END--"), QString()});
        start(*t);
        t->main().Timer1.stop();
        return t;
    }

private slots:
    void startupKeepsBothWindowsOnTheScreen_data()
    {
        QTest::addColumn<int>("savedTop");
        QTest::newRow("saved top 900") << 900;
        QTest::newRow("saved top 7000") << 7000;
        QTest::newRow("saved top 9000") << 9000;
    }
    void startupKeepsBothWindowsOnTheScreen()
    {
        QFETCH(int, savedTop);
        auto t = started(savedTop);
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;
        const QRect screen = m.screen()->geometry();
        QVERIFY(m.isVisible());
        QVERIFY(!h.isVisible());
        QVERIFY2(screen.contains(m.frameGeometry()),
                 qPrintable(QStringLiteral("main window at %1 on %2").arg(text(m.frameGeometry()), text(screen))));

        // The user opens the history window with the main window's button: it comes up where the
        // start-up docked it, framed now, its right edge the main window's.
        QTest::mouseClick(m.GlyphButton6, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(h.isVisible() && h.frameGeometry().size() != h.size(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(h.frameGeometry().right(), m.frameGeometry().right(), 10000);
        const QRect main = m.frameGeometry(), hist = h.frameGeometry();
        const QString where = QStringLiteral("main window at %1, history window at %2, screen %3")
                                  .arg(text(main), text(hist), text(screen));
        QVERIFY2(screen.contains(main), qPrintable(where));
        QVERIFY2(screen.contains(hist), qPrintable(where));
        QCOMPARE(m.Left(), 1500);

        if (main.height() + hist.height() <= screen.height()) {
            // Room for both: the history window directly under the main window; the saved top
            // holds where the history window fits under it, else the two end at the screen's bottom.
            QVERIFY2(hist.top() == main.bottom() + 1, qPrintable(where));
            if (FrmMain::twipsToPx(savedTop) + main.height() + hist.height() <= screen.height())
                QCOMPARE(m.Top(), savedTop);
            else
                QVERIFY2(hist.bottom() == screen.bottom(), qPrintable(where));
        } else {
            // A screen too low for both: the main window at the top, the history window at the
            // bottom over the main window's foot only.
            QCOMPARE(m.Top(), 0);
            QVERIFY2(hist.bottom() == screen.bottom(), qPrintable(where));
            const std::initializer_list<std::pair<const char *, const QWidget *>> controls = {
                {"the History button", m.GlyphButton6}, {"the lists", m.SSTab1}, {"the compose box", m.messagetext},
                {"Send", m.sendbtn}, {"quick-message button 9", m.qb[9]}, {"quick-message button 12", m.qb[12]}};
            for (const auto &[name, w] : controls)
                QVERIFY2(!hist.intersects(globalRect(w)),
                         qPrintable(QStringLiteral("%1: it covers %2 at %3").arg(where, QLatin1String(name),
                                                                                 text(globalRect(w)))));
        }
    }

    // The main window moved by the user before the history window was ever shown stays where the
    // user put it when the history window comes up.
    void mainWindowMovedBeforeTheHistoryWindowIsShown()
    {
        auto t = started(9000, 0);
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;
        const QPoint grab(250, 50);
        const QPoint to(40, 10);
        sendMouse(&m, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&m, QEvent::MouseMove, grab + to - m.pos(), Qt::NoButton, Qt::LeftButton);
        sendMouse(&m, QEvent::MouseButtonRelease, grab + to - m.pos(), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(m.pos(), to);
        QTest::mouseClick(m.GlyphButton6, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(h.isVisible() && h.frameGeometry().size() != h.size(), 10000);
        QCoreApplication::processEvents();
        QCOMPARE(m.pos(), to);
    }
};

QTEST_MAIN(TestDocking)
#include "tst_docking.moc"
