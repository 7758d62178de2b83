// The main window's chrome: dragging, the three docking rules of the history window, hiding to the
// tray, the image buttons, the web links and the sound test.
#include "lifehelpers.h"

#include "windows/historyform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtTest>

using namespace life;

namespace {

int roundTw(int twips) { return (twips / 15) * 15; }   // what a window position in twips keeps
int histLeft(const HistoryForm &h) { return h.frameGeometry().x() * 15; }
int histTop(const HistoryForm &h) { return h.frameGeometry().y() * 15; }
int histWidth(const HistoryForm &h) { return h.frameGeometry().width() * 15; }
int histHeight(const HistoryForm &h) { return h.frameGeometry().height() * 15; }

}  // namespace

class TestChrome : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    std::unique_ptr<TestClient> started()
    {
        auto t = std::make_unique<TestClient>(segment);
        t->writeLines(QStringLiteral("settings.txt"), settingsFile());
        start(*t);
        t->main().Timer1.stop();
        // Start-up's discovery comes back to the client itself. It is delivered and dispatched,
        // answer included, before the test fills the lists: left queued, the dispatcher would take
        // it at the test's first event processing, after the test had renamed the client, and list
        // the own name (a machine under load lets its 120 ms pass before that).
        t->settle(segment);
        HistoryForm &h = *t->client->historyfrm;
        h.resize(400, 200);   // 6000 x 3000 twips
        h.anchor = 1;
        return t;
    }

    // A list on its tab page, with more rows than it shows: the list and its scroll bar lie whole
    // inside the page and above `below` (when given), the list uses the room down to it, and the
    // last row it shows is whole, scrolled to the top and to the bottom.
    static void showsWholeRows(QListWidget *list, const QWidget *below)
    {
        const QWidget *page = list->parentWidget();
        QVERIFY(page->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(list->verticalScrollBar()->isVisible(), 10000);
        const QRect listRect = list->geometry();
        const QScrollBar *bar = list->verticalScrollBar();
        const QRect barRect(bar->mapTo(page, QPoint(0, 0)), bar->size());
        if (below) {
            QVERIFY(below->isVisible());
            QVERIFY2(!listRect.intersects(below->geometry()), "the list runs under the check box");
            QVERIFY2(!barRect.intersects(below->geometry()), "the scroll bar runs under the check box");
            QVERIFY(page->rect().contains(below->geometry()));
        }
        QVERIFY2(page->rect().contains(listRect), "the list runs out of its tab");
        QVERIFY2(page->rect().contains(barRect), "the scroll bar runs out of its tab");
        // The list takes the room it has: less than one row is left unused.
        const int row = list->sizeHintForRow(0);
        const int bottomOfRoom = below ? below->geometry().top() : page->rect().bottom();
        QVERIFY2(bottomOfRoom - listRect.bottom() <= row + 8,
                 qPrintable(QStringLiteral("%1 px unused under the list").arg(bottomOfRoom - listRect.bottom())));
        for (const bool end : {false, true}) {
            if (end)
                list->scrollToBottom();
            else
                list->scrollToTop();
            QApplication::processEvents();
            const QRect view = list->viewport()->rect();
            int last = -1;
            for (int i = 0; i < list->count(); ++i)
                if (list->visualItemRect(list->item(i)).intersects(view))
                    last = i;
            QVERIFY(last > 0);
            const QRect lastRect = list->visualItemRect(list->item(last));
            QVERIFY2(view.contains(lastRect), qPrintable(QStringLiteral("row %1 at %2..%3 is cut at %4")
                                                             .arg(last).arg(lastRect.top()).arg(lastRect.bottom())
                                                             .arg(view.bottom())));
            if (end)
                QCOMPARE(last, list->count() - 1);
        }
    }

private slots:
    void dragDocking_data()
    {
        QTest::addColumn<int>("mainTop");
        QTest::addColumn<int>("mainLeft");
        QTest::addColumn<int>("histWidthPx");
        QTest::addColumn<QString>("expect");
        // A top below -1000 counts from the screen bottom.
        QTest::newRow("room underneath") << 300 << 1500 << 400 << "under";
        QTest::newRow("near the screen bottom") << -6000 << 1500 << 400 << "above";
        QTest::newRow("above the screen top") << -300 << 1500 << 400 << "top";
        QTest::newRow("left edge") << 300 << 0 << 600 << "leftOnly";
    }
    void dragDocking()
    {
        QFETCH(int, mainTop);
        QFETCH(int, mainLeft);
        QFETCH(int, histWidthPx);
        QFETCH(QString, expect);
        auto t = started();
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;
        h.resize(histWidthPx, 200);
        h.move(30, 40);
        const int screenH = m.screenHeightTwips();
        if (mainTop < -1000)
            mainTop += screenH;
        m.setLeft(mainLeft);
        m.setTop(mainTop);
        // A right-button press re-docks without moving anything by the mouse.
        sendMouse(&m, QEvent::MouseButtonPress, QPoint(250, 50), Qt::RightButton, Qt::RightButton);
        sendMouse(&m, QEvent::MouseButtonRelease, QPoint(250, 50), Qt::RightButton, Qt::NoButton);

        const int alignedLeft = roundTw(m.Left() + 8205 - histWidth(h));
        if (expect == QLatin1String("leftOnly")) {
            QCOMPARE(histLeft(h), roundTw(mainLeft + 8205 - histWidthPx * 15));
            QVERIFY(histLeft(h) < 1);
            QCOMPARE(histTop(h), 40 * 15);
            QCOMPARE(m.Top(), roundTw(mainTop));
            return;
        }
        QCOMPARE(histLeft(h), alignedLeft);
        if (expect == QLatin1String("under")) {
            QCOMPARE(m.Top(), roundTw(mainTop));
            QCOMPARE(histTop(h), roundTw(m.Top() + 5370));
        } else if (expect == QLatin1String("above")) {
            QCOMPARE(m.Top(), roundTw(screenH - 5370 - 400));
            QCOMPARE(histTop(h), roundTw(m.Top() - histHeight(h)));
        } else {
            QCOMPARE(m.Top(), 0);
            QCOMPARE(histTop(h), 5370);
        }
    }

    // Docked while hidden, before the window system gave it a frame: once shown and framed, the
    // frame's right edge is the main window's, directly underneath.
    void dockedBeforeTheFrameExists_data()
    {
        QTest::addColumn<bool>("drag");
        QTest::newRow("start-up rule") << false;
        QTest::newRow("drag rule") << true;
    }
    void dockedBeforeTheFrameExists()
    {
        QFETCH(bool, drag);
        auto t = started();
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;
        QVERIFY(!h.isVisible());
        m.setLeft(1500);
        m.setTop(300);
        if (drag)
            m.Form_MouseDown(Qt::RightButton);
        else
            m.startupDocking();
        m.GlyphButton6_Click();   // never open: shown where it was docked
        QVERIFY(h.isVisible());
        QVERIFY(h.frameGeometry().size() != h.size());   // framed now
        QTRY_COMPARE_WITH_TIMEOUT(h.frameGeometry().right(), m.frameGeometry().right(), 10000);
        QCOMPARE(h.frameGeometry().top(), m.y() + m.height());
    }

    void noDockingWhenNotAnchoredOrNotNormal_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("state");
        QTest::newRow("not anchored") << 0 << int(Qt::WindowNoState);
        QTest::newRow("minimised") << 1 << int(Qt::WindowMinimized);
        QTest::newRow("maximised") << 1 << int(Qt::WindowMaximized);
    }
    void noDockingWhenNotAnchoredOrNotNormal()
    {
        QFETCH(int, anchor);
        QFETCH(int, state);
        auto t = started();
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;
        h.anchor = anchor;
        h.move(30, 40);   // a move ends a maximised state, so the state comes after it
        h.setWindowState(Qt::WindowStates(state));
        const QPoint before = h.pos();
        m.setTop(m.screenHeightTwips() - 3000);
        m.Form_MouseDown(Qt::RightButton);
        QCOMPARE(h.pos(), before);
        QCOMPARE(m.Top(), m.screenHeightTwips() - 3000);
    }

    void draggingMovesTheWindowThenDocks()
    {
        auto t = started();
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;
        m.move(100, 20);
        const QPoint grab(250, 50);
        sendMouse(&m, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(m.pos(), QPoint(100, 20));
        sendMouse(&m, QEvent::MouseMove, grab + QPoint(30, 40), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(m.pos(), QPoint(130, 60));
        sendMouse(&m, QEvent::MouseButtonRelease, grab, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(h.frameGeometry().right(), m.frameGeometry().right());
        QCOMPARE(h.frameGeometry().top(), m.y() + m.height());
        // After the release the mouse no longer moves it.
        sendMouse(&m, QEvent::MouseMove, grab + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
        QCOMPARE(m.pos(), QPoint(130, 60));
    }

    void startupDockingMakesRoomAtTheBottom()
    {
        auto t = started();
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;
        m.setLeft(1500);
        m.setTop(m.screenHeightTwips() - 2000);
        m.startupDocking();
        QCOMPARE(m.Top(), roundTw(m.screenHeightTwips() - 5370 - histHeight(h)));
        QCOMPARE(histTop(h), roundTw(m.Top() + 5370));
        QCOMPARE(histLeft(h), roundTw(1500 + 8205 - histWidth(h)));
        QVERIFY(!h.isVisible());
    }

    void historyButton()
    {
        auto t = started();
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;

        // Not counted as open: shown where it is.
        h.move(500, 300);
        h.wasopen = 0;
        h.setWindowState(Qt::WindowMinimized);
        m.GlyphButton6->click();
        QVERIFY(h.isVisible());
        QVERIFY(!(h.windowState() & Qt::WindowMinimized));
        QCOMPARE(h.showmain->text(), QStringLiteral("Hide Main"));
        QCOMPARE(h.frameGeometry().topLeft(), QPoint(500, 300));

        // Counted as open, no room under the main window: 650 twips margin, then docked.
        h.hide();
        h.wasopen = 1;
        const int screenH = m.screenHeightTwips();
        m.setTop(screenH - 6000);
        m.GlyphButton6_Click();
        const int wanted = roundTw(screenH - 5370 - histHeight(h) - 650);
        QCOMPARE(m.Top(), wanted < 1 ? 0 : wanted);
        QCOMPARE(histTop(h), roundTw(m.Top() + 5370));
        QCOMPARE(h.frameGeometry().x(), 500);   // its Left was fine, so it stays

        h.hide();
        h.move(0, 300);
        m.GlyphButton6_Click();
        QCOMPARE(histLeft(h), roundTw(m.Left() + 8205 - histWidth(h)));
    }

    void hideToTheTray_data()
    {
        QTest::addColumn<int>("minmain");
        QTest::addColumn<bool>("histShown");
        QTest::addColumn<bool>("histHidden");
        QTest::addColumn<int>("wasopen");
        QTest::newRow("history open, minimise with main") << 1 << true << true << 1;
        QTest::newRow("history open, option off") << 0 << true << false << 0;
        QTest::newRow("history closed") << 1 << false << true << 0;
    }
    void hideToTheTray()
    {
        QFETCH(int, minmain);
        QFETCH(bool, histShown);
        QFETCH(bool, histHidden);
        QFETCH(int, wasopen);
        auto t = started();
        FrmMain &m = t->main();
        HistoryForm &h = *t->client->historyfrm;
        h.minmain = minmain;
        h.wasopen = 1;
        h.setVisible(histShown);
        m.GlyphButton4->click();
        QVERIFY(!m.isVisible());
        QCOMPARE(m.minimized, QStringLiteral("yes"));
        QCOMPARE(h.showmain->text(), QStringLiteral("Show Main"));
        QCOMPARE(!h.isVisible(), histHidden);
        QCOMPARE(h.wasopen, wasopen);
    }

    void lastMessageButton()
    {
        auto t = started();
        FrmMain &m = t->main();
        PopupForm &recall = *t->client->popuplast;
        m.GlyphButton5_Click();
        QVERIFY(!recall.isVisible());
        recall.message->setPlainText(QStringLiteral("hi"));
        m.GlyphButton5_Click();
        QVERIFY(recall.isVisible());
    }

    void webLinks_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::newRow("home page") << "Label4" << FrmMain::HomePageAddressKey;
        QTest::newRow("maker page") << "Label3" << FrmMain::MakerPageAddressKey;
    }
    void webLinks()
    {
        QFETCH(QString, label);
        QFETCH(QString, key);
        auto t = started();
        FrmMain &m = t->main();
        QLabel *link = label == QLatin1String("Label3") ? m.Label3 : m.Label4;
        QCOMPARE(link->toolTip(), QStringLiteral("Click to visit web site"));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(t->shell->calls.isEmpty());   // no address set
        t->plat->appSettings->save("DRELMO", "Tavix IM", key, "http://www.example.org/" + label);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(t->shell->calls, QStringList({"url:http://www.example.org/" + label}));
    }

    void soundTestPlaysTheChosenFile()
    {
        auto t = started();
        t->client->settings->setWavefile(t->path(QStringLiteral("ding.wav")));
        t->main().soundtest_Click();
        QCOMPARE(t->sound->played, QStringList({t->path(QStringLiteral("ding.wav"))}));
    }

    void menuButtonsPopUpTheirMenus()
    {
        auto t = started();
        FrmMain &m = t->main();
        MenuForm &menu = *t->client->menuform;
        m.GlyphButton1->click();
        QVERIFY(menu.toolsmenu->isVisible());
        menu.toolsmenu->hide();
        m.spotmenu_Click();
        QVERIFY(menu.toolsmenu->isVisible());
        menu.toolsmenu->hide();
        m.GlyphButton2_Click();
        QVERIFY(menu.autores->isVisible());
        menu.autores->hide();
    }

    void exitButtonAsksFirst()
    {
        auto t = started();
        t->dialogs->pushButton(platform::Cancel);
        t->main().GlyphButton3->click();
        QCOMPARE(t->dialogs->shown.size(), 1);
        QCOMPARE(t->dialogs->shown.first().title, QStringLiteral("Exit Tavix Instant Messaging"));
        QVERIFY(t->main().isVisible());
    }

    void layoutPositions()
    {
        auto t = started();
        FrmMain &m = t->main();
        QCOMPARE(m.size(), QSize(547, 358));   // 8205 x 5370 twips
        QCOMPARE(m.GlyphButton3->geometry(), QRect(515, 4, 23, 13));
        QCOMPARE(m.GlyphButton4->geometry(), QRect(491, 4, 24, 13));
        QCOMPARE(m.GlyphButton1->geometry(), QRect(307, 25, 70, 16));
        QCOMPARE(m.GlyphButton6->geometry(), QRect(228, 25, 75, 16));
        QCOMPARE(m.friendlyname->geometry(), QRect(90, 30, 124, 24));
        QCOMPARE(m.Label3->geometry(), QRect(468, 325, 66, 22));
        // The send area: compose box 2475, 915, 5490 x 1260; Send 6600, 2250, 1350 x 375; Clear
        // 2475, 2250, 1365 x 375. The hint lines stand between the two buttons.
        QCOMPARE(m.messagetext->geometry(), QRect(165, 61, 366, 84));
        QCOMPARE(m.sendbtn->geometry(), QRect(440, 150, 90, 25));
        QCOMPARE(m.Command3->geometry(), QRect(165, 150, 91, 25));
        for (const QLabel *l : {m.entlabel1, m.entlabel2}) {
            QVERIFY(!l->geometry().intersects(m.sendbtn->geometry()));
            QVERIFY(!l->geometry().intersects(m.Command3->geometry()));
        }
        QVERIFY(!m.rect().intersects(m.GlyphButton5->geometry()));
        QVERIFY(!m.rect().intersects(m.Label1->geometry()));
        QVERIFY(m.windowFlags() & Qt::FramelessWindowHint);
    }

    // With more users (groups) than the list can show, every row it shows and its whole scroll
    // bar stay clear of "Send to All Users" and inside the tab, at every font the settings give
    // the lists, scrolled to the top and to the bottom.
    void recipientListsShowWholeRows_data()
    {
        QTest::addColumn<bool>("groupsTab");
        QTest::addColumn<QString>("messageSize");
        QTest::addColumn<QString>("smallUserFont");
        for (const char *size : {"8", "10", "12", "16"}) {
            for (const char *small : {"0", "1"})
                QTest::newRow(qPrintable(QStringLiteral("users, message size %1, small user font %2").arg(size, small)))
                    << false << QString::fromLatin1(size) << QString::fromLatin1(small);
            QTest::newRow(qPrintable(QStringLiteral("groups, message size %1").arg(size)))
                << true << QString::fromLatin1(size) << QStringLiteral("0");
        }
    }
    void recipientListsShowWholeRows()
    {
        QFETCH(bool, groupsTab);
        QFETCH(QString, messageSize);
        QFETCH(QString, smallUserFont);
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"),
                     settingsFile(QStringLiteral("ALICE"),
                                  {{QStringLiteral("MESSAGEFONTSIZE"), messageSize},
                                   {QStringLiteral("USERLISTFONT"), smallUserFont}}));
        start(t);
        t.main().Timer1.stop();
        FrmMain &m = t.main();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        for (int i = 0; i < 40; ++i) {
            controls::addSorted(m.allusers, QStringLiteral("User%1").arg(i, 2, 10, QLatin1Char('0')));
            m.List1->addItem(QStringLiteral("GROUP%1").arg(i) + QString(30, QLatin1Char(' ')) + QString::number(i % 10));
        }
        m.SSTab1->setCurrentIndex(groupsTab ? 1 : 0);
        if (groupsTab)
            showsWholeRows(m.List1, nullptr);
        else
            showsWholeRows(m.allusers, m.Checkallusers);
    }

    // No shown control of the main window covers another, with or without the away banner; the two
    // send-key hint lines count as one block of text.
    void shownControlsDoNotOverlap_data()
    {
        QTest::addColumn<bool>("banner");
        QTest::newRow("no banner") << false;
        QTest::newRow("away banner") << true;
    }
    void shownControlsDoNotOverlap()
    {
        QFETCH(bool, banner);
        auto t = started();
        FrmMain &m = t->main();
        m.Frame2->setVisible(banner);
        m.GlyphButton2->show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QList<QPair<QString, QRect>> shown;
        for (QWidget *w : m.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible() || !m.rect().intersects(w->geometry()) || w == m.entlabel2)
                continue;
            QRect r = w->geometry();
            if (w == m.entlabel1)
                r |= m.entlabel2->geometry();
            shown.append({w->objectName() + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className()), r});
        }
        QVERIFY(shown.size() > 20);
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!shown[i].second.intersects(shown[j].second),
                         qPrintable(shown[i].first + QStringLiteral(" covers ") + shown[j].first));
    }

    // A peer's name, however long, never sizes the main window or one of its controls: lists and
    // the status line cut it at their width and hold it whole for the tooltip.
    void longNamesAreCutAtTheControlsWidth()
    {
        auto t = started();
        FrmMain &m = t->main();
        const QSize before = m.size();
        const QString wide(6000, QLatin1Char('W'));
        m.allusers->addItem(QStringLiteral("BOB"));
        m.allusers->addItem(wide);
        m.List1->addItem(wide + QString(30, QLatin1Char(' ')) + QStringLiteral("3"));
        m.statustext->setText(QStringLiteral("Message sent to ") + wide);
        m.Label5->setText(QStringLiteral("Auto Respond On: ") + wide);
        m.friendlyname->setText(wide);
        QApplication::processEvents();

        QCOMPARE(m.size(), before);
        for (QListWidget *list : {m.allusers, m.List1}) {
            const QRect item = list->visualItemRect(list->item(list->count() - 1));
            QVERIFY2(item.width() <= list->viewport()->width(), qPrintable(QString::number(item.width())));
            QVERIFY(list->horizontalScrollBar()->maximum() == 0);
        }
        QCOMPARE(m.allusers->item(1)->text(), wide);   // the text itself is kept whole
        for (QLabel *l : {m.statustext, m.Label5}) {
            QVERIFY(l->sizeHint().width() < 200);
            QVERIFY(static_cast<controls::ElidedLabel *>(l)->isElided());
        }
        QVERIFY(m.statustext->text().endsWith(wide));
        const QString tip = m.friendlyname->toolTip();
        QVERIFY(tip.startsWith(QStringLiteral("WWW")));
        QVERIFY(tip.size() < 25 * 81 + 4);
    }
};

QTEST_MAIN(TestChrome)
#include "tst_chrome.moc"
