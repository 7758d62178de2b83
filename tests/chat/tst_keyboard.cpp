// The chat window driven from the keyboard alone: the focus moves between the user list, the
// transcript and the input box by Tab keys, Space ticks the user the list highlights, and Enter in
// the input box sends the typed line to the ticked users.
#include "testchat.h"

#include <QApplication>
#include <QListWidget>
#include <QtTest>

namespace {
const QString Stamp = QStringLiteral("1:05 pm 3/4/26");   // the test clock

// One key press, as "Tab", "Shift+Tab", "Ctrl+Tab" or "Ctrl+Shift+Tab", to the focused widget.
void press(const QString &key)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, qPrintable(key));
    Qt::KeyboardModifiers modifiers;
    if (key.contains(QLatin1String("Ctrl+")))
        modifiers |= Qt::ControlModifier;
    if (key.contains(QLatin1String("Shift+")))
        modifiers |= Qt::ShiftModifier;
    QTest::keyClick(focus, (modifiers & Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
}

QString focusName(const Form1 &f)
{
    const QWidget *w = QApplication::focusWidget();
    return w == f.ListView1 ? "list" : w == f.chattxt ? "transcript" : w == f.typedtxt ? "input" : "other";
}
}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    void init() { segment.sent.clear(); }

    // From the input box, with a line typed, the keys of `there` reach the user list; Space ticks
    // the user highlighted there; the keys of `back` return to the input box, which still holds the
    // line, and Enter sends it to that user alone. Each key's focus is checked on the way.
    void tabReachesTheUserListAndEnterStillSends_data()
    {
        QTest::addColumn<QStringList>("there");
        QTest::addColumn<QStringList>("thereFocus");
        QTest::addColumn<QStringList>("back");
        QTest::addColumn<QStringList>("backFocus");
        QTest::newRow("Ctrl+Tab, back by Shift+Tab")
            << QStringList{"Ctrl+Tab"} << QStringList{"list"} << QStringList{"Shift+Tab"} << QStringList{"input"};
        QTest::newRow("through the transcript backwards, back by Tab")
            << QStringList{"Ctrl+Shift+Tab", "Shift+Tab"} << QStringList{"transcript", "list"}
            << QStringList{"Tab", "Tab"} << QStringList{"transcript", "input"};
        QTest::newRow("Shift+Tab through the transcript, back by Tab")
            << QStringList{"Shift+Tab", "Shift+Tab"} << QStringList{"transcript", "list"}
            << QStringList{"Tab", "Tab"} << QStringList{"transcript", "input"};
        QTest::newRow("Ctrl+Tab, back through the transcript by Tab and Ctrl+Tab")
            << QStringList{"Ctrl+Tab"} << QStringList{"list"} << QStringList{"Tab", "Ctrl+Tab"}
            << QStringList{"transcript", "input"};
    }

    void tabReachesTheUserListAndEnterStillSends()
    {
        QFETCH(QStringList, there);
        QFETCH(QStringList, thereFocus);
        QFETCH(QStringList, back);
        QFETCH(QStringList, backFocus);
        TestChat t(segment);
        t.startQuiet(segment, "BOB");
        for (const char *n : {"JANE", "JOHN"})
            t.receive("ALL}" + QString::fromLatin1(n) + "> Signed On (" + Stamp + ")");
        t.drain();
        segment.sent.clear();
        Form1 &f = t.f();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QTRY_COMPARE_WITH_TIMEOUT(focusName(f), QStringLiteral("input"), 10000);
        QTest::keyClicks(f.typedtxt, "hello");

        QStringList path;
        for (const QString &key : there) {
            press(key);
            path << focusName(f);
        }
        QCOMPARE(path, thereFocus);
        QCOMPARE(f.typedtxt->toPlainText(), QStringLiteral("hello"));
        // The row the focus frame stands on is the one Space ticks.
        QCOMPARE(f.ListView1->currentRow(), 0);
        QTest::keyClick(f.ListView1, Qt::Key_Space);
        QCOMPARE(f.tickedUsers(), QStringList({"JANE"}));

        path.clear();
        for (const QString &key : back) {
            press(key);
            path << focusName(f);
        }
        QCOMPARE(path, backFocus);
        QCOMPARE(f.typedtxt->toPlainText(), QStringLiteral("hello"));
        QVERIFY(segment.sent.isEmpty());
        QTest::keyClick(f.typedtxt, Qt::Key_Return);
        QCOMPARE(sentTexts(segment), QStringList({"JANE}BOB> hello"}));
        QVERIFY(f.typedtxt->toPlainText().isEmpty());
    }

    // A plain Tab in the input box is typed: a line may hold one.
    void tabIsTypedInTheInputBox()
    {
        TestChat t(segment);
        t.startQuiet(segment, "BOB");
        Form1 &f = t.f();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QTRY_COMPARE_WITH_TIMEOUT(focusName(f), QStringLiteral("input"), 10000);
        QTest::keyClicks(f.typedtxt, "a");
        QTest::keyClick(f.typedtxt, Qt::Key_Tab);
        QTest::keyClicks(f.typedtxt, "b");
        QCOMPARE(focusName(f), QStringLiteral("input"));
        QCOMPARE(f.typedtxt->toPlainText(), QStringLiteral("a\tb"));
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
