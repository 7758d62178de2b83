#include "windows/historyform.h"

#include "common/displayname.h"
#include "common/text.h"
#include "core/client.h"
#include "core/frmmain.h"
#include "core/menuform.h"
#include "core/module1.h"
#include "core/stepfailure.h"
#include "windows/groupsform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"
#include "platform/codec.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFontMetrics>
#include <QPainter>
#include <QSignalBlocker>
#include <QStylePainter>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString To = QStringLiteral("To");
const QString AutoRepTo = QStringLiteral("Auto Rep to");
const QString RepliedTo = QStringLiteral("Replied to");

// Line breaks as the text box counts them, one character each, so that positions in the text
// are positions in the box.
QString boxText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void colour(QTextEdit *box, int from, int to, const QColor &color)
{
    QTextCursor c(box->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setForeground(color);
    c.mergeCharFormat(f);
}

}  // namespace

// ---- the "Show Main" / "Hide Main" button

ShowMainButton::ShowMainButton(QWidget *parent) : QPushButton(QStringLiteral("Hide Main"), parent)
{
    setIcon(picture(4));   // room for a picture in the button's size
}

QIcon ShowMainButton::picture(int number)
{
    // 3: a window to bring back; 4: a window going down to the tray.
    static const QIcon pictures[2] = {
        [] {
            QPixmap pm(14, 14);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setPen(QPen(QColor(0x20, 0x40, 0x80), 1));
            p.setBrush(QColor(0xd8, 0xe4, 0xf4));
            p.drawRect(1, 2, 11, 10);
            p.fillRect(1, 2, 12, 3, QColor(0x20, 0x40, 0x80));
            return QIcon(pm);
        }(),
        [] {
            QPixmap pm(14, 14);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x20, 0x40, 0x80));
            p.drawPolygon(QPolygonF({QPointF(2, 3), QPointF(12, 3), QPointF(7, 9)}));
            p.drawRect(2, 11, 10, 2);
            return QIcon(pm);
        }(),
    };
    return pictures[number == 3 ? 0 : 1];
}

int ShowMainButton::pictureNumber() const
{
    return text() == QLatin1String("Show Main") ? 3 : 4;
}

void ShowMainButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.icon = picture(pictureNumber());
    p.drawControl(QStyle::CE_PushButton, option);
}

