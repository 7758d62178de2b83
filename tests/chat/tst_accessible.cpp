// The chat window driven as an assistive tool drives it: check boxes and the users' rows by
// their toggle action, buttons and the labels that act on a click by their press action, the
// input box by its editable text.
#include "testchat.h"

#include "tests/common/accessible.h"
#include "tests/support/checkbox.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString Stamp = QStringLiteral("1:05 pm 3/4/26");   // the test clock

// Another user signs on and is listed.
void signOn(TestChat &t, const QString &name)
{
    t.receive("ALL}" + name + "> Signed On (" + Stamp + ")");
    t.drain();
}

// Ticks or clears a user's row the way the row names: its toggle action, Space on the row or a
// click on its box.
void tickRow(QListWidget *list, const QString &name, const QString &way)
{
    const int row = list->row(list->findItems(name, Qt::MatchExactly).value(0));
    QVERIFY(row >= 0);
    if (way == QLatin1String("toggle action")) {
        QVERIFY(accessible::act(accessible::child(list, name), QAccessibleActionInterface::toggleAction()));
    } else if (way == QLatin1String("Space")) {
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Space);
    } else {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxCenter(list, row));
    }
}
}  // namespace

class TestAccessible : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    void init() { segment.sent.clear(); }

    void allUsersBoxTicksEveryRow()
    {
        TestChat t(segment);
        t.start("BOB");
        for (const char *n : {"JANE", "JOHN"})
            signOn(t, n);
        QCOMPARE(accessible::name(t.f().Check3), "All Users");
        QVERIFY(accessible::toggle(t.f().Check3));
        QCOMPARE(t.f().tickedUsers(), QStringList({"JANE", "JOHN"}));
        QVERIFY(accessible::toggle(t.f().Check3));
        QVERIFY(t.f().tickedUsers().isEmpty());
    }

    void typedLineIsSentByTheEnterButton()
    {
        TestChat t(segment);
        t.startQuiet(segment, "BOB");
        signOn(t, "JANE");
        segment.sent.clear();
        QVERIFY(accessible::toggle(t.f().Check3));
        QVERIFY(accessible::setText(t.f().typedtxt, "hello there"));
        QVERIFY(accessible::press(t.f().cmdSend));
        QTRY_COMPARE_WITH_TIMEOUT(segment.sent.size(), 1, 10000);
        QCOMPARE(segment.sent.first().text, "JANE}BOB> hello there");
        QVERIFY(t.f().typedtxt->toPlainText().isEmpty());
    }

    // A user's row is ticked and cleared through its toggle action as by Space or a click on its
    // box: the box changes once, the row reads its state, and a line goes to the ticked users.
    void rowsAreTickedAsByKeyOrMouse_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"toggle action", "Space", "mouse"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }

    void rowsAreTickedAsByKeyOrMouse()
    {
        QFETCH(QString, way);
        TestChat t(segment);
        t.startQuiet(segment, "BOB");
        for (const char *n : {"JANE", "JOHN"})
            signOn(t, n);
        segment.sent.clear();
        QListWidget *list = t.f().ListView1;
        QCOMPARE(accessible::childNames(list), QStringList({"JANE", "JOHN"}));
        QAccessibleInterface *john = accessible::child(list, "JOHN");
        QVERIFY(john);
        QCOMPARE(john->role(), QAccessible::ListItem);
        QVERIFY(john->state().checkable);
        QVERIFY(!john->state().checked);
        QSignalSpy changes(list, &QListWidget::itemChanged);

        tickRow(list, "JOHN", way);
        QCOMPARE(changes.size(), 1);
        QVERIFY(john->state().checked);
        QVERIFY(!accessible::child(list, "JANE")->state().checked);
        QCOMPARE(t.f().tickedUsers(), QStringList({"JOHN"}));
        t.f().typedtxt->setPlainText("hi");
        t.f().cmdSend_Click();
        QCOMPARE(sentTexts(segment), QStringList({"JOHN}BOB> hi"}));

        tickRow(list, "JOHN", way);
        QCOMPARE(changes.size(), 2);
        QVERIFY(!john->state().checked);
        QVERIFY(t.f().tickedUsers().isEmpty());
        segment.sent.clear();
        t.f().typedtxt->setPlainText("anyone?");
        t.f().cmdSend_Click();
        QVERIFY(segment.sent.isEmpty());
        QCOMPARE(t.f().typedtxt->toPlainText(), "anyone?");
    }

    // The rows follow the list: a user who signs on later sorts in and reads under the new row
    // number, a user who signs off leaves no row behind, and "All Users" shows on every row.
    void rowsFollowTheList()
    {
        TestChat t(segment);
        t.startQuiet(segment, "BOB");
        for (const char *n : {"JOHN", "MARY"})
            signOn(t, n);
        QListWidget *list = t.f().ListView1;
        QAccessibleInterface *mary = accessible::child(list, "MARY");
        QVERIFY(mary);
        signOn(t, "ANN");
        QCOMPARE(accessible::childNames(list), QStringList({"ANN", "JOHN", "MARY"}));
        QCOMPARE(accessible::of(list)->indexOfChild(mary), 2);
        QVERIFY(accessible::act(accessible::child(list, "MARY"), QAccessibleActionInterface::toggleAction()));
        QCOMPARE(t.f().tickedUsers(), QStringList({"MARY"}));
        t.receive("ALL}JOHN> Signed Off (" + Stamp + ")");
        t.drain();
        QCOMPARE(accessible::childNames(list), QStringList({"ANN", "MARY"}));
        QCOMPARE(accessible::of(list)->indexOfChild(mary), 1);
        QVERIFY(accessible::toggle(t.f().Check3));
        for (QAccessibleInterface *row : accessible::children(list))
            QVERIFY(row->state().checked);
    }

    void labelsThatActOnAClickArePressable_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::newRow("product page") << "Label5" << "Tavix on the web";
        QTest::newRow("maker page") << "Label6" << "More software";
        QTest::newRow("minimise") << "minbtn" << "Minimize";
    }

    void labelsThatActOnAClickArePressable()
    {
        QFETCH(QString, label);
        QFETCH(QString, name);
        TestChat t(segment);
        t.start("ANN");
        t.plat->appSettings->save("DRELMO", "Tavix Chat", Form1::ProductPageAddressKey, "https://example.org/tavix");
        t.plat->appSettings->save("DRELMO", "Tavix Chat", Form1::MakerPageAddressKey, "https://example.org/more");
        QLabel *w = label == "Label5" ? t.f().Label5 : label == "Label6" ? t.f().Label6 : t.f().minbtn;
        QCOMPARE(accessible::name(w), name);
        QVERIFY(accessible::press(w));
        if (label == "minbtn") {
            QTRY_VERIFY_WITH_TIMEOUT(t.f().windowState() & Qt::WindowMinimized, 10000);
        } else {
            const QString url = label == "Label5" ? "url:https://example.org/tavix" : "url:https://example.org/more";
            QTRY_COMPARE_WITH_TIMEOUT(t.shell->calls, QStringList({url}), 10000);
        }
    }
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
