// Every list of the four programs acts on the row the user chose, whatever chose it: a mouse
// click on the row, the arrow keys, an assistive tool (the row's toggle action) or code. One
// table over the lists: each row chooses one entry one way and checks what the list's handler
// did, and where its runs can be counted, that it ran once. A second table takes the highlight
// off again (Ctrl+click, a click on blank space) or only passes the focus through the list
// (Shift+Tab): then nothing is chosen, and nothing is acted on.
#include "testclient.h"
#include "tests/chat/testchat.h"
#include "tests/common/accessible.h"
#include "tests/support/checkbox.h"
#include "tests/logviewer/testviewer.h"

#include "logviewer/richtextbox.h"
#include "windows/fwdtofrm.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/logform.h"
#include "windows/settingsform.h"
#include "windows/textviews.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>
#include <optional>

namespace {

const QStringList UserList = {"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL", "[PC4\\DAVE]=DAVE", "[PC5\\ERIN]=ERIN"};

// ACCOUNTING (BOB, CAROL), FRIENDS (none), SALES (DAVE).
QStringList groupsFile()
{
    QStringList lines = {GroupsForm::nameTag(0) + "ACCOUNTING", GroupsForm::nameTag(1) + "FRIENDS",
                         GroupsForm::nameTag(2) + "SALES"};
    for (int k = 3; k < 10; ++k)
        lines << GroupsForm::nameTag(k);
    return lines << GroupsForm::memberTag(0) + "[PC2\\BOB]" << GroupsForm::memberTag(0) + "[PC3\\CAROL]"
                 << GroupsForm::memberTag(2) + "[PC4\\DAVE]";
}

// The groups window: the member list it shows, the users it offers and the buttons that are off.
QString groupsShown(const GroupsForm &g)
{
    QStringList shown;
    for (const GroupMembers &members : g.group)
        if (!members.view->isHidden())
            shown << members.names().join(", ");
    QStringList off;
    for (const QPushButton *b : {g.Command2, g.Command5, g.Command3, g.Command4, g.Command1})
        if (!b->isEnabled())
            off << b->text();
    return "shown: " + shown.join(" / ") + " | available: " + itemTexts(g.users).join(", ") +
           (off.isEmpty() ? QString() : " | off: " + off.join(", "));
}

// Where a row is drawn, in the list's viewport.
QRect rowRect(QAbstractItemView *view, int row)
{
    if (auto *tree = qobject_cast<QTreeWidget *>(view))
        return tree->visualItemRect(tree->topLevelItem(row));
    auto *list = qobject_cast<QListWidget *>(view);
    return list->visualItemRect(list->item(row));
}

// The row's part as an assistive tool finds it: a table's cell of that row, or the part that
// reads the row's name.
QAccessibleInterface *rowPart(QAbstractItemView *view, int row)
{
    QAccessibleInterface *list = accessible::of(view);
    for (int k = 0; list && k < list->childCount(); ++k) {
        QAccessibleInterface *part = list->child(k);
        QAccessibleTableCellInterface *cell = part ? part->tableCellInterface() : nullptr;
        if (cell && cell->rowIndex() == row && cell->columnIndex() == 0)
            return part;
    }
    return accessible::child(view, view->model()->index(row, 0).data().toString());
}

// Makes a row current and selected, as code does.
void setRow(QAbstractItemView *view, int row)
{
    if (auto *list = qobject_cast<QListWidget *>(view))
        list->setCurrentRow(row);
    else if (auto *tree = qobject_cast<QTreeWidget *>(view))
        tree->setCurrentItem(tree->topLevelItem(row));
}

// The first widget after `view` in the focus chain that Tab stops at.
QWidget *nextTabStop(QWidget *view)
{
    for (QWidget *w = view->nextInFocusChain(); w && w != view; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && w->window() == view->window() &&
            !view->isAncestorOf(w))
            return w;
    return nullptr;
}

// A point of the list's viewport below its last row, where a click lands on no row.
QPoint blankSpace(QAbstractItemView *view)
{
    const QRect last = rowRect(view, view->model()->rowCount() - 1);
    return QPoint(last.center().x(), last.bottom() + last.height());
}

QList<int> selectedRows(const QAbstractItemView *view)
{
    QList<int> rows;
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows << index.row();
    return rows;
}

// One list ready to be chosen from, in a program of its own.
struct Setup {
    platform::MemorySegment segment;
    std::unique_ptr<TestClient> client;
    std::unique_ptr<TestViewer> viewer;
    std::unique_ptr<TestChat> chat;
    std::unique_ptr<FwdToFrm> picker;

