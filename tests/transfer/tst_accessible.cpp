// The window driven as an assistive tool drives it: the options chosen by their toggle action,
// the buttons pressed by their press action. Each choice acts once, whatever made it.
#include "testferry.h"

#include "tests/common/accessible.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

// The utility started on its fixture files, idle.
std::unique_ptr<TestFerry> started(platform::MemorySegment &segment)
{
    auto f = std::make_unique<TestFerry>(segment, "10.0.0.1");
    f->install();
    f->start();
    return f;
}

}  // namespace

class TestAccessible : public QObject {
    Q_OBJECT
private slots:
    void optionEntersItsMode_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::addColumn<int>("option");
        QTest::newRow("Receive, toggle action") << false << 0;
        QTest::newRow("Send, toggle action") << false << 1;
        QTest::newRow("Receive, mouse") << true << 0;
        QTest::newRow("Send, mouse") << true << 1;
    }

    void optionEntersItsMode()
    {
        QFETCH(bool, byMouse);
        QFETCH(int, option);
        platform::MemorySegment segment;
        const auto f = started(segment);
        Form1 &w = f->form();
        QCOMPARE(accessible::name(w.recsend[option]), w.recsend[option]->text());
        if (byMouse)
            QTest::mouseClick(w.recsend[option], Qt::LeftButton, {}, QPoint(8, w.recsend[option]->height() / 2));
        else
            QVERIFY(accessible::toggle(w.recsend[option]));

        QCOMPARE(w.selectedOption(), option);
        QVERIFY(accessible::checked(w.recsend[option]));
        QCOMPARE(w.waiting(), option == 0);
        QCOMPARE(w.cancelbtn->isVisible(), option == 0);
        QCOMPARE(w.sendbtn->isVisible(), option == 1);
        QCOMPARE(w.Label3->isVisible(), option == 0);
        QCOMPARE(w.recsend[1 - option]->isEnabled(), option == 1);   // no switching while waiting
    }

    // Toggling the option already chosen changes nothing and runs nothing again.
    void chosenOptionStaysAsItIs()
    {
        platform::MemorySegment segment;
        const auto f = started(segment);
        Form1 &w = f->form();
        QVERIFY(accessible::toggle(w.recsend[1]));
        f->tick();   // a wait cycle would move nothing in Send mode
        QVERIFY(accessible::toggle(w.recsend[1]));
        QCOMPARE(w.selectedOption(), 1);
        QVERIFY(w.sendbtn->isVisible());
        QVERIFY(!w.waiting());
    }

    void buttonsActThroughThePressAction()
    {
        platform::MemorySegment segment;
        const auto f = started(segment);
        Form1 &w = f->form();

        QVERIFY(accessible::toggle(w.recsend[0]));
        QVERIFY(accessible::press(w.cancelbtn));
        QTRY_VERIFY_WITH_TIMEOUT(!w.waiting(), 10000);
        QCOMPARE(w.selectedOption(), -1);
        QVERIFY(w.recsend[0]->isEnabled());
        QVERIFY(w.cancelbtn->isHidden());

        QVERIFY(accessible::toggle(w.recsend[1]));
        QVERIFY(accessible::press(w.sendbtn));
        QTRY_COMPARE_WITH_TIMEOUT(segment.sent.size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f->dialogs->texts(),
                                  QStringList({"PTavix IM Settings, Button and Group configuration data sent."}),
                                  10000);
    }
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
