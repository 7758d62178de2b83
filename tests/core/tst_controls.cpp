// The shared controls that keep any text inside its control: the eliding label, the eliding list
// look and the bounded tooltip text.
#include "core/controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

class TestControls : public QObject {
    Q_OBJECT
private slots:
    // A label in a layout: however long its text, the window it stands in keeps its size.
    void elidedLabelNeverSizesItsWindow()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *label = new controls::ElidedLabel;
        layout->addWidget(label);
        label->setText(QStringLiteral("short"));
        const QSize before = window.sizeHint();
        const QString wide(30000, QLatin1Char('W'));
        label->setText(wide);
        QCOMPARE(window.sizeHint(), before);
        window.resize(300, 40);
        window.show();
        QApplication::processEvents();
        QVERIFY(window.width() < 1000);
        QVERIFY(label->isElided());
        QCOMPARE(label->text(), wide);
        label->setText(QStringLiteral("fits"));
        QVERIFY(!label->isElided());
    }

    void tooltipTextIsBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::newRow("short") << "BOB" << "BOB";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("two lines kept") << "a\nb" << "a\nb";
        QTest::newRow("one line of 81") << QString(81, QLatin1Char('x'))
                                        << QString(80, QLatin1Char('x')) + "\nx";
        QTest::newRow("30,000 characters")
            << QString(30000, QLatin1Char('W'))
            << QStringList(25, QString(80, QLatin1Char('W'))).join(QLatin1Char('\n')) + "...";
    }
    void tooltipTextIsBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QCOMPARE(controls::tooltipText(text), tip);
    }

    // A list cuts a long item at its width; the item itself keeps the whole text.
    // A caption that fits keeps the given font; a longer one gets a smaller font until it fits,
    // and setting a short one again brings the given font back.
    void fittedTextShrinksOnlyWhatDoesNotFit()
    {
        QWidget window;
        auto *b = new QPushButton(&window);
        b->setGeometry(0, 0, 90, 24);
        const qreal normal = window.font().pointSizeF();
        controls::setFittedText(b, QStringLiteral("OK"), window.font());
        QCOMPARE(b->font().pointSizeF(), normal);
        controls::setFittedText(b, QStringLiteral("Meeting Starting Now"), window.font());
        QVERIFY(b->font().pointSizeF() < normal);
        QVERIFY(b->font().pointSizeF() >= 6.0);
        QVERIFY(QFontMetrics(b->font()).horizontalAdvance(b->text()) <= 84
                || b->font().pointSizeF() == 6.0);
        controls::setFittedText(b, QStringLiteral("OK"), window.font());
        QCOMPARE(b->font().pointSizeF(), normal);
    }

    void listItemsStayWithinTheList()
    {
        QListWidget list;
        controls::elideItems(&list);
        list.resize(150, 200);
        const QString wide(6000, QLatin1Char('W'));
        list.addItems({QStringLiteral("ANN"), wide, QStringLiteral("ZED")});
        list.show();
        QApplication::processEvents();
        for (int i = 0; i < list.count(); ++i)
            QVERIFY(list.visualItemRect(list.item(i)).width() <= list.viewport()->width());
        QCOMPARE(list.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(list.item(1)->text(), wide);
    }

    // A row chosen runs the handler once, however it was chosen; a click on another row is one
    // choice, not a change and a click.
    void rowChosenOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("runs");
        QTest::newRow("click on another row") << "click 2" << 1;
        QTest::newRow("click on the current row") << "click 1" << 1;
        QTest::newRow("key down") << "down" << 1;
        QTest::newRow("set by code") << "code 2" << 1;
        QTest::newRow("current row set again") << "code 1" << 0;
    }
    void rowChosenOnce()
    {
        QFETCH(QString, how);
        QFETCH(int, runs);
        QListWidget list;
        list.addItems({"ACCOUNTING", "FRIENDS", "SALES"});
        list.resize(200, 200);
        list.show();
        list.setCurrentRow(1);
        int chosen = 0;
        controls::onChoose(&list, [&] { ++chosen; });
        const int row = how.right(1).toInt();
        if (how.startsWith("click"))
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
        else if (how == "down")
            QTest::keyClick(&list, Qt::Key_Down);
        else
            list.setCurrentRow(row);
        QCOMPARE(chosen, runs);
        QCOMPARE(list.currentRow(), how == "down" ? 2 : row);
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