    QAbstractItemView *view = nullptr;
    int row = 1;                        // the row to choose; the keys come from the row above it
    bool tick = false;                  // the list's rows are chosen by their check box
    std::function<void()> then;         // what the user does after choosing (a button), if anything
    std::function<QString()> effect;    // what the handler did, as text
    QString expected;
    // After the highlight is gone: what the user then tries (beside `then`), and the effect seen;
    // unset: the effect stays as it was before the highlight went.
    std::function<void()> thenUnchosen;
    std::optional<QString> unchosen;
    QWidget *tabFrom = nullptr;         // where Shift+Tab starts; unset: the next widget after the list
    QObject *runObject = nullptr;       // emits `runSignal` once each time the handler acts
    const char *runSignal = nullptr;

    TestClient &newClient()
    {
        client = std::make_unique<TestClient>(segment);
        client->start(QStringLiteral("ALICE"));
        client->main().userlist = UserList;
        client->main().allusers->addItems({"Bob", "Carol", "Dave", "Erin"});
        client->writeLines(QStringLiteral("groups.txt"), groupsFile());
        client->client->groups->loadgroups_Click();
        return *client;
    }

    // The main window on the tab, a text typed: the Send button's datagrams show the choice.
    void mainWindowList(int tab)
    {
        FrmMain &m = newClient().main();
        m.SSTab1->setCurrentIndex(tab);
        m.show();
        view = tab == 0 ? static_cast<QAbstractItemView *>(m.allusers) : m.List1;
        row = tab == 0 ? 1 : 2;   // Carol, or SALES
        then = [this, &m] {
            segment.sent.clear();
            m.setComposeText(QStringLiteral("hi"));
            m.sendbtn_Click();
        };
        effect = [this] { return recipients(segment); };
        expected = tab == 0 ? "[PC3\\CAROL]" : "[PC4\\DAVE]";   // Carol, or SALES's member
        unchosen = QString();   // no datagram
        if (tab == 1)
            tabFrom = m.messagetext;   // the groups tab's list comes just before the compose box
    }

    void groupsWindowList(const QString &which)
    {
        GroupsForm &g = *newClient().client->groups;
        g.show();   // ACCOUNTING chosen
        effect = [&g] { return groupsShown(g); };
        // A button double-clicked is pressed twice (two presses and releases reach it): the first
        // press leaves nothing chosen, so the second moves nobody.
        const auto pressTwice = [](QPushButton *button) {
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(button, Qt::LeftButton);
        };
        if (which == QLatin1String("groups")) {
            view = g.List1;
            row = 2;   // SALES
            effect = [&g] { return groupsShown(g) + " | SALES: " + g.group[2].names().join(", "); };
            expected = "shown: DAVE | available: BOB, CAROL, ERIN | SALES: DAVE";
            runObject = g.users->model();   // the offered users are listed anew each time
            runSignal = SIGNAL(modelReset());
            // No group chosen: no member list, every known user offered, and neither the
            // buttons that act on a group nor "<" and ">" do anything.
            thenUnchosen = [&g] {
                QTest::mouseClick(g.users->viewport(), Qt::LeftButton, {}, rowRect(g.users, 0).center());
                QTest::mouseClick(g.Command4, Qt::LeftButton);
            };
            unchosen = "shown:  | available: BOB, CAROL, DAVE, ERIN | off: Change Name, Delete Group, <, > | SALES: DAVE";
        } else if (which == QLatin1String("members")) {
            view = g.group[0].view;   // CAROL, then ">"
            then = [&g, pressTwice] { pressTwice(g.Command1); };
            expected = "shown: BOB | available: CAROL, DAVE, ERIN";
            unchosen = "shown: BOB, CAROL | available: DAVE, ERIN";
        } else {
            view = g.users;   // ERIN, then "<"
            then = [&g, pressTwice] { pressTwice(g.Command4); };
            expected = "shown: BOB, CAROL, ERIN | available: DAVE";
            unchosen = "shown: BOB, CAROL | available: DAVE, ERIN";
        }
    }

