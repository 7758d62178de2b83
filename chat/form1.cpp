// The chat window's face and its small handlers: the skinned borderless layout, dragging, the
// check boxes and buttons, the transcript upkeep and the web links. Positions are twips; the
// window system's pixels are converted at the edge.
#include "chat/form1.h"

#include "chat/chat.h"
#include "chat/chatprotocol.h"
#include "chat/failure.h"
#include "chat/form2.h"
#include "platform/accessibility.h"
#include "platform/udpsocket.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QWindow>

namespace {

QColor fromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

const char *const Style = R"(
QWidget#Form1 { color: #1d2b3a; }
QPushButton {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e3eaf3);
  border: 1px solid #9fb3cc; border-radius: 3px; padding: 0 4px; color: #1d3557;
}
QPushButton:hover { background: #f2f7fd; border-color: #1f6fd1; }
QPushButton:pressed { background: #d6e3f3; }
QPushButton#caption {
  background: rgba(255, 255, 255, 45); border: none; border-radius: 2px; color: white;
  font-size: 7pt; font-weight: bold; padding: 0;
}
QPushButton#caption:hover { background: rgba(255, 255, 255, 100); }
QCheckBox { color: #1d2b3a; spacing: 3px; }
QCheckBox::indicator { width: 11px; height: 11px; }
QListWidget, QTextEdit { border: 1px solid #9fb3cc; background: white; }
QWidget#Shape1 { background: #e0e0e0; border-radius: 2px; }
QLabel#Label2 { color: #c00000; font-weight: bold; font-size: 9pt; }
QLabel#Label3 { color: #404040; }
QLabel#Label4 { color: #808080; }
)";

}  // namespace

Form1::Form1(Chat &c) : QWidget(nullptr, Qt::FramelessWindowHint), chat(c)
{
    setWindowTitle(Chat::title());
    SckUDP = c.p.network->createUdpSocket();
    SckUDP1 = c.p.network->createUdpSocket();
    // Nothing reads the sending socket: what peers send to it is dropped on arrival.
    SckUDP1->discardArrivals = true;
    Timer3.setInterval(150);
    connect(&Timer3, &QTimer::timeout, this, &Form1::Timer3_Timer);
    connect(SckUDP.get(), &platform::UdpSocket::dataArrival, this, &Form1::SckUDP_DataArrival);
    connect(SckUDP.get(), &platform::UdpSocket::error, this, &Form1::SckUDP_Error);
    connect(SckUDP1.get(), &platform::UdpSocket::error, this, &Form1::SckUDP1_Error);
    buildLayout();
    paintSkin();

    connect(Check3, &QCheckBox::stateChanged, this, &Form1::Check3_Click);
    connect(GlyphButton1, &QPushButton::clicked, this, &Form1::GlyphButton1_Click);
    connect(GlyphButton2, &QPushButton::clicked, this, &Form1::GlyphButton2_Click);
    connect(GlyphButton3, &QPushButton::clicked, this, &Form1::GlyphButton3_Click);
    connect(GlyphButton4, &QPushButton::clicked, this, &Form1::GlyphButton4_Click);
    connect(setup, &QPushButton::clicked, this, &Form1::setup_Click);
    connect(cmdSend, &QPushButton::clicked, this, &Form1::cmdSend_Click);
    for (QObject *o : {static_cast<QObject *>(chattxt), static_cast<QObject *>(typedtxt),
                       static_cast<QObject *>(minbtn), static_cast<QObject *>(closebtn),
                       static_cast<QObject *>(Label3), static_cast<QObject *>(Label5),
                       static_cast<QObject *>(Label6)})
        o->installEventFilter(this);
    // The labels that act on a click can be pressed through the accessibility interface too.
    for (QLabel *label : {minbtn, closebtn, Label5, Label6})
        platform::makePressable(label);
    // A row's box is ticked through the accessibility interface as with Space.
    platform::makeTickable(ListView1);
}

Form1::~Form1()
{
    Timer3.stop();
    for (QObject *o : {static_cast<QObject *>(chattxt), static_cast<QObject *>(typedtxt),
                       static_cast<QObject *>(minbtn), static_cast<QObject *>(closebtn),
                       static_cast<QObject *>(Label3), static_cast<QObject *>(Label5),
                       static_cast<QObject *>(Label6)})
        o->removeEventFilter(this);
}

void Form1::buildLayout()
{
    setObjectName(QStringLiteral("Form1"));
    setFont(arial8());
    setStyleSheet(QString::fromLatin1(Style));
    resize(twipsToPx(FormWidth), twipsToPx(FormHeight));

    Label5 = place(new QLabel(this), 150, 375, 495, 420);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->setToolTip(QStringLiteral("Tavix on the web"));
    Label2 = place(new QLabel(QStringLiteral("Tavix"), this), 165, 255, 555, 195);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label4 = place(new QLabel(this), 690, 240, 585, 225);
    Label4->setObjectName(QStringLiteral("Label4"));
    Check1 = place(new QCheckBox(QStringLiteral("Sound On"), this), 780, 525, 1095, 195);
    Check1->setChecked(true);
    Check2 = place(new QCheckBox(QStringLiteral("TAV up if minimized"), this), 2085, 525, 1785, 195);
    Check2->setChecked(true);
    setup = place(new QPushButton(QStringLiteral("Setup"), this), 4275, 510, 705, 225);
    minbtn = place(new QLabel(this), 3930, 0, 405, 225);
    minbtn->setAccessibleName(QStringLiteral("Minimize"));
    GlyphButton4 = place(new QPushButton(QStringLiteral("-"), this), 4380, 45, 345, 165);
    GlyphButton4->setObjectName(QStringLiteral("caption"));
    GlyphButton4->setToolTip(QStringLiteral("Minimize"));
    closebtn = place(new QLabel(this), 4740, 0, 435, 225);
    closebtn->setAccessibleName(QStringLiteral("Exit"));
    GlyphButton3 = place(new QPushButton(QStringLiteral("X"), this), 4725, 45, 345, 165);
    GlyphButton3->setObjectName(QStringLiteral("caption"));
    GlyphButton3->setToolTip(QStringLiteral("Exit"));
    // The exit button turns red under the mouse.
    GlyphButton3->setStyleSheet(QStringLiteral("QPushButton:hover { background: #d64545; }"));

    ListView1 = place(new QListWidget(this), 150, 840, 1335, 4545);
    ListView1->setSortingEnabled(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setToolTip(QStringLiteral("Tick the users who get your lines"));
    chattxt = place(new QTextEdit(this), 1500, 840, 3525, 4545);
    chattxt->setReadOnly(true);
    chattxt->setAcceptRichText(false);
    // The program's own edits are no user's to undo: kept, they would hold every line ever shown.
    chattxt->setUndoRedoEnabled(false);
    chattxt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    Shape1 = place(new QWidget(this), 135, 5385, 4905, 345);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAttribute(Qt::WA_StyledBackground);
    Check3 = place(new QCheckBox(this), 180, 5445, 210, 225);
    Check3->setToolTip(QStringLiteral("Tick or clear all users"));
    Check3->setAccessibleName(QStringLiteral("All Users"));   // its caption is the label beside it
    Label1 = place(new QLabel(QStringLiteral("All Users"), this), 450, 5460, 735, 195);
    Label1->setObjectName(QStringLiteral("Label1"));
    GlyphButton1 = place(new QPushButton(QStringLiteral("Find Users"), this), 1485, 5430, 915, 255);
    GlyphButton1->setToolTip(QStringLiteral("Find the other users again"));
    GlyphButton2 = place(new QPushButton(QStringLiteral("Clear"), this), 4215, 5430, 735, 255);
    GlyphButton2->setToolTip(QStringLiteral("Clear the conversation"));

    typedtxt = place(new QTextEdit(this), 150, 5790, 4905, 705);
    typedtxt->setAcceptRichText(false);
    typedtxt->setToolTip(QStringLiteral("Type here; Enter sends"));

    Label6 = place(new QLabel(this), 120, 6540, 765, 345);
    Label6->setToolTip(QStringLiteral("More software"));
    Label6->setMouseTracking(true);
    Label3 = place(new QLabel(this), 945, 6540, 3150, 375);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cmdSend = place(new QPushButton(QStringLiteral("Enter"), this), 4155, 6540, 885, 345);
    cmdSend->setToolTip(QStringLiteral("Send to the ticked users"));

    for (QPushButton *b : {setup, GlyphButton1, GlyphButton2, GlyphButton3, GlyphButton4, cmdSend})
        b->setFocusPolicy(Qt::NoFocus);
    for (QCheckBox *b : {Check1, Check2, Check3})
        b->setFocusPolicy(Qt::NoFocus);
}

// The skin: a picture the size of the window, drawn once and painted over the whole inside.
void Form1::paintSkin()
{
    const int w = twipsToPx(FormWidth), h = twipsToPx(FormHeight);
    Picture1 = QPixmap(w, h);
    QPainter p(&Picture1);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient body(0, 0, 0, h);
    body.setColorAt(0, QColor(0xf7, 0xf9, 0xfc));
    body.setColorAt(1, QColor(0xe3, 0xe9, 0xf2));
    p.fillRect(QRect(0, 0, w, h), body);

    // Caption strip with the minimise and exit buttons.
    const int strip = twipsToPx(240);
    QLinearGradient caption(0, 0, 0, strip);
    caption.setColorAt(0, QColor(0x7a, 0x2a, 0x8f));
    caption.setColorAt(1, QColor(0x4a, 0x1a, 0x6b));
    p.fillRect(QRect(0, 0, w, strip), caption);
    QFont f = arial8();
    f.setBold(true);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(QColor(0xf0, 0xe6, 0xf7));
    p.drawText(QRect(8, 0, 200, strip), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tavix Chat"));

    // Logo: two speech bubbles in the logo area.
    const QRectF logo(twipsToPx(165), twipsToPx(495), twipsToPx(480), twipsToPx(270));
    auto bubble = [&p](const QRectF &r, const QColor &c) {
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        QPolygonF tail;
        tail << QPointF(r.left() + 5, r.bottom() - 1) << QPointF(r.left() + 3, r.bottom() + 4)
             << QPointF(r.left() + 10, r.bottom() - 1);
        path.addPolygon(tail);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(path.simplified());
    };
    bubble(QRectF(logo.left(), logo.top(), logo.width() * 0.72, logo.height() * 0.62), QColor(0x7a, 0x2a, 0x8f));
    bubble(QRectF(logo.left() + logo.width() * 0.32, logo.top() + logo.height() * 0.34, logo.width() * 0.68,
                  logo.height() * 0.58),
           QColor(0x1f, 0x6f, 0xd1));

    // A hairline under the header.
    p.setPen(QPen(QColor(0xc4, 0xcf, 0xde), 1));
    p.drawLine(QPointF(8, twipsToPx(780) + 0.5), QPointF(w - 8, twipsToPx(780) + 0.5));

    // The maker's mark in the footer: a small globe.
    const QRectF globe(twipsToPx(270), twipsToPx(6570), twipsToPx(300), twipsToPx(300));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x1f, 0x6f, 0xd1), 1.2));
    p.drawEllipse(globe);
    p.drawEllipse(globe.adjusted(globe.width() * 0.3, 0, -globe.width() * 0.3, 0));
    p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
    f.setBold(false);
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(QColor(0x1f, 0x6f, 0xd1));
    p.drawText(QRectF(globe.right() + 2, globe.top(), 30, globe.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("web"));

    // Frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x4a, 0x1a, 0x6b), 1));
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
}

void Form1::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(rect(), Picture1);
}

