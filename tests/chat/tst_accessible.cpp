// The chat window driven as an assistive tool drives it: check boxes by their toggle action,
// buttons and the labels that act on a click by their press action, the input box by its
// editable text.
#include "testchat.h"

#include "tests/common/accessible.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>

namespace {
const QString Stamp = QStringLiteral("1:05 pm 3/4/26");   // the test clock

// Another user signs on and is listed.
void signOn(TestChat &t, const QString &name)
{
    t.receive("ALL}" + name + "> Signed On (" + Stamp + ")");
    t.drain();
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