    Setup(const QString &list)
    {
        if (list == QLatin1String("main window users")) {
            mainWindowList(0);
        } else if (list == QLatin1String("main window groups tab")) {
            mainWindowList(1);
        } else if (list.startsWith(QLatin1String("groups window "))) {
            groupsWindowList(list.section(' ', 2));
        } else if (list == QLatin1String("history")) {
            HistoryForm &h = *newClient().client->historyfrm;
            for (const char *text : {"one", "two", "three"})
                h.addRow({"20260304130000", "03/04/26 01:00 pm", "From", "Bob", "BOB>", QString::fromLatin1(text),
                          "[PC2\\BOB]", "answer", "", "Bob Msg 01:00 pm"});
            h.show();
            view = h.ListView1;
            effect = [&h] { return QString::number(h.CurrentItem) + ": " + h.message->toPlainText(); };
            expected = "2: BOB> two";
        } else if (list == QLatin1String("log window")) {
            LogForm &log = *newClient().client->log;
            const QString stamp = QStringLiteral("03-04-26:01:05p:");
            for (const char *text : {"one", "two", "three"})
                log.lstMessages->addItem(stamp + "Msg from BOB\t\r\nBOB> " + QString::fromLatin1(text) + "\r\n---");
            log.show();   // the newest entry chosen
            view = log.lstMessages;
            effect = [&log] { return log.Text1->plainText(); };
            expected = LogForm::entryView(log.lstMessages->item(1)->text());
            runObject = log.Text1;
            runSignal = SIGNAL(textChanged());
        } else if (list == QLatin1String("forward-to picker")) {
            TestClient &t = newClient();
            picker = std::make_unique<FwdToFrm>(*t.client, t.client->settings.get());
            picker->fill();   // None, Bob, Carol, ...: None chosen
            picker->show();
            view = picker->fwdto;
            row = 2;
            then = [this] { picker->savebtn->click(); };
            effect = [&t] { return t.client->settings->ar3temp->text(); };
            expected = "Carol";
            unchosen = QString();   // Save with nothing chosen keeps the target as it was
        } else if (list == QLatin1String("log viewer")) {
            viewer = std::make_unique<TestViewer>();
            for (const char *name : {"a.txt", "b.txt", "c.txt"})
                viewer->writeLog(QString::fromLatin1(name), {QString::fromLatin1(name), "---"});
            viewer->start();   // the first row opened
            logviewer::Form1 &f = viewer->form();
            f.show();
            view = f.ListView1;
            effect = [&f] {
                return QFileInfo(f.filename).fileName() + ": " + f.RichTextBox1->text().section("\r\n", 0, 0);
            };
            const QString name = QFileInfo(f.rowPath(1)).fileName();
            expected = name + ": " + name;
        } else if (list == QLatin1String("chat users")) {
            chat = std::make_unique<TestChat>(segment);
            chat->startQuiet(segment, QStringLiteral("BOB"));
            for (const char *name : {"JANE", "JOHN", "MARY"})
                chat->receive(QStringLiteral("ALL}%1> Signed On (1:05 pm 3/4/26)").arg(QString::fromLatin1(name)));
            chat->drain();
            chat->f().show();
            view = chat->f().ListView1;
            tick = true;
            effect = [this] { return chat->f().tickedUsers().join(", "); };
            expected = "JOHN";
            runObject = chat->f().ListView1;
            runSignal = SIGNAL(itemChanged(QListWidgetItem *));
        }
    }
};

const char *const Lists[] = {"main window users",      "main window groups tab", "groups window groups",
                             "groups window members",  "groups window available", "history",
                             "log window",             "forward-to picker",      "log viewer",
                             "chat users"};

}  // namespace