QFont Form1::arial8()
{
    QFont f(QStringLiteral("Arial"));
    // Where Arial is not installed, a face of the same measures takes its place.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                   QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
    f.setPointSize(8);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// ---- geometry

int Form1::Left() const { return pxToTwips(x()); }
int Form1::Top() const { return pxToTwips(y()); }
void Form1::setLeft(int twips) { move(twipsToPx(twips), y()); }
void Form1::setTop(int twips) { move(x(), twipsToPx(twips)); }

int Form1::screenWidthTwips() const
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return pxToTwips(s ? s->geometry().width() : 1024);
}

int Form1::screenHeightTwips() const
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return pxToTwips(s ? s->geometry().height() : 768);
}

// ---- events

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Tab keys move the focus between the user list and the two text boxes. The input box keeps a
    // plain Tab, which types a Tab there; Ctrl+Tab leaves either box. Shift+Tab types nothing, so
    // it goes back from both.
    if ((watched == typedtxt || watched == chattxt) && type == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool back = key->key() == Qt::Key_Backtab
                          || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (back || key->key() == Qt::Key_Tab) {
            if (watched == typedtxt && !back && !(key->modifiers() & Qt::ControlModifier))
                return false;
            focusNextPrevChild(!back);
            return true;
        }
    }
    if (watched == typedtxt && type == QEvent::KeyPress) {
        // Enter, with or without Shift, is key code 13; Ctrl+Enter is a line feed and breaks the line.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (key->modifiers() & Qt::ControlModifier) {
            typedtxt->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        return typedtxt_KeyPress(13);
    }
    if (watched == chattxt && type == QEvent::FocusIn)
        chattxt_GotFocus();
    if (watched == chattxt && type == QEvent::KeyPress && !static_cast<QKeyEvent *>(event)->text().isEmpty())
        chattxt_KeyPress();
    if (watched == Label3 && type == QEvent::MouseButtonPress) {
        Label3_MouseDown(static_cast<QMouseEvent *>(event)->button());
        return true;
    }
    // The labels that act as buttons take a left click.
    if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const std::pair<QObject *, void (Form1::*)()> clicks[] = {
            {minbtn, &Form1::minbtn_Click}, {closebtn, &Form1::closebtn_Click},
            {Label5, &Form1::Label5_Click}, {Label6, &Form1::Label6_Click}};
        for (const auto &[label, handler] : clicks) {
            if (watched == label) {
                (this->*handler)();
                return true;
            }
        }
    }
    if (watched == Label6 && type == QEvent::MouseMove)
        Label6_MouseMove();
    if (watched == Label3 && dragging_ && (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseMove)
            move(me->globalPosition().toPoint() - dragOffset_);
        else
            dragging_ = false;
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::mousePressEvent(QMouseEvent *event)
{
    Form_MouseDown(event->button());
    event->accept();
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragOffset_);
    event->accept();
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    event->accept();
}

