// The window, start-up, the log list, showing a log, the own name, Delete, Refresh and Close.
#include "logviewer/form1.h"

#include "common/settingsfile.h"
#include "common/settingskey.h"
#include "common/text.h"
#include "common/version.h"
#include "logviewer/logfiles.h"
#include "logviewer/logviewer.h"
#include "logviewer/richtextbox.h"
#include "platform/singleinstance.h"
#include "platform/textfile.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>

namespace logviewer {

namespace {

// Lines in message-box texts are joined with CR LF.
const QString CrLf = QStringLiteral("\r\n");
const QString NoFileSelected = QStringLiteral("No file selected");
// Label1 shows this text followed by the shown log's file name.
const QString NameLinePrefix = QStringLiteral(" Messages in log file: ");
const QString Gone = QStringLiteral("Log file no longer exists");

// Positions and sizes are laid out in twips, 15 to a pixel.
int px(int twips)
{
    // Rounds to the nearest pixel: 3487 twips give (3487 + 7) / 15 = 232, the nearest whole number
    // to 232.47.
    return (twips + 7) / 15;
}

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

void setBackColour(QLabel *label, const QColor &colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, colour);
    label->setPalette(pal);
    // Without auto-fill the label paints no background, so the Window colour set above would not
    // show.
    label->setAutoFillBackground(true);
}

// A label whose back colour shows only while it holds a text, so that an empty result label
// leaves no grey box in the search strip.
class ResultLabel : public QLabel {
public:
    ResultLabel(const QColor &back, QWidget *parent) : QLabel(parent), back_(back) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The label itself fills no background, so an empty one leaves the frame's colour showing.
        if (!text().isEmpty())
            QPainter(this).fillRect(rect(), back_);
        QLabel::paintEvent(event);
    }

private:
    QColor back_;
};