class TestListChoice : public QObject {
    Q_OBJECT

private slots:
    void rowChosenIsActedOn_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("how");
        for (const char *list : Lists)
            for (const char *how : {"mouse", "keys", "assistive tool", "code"})
                QTest::addRow("%s, %s", list, how) << QString::fromLatin1(list) << QString::fromLatin1(how);
    }

    void rowChosenIsActedOn()
    {
        QFETCH(QString, list);
        QFETCH(QString, how);
        Setup s(list);
        QVERIFY2(s.view, qPrintable(list));
        QAbstractItemView *view = s.view;
        QVERIFY(view->model()->rowCount() > s.row);
        QVERIFY(view->isVisible());
        // The keys come from the row above, unless the program chose it already.
        const int from = s.tick ? s.row : s.row - 1;
        if (how == QLatin1String("keys") && view->currentIndex().row() != from)
            setRow(view, from);
        if (!s.then)
            QCOMPARE_NE(s.effect(), s.expected);
        std::unique_ptr<QSignalSpy> runs;
        if (s.runObject)
            runs = std::make_unique<QSignalSpy>(s.runObject, s.runSignal);

        if (how == QLatin1String("mouse")) {
            const QPoint at = s.tick ? checkBoxCenter(qobject_cast<QListWidget *>(view), s.row) : rowRect(view, s.row).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        } else if (how == QLatin1String("keys")) {
            view->setFocus();
            QTest::keyClick(view, s.tick ? Qt::Key_Space : Qt::Key_Down);
        } else if (how == QLatin1String("assistive tool")) {
            QAccessibleInterface *part = rowPart(view, s.row);
            QVERIFY(part);
            QVERIFY(accessible::act(part, QAccessibleActionInterface::toggleAction()));
        } else if (s.tick) {
            qobject_cast<QListWidget *>(view)->item(s.row)->setCheckState(Qt::Checked);
        } else {
            setRow(view, s.row);
        }
        QCoreApplication::processEvents();
        if (runs)
            QCOMPARE(runs->size(), 1);
        // The row acted on is the row highlighted.
        if (!s.tick)
            QCOMPARE(selectedRows(view), QList<int>{s.row});
        if (s.then)
            s.then();
        QCOMPARE(s.effect(), s.expected);
    }

    void rowNotHighlightedIsNotActedOn_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("how");
        for (const char *list : Lists)
            for (const char *how : {"Ctrl+click", "blank space", "Shift+Tab"})
                QTest::addRow("%s, %s", list, how) << QString::fromLatin1(list) << QString::fromLatin1(how);
    }

    void rowNotHighlightedIsNotActedOn()
    {
        QFETCH(QString, list);
        QFETCH(QString, how);
        Setup s(list);
        QVERIFY2(s.view, qPrintable(list));
        QAbstractItemView *view = s.view;
        QWidget *window = view->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));

        if (how == QLatin1String("Shift+Tab")) {
            // Nothing highlighted and no current row, as before the user has chosen in the list;
            // the focus then passes into it from the next control, and Qt makes a row current.
            view->selectionModel()->clear();
            QWidget *from = s.tabFrom ? s.tabFrom : nextTabStop(view);
            QVERIFY(from);
            from->setFocus();
            QTRY_VERIFY(from->hasFocus());
        } else {
            // The row chosen by a click (on its text: a row that is ticked stays unticked).
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowRect(view, s.row).center());
            QCOMPARE(selectedRows(view), QList<int>{s.row});
        }
        QCoreApplication::processEvents();
        const QString before = s.effect();

        if (how == QLatin1String("Ctrl+click")) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowRect(view, s.row).center());
        } else if (how == QLatin1String("blank space")) {
            const QPoint at = blankSpace(view);
            QVERIFY(view->viewport()->rect().contains(at));
            QVERIFY(!view->indexAt(at).isValid());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QTRY_VERIFY(view->hasFocus());
        }
        QCoreApplication::processEvents();
        QCOMPARE(selectedRows(view), QList<int>());
        if (s.then)
            s.then();
        if (s.thenUnchosen)
            s.thenUnchosen();
        QCOMPARE(s.effect(), s.unchosen.value_or(before));
    }
};

QTEST_MAIN(TestListChoice)
#include "tst_listchoice.moc"