HistoryForm::HistoryForm(Client &c) : QWidget(nullptr), client(c)
{
    setWindowTitle(QStringLiteral("Tavix History"));

    optionsbtn = new QPushButton(QStringLiteral("Options"));
    showmain = new ShowMainButton;
    searchlogs = new QPushButton(QStringLiteral("Search logs"));
    closebtn = new QPushButton(QStringLiteral("Close"));
    autores = new QLabel;
    autores->setPixmap(client.menuform->awayIcon.pixmap(18, 18));   // the tray's away icon
    autores->setToolTip(QStringLiteral("Auto Respond is on"));
    autores->hide();

    ListView1 = new QTreeWidget;
    ListView1->setColumnCount(10);
    ListView1->setHeaderLabels({"index", "Date", "To/From", "User", "MessageHEAD", "MessageMain", "6", "7", "8", "9"});
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setToolTip(QStringLiteral("Dbl click to Recall"));
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    for (int col : {0, 4, 6, 7, 8, 9})
        ListView1->setColumnHidden(col, true);
    // The columns' widths in twips, widened where this desktop's font needs more for the date
    // and the direction; the text column takes the rest.
    const QFontMetrics fm(ListView1->font());
    const std::array<std::tuple<int, int, const char *>, 4> widths{
        {{1, 1600, "00/00/00 00:00 pm"}, {2, 1100, "Auto Rep to"}, {3, 1000, ""}, {5, 2100, ""}}};
    for (const auto &[col, twips, sample] : widths)
        ListView1->setColumnWidth(col, qMax(FrmMain::twipsToPx(twips), fm.horizontalAdvance(QLatin1String(sample)) + 16));
    ListView1->header()->setStretchLastSection(true);

    message = new QTextEdit;
    message->setReadOnly(true);
    message->setAcceptRichText(false);

    ontopBox = new controls::CheckBox(QStringLiteral("On top"));
    minmainBox = new controls::CheckBox(QStringLiteral("Minimize w/ Main"));
    anchorBox = new controls::CheckBox(QStringLiteral("Anchor to Main"));
    auto *options = new QHBoxLayout;
    options->setSpacing(12);
    for (controls::CheckBox *b : {ontopBox, minmainBox, anchorBox})
        options->addWidget(b);
    options->addStretch(1);

    auto *bar = new QHBoxLayout;
    bar->addWidget(optionsbtn);
    bar->addWidget(showmain);
    bar->addWidget(searchlogs);
    bar->addStretch(1);
    bar->addWidget(autores);
    bar->addWidget(closebtn);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(6, 6, 6, 6);
    box->setSpacing(4);
    box->addLayout(bar);
    box->addWidget(ListView1, 3);
    box->addWidget(message, 2);
    box->addLayout(options);
    resize(FrmMain::twipsToPx(FrmMain::FormWidth), FrmMain::twipsToPx(4200));

    mnu1 = new QMenu(QStringLiteral("Options"), this);
    const std::array<const char *, 6> captions{"Keep on Top", "Minimize with main Window", "Anchor to Main Window",
                                               "-", "Clear", "Save now"};
    for (int i = 0; i < 6; ++i) {
        if (i == 3) {
            mnuoptions[i] = mnu1->addSeparator();
            continue;
        }
        QAction *a = mnu1->addAction(QString::fromLatin1(captions[i]));
        a->setCheckable(i <= 2);
        mnuoptions[i] = a;
        connect(a, &QAction::triggered, this, [this, a, i] {
            // The menu has toggled the mark already; the option's own handling toggles it.
            if (a->isCheckable())
                a->setChecked(!a->isChecked());
            mnuoptions_Click(i);
        });
    }
    mnuoptions[1]->setChecked(minmain == 1);
    mnuoptions[2]->setChecked(anchor == 1);
    showOption(ontopBox, ontop);
    showOption(minmainBox, minmain);
    showOption(anchorBox, anchor);
    connect(ontopBox, &controls::CheckBox::valueChanged, this, &HistoryForm::setOntop);
    connect(minmainBox, &controls::CheckBox::valueChanged, this, &HistoryForm::setMinmain);
    connect(anchorBox, &controls::CheckBox::valueChanged, this, &HistoryForm::setAnchor);

    connect(optionsbtn, &QPushButton::clicked, this, &HistoryForm::optionsbtn_Click);
    connect(showmain, &QPushButton::clicked, this, &HistoryForm::showmain_Click);
    connect(searchlogs, &QPushButton::clicked, this, &HistoryForm::searchlogs_Click);
    connect(closebtn, &QPushButton::clicked, this, &HistoryForm::closebtn_Click);
    // A row chosen by a click, the keys or an assistive tool is shown.
    controls::onChoose(ListView1, [this] { ListView1_Click(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &HistoryForm::ListView1_DblClick);
}

QString HistoryForm::ownName() const
{
    return platform::cp1252::toUpper(client.frmMain->friendlyname->text());
}

void HistoryForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QTreeWidgetItem *item = ListView1->currentItem())
        ListView1->scrollToItem(item);
    // A start in the tray says nothing about the history file: the window tells it when it comes up.
    if (!fileNote.isEmpty())
        QTimer::singleShot(0, this, &HistoryForm::tellFileNote);
}

void HistoryForm::setMessageFontSize(int points)
{
    if (points <= 0)
        return;
    QFont f = message->font();
    f.setPointSize(points);
    message->setFont(f);
}

// ---- options

void HistoryForm::showOption(controls::CheckBox *box, int value)
{
    // The setter that shows the value runs the option's action itself.
    const QSignalBlocker blocker(box);
    box->setValue(value == 0 ? 0 : 1);
}

void HistoryForm::setOntop(int value)
{
    mnuoptions[0]->setChecked(value == 1);
    showOption(ontopBox, value);
    if (value == ontop)
        return;
    ontop = value;
    ontop_Click();
}

void HistoryForm::setMinmain(int value)
{
    mnuoptions[1]->setChecked(value == 1);
    showOption(minmainBox, value);
    minmain = value;
}

void HistoryForm::setAnchor(int value)
{
    mnuoptions[2]->setChecked(value == 1);
    showOption(anchorBox, value);
    if (value == anchor)
        return;
    anchor = value;
    anchor_Click();
}

void HistoryForm::ontop_Click()
{
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, ontop == 1);
    if (visible) {
        show();   // a changed flag re-creates the window, hidden
        if (ontop == 1)
            raise();
        else
            lower();
    }
    update();
}

void HistoryForm::anchor_Click()
{
    if (anchor == 1)
        client.frmMain->dragDocking();
}