QPushButton *button(QWidget *parent, const QString &caption, const QString &tooltip = QString())
{
    auto *b = new QPushButton(caption, parent);
    b->setToolTip(tooltip);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

Form1::Form1(LogViewer &v) : QWidget(nullptr), viewer(v)
{
    setWindowTitle(QStringLiteral("Log File Viewer"));
    setFixedSize(px(9075), px(7710));
    // The window's layout is drawn for a small dialog font.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    const QColor lightGrey(0xC0, 0xC0, 0xC0);

    Label2 = new QLabel(QStringLiteral("Select Log File"), this);
    place(Label2, 60, 120, 1425, 255);
    refresh = button(this, QStringLiteral("Refresh"), QStringLiteral("Refresh List of Log Files"));
    place(refresh, 1920, 60, 825, 315);
    Label1 = new QLabel(this);
    setBackColour(Label1, lightGrey);
    place(Label1, 2850, 90, 6135, 375);
    deletefile = button(this, QStringLiteral("Delete Log File"), QStringLiteral("Delete this log file"));
    place(deletefile, 7545, 105, 1440, 300);

    ListView1 = new QTreeWidget(this);
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels({QString(), QString(), QStringLiteral("Date Saved"), QStringLiteral("Time")});
    ListView1->setColumnHidden(0, true);   // width 0: the item text and the path are never seen
    ListView1->setColumnHidden(1, true);
    ListView1->setColumnWidth(2, px(1500));
    ListView1->setColumnWidth(3, px(1000));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->header()->setSectionsMovable(false);
    place(ListView1, 30, 420, 2775, 5880);

    RichTextBox1 = new RichTextBox(this);
    place(RichTextBox1, 2850, 420, 6135, 5865);

    Frame1 = new QGroupBox(QStringLiteral("Search for:"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // A classic frame: the caption sits on the border line, the controls inside it.
    Frame1->setStyleSheet(QStringLiteral(
        "QGroupBox#Frame1 { border: 1px solid #a0a0a0; border-radius: 2px; margin-top: 7px; }"
        "QGroupBox#Frame1::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
    place(Frame1, 15, 6360, 8985, 615);
    Text2 = new QLineEdit(Frame1);
    Text2->setToolTip(QStringLiteral("Enter text to search for here"));
    place(Text2, 90, 225, 6210, 285);
    Label3 = new ResultLabel(lightGrey, Frame1);
    Label3->setText(QStringLiteral("Not Found"));
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = Label3->font();
    bold.setBold(true);
    bold.setPixelSize(10);   // "Not Found" in bold fits the label's width
    Label3->setFont(bold);
    QPalette darkRed = Label3->palette();
    darkRed.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    Label3->setPalette(darkRed);
    place(Label3, 6420, 285, 990, 195);
    GlyphButton1 = button(Frame1, QStringLiteral("Search All files"), QStringLiteral("Search all log files"));
    place(GlyphButton1, 7500, 180, 1350, 360);

    GlyphButton2 = button(this, QStringLiteral("Save / Print"));
    place(GlyphButton2, 195, 7185, 1275, 375);
    GlyphButton3 = button(this, QStringLiteral("Open Saved msgs folder"));
    place(GlyphButton3, 3487, 7185, 2175, 375);
    closeout = button(this, QStringLiteral("Close"), QStringLiteral("Close Log file viewer"));
    place(closeout, 7680, 7185, 1275, 375);

    connect(refresh, &QPushButton::clicked, this, &Form1::refresh_Click);
    connect(deletefile, &QPushButton::clicked, this, &Form1::deletefile_Click);
    connect(ListView1, &QTreeWidget::itemClicked, this, &Form1::ListView1_Click);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &Form1::ListView1_SelectionChange);
    // The viewport filter sees a mouse press before the view acts on it. eventFilter therefore
    // records the highlighted row before the press can move the selection, and ListView1_Click
    // relies on that.
    ListView1->viewport()->installEventFilter(this);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &Form1::ListView1_DblClick);
    connect(Text2, &QLineEdit::textChanged, this, &Form1::Text2_Change);
    connect(GlyphButton1, &QPushButton::clicked, this, &Form1::GlyphButton1_Click);
    connect(GlyphButton2, &QPushButton::clicked, this, &Form1::GlyphButton2_Click);
    connect(GlyphButton3, &QPushButton::clicked, this, &Form1::GlyphButton3_Click);
    connect(closeout, &QPushButton::clicked, this, &Form1::closeout_Click);
}

void Form1::Form_Load()
{
    // Only one viewer runs at a time: a copy that cannot take the lock tells the user and ends
    // before the window is shown here.
    if (!viewer.instance->tryLock()) {
        viewer.msgBox(common::alreadyRunningMessage(common::Program::LogViewer));
        viewer.end();
        return;
    }
    Check2 = 0;
    Label1->setText(NoFileSelected);
    Label3->clear();
    Label4 = QLatin1Char('v') + common::programVersion(common::Program::LogViewer).text();
    setWindowTitle(QStringLiteral("Log Viewer ") + Label4);

    // False means the logs folder is missing and the program has already ended.
    if (!Command2_Click())
        return;
    Command1_Click();
    // Command1_Click highlighted the top row without opening it, so it is opened here, and the own
    // name is read for the export's heading.
    if (rowCount() > 0) {
        openRow(0);
        Command4_Click();
    } else {
        deletefile->setEnabled(false);
    }
    if (viewer.startMinimized)
        showMinimized();
    else
        show();
}

bool Form1::Command2_Click()
{
    // The logs folder under the program path must exist; otherwise the window is shown for the
    // message and the viewer ends.
    if (QFileInfo(viewer.path(QStringLiteral("logs"))).isDir())
        return true;
    show();
    viewer.msgBox(QStringLiteral("Log files not found.") + CrLf
                  + QStringLiteral("Tavix IM Log file viewer must be run from the Tavix IM Directory"));
    viewer.end();
    return false;
}

void Form1::Command1_Click()
{
    const QString folder = viewer.path(QStringLiteral("logs"));
    // A missing folder gives an empty list rather than an error.
    const QStringList names = logFileNames(folder).value_or(QStringList());
    QList<QTreeWidgetItem *> items;
    items.reserve(names.size());
    // Names arrive sorted ascending, ignoring case, and are added from the last one back. The name
    // that sorts last becomes the top row; for the dated names logRow parses, that is the newest
    // log.
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const LogRow row = logRow(folder, *it);
        // Column 0 stays empty, and the hidden column 1 carries the full path that rowPath reads
        // back.
        items.append(new QTreeWidgetItem(QStringList{QString(), row.path, row.date, row.time}));
    }
    ListView1->addTopLevelItems(items);
    // Dates such as "Mar 04, 26 (Wed)" are wider in this font than the column's first width.
    for (const auto &[column, twips] : {std::pair(2, 1500), std::pair(3, 1000)}) {
        // Fitted to the widest date or time, but never narrower than the designed width.
        ListView1->resizeColumnToContents(column);
        ListView1->setColumnWidth(column, std::max(px(twips), ListView1->columnWidth(column)));
    }
    // Highlighted under the selecting_ guard, so the top row is not opened here.
    if (rowCount() > 0)
        selectRow(0);
}

int Form1::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
}

QString Form1::rowPath(int row) const
{
    const QTreeWidgetItem *item = ListView1->topLevelItem(row);
    return item ? item->text(1) : QString();
}

void Form1::selectRow(int row)
{
    // The rollback restores the earlier value on every return, so a nested guard leaves selecting_
    // set for its caller.
    const QScopedValueRollback guard(selecting_, true);
    QTreeWidgetItem *item = ListView1->topLevelItem(row);
    // -1 or a row past the end clears both the highlight and the current item.
    if (!item) {
        ListView1->clearSelection();
        ListView1->setCurrentItem(nullptr);
        return;
    }
    // The current cell is the date, the first shown one: the keys move the selection from the
    // current cell's rectangle, and the hidden columns have none (Down would select the top row).
    ListView1->setCurrentItem(item, 2);
    ListView1->scrollToItem(item);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // This is the highlighted row at the moment of the press, before the view moves the selection;
    // every event still goes on to the base handler.
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonPress)
        pressRow_ = selectedRow();
    return QWidget::eventFilter(watched, event);
}

