#include "core/frmmain.h"

#include "core/client.h"
#include "core/menuform.h"
#include "platform/udpsocket.h"

#include <QVBoxLayout>

namespace {
// Places a child at a position and size given in twips.
template <typename W>
W *place(W *w, int left, int top, int width, int height)
{
    w->setGeometry(FrmMain::twipsToPx(left), FrmMain::twipsToPx(top), FrmMain::twipsToPx(width),
                   FrmMain::twipsToPx(height));
    return w;
}
}  // namespace

FrmMain::FrmMain(Client &c) : QWidget(nullptr, Qt::FramelessWindowHint), client(c)
{
    setWindowTitle(Client::title());
    SckUDP = c.p.network->createUdpSocket();
    SckUDP1 = c.p.network->createUdpSocket();
    Timer1.setInterval(5000);
    Timer3.setInterval(120);
    connect(SckUDP.get(), &platform::UdpSocket::dataArrival, this, &FrmMain::SckUDP_DataArrival);
    connect(SckUDP.get(), &platform::UdpSocket::error, this, &FrmMain::SckUDP_Error);
    connect(&Timer3, &QTimer::timeout, this, &FrmMain::Timer3_Timer);
    buildLayout();
    connect(dissmissall, &QPushButton::clicked, this, &FrmMain::dissmissall_Click);
    connectSendControls();
    connectLifeControls();
    resetPool();
}

FrmMain::~FrmMain() = default;

void FrmMain::buildLayout()
{
    setFixedSize(twipsToPx(FormWidth), twipsToPx(FormHeight));

    Label1 = new QLabel(QStringLiteral("Tavix Instant Messaging "), this);
    place(Label1, 9000, 100, 3000, 300);

    friendlyname = place(new QLineEdit(this), 1350, 450, 1860, 360);
    friendlyname->setEnabled(false);

    GlyphButton6 = place(new QPushButton(QStringLiteral("History"), this), 3420, 375, 1125, 240);
    GlyphButton6->setToolTip(QStringLiteral("Show History"));
    GlyphButton1 = place(new QPushButton(QStringLiteral("Settings"), this), 4605, 375, 1050, 240);
    GlyphButton1->setToolTip(QStringLiteral("Change Options, Settings, View Logs"));
    GlyphButton2 = place(new QPushButton(QStringLiteral("Auto"), this), 5715, 375, 930, 240);
    GlyphButton2->setToolTip(QStringLiteral("Auto Respond"));
    GlyphButton2->hide();
    GlyphButton4 = place(new QPushButton(QString(), this), 7365, 60, 360, 195);
    GlyphButton4->setToolTip(QStringLiteral("Minimize"));
    GlyphButton3 = place(new QPushButton(QString(), this), 7725, 60, 345, 195);
    GlyphButton3->setToolTip(QStringLiteral("Exit"));
    GlyphButton5 = place(new QPushButton(QStringLiteral("Last Rec"), this), 8805, 555, 1050, 240);
    GlyphButton5->setToolTip(QStringLiteral("Show the last message received"));

    SSTab1 = place(new QTabWidget(this), 150, 915, 2250, 3540);
    SSTab1->setToolTip(QStringLiteral("Select Recipient"));
    auto *usersTab = new QWidget;
    auto *ub = new QVBoxLayout(usersTab);
    ub->setContentsMargins(2, 2, 2, 2);
    allusers = new QListWidget;
    allusers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ub->addWidget(allusers);
    Checkallusers = new controls::CheckBox(QStringLiteral("Send to All Users"));
    Checkallusers->setToolTip(QStringLiteral("Select All users"));
    ub->addWidget(Checkallusers);
    SSTab1->addTab(usersTab, QStringLiteral(" Users   "));
    auto *groupsTab = new QWidget;
    auto *gb = new QVBoxLayout(groupsTab);
    gb->setContentsMargins(2, 2, 2, 2);
    List1 = new QListWidget;
    gb->addWidget(List1);
    SSTab1->addTab(groupsTab, QStringLiteral(" Groups  "));

    messagetext = place(new QPlainTextEdit(this), 2475, 915, 5490, 1260);
    messagetext->setToolTip(QStringLiteral("Enter Message"));
    Command3 = place(new QPushButton(QStringLiteral("Clear"), this), 2475, 2250, 1365, 375);
    Command3->setToolTip(QStringLiteral("Clear message"));
    sendbtn = place(new QPushButton(QStringLiteral("Send"), this), 6600, 2250, 1350, 375);
    sendbtn->setToolTip(QStringLiteral("Send message"));
    entlabel1 = place(new QLabel(this), 3900, 2200, 2650, 240);
    entlabel2 = place(new QLabel(this), 3900, 2420, 2650, 240);

    for (int i = 1; i <= 12; ++i) {
        const int col = (i - 1) % 4, row = (i - 1) / 4;
        qb[i] = place(new QPushButton(this), 2475 + col * 1380, 2760 + row * 420, 1350, 390);
        qb[i]->setEnabled(false);
    }

    Frame2 = place(new QWidget(this), 150, 4500, 5000, 330);
    Label5 = new QLabel(Frame2);
    Label5->setTextFormat(Qt::PlainText);
    Label5->setGeometry(0, 0, twipsToPx(5000), twipsToPx(330));
    Frame2->hide();
    statustext = place(new QLabel(this), 150, 4900, 5500, 300);
    statustext->setTextFormat(Qt::PlainText);
    cuetotal = place(new QLabel(QStringLiteral("0"), this), 5700, 4900, 400, 300);
    traffic = place(new QProgressBar(this), 6100, 4950, 800, 200);
    traffic->setRange(0, 100);
    traffic->setTextVisible(false);
    dissmissall = place(new QPushButton(QStringLiteral("X"), this), 5250, 4500, 400, 330);
    dissmissall->setToolTip(QStringLiteral("Close All open TAVups"));
}

int FrmMain::Left() const { return pxToTwips(x()); }
int FrmMain::Top() const { return pxToTwips(y()); }
void FrmMain::setLeft(int twips) { move(twipsToPx(twips), y()); }
void FrmMain::setTop(int twips) { move(x(), twipsToPx(twips)); }

void FrmMain::setCuetotal(int n)
{
    cuetotal->setText(QString::number(n));
    traffic->setValue(qBound(0, n, traffic->maximum()));
}

void FrmMain::setAway(int v)
{
    if (away == v)
        return;
    away = v;
    away_Click();
}

void FrmMain::away_Click()
{
}

QString FrmMain::ownAddressFromEnvironment() const
{
    const platform::Environment &env = client.p.env;
    return (QStringLiteral("[") + env.computerName() + QStringLiteral("\\") + env.userName() +
            QStringLiteral("]")).toUpper();
}