void HistoryForm::mnuoptions_Click(int index)
{
    FrmMain &m = *client.frmMain;
    switch (index) {
    case 0:
    case 1:
    case 2: {
        const int value = mnuoptions[index]->isChecked() ? 0 : 1;
        if (index == 0)
            setOntop(value);
        else if (index == 1)
            setMinmain(value);
        else
            setAnchor(value);
        break;
    }
    case 4: {
        m.boxopen = 1;
        const int answer = client.msgBox(QStringLiteral("Are you sure?"), platform::YesNo, platform::NoIcon,
                                         QStringLiteral("Clear History"));
        m.closeModalGuard();
        if (answer == platform::Yes) {
            ListView1->clear();
            message->clear();
            CurrentItem = 0;
        }
        break;
    }
    case 5:
        if (const auto failure = tryStep([&] { Savebtn_Click(); }))
            m.showGeneralError(failure->number, failure->text);
        break;
    default:
        break;
    }
}

void HistoryForm::optionsbtn_Click()
{
    mnu1->popup(optionsbtn->mapToGlobal(optionsbtn->rect().bottomLeft()));
}

// ---- rows

QTreeWidgetItem *HistoryForm::makeItem(const QStringList &columns)
{
    QStringList cols = columns.mid(0, 10);
    while (cols.size() < 10)
        cols << QString();
    auto *item = new QTreeWidgetItem(cols);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

void HistoryForm::addRow(const QStringList &columns)
{
    QTreeWidgetItem *item = makeItem(columns);
    {
        const QSignalBlocker blocker(ListView1);
        ListView1->addTopLevelItem(item);
        ListView1->setCurrentItem(item);
    }
    // Scrolling lays out every row; a hidden window scrolls to its current row when it is shown.
    if (isVisible())
        ListView1->scrollToItem(item);
    selectit();
}

QStringList HistoryForm::row(int index) const
{
    QStringList out;
    const QTreeWidgetItem *item = ListView1->topLevelItem(index);
    if (!item)
        return out;
    for (int c = 0; c < 10; ++c)
        out << item->text(c);
    return out;
}

void HistoryForm::trim()
{
    const QSignalBlocker blocker(ListView1);
    while (rowCount() > MaxRows)
        delete ListView1->takeTopLevelItem(0);
}

// ---- showing a row

void HistoryForm::selectit()
{
    trim();
    CurrentItem = rowCount();
    showCurrent();
}

void HistoryForm::ListView1_Click()
{
    QTreeWidgetItem *item = ListView1->currentItem();
    if (rowCount() == 0 || !item || !item->isSelected())
        return;
    CurrentItem = ListView1->indexOfTopLevelItem(item) + 1;
    showCurrent();
}

void HistoryForm::ListView1_KeyDown()
{
    ListView1_Click();
}

void HistoryForm::showCurrent()
{
    if (CurrentItem < 1 || CurrentItem > rowCount()) {
        message->clear();
        return;
    }
    const QStringList r = row(CurrentItem - 1);
    if (r[2] == To) {
        message->setPlainText(boxText(ownName() + QStringLiteral("> ") + r[5]));
        colour(message, 0, int(message->document()->characterCount()) - 1, Qt::black);
        message->moveCursor(QTextCursor::End);
        return;
    }
    message->setPlainText(boxText(r[4] + QLatin1Char(' ') + r[5]));
    Command2_Click();
}

void HistoryForm::Command2_Click()
{
    if (CurrentItem < 1 || CurrentItem > rowCount())
        return;
    const QStringList r = row(CurrentItem - 1);
    const QString own = ownName();
    const bool answered = r[2] == AutoRepTo || r[2] == RepliedTo;
    QString text = message->toPlainText();
    if (answered) {
        text += QLatin1Char('\n') + own + QStringLiteral("> ") + boxText(r[7]);
        message->setPlainText(text);
    }
    colour(message, 0, int(text.size()), QColor(255, 0, 0));
    // The own parts black: from each own name up to the other party's next name. Without an own
    // name there is nothing to find (an empty name would match everywhere).
    qsizetype pos = 0;
    while (!own.isEmpty()) {
        const qsizetype mine = text.indexOf(own, pos, Qt::CaseInsensitive);
        if (mine < 0)
            break;
        qsizetype theirs = text.indexOf(r[3], mine, Qt::CaseInsensitive);
        if (theirs < 0) {
            if (!answered)
                break;
            theirs = text.size();
        }
        colour(message, int(mine), int(theirs), Qt::black);
        pos = mine + own.size();
    }
    message->moveCursor(QTextCursor::End);
}

// ---- recall

int HistoryForm::groupRowNamed(const QListWidget &groups, const QString &name)
{
    // A name as typed before the groups were saved finds the group stored in upper case.
    int sameLetters = -1;
    for (int i = 0; i < groups.count(); ++i) {
        const QString listed = GroupsForm::groupEntryName(groups.item(i)->text());
        if (listed == name)
            return i;
        if (sameLetters < 0 && platform::cp1252::toUpper(listed) == platform::cp1252::toUpper(name))
            sameLetters = i;
    }
    return sameLetters;
}

void HistoryForm::ListView1_DblClick()
{
    if (CurrentItem < 1 || CurrentItem > rowCount())
        return;
    const QStringList r = row(CurrentItem - 1);
    PopupForm &last = *client.popuplast;
    FrmMain &m = *client.frmMain;
    if (r[2] == QLatin1String("From")) {
        if (last.beensent)
            last.beensent->hide();
        Command1_Click();
    } else if (r[2] == AutoRepTo || r[2] == RepliedTo) {
        if (last.beensent)
            last.beensent->show();
        Command1_Click();
    } else if (r[2] == To) {
        if (m.minimized == QLatin1String("yes")) {
            m.showFromTray();
            showmain->setText(QStringLiteral("Hide Main"));
        }
        m.setComposeText(r[5]);
        const int tab = common::val(r[7]);
        m.SSTab1->setCurrentIndex(tab);
        if (tab == 0) {
            // A user who renamed or signed off since is no longer listed under the row's name:
            // nobody is chosen, and the status line says so. A send to all names no user.
            m.allusers->clearSelection();
            int found = -1;
            for (int i = 0; i < m.allusers->count() && found < 0; ++i)
                if (m.allusers->item(i)->text() == r[3])
                    found = i;
            if (found >= 0) {
                m.allusers->setCurrentRow(found, QItemSelectionModel::ClearAndSelect);
            } else if (!common::isAllName(r[3])) {
                m.allusers->setCurrentRow(-1);
                m.statustext->setText(QStringLiteral("User ") + r[3] + QStringLiteral(" not found"));
            }
        } else if (tab == 1) {
            // The group is found by the name the row records, not by its place: groups deleted
            // or added since then move the others. A group that is gone is not replaced by another.
            m.List1->clearSelection();
            const int index = groupRowNamed(*m.List1, r[3]);
            if (index >= 0) {
                m.List1->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
            } else {
                m.List1->setCurrentRow(-1);
                m.statustext->setText(QStringLiteral("Group ") + r[3] + QStringLiteral(" not found"));
            }
        }
    }
}

void HistoryForm::Command1_Click()
{
    if (CurrentItem < 1 || CurrentItem > rowCount())
        return;
    const QStringList r = row(CurrentItem - 1);
    PopupForm &last = *client.popuplast;
    last.punumber = QStringLiteral("10");
    // A row written by this client keeps the other party's address in column 8; an older row
    // leaves it empty and the answer goes by the name.
    last.senderAddress = Module1::isUserAddress(r[8]) ? r[8] : QString();
    // A row that names nobody (a message without its sender's "NAME> " head) shows the sender its
    // address belongs to, as the message window did.
    last.messagefrom->setText(r[3].isEmpty() && !last.senderAddress.isEmpty()
                                  ? common::properCase(client.frmMain->senderName(last.senderAddress))
                                  : r[3]);
    last.temp->setPlainText(r[7]);
    last.message->setPlainText(r[4] + QLatin1Char(' ') + r[5]);
    last.setWindowTitle(r[9]);
    last.Label3->setText(r[6] == QLatin1String("[ALL]") ? QStringLiteral("(Sent to ALL)") : QString());
    last.Check1->setValue(client.settings->replytoall->value());
    last.Label1_Click();
    if (!last.message->toPlainText().isEmpty()) {
        last.show();
        last.raise();
    }
}

// ---- the window and the main window

void HistoryForm::closebtn_Click()
{
    wasopen = 0;
    hide();
}

void HistoryForm::showmain_Click()
{
    FrmMain &m = *client.frmMain;
    if (showmain->text() == QLatin1String("Show Main")) {
        m.showFromTray();
        showmain->setText(QStringLiteral("Hide Main"));
    } else {
        m.minimized = QStringLiteral("yes");
        showmain->setText(QStringLiteral("Show Main"));
        m.setWindowState(Qt::WindowMinimized);
        m.hide();
    }
}

void HistoryForm::searchlogs_Click()
{
    // Started by its full path, without arguments; a failure to start is ignored.
    client.p.shell->startProgram(client.path(QStringLiteral("tavixlogviewer")), {},
                                 platform::ShowState::Minimized);
}

void HistoryForm::Form_Activate()
{
    wasopen = 1;
    ListView1->setFocus();
}

bool HistoryForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(e);
}

void HistoryForm::closeEvent(QCloseEvent *e)
{
    // The frame's close box is the Close button: the window is hidden, never destroyed.
    if (!e->spontaneous()) {
        e->accept();
        return;
    }
    e->ignore();
    closebtn_Click();
}