void Form1::ListView1_Click()
{
    // A click that moved the highlight has opened its row already; a click on the highlighted
    // row opens it again (it may have changed since).
    if (selectedRow() != pressRow_)
        return;
    // The highlight did not move, so no selection change opened the row: it is reopened here.
    ListView1_DblClick();
}

void Form1::ListView1_SelectionChange()
{
    // Changes the code makes itself, and a selection cleared to no row, open nothing.
    if (selecting_ || selectedRow() < 0)
        return;
    ListView1_DblClick();
}

void Form1::ListView1_DblClick()
{
    if (rowCount() == 0)
        return;
    // A row opened by hand ends any Search All continuation: the next Search All begins at this
    // row, or at the first row when this is the last.
    Check2 = 0;
    Label3->clear();
    // Marks of the previous log go before the new text is loaded.
    RichTextBox1->removeMarks();
    const int row = selectedRow();
    if (row < 0)
        return;
    openRow(row);
    // The search text, if any, is marked again in the newly shown log.
    if (!Text2->text().isEmpty())
        findbtn_Click();
}

void Form1::openRow(int row)
{
    // filename must be set before Command3_Click, which reads it.
    filename = rowPath(row);
    showRowName(row);
    Command3_Click();
}

void Form1::showRowName(int row)
{
    const QTreeWidgetItem *item = ListView1->topLevelItem(row);
    if (!item)
        return;
    // The shown log's name is its file name, whatever its length.
    curlog = QFileInfo(item->text(1)).fileName();
    // The running log cannot be deleted, and its date column already holds its whole label.
    const bool running = curlog == RunningLogName;
    // A file whose name is not a log's has no time column, and no blank after its name.
    logname = running || item->text(3).isEmpty() ? item->text(2)
                                                 : item->text(2) + QLatin1Char(' ') + item->text(3);
    Label1->setText(NameLinePrefix + curlog);
    deletefile->setEnabled(!running);
}

