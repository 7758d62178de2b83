// The log viewer driven as an assistive tool drives it: the search text through its editable
// text, the buttons through their press action.
#include "logviewer/richtextbox.h"
#include "testviewer.h"

#include "tests/common/accessible.h"

#include <QtTest>

using namespace logviewer;

class TestAccessible : public QObject {
    Q_OBJECT
private slots:
    void searchAndDeleteWithoutTheMouse()
    {
        TestViewer t("three");
        t.start();
        Form1 &f = t.form();
        t.clickRow(1);
        QVERIFY(accessible::setText(f.Text2, "coffee"));
        QCOMPARE(f.Label3->text(), "Not Found");   // the shown log is searched as the text changes
        QVERIFY(accessible::press(f.GlyphButton1));
        QTRY_COMPARE_WITH_TIMEOUT(f.selectedRow(), 2, 10000);
        QVERIFY(!f.RichTextBox1->marks().isEmpty());

        const QString shown = f.filename;
        QVERIFY(accessible::press(f.deletefile));   // the question is answered Yes
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(shown), 10000);
        QCOMPARE(t.dialogs->shown.first().text, "Are you sure?\r\n" + shown);
    }
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