void Form1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QWidget::changeEvent(event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (closing_ || chat.ended || !event->spontaneous()) {
        event->accept();
        return;
    }
    // Closed from outside (the taskbar, the window manager): the same question as "X".
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}

// ---- dragging the borderless window

void Form1::beginDrag()
{
    // The window system moves the window as it moves a captioned one; where it cannot, the
    // window follows the mouse itself until the button is let go.
    if (QWindow *w = windowHandle(); w && w->startSystemMove())
        return;
    dragging_ = true;
    dragOffset_ = QCursor::pos() - frameGeometry().topLeft();
}

void Form1::Form_MouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        beginDrag();
}

void Form1::Label3_MouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        beginDrag();
}

// ---- small handlers

void Form1::Form_Activate()
{
    typedtxt->setFocus();
}

void Form1::setText1(const QString &value)
{
    if (Text1 == value)
        return;
    Text1 = value;
    Text1_Change();
}

// Whole thousands go from the start until the transcript is within the bound: 20001 characters
// lose 1000, a long line as many thousands as it takes, in one cut.
int Form1::trimFor(int length)
{
    return length <= MaxTranscript ? 0 : (length - MaxTranscript + TrimStep - 1) / TrimStep * TrimStep;
}

void Form1::Text1_Change()
{
    const int cut = trimFor(Text1.toInt());
    if (cut == 0)
        return;
    cutTranscript(cut);
    // The field follows the cut, so that the next change of the same size trims again.
    Text1 = QString::number(transcriptLength());
    fitWrapMode();
}

