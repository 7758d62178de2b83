/*
 * The client's main window: a frameless fixed-size widget that draws its own caption band, body,
 * footer line and frame, and lays out every control at twip coordinates through controls::place
 * and twipsToPx. The constructor takes two UDP sockets from the client's network (one receiving,
 * whose arrivals and errors come here, and one sending) and sets up the timers. It then builds the
 * controls and only after that wires their signals, because the connected buttons exist only once
 * buildLayout has run. The away setting drives the banner, the history window's auto-respond
 * control and the menu form's button text and actions.
 */
#include "core/frmmain.h"

#include "core/client.h"
#include "core/menuform.h"
#include "platform/udpsocket.h"
#include "windows/historyform.h"
#include "windows/settingsform.h"
#include "platform/codec.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <functional>

namespace {
using controls::place;

// The pictures of the two caption buttons: a cross (exit) and a bar (minimise).
QIcon captionIcon(bool cross)
{
    // 16 by 12 pixels, the same icon size the caption buttons are given, so the picture is not
    // scaled; the transparent fill leaves only the white strokes over the button's styled
    // background.
    QPixmap pm(16, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    // The .5 coordinates centre the strokes on pixel rows and columns; the cross spans the square
    // from (4.5, 2.5) to (11.5, 9.5), and the bar lies low at y 8.5 like a minimise mark.
    if (cross) {
        p.drawLine(QPointF(4.5, 2.5), QPointF(11.5, 9.5));
        p.drawLine(QPointF(11.5, 2.5), QPointF(4.5, 9.5));
    } else {
        p.drawLine(QPointF(4.5, 8.5), QPointF(11.5, 8.5));
    }
    return QIcon(pm);
}

// A tab page whose controls are placed by the window, again at every change of its size.
class PlacingPage : public QWidget {
public:
    // The callback also runs on the first resize, when the tab widget gives the page its real
    // size, so the lists are placed before they are first seen.
    explicit PlacingPage(std::function<void()> place) : place_(std::move(place)) {}

protected:
    void resizeEvent(QResizeEvent *) override { place_(); }

private:
    std::function<void()> place_;
};

// Several selectors match the object names set in buildLayout (chrome, exit, minimize,
// friendlyname, Frame2, Label5, statustext, entlabel, Label3); a control given another name loses
// its look.
const char *const Style = R"(
QWidget#frmMain { color: #1d2b3a; }
QPushButton {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e3eaf3);
  border: 1px solid #9fb3cc; border-radius: 4px; padding: 0 6px; color: #1d3557;
}
QPushButton:hover { background: #f2f7fd; border-color: #1f6fd1; }
QPushButton:pressed { background: #d6e3f3; }
QPushButton:disabled { color: #9aa5b1; background: #eef1f5; border-color: #c9d3de; }
QPushButton#chrome {
  background: rgba(255, 255, 255, 40); border: 1px solid rgba(255, 255, 255, 90);
  border-radius: 3px; color: white; padding: 0 4px; font-size: 8pt;
}
QPushButton#chrome:hover { background: rgba(255, 255, 255, 80); }
QPushButton#exit { background: rgba(255, 255, 255, 30); border: none; border-radius: 3px; }
QPushButton#exit:hover { background: #d64545; }
QPushButton#minimize { background: rgba(255, 255, 255, 30); border: none; border-radius: 3px; }
QPushButton#minimize:hover { background: rgba(255, 255, 255, 90); }
QLineEdit#friendlyname {
  background: rgba(255, 255, 255, 215); border: 1px solid #7f9fc6; border-radius: 3px;
  color: #1d3557; font-weight: bold; padding: 0 4px;
}
QTabWidget::pane { border: 1px solid #9fb3cc; border-radius: 3px; background: white; top: -1px; }
QTabBar::tab {
  background: #e3eaf3; border: 1px solid #9fb3cc; border-bottom: none; padding: 2px 6px;
  border-top-left-radius: 3px; border-top-right-radius: 3px; color: #1d3557;
}
QTabBar::tab:selected { background: white; }
QListWidget { border: none; }
QPlainTextEdit { border: 1px solid #9fb3cc; border-radius: 3px; background: white; }
QWidget#Frame2 { background: #fff4d6; border: 1px solid #e0b44a; border-radius: 3px; }
QLabel#Label5 { color: #8a5a00; font-weight: bold; padding-left: 6px; }
QLabel#statustext { color: #2d3f52; }
QLabel#entlabel { color: #5c6f84; font-size: 8pt; }
QLabel#Label3 { color: #1f6fd1; text-decoration: underline; }
QProgressBar { border: 1px solid #9fb3cc; border-radius: 2px; background: white; }
QProgressBar::chunk { background: #1f6fd1; }
)";
}  // namespace

// Without a system caption, paintEvent draws the title band and GlyphButton3/GlyphButton4 take the
// place of the caption's exit and minimise buttons.
FrmMain::FrmMain(Client &c) : QWidget(nullptr, Qt::FramelessWindowHint), client(c)
{
    setWindowTitle(Client::title());
    SckUDP = c.p.network->createUdpSocket();
    SckUDP1 = c.p.network->createUdpSocket();
    // Nothing reads the sending socket: what peers send to it is dropped on arrival.
    SckUDP1->discardArrivals = true;
    // Timer1 ticks every 5 seconds and Timer3 every 120 ms; neither is started here, and only
    // Timer3 is connected in this constructor.
    Timer1.setInterval(5000);
    Timer3.setInterval(120);
    Timer3.setTimerType(Qt::PreciseTimer);   // a coarse timer would stretch the tick to 125 ms
    connect(SckUDP.get(), &platform::UdpSocket::dataArrival, this, &FrmMain::SckUDP_DataArrival);
    connect(SckUDP.get(), &platform::UdpSocket::error, this, &FrmMain::SckUDP_Error);
    connect(&Timer3, &QTimer::timeout, this, &FrmMain::Timer3_Timer);
    // Must precede the connect below: dissmissall is created inside buildLayout and is still unset
    // before it.
    buildLayout();
    connect(dissmissall, &QPushButton::clicked, this, &FrmMain::dissmissall_Click);
    connectSendControls();
    connectLifeControls();
    resetPool();
}

FrmMain::~FrmMain()
{
    // The compose box and the quick buttons outlive this body; their filter must not reach back
    // into a window that is being torn down.
    delete sendControlsFilter;
}

// The window is drawn in three bands (see paintEvent): a blue caption band (0 to 840 twips) with
// the logo, the name and the chrome buttons; the work area with the recipient tabs, the compose
// box, Send/Clear and the quick buttons; and a footer with the banner, the status line and the link.
void FrmMain::buildLayout()
{
    setObjectName(QStringLiteral("frmMain"));
    setStyleSheet(QString::fromLatin1(Style));
    // The layout is absolute, so the window cannot be resized; every control keeps the twip
    // position it is given below.
    setFixedSize(twipsToPx(FormWidth), twipsToPx(FormHeight));

    // Outside the visible area, as in the window's design.
    Label1 = new QLabel(QStringLiteral("Tavix Instant Messaging "), this);
    place(Label1, 9000, 100, 3000, 300);

    Label4 = place(new QLabel(this), 195, 105, 300, 450);
    Label4->setToolTip(QStringLiteral("Click to visit web site"));
    Label4->setCursor(Qt::PointingHandCursor);

    friendlyname = place(new QLineEdit(this), 1350, 450, 1860, 360);
    friendlyname->setObjectName(QStringLiteral("friendlyname"));
    // Disabled, so the box shows the name but cannot be edited from here.
    friendlyname->setEnabled(false);
    // The whole name, however long, in the tooltip of the box that shows its start.
    connect(friendlyname, &QLineEdit::textChanged, friendlyname,
            [this](const QString &name) { friendlyname->setToolTip(controls::tooltipText(name)); });

    GlyphButton6 = place(new QPushButton(QStringLiteral("History"), this), 3420, 375, 1125, 240);
    GlyphButton6->setToolTip(QStringLiteral("Show History"));
    GlyphButton1 = place(new QPushButton(QStringLiteral("Settings"), this), 4605, 375, 1050, 240);
    GlyphButton1->setToolTip(QStringLiteral("Change Options, Settings, View Logs"));
    GlyphButton2 = place(new QPushButton(QStringLiteral("Auto"), this), 5715, 375, 930, 240);
    GlyphButton2->setToolTip(QStringLiteral("Auto Respond"));
    GlyphButton2->hide();
    // With NoFocus a click on these buttons does not take the keyboard focus from the compose box.
    for (QPushButton *b : {GlyphButton6, GlyphButton1, GlyphButton2}) {
        b->setObjectName(QStringLiteral("chrome"));
        b->setFocusPolicy(Qt::NoFocus);
    }
    // Minimise ends at 7365 + 360 = 7725 twips, exactly where the exit button begins, so the two
    // sit side by side.
    GlyphButton4 = place(new QPushButton(QString(), this), 7365, 60, 360, 195);
    GlyphButton4->setToolTip(QStringLiteral("Minimize"));
    GlyphButton4->setObjectName(QStringLiteral("minimize"));
    GlyphButton4->setIcon(captionIcon(false));
    GlyphButton3 = place(new QPushButton(QString(), this), 7725, 60, 345, 195);
    GlyphButton3->setToolTip(QStringLiteral("Exit"));
    GlyphButton3->setObjectName(QStringLiteral("exit"));
    GlyphButton3->setIcon(captionIcon(true));
    for (QPushButton *b : {GlyphButton3, GlyphButton4}) {
        b->setIconSize(QSize(16, 12));
        b->setFocusPolicy(Qt::NoFocus);
    }
    // Outside the visible area: reached by code only.
    GlyphButton5 = place(new QPushButton(QStringLiteral("Last Rec"), this), 8805, 555, 1050, 240);
    GlyphButton5->setToolTip(QStringLiteral("Show the last message received"));

    SSTab1 = place(new QTabWidget(this), 150, 915, 2175, 3450);
    SSTab1->setToolTip(QStringLiteral("Select Recipient"));
    // Both pages share this callback, so a resize of either page places both lists again.
    const auto placeLists = [this] { placeRecipientLists(); };
    auto *usersTab = new PlacingPage(placeLists);
    allusers = new QListWidget(usersTab);
    allusers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    controls::elideItems(allusers);
    Checkallusers = new controls::CheckBox(QStringLiteral("Send to All Users"), usersTab);
    Checkallusers->setToolTip(QStringLiteral("Select All users"));
    SSTab1->addTab(usersTab, QStringLiteral(" Users   "));
    auto *groupsTab = new PlacingPage(placeLists);
    List1 = new QListWidget(groupsTab);
    controls::hideTails(List1, controls::GroupEntryTail);   // the names only
    SSTab1->addTab(groupsTab, QStringLiteral(" Groups  "));

    messagetext = place(new QPlainTextEdit(this), 2475, 915, 5490, 1260);
    messagetext->setToolTip(QStringLiteral("Enter Message"));
    Command3 = place(new QPushButton(QStringLiteral("Clear"), this), 2475, 2250, 1365, 375);
    Command3->setToolTip(QStringLiteral("Clear message"));
    sendbtn = place(new QPushButton(QStringLiteral("Send"), this), 6600, 2250, 1350, 375);
    sendbtn->setToolTip(QStringLiteral("Send message"));
    entlabel1 = place(new QLabel(this), 3900, 2235, 2640, 210);
    entlabel2 = place(new QLabel(this), 3900, 2430, 2640, 210);
    for (QLabel *l : {entlabel1, entlabel2}) {
        l->setObjectName(QStringLiteral("entlabel"));
        l->setAlignment(Qt::AlignCenter);
    }

    // qb is filled from index 1 to 12 as a 4 by 3 grid; for i = 6, col = 1 and row = 1, giving x =
    // 2475 + 1410 = 3885 and y = 2775 + 420 = 3195 twips. The steps exceed the button size by 60
    // twips each way, which leaves the gaps. The buttons start disabled.
    for (int i = 1; i <= 12; ++i) {
        const int col = (i - 1) % 4, row = (i - 1) / 4;
        qb[i] = place(new QPushButton(this), 2475 + col * 1410, 2775 + row * 420, 1350, 360);
        qb[i]->setEnabled(false);
    }

    Frame2 = place(new QWidget(this), 150, 4440, 5700, 330);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setAttribute(Qt::WA_StyledBackground);
    // Label5 is positioned inside Frame2 at (0, 0) with Frame2's own size, so it fills the banner;
    // plain text keeps a received answer from being read as markup.
    Label5 = new controls::ElidedLabel(Frame2);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setTextFormat(Qt::PlainText);
    Label5->setGeometry(0, 0, twipsToPx(5700), twipsToPx(330));
    Label5->setCursor(Qt::PointingHandCursor);
    Frame2->hide();
    dissmissall = place(new QPushButton(QStringLiteral("Close All"), this), 6855, 4440, 1200, 330);
    dissmissall->setToolTip(QStringLiteral("Close All open TAVups"));

    // Plain text, so status texts are shown as typed rather than as markup.
    statustext = place(new controls::ElidedLabel(this), 195, 4965, 4800, 300);
    statustext->setObjectName(QStringLiteral("statustext"));
    statustext->setTextFormat(Qt::PlainText);
    cuetotal = place(new QLabel(QStringLiteral("0"), this), 5100, 4965, 450, 300);
    cuetotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    traffic = place(new QProgressBar(this), 5625, 5040, 1200, 150);
    traffic->setRange(0, 100);
    traffic->setTextVisible(false);
    traffic->setToolTip(QStringLiteral("Messages waiting"));

    Label3 = place(new QLabel(QStringLiteral("Web site"), this), 7020, 4875, 990, 330);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setToolTip(QStringLiteral("Click to visit web site"));
    Label3->setCursor(Qt::PointingHandCursor);
}

// The users tab: the user list from the top, as tall as its font setting asks and the room above
// "Send to All Users" allows, cut to whole rows, with the check box right under it; the groups
// tab: the group list alike, down to the tab's bottom at most. The whole list, its scroll bar and
// every row it shows stay visible and clickable.
void FrmMain::placeRecipientLists()
{
    // Margin and gap are in pixels, not twips.
    constexpr int margin = 2, gap = 2;
    const auto room = [](const QWidget *page) { return page->rect().adjusted(margin, margin, -margin, -margin); };

    const QRect users = room(allusers->parentWidget());
    const int box = Checkallusers->sizeHint().height();
    // The height allowed is the smaller of the list's maximum height and what remains of the page
    // after the check box and gap; for a 200-pixel room, a 20-pixel box and a maximum of 150, qMin
    // gives 150, then trimmed to whole rows.
    const int usersHeight =
        controls::wholeRowsHeight(allusers, qMin(allusers->maximumHeight(), users.height() - box - gap));
    allusers->setGeometry(users.left(), users.top(), users.width(), usersHeight);
    // The check box follows the list's computed height, so a shorter list moves it up.
    Checkallusers->setGeometry(users.left(), users.top() + usersHeight + gap, users.width(), box);

    const QRect groups = room(List1->parentWidget());
    List1->setGeometry(groups.left(), groups.top(), groups.width(),
                       controls::wholeRowsHeight(List1, qMin(List1->maximumHeight(), groups.height())));
}

void FrmMain::setRecipientListHeight(QListWidget *list, int twips)
{
    // Changing only the maximum height fires no resize of the page, so the lists are placed again
    // by hand.
    list->setMaximumHeight(twipsToPx(twips));
    placeRecipientLists();
}

void FrmMain::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel frame drawn at the end falls inside the widget instead
    // of losing its right and bottom edges to clipping.
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The band height matches the caption area of the layout; the footer line at 4860 twips falls
    // between the banner (4440 + 330 = 4770) and the status line (4965).
    const int band = twipsToPx(840), footer = twipsToPx(4860);

    // Body.
    QLinearGradient body(0, band, 0, height());
    body.setColorAt(0, QColor(0xf6, 0xf9, 0xfd));
    body.setColorAt(1, QColor(0xe6, 0xed, 0xf6));
    // The body fills the whole widget first; the caption band below is then painted over its top
    // part.
    p.fillRect(rect(), body);

    // Caption band.
    QLinearGradient caption(0, 0, 0, band);
    caption.setColorAt(0, QColor(0x2f, 0x7b, 0xe0));
    caption.setColorAt(1, QColor(0x1b, 0x4f, 0x94));
    p.fillRect(QRect(0, 0, width(), band), caption);

    // Logo in the link Label4's place, then the title.
    const QRect logo = Label4->geometry().adjusted(0, 4, 6, -2);
    QPainterPath bubble;
    // The bubble is 0.72 times as tall as it is wide; the "T" below is centred in the same
    // rectangle.
    bubble.addRoundedRect(QRectF(logo.left(), logo.top(), logo.width(), logo.width() * 0.72), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(bubble);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(QColor(0x1b, 0x4f, 0x94));
    p.drawText(QRectF(logo.left(), logo.top(), logo.width(), logo.width() * 0.72), Qt::AlignCenter,
               QStringLiteral("T"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(twipsToPx(1350), 3, twipsToPx(5000), 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tavix Instant Messaging"));

    // Footer.
    p.setPen(QPen(QColor(0xb8, 0xc7, 0xd9), 1));
    p.drawLine(QPointF(8, footer + 0.5), QPointF(width() - 8, footer + 0.5));

    // Frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x14, 0x3d, 0x73), 1));
    p.drawRect(all);
}

// The window's position is kept in pixels; these convert to and from twips for callers that work
// in twips.
int FrmMain::Left() const { return pxToTwips(x()); }
int FrmMain::Top() const { return pxToTwips(y()); }
void FrmMain::setLeft(int twips) { move(twipsToPx(twips), y()); }
void FrmMain::setTop(int twips) { move(x(), twipsToPx(twips)); }

void FrmMain::setCuetotal(int n)
{
    cuetotal->setText(QString::number(n));
    // QLabel emits no signal when its text changes, so the change handler is called directly.
    cuetotal_Change();
}

void FrmMain::setAway(int v)
{
    // Setting the same value again returns early, so the menu form's actions in away_Click run
    // only on a real change.
    if (away == v)
        return;
    away = v;
    away_Click();
}

void FrmMain::showAwayAnswer()
{
    // Only in away mode 1 does the banner show the auto-respond text; in other modes it is left as
    // it is.
    if (away == 1)
        Label5->setText(QStringLiteral("Auto Respond On: ") + client.settings->autorespond);
}

// Shows away mode in the banner, the history window and the tray icon.
void FrmMain::away_Click()
{
    MenuForm &m = *client.menuform;
    if (away == 1) {
        client.historyfrm->autores->show();
        // Entering away mode runs the menu form's Command3 action; leaving it runs Command1 or
        // Command2 below.
        m.Command3_Click();
        showAwayAnswer();
        Label5->show();
        Frame2->show();
        m.closeall[2]->setText(QStringLiteral("Disable Auto Respond"));
    } else {
        client.historyfrm->autores->hide();
        Label5->clear();
        Label5->hide();
        Frame2->hide();
        m.closeall[2]->setText(QStringLiteral("Enable Auto Respond"));
        // A pucount that is not a number reads as 0 and takes the Command1 branch; "12" takes
        // Command2.
        if (pucount.toInt() < 10)
            m.Command1_Click();
        else
            m.Command2_Click();
    }
}

QString FrmMain::ownAddressFromEnvironment() const
{
    const platform::Environment &env = client.p.env;
    // The address has the form "[COMPUTER\USER]", upper-cased by the Windows-1252 rules: computer
    // "host" and user "user" give "[HOST\USER]".
    return platform::cp1252::toUpper(QStringLiteral("[") + env.computerName() + QStringLiteral("\\") +
                                     env.userName() + QStringLiteral("]"));
}
