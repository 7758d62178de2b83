// The search: marks in the shown log while typing, and Search All across the listed logs.
#include "logviewer/form1.h"

#include "logviewer/logfiles.h"
#include "logviewer/richtextbox.h"
#include "platform/filebuffer.h"

#include <QApplication>

namespace logviewer {

namespace {

const QString NotFound = QStringLiteral("Not Found");
// After a Search All that found nothing; the next one begins again at the first row.
const QString NotFoundAll = QStringLiteral("Not Found ");

// The hourglass for the life of a long step.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

}  // namespace

void Form1::setCheck1(int value)
{
    if (value == check1_)
        return;
    check1_ = value;
    Check1_Click();
}

void Form1::Check1_Click()
{
    if (check1_ == 1)
        findbtn_Click();
    else
        RichTextBox1->removeMarks();
}

bool Form1::markMatches()
{
    return RichTextBox1->mark(Text2->text());
}

void Form1::findbtn_Click()
{
    Label3->clear();
    if (Text2->text().isEmpty() || RichTextBox1->isEmpty() || check1_ == 0)
        return;
    if (!markMatches())   // the old marks go as the new ones are set
        Label3->setText(NotFound);
}

void Form1::Text2_Change()
{
    // Off and on again: the old marks go, the new text's matches are marked.
    setCheck1(0);
    setCheck1(1);
    if (Text2->text().isEmpty()) {
        RichTextBox1->removeMarks();
        setCheck1(0);
    }
}

void Form1::GlyphButton1_Click()
{
    const int rows = rowCount();
    const QString what = Text2->text();
    if (rows == 0 || what.isEmpty())
        return;
    const WaitCursor wait;

    // rr: the 1-based row to begin at. With no row selected the search begins at the first.
    int rr = selectedRow() + 1;
    if (rr == 0) {
        rr = 1;
    } else if (Check2 == 1) {
        if (rr < rows)
            ++rr;
    } else if (rr == rows) {
        rr = 1;
    }
    if (Label3->text() == NotFoundAll) {
        rr = 1;
        Check2 = 0;
    }

    // Each log is searched as bytes, read into one buffer kept across the logs; only the log that
    // holds the text is shown. The running log is read as any other: a read sees whatever the
    // client has written so far.
    const CaselessPattern pattern(what);
    platform::FileBuffer buffer;
    for (int i = rr; i <= rows; ++i) {
        filename = rowPath(i - 1);
        if (!buffer.read(filename))
            continue;
        const QByteArrayView bytes = buffer.bytes();
        if (!pattern.find(bytes.data(), bytes.data() + bytes.size()))
            continue;
        showLog(bytes.toByteArray());
        markMatches();
        Check2 = i == rows ? 0 : 1;
        Label3->clear();
        selectRow(i - 1);
        showRowName(i - 1);
        return;
    }

    // Nothing found: the last row is shown, unmarked.
    selectRow(rows - 1);
    showRowName(rows - 1);
    Command3_Click();   // reports a log that cannot be read
    Label3->setText(NotFoundAll);
    Check2 = 0;
}

}  // namespace logviewer