bool Form1::Command3_Click()
{
    // A failed read leaves nothing shown. A missing file also loses its row through logGone; an
    // existing but unreadable one only gets a message.
    const std::optional<QByteArray> bytes = platform::textfile::readBytes(filename);
    if (!bytes) {
        shown_ = false;
        RichTextBox1->clear();
        if (!QFileInfo::exists(filename))
            logGone();
        else
            viewer.msgBox(QStringLiteral("Cannot open log file") + CrLf + filename);
        return false;
    }
    showLog(*bytes);
    return true;
}

void Form1::showLog(const QByteArray &bytes)
{
    RichTextBox1->setLog(bytes);
    // Save / Print exports only while this is set, and it is set only after a log's bytes were
    // placed in the box.
    shown_ = true;
}

void Form1::showNothing()
{
    shown_ = false;
    RichTextBox1->clear();
    Label1->setText(NoFileSelected);
    deletefile->setEnabled(false);
}

void Form1::logGone()
{
    // The loop runs backwards so that removing a row never skips the one after it, and every row
    // with that path is removed.
    const QString gone = filename;
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (rowPath(row) == gone) {
            const QScopedValueRollback guard(selecting_, true);
            // Under the guard, removing the highlighted row opens no other row.
            delete ListView1->takeTopLevelItem(row);
        }
    }
    // Afterwards nothing is highlighted or shown, so no row stands for a log that is not in the
    // box.
    selectRow(-1);
    showNothing();
    viewer.msgBox(Gone + CrLf + gone);
}

void Form1::Command4_Click()
{
    const common::SettingsFile settings = common::SettingsFile::read(viewer.p.programFolder);
    // Takes the first value of the own-name key, in proper case; without that key the earlier name
    // is kept.
    if (const auto name = settings.value(common::MyNameKey, common::SettingsFile::Pick::First))
        friendlyname = common::properCase(*name);
}

void Form1::deletefile_Click()
{
    // The file vanished after it was shown: its row goes without asking.
    if (!QFileInfo::exists(filename)) {
        logGone();
        return;
    }
    // The question names the file that goes.
    if (viewer.msgBox(QStringLiteral("Are you sure?") + CrLf + filename, platform::YesNo, platform::NoIcon,
                      QStringLiteral("Delete log file"))
        != platform::Yes)
        return;
    QFile file(filename);
    if (!file.remove()) {
        // A failed removal with the file no longer there is handled as a file gone.
        if (!QFileInfo::exists(filename)) {
            logGone();
            return;
        }
        // The row stays: the file is still there.
        viewer.msgBox(filename + CrLf + QStringLiteral("could not be deleted: ") + file.errorString());
        return;
    }
    // Only the first row with this path is removed before the list is rebuilt.
    for (int row = 0; row < rowCount(); ++row) {
        if (rowPath(row) == filename) {
            const QScopedValueRollback guard(selecting_, true);
            delete ListView1->takeTopLevelItem(row);
            break;
        }
    }
    refresh_Click();
    // Refresh ends the program when the logs folder has gone; in that case no message follows.
    if (viewer.ended)
        return;
    // filename still holds the deleted path, because Refresh clears the display but not filename.
    viewer.msgBox(filename + CrLf + QStringLiteral("has been Deleted."));
}

void Form1::refresh_Click()
{
    Label3->clear();
    // The display and the list are emptied first; the list is cleared under the guard so that no
    // row is opened while it empties.
    showNothing();
    {
        const QScopedValueRollback guard(selecting_, true);
        ListView1->clear();
    }
    if (!Command2_Click())
        return;
    Command1_Click();
    // After a refresh nothing is highlighted or shown, and Delete stays disabled until a row is
    // opened.
    selectRow(-1);
    deletefile->setEnabled(false);
}

void Form1::closeout_Click()
{
    // Like the window's close box and the start-up failures, Close leaves through viewer.end.
    viewer.end();
}

void Form1::closeEvent(QCloseEvent *event)
{
    event->accept();
    viewer.end();
}

}  // namespace logviewer