// The transcript's text holds a CR LF at each line break, two characters, where the document
// keeps one block separator.
int Form1::transcriptLength() const
{
    const QTextDocument *doc = chattxt->document();
    return doc->characterCount() - 1 + doc->blockCount() - 1;
}

namespace {

// Where `characters` of the text end, counting its line feeds as CR LF; a count that ends inside
// a line break takes the whole break.
qsizetype textPosition(const QString &text, int characters)
{
    qsizetype i = 0;
    for (int left = characters; left > 0 && i < text.size(); ++i)
        left -= text[i] == QLatin1Char('\n') ? 2 : 1;
    return i;
}

}  // namespace

void Form1::cutTranscript(int characters)
{
    QTextCursor c(chattxt->document());
    if (characters >= transcriptLength())
        c.select(QTextCursor::Document);
    else
        c.setPosition(documentPosition(characters), QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

int Form1::documentPosition(int characters) const
{
    int left = characters;
    for (QTextBlock b = chattxt->document()->begin(); b.isValid(); b = b.next()) {
        const int text = b.length() - 1;
        if (left <= text || !b.next().isValid())
            return b.position() + qMin(left, text);
        left -= text;
        // A count that ends inside a line break takes the whole break.
        if (left <= 2)
            return b.next().position();
        left -= 2;
    }
    return 0;
}

// The text goes at the end of the transcript. What the bound would cut once it is in is cut
// first, from the transcript and, past its end, from the head of the text, so that no character
// about to go is ever laid out: the result is the same as appending and then trimming.
void Form1::appendTranscript(const QString &text, int bgrColor)
{
    QTextCharFormat format;
    format.setFont(arial8());
    format.setForeground(fromBgr(bgrColor));
    format.setFontWeight(QFont::Normal);
    // Inserted as plain text with its format: nothing a peer sends is read as markup. The text's
    // own line breaks, whatever their form, become the transcript's.
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const int length = transcriptLength();
    const int cut = trimFor(length + int(plain.size() + plain.count(QLatin1Char('\n'))));
    if (cut > 0)
        cutTranscript(qMin(cut, length));
    if (cut > length)
        plain.remove(0, textPosition(plain, cut - length));
    QTextCursor c(chattxt->document());
    c.movePosition(QTextCursor::End);
    c.insertText(plain, format);
    fitWrapMode();
}

// Lines wrap between words; a run of more characters without a blank than any word has (a peer's
// flood) would make that layout slow, so while the transcript holds one, lines wrap anywhere.
void Form1::fitWrapMode()
{
    const QString text = chattxt->document()->toPlainText();
    qsizetype run = 0, longest = 0;
    for (QChar ch : text) {
        run = ch.isSpace() ? 0 : run + 1;
        longest = qMax(longest, run);
    }
    const QTextOption::WrapMode mode =
        longest > LongestWord ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (chattxt->wordWrapMode() != mode)
        chattxt->setWordWrapMode(mode);
}

void Form1::chattxt_GotFocus()
{
    QTextCursor c = chattxt->textCursor();
    c.movePosition(QTextCursor::End);
    chattxt->setTextCursor(c);
    chattxt->ensureCursorVisible();
}

void Form1::chattxt_KeyPress()
{
    QTextCursor c = typedtxt->textCursor();
    c.movePosition(QTextCursor::End);
    typedtxt->setTextCursor(c);
    typedtxt->setFocus();
}

bool Form1::typedtxt_KeyPress(int keyAscii)
{
    if (keyAscii != 13)
        return false;
    cmdSend_Click();
    return true;
}

QString Form1::typedText() const
{
    QString text = typedtxt->toPlainText();
    text.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void Form1::Check3_Click()
{
    const Qt::CheckState state = Check3->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < ListView1->count(); ++i)
        ListView1->item(i)->setCheckState(state);
}

QStringList Form1::users() const
{
    QStringList names;
    for (int i = 0; i < ListView1->count(); ++i)
        names << ListView1->item(i)->text();
    return names;
}

QStringList Form1::tickedUsers() const
{
    QStringList names;
    for (int i = 0; i < ListView1->count(); ++i)
        if (ListView1->item(i)->checkState() == Qt::Checked)
            names << ListView1->item(i)->text();
    return names;
}

int Form1::findUser(const QString &name) const
{
    for (int i = 0; i < ListView1->count(); ++i)
        if (ListView1->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Form1::statusLine() const
{
    return myname + QStringLiteral(" signed on since ") + chatproto::stamp(chat.now());
}

void Form1::GlyphButton1_Click()
{
    if (const auto failure = tryChatStep([&] {
            send(chatproto::signOffNotice(user, chat.now()));
            ListView1->clear();
            send(chatproto::signOnNotice(user, chat.now()));
        })) {
        reportSend(*failure);
    }
    Label3->setText(statusLine());
}

void Form1::GlyphButton2_Click()
{
    chattxt->clear();
    setText1(QStringLiteral("0"));
}

void Form1::GlyphButton3_Click()
{
    closebtn_Click();
}

void Form1::GlyphButton4_Click()
{
    setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
}

void Form1::minbtn_Click()
{
    GlyphButton4_Click();
}

void Form1::setup_Click()
{
    Check4 = 1;
    Form2 &dialog = chat.form2();
    setupNames = std::make_shared<QStringList>(QStringList{myname});
    dialog.exec();
    setupNames.reset();
    if (chat.ended)
        return;
    Check4 = 0;
    startQueue();
}

QString Form1::addressSetting(const char *key) const
{
    return chat.p.appSettings->get(QStringLiteral("DRELMO"), QStringLiteral("Tavix Chat"), QString::fromLatin1(key))
        .trimmed();
}

void Form1::openAddress(const char *key)
{
    const QString address = addressSetting(key);
    if (!address.isEmpty())
        chat.p.shell->openUrl(address);
}

void Form1::Label5_Click()
{
    openAddress(ProductPageAddressKey);
}

void Form1::Label6_Click()
{
    openAddress(MakerPageAddressKey);
}

void Form1::Label6_MouseMove()
{
    Label6->setCursor(Qt::PointingHandCursor);
}
