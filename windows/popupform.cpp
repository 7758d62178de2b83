// The message window: its layout, showing and closing, the thread's colours, the reply box's
// label and the keep-on-top switch. Sending, forwarding and quick replies are in
// popupform_send.cpp, saving in popupform_save.cpp.
#include "windows/popupform.h"

#include "core/client.h"
#include "core/frmmain.h"
#include "core/menuform.h"
#include "core/module1.h"
#include "platform/codec.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QTextCharFormat>
#include <QTextCursor>

namespace {

using controls::arial;
using controls::place;

constexpr int Red = 255, Black = 0;

}  // namespace

PopupForm::PopupForm(Client &c, int number) : QWidget(nullptr), client(c)
{
    // A fixed frame with a close box only; the window stands in the taskbar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Tavix"));
    if (client.menuform)
        setWindowIcon(client.menuform->idleIcon);
    setFixedSize(FrmMain::twipsToPx(FormWidth), FrmMain::twipsToPx(FormHeight));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, controls::fromBgr(BackColor));
    setPalette(pal);
    setFont(arial(9.75));
    punumber = QString::number(number);

    Label2 = new QLabel(QStringLiteral("Message from"), this);
    place(Label2, 90, 30, 1290, 270);

    messagefrom = new textviews::ElidedLabel(this);
    messagefrom->setFont(arial(9.75, true));
    messagefrom->setAutoFillBackground(true);
    QPalette from = messagefrom->palette();
    from.setColor(QPalette::Window, Qt::white);
    from.setColor(QPalette::WindowText, controls::fromBgr(Red));
    messagefrom->setPalette(from);
    place(messagefrom, 1365, 30, 2745, 285);

    if (number == 10) {
        beensent = new QLabel(QStringLiteral("This Msg has been sent"), this);
        beensent->setFont(arial(9.75, true));
        beensent->setAlignment(Qt::AlignRight | Qt::AlignTop);
        QPalette sent = beensent->palette();
        sent.setColor(QPalette::WindowText, controls::fromBgr(Red));
        beensent->setPalette(sent);
        place(beensent, 2670, 30, 2505, 300);
        beensent->hide();
    }

    message = new textviews::PlainTextView(this);
    message->setFont(arial(9.75, true));
    place(message, 90, 315, 5055, 2040);

    Label1 = new QLabel(QStringLiteral("Response"), this);
    place(Label1, 90, 2430, 3270, 300);

    Check1 = new controls::CheckBox(QStringLiteral("Reply to All"), this);
    Check1->setFont(arial(8.25));
    place(Check1, 3915, 2415, 1185, 255);
    Check1->hide();

    temp = new QPlainTextEdit(this);
    temp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    temp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    place(temp, 97, 2745, 5055, 1035);

    fwd = new QPushButton(QStringLiteral("Forward"), this);
    place(fwd, 1935, 3885, 1350, 375);
    Command2 = new QPushButton(QStringLiteral("Send"), this);
    Command2->setFont(arial(9.75, true));
    Command2->setEnabled(false);
    place(Command2, 3795, 3870, 1350, 375);

    static constexpr int qbLeft[3] = {75, 1785, 3495};
    static constexpr int qbTop[4] = {4350, 4830, 5310, 5790};
    for (int i = 13; i <= 24; ++i) {
        qb[i] = new QPushButton(this);
        qb[i]->setFont(quickReplyFont());
        qb[i]->setEnabled(false);
        place(qb[i], qbLeft[(i - 13) % 3], qbTop[(i - 13) / 3], 1665, 435);
        qb[i]->installEventFilter(this);
        connect(qb[i], &QPushButton::clicked, this, [this, i] { qb_Click(i); });
    }

    Label3 = new QLabel(this);
    Label3->setTextFormat(Qt::PlainText);
    Label3->setFont(arial(8.25));
    if (number == 10) {
        Label3->setAlignment(Qt::AlignRight | Qt::AlignTop);
        place(Label3, 150, 3990, 1035, 195);
    } else {
        // Beside Save / Print, on the middle of the button row: at its design place the marker
        // would sit on the button's top border.
        Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        place(Label3, 1515, 6360, 2205, 375);
    }

    printbtn = new QPushButton(QStringLiteral("Save / Print"), this);
    place(printbtn, 75, 6360, 1350, 375);
    Command1 = new QPushButton(QStringLiteral("Close"), this);
    place(Command1, 3810, 6360, 1350, 375);

    connect(Command2, &QPushButton::clicked, this, &PopupForm::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &PopupForm::Command1_Click);
    connect(fwd, &QPushButton::clicked, this, &PopupForm::fwd_Click);
    connect(printbtn, &QPushButton::clicked, this, &PopupForm::printbtn_Click);
    connect(temp, &QPlainTextEdit::textChanged, this, &PopupForm::temp_Change);
    temp->installEventFilter(this);
    message->installEventFilter(this);

    setTabOrder(temp, Command2);
}

void PopupForm::Form_Activate()
{
    if (message->plainText().isEmpty())
        return;
    Check1->setVisible(!Label3->text().isEmpty());
    Command2->setEnabled(!temp->toPlainText().isEmpty());
    QTextCursor c = message->textCursor();
    c.movePosition(QTextCursor::End);
    message->setTextCursor(c);
    temp->setFocus();
}

void PopupForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void PopupForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Whether or not the window manager activates it, "Reply to All" follows the marker.
    Check1->setVisible(!Label3->text().isEmpty());
}

void PopupForm::closeEvent(QCloseEvent *event)
{
    // The window manager's close box closes the window as its own Close button does.
    if (isVisible())
        Command1_Click();
    event->accept();
}

void PopupForm::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, from whichever control it comes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Command1_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PopupForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == temp) {
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            return temp_KeyDown(k->key(), k->modifiers(), k->isAutoRepeat());
        }
        if (event->type() == QEvent::FocusIn)
            temp_GotFocus();
        return false;
    }
    if (watched == message) {
        if (event->type() == QEvent::FocusIn)
            message_GotFocus();
        return false;
    }
    if (event->type() == QEvent::Enter || event->type() == QEvent::ToolTip) {
        for (int i = 13; i <= 24; ++i)
            if (watched == qb[i])
                qb_MouseMove(i);
    }
    return false;
}

void PopupForm::Command1_Click()
{
    if (isRecall()) {
        response.clear();
        hide();
        return;
    }
    Module1::ReleasePopup(client, punumber.toInt());
    Label3->clear();
    response.clear();
    message->clear();
    hide();
}

void PopupForm::temp_Change()
{
    Label1->setText(answerText().size() > client.frmMain->MaxMessageLength ? QStringLiteral("Message length exceeded")
                                                                          : QStringLiteral("Response"));
    Command2->setEnabled(!temp->toPlainText().isEmpty());
}

void PopupForm::temp_GotFocus()
{
    QTextCursor c = temp->textCursor();
    c.movePosition(QTextCursor::End);
    temp->setTextCursor(c);
}

void PopupForm::message_GotFocus()
{
    QTextCursor c = message->textCursor();
    c.movePosition(QTextCursor::End);
    message->setTextCursor(c);
}

QString PopupForm::answerText() const
{
    QString text = temp->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QList<QPair<int, int>> PopupForm::ownSpans(const QString &text, const QString &own, const QString &sender)
{
    QList<QPair<int, int>> spans;
    // Without an own name nothing is the own part (an empty name would be found everywhere).
    if (own.isEmpty())
        return spans;
    int start = 0;
    int p2 = -1;          // the sender's first occurrence at or after the last own part looked at
    bool searched = false;
    int blackEnd = 0;     // spans already coloured end here; later ones start no earlier
    for (;;) {
        const int p1 = int(text.indexOf(own, start, Qt::CaseInsensitive));
        if (p1 < 0)
            break;
        // The sender's first occurrence from p1 is the one found before while that lies at or
        // after p1, so a run of own parts before one sender part costs one search.
        if (!searched || (p2 >= 0 && p2 < p1)) {
            p2 = int(text.indexOf(sender, p1, Qt::CaseInsensitive));
            searched = true;
        }
        if (p2 < 0)
            break;
        const int from = qMax(p1, blackEnd);
        if (p2 > from) {
            if (!spans.isEmpty() && spans.last().second == from)
                spans.last().second = p2;
            else
                spans.append({from, p2});
            blackEnd = p2;
        }
        start = p1 + int(own.size());
    }
    return spans;
}

void PopupForm::Label1_Click()
{
    const QString own = client.frmMain->friendlyname->text();
    const QString sender = platform::cp1252::toUpper(messagefrom->text());
    // Colours are character formats over the document's positions, never markup.
    QTextCursor c(message->document());
    c.beginEditBlock();   // one layout pass for all the spans
    QTextCharFormat red;
    red.setForeground(controls::fromBgr(Red));
    c.select(QTextCursor::Document);
    c.mergeCharFormat(red);
    QTextCharFormat black;
    black.setForeground(controls::fromBgr(Black));
    for (const auto &[from, to] : ownSpans(message->toPlainText(), own, sender)) {
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.mergeCharFormat(black);
    }
    c.endEditBlock();
    message->viewport()->update();
}

void PopupForm::ontop_Click()
{
    keepOnTop = 1;
    if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, true);   // hides a shown window
        if (shown)
            show();
    }
    update();
}

void PopupForm::ontopoff_Click()
{
    keepOnTop = 0;
    const bool shown = isVisible();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        if (shown)
            show();
    }
    // To the bottom of the window order.
    if (shown)
        lower();
    update();
}

void PopupForm::setMessageFontSize(int points)
{
    if (points <= 0)
        return;
    QFont f = message->font();
    f.setPointSize(points);
    message->setFont(f);
    QFont t = temp->font();
    t.setPointSize(points);
    temp->setFont(t);
}

void PopupForm::setQbColors(int index, int backColor, int foreColor)
{
    if (index < 13 || index > 24)
        return;
    qbBackColor[index] = backColor;
    qbForeColor[index] = foreColor;
    qb[index]->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                                 .arg(controls::fromBgr(backColor).name(), controls::fromBgr(foreColor).name()));
}
