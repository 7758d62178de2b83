// The shared controls that keep any text inside its control: the eliding label, the eliding list
// look and the bounded tooltip text.
#include "core/controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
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

    // A row chosen runs the handler once, however it was chosen, and the handler finds the row
    // selected and current; a click on another row is one choice, not a change and a click. A
    // tree whose first column is hidden (its current cell set by code) is chosen from as a list.
    void rowChosenOnce_data()
    {
        QTest::addColumn<bool>("tree");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("runs");
        for (const bool tree : {false, true}) {
            const char *view = tree ? "tree" : "list";
            QTest::addRow("%s: click on another row", view) << tree << "click 2" << 1;
            QTest::addRow("%s: click on the current row", view) << tree << "click 1" << 1;
            QTest::addRow("%s: key down", view) << tree << "down" << 1;
            QTest::addRow("%s: assistive tool", view) << tree << "assistive 2" << 1;
            QTest::addRow("%s: set by code", view) << tree << "code 2" << 1;
            QTest::addRow("%s: current row set again", view) << tree << "code 1" << 0;
        }
    }
    void rowChosenOnce()
    {
        QFETCH(bool, tree);
        QFETCH(QString, how);
        QFETCH(int, runs);
        QListWidget list;
        list.addItems({"ACCOUNTING", "FRIENDS", "SALES"});
        QTreeWidget treeView;
        treeView.setColumnCount(2);
        for (const char *name : {"ACCOUNTING", "FRIENDS", "SALES"})
            treeView.addTopLevelItem(new QTreeWidgetItem({"hidden", QString::fromLatin1(name)}));
        treeView.setColumnHidden(0, true);
        QAbstractItemView *view = tree ? static_cast<QAbstractItemView *>(&treeView) : &list;
        view->resize(200, 200);
        view->show();
        const auto setRow = [&](int row) {
            if (tree)
                treeView.setCurrentItem(treeView.topLevelItem(row));
            else
                list.setCurrentRow(row);
        };
        setRow(1);
        QStringList seen;   // at each run: the current row and the selected rows
        const auto chosen = [&] {
            QStringList selected;
            for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
                if (!selected.contains(QString::number(index.row())))
                    selected << QString::number(index.row());
            seen << QString::number(view->currentIndex().row()) + ":" + selected.join(",");
        };
        if (tree)
            controls::onChoose(&treeView, chosen);
        else
            controls::onChoose(&list, chosen);
        const int row = how.right(1).toInt();
        const QModelIndex index = view->model()->index(row, tree ? 1 : 0);
        if (how.startsWith("click")) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        } else if (how == "down") {
            QTest::keyClick(view, Qt::Key_Down);
        } else if (how.startsWith("assistive")) {
            // An assistive tool selects the row's cell (its toggle action), not the current row.
            if (tree)
                treeView.clearSelection();
            else
                list.clearSelection();
            view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        } else {
            setRow(row);
        }
        const int to = how == "down" ? 2 : row;
        QCOMPARE(seen.size(), runs);
        if (runs)
            QCOMPARE(seen.first(), QString("%1:%1").arg(to));
        QCOMPARE(view->currentIndex().row(), to);
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
