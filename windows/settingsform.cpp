// The preferences window: its layout, the change handling of the store, activation and the
// network information.
#include "windows/settingsform.h"

#include "common/version.h"
#include "core/client.h"
#include "core/frmmain.h"
#include "platform/udpsocket.h"
#include "windows/fwdtofrm.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The window's client area: 6375 x 8010 twips.
constexpr int WidthPx = 6375 / 15, HeightPx = 8010 / 15;

// The object names given through label() select the rules below: "title" makes a label bold,
// "note" makes it grey, and "ar3temp" draws the forward target as a white framed field.
const char *const Style = R"(
QTabBar::tab { padding: 4px 6px; }
QLabel#title { font-weight: bold; }
QLabel#note { color: #505a66; }
QLabel#ar3temp { font-weight: bold; border: 1px solid #a8b4c2; border-radius: 2px; padding: 1px 4px;
                 background: white; }
)";

// Buttons of this window never act as a dialog's default button: Enter in a text box must not
// press "Change" or "Reset All Data".
QPushButton *button(const QString &caption, QWidget *parent = nullptr)
{
    // Neither autoDefault nor default: in a QDialog either one would let Enter in a line edit
    // press this button.
    auto *b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLabel *label(const QString &text, const char *role = nullptr)
{
    // Plain text, so that a caption or peer-supplied text is never read as rich text.
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    // The role becomes the object name, which the style sheet's "#name" selectors match; without a
    // role the label keeps the plain look.
    if (role)
        l->setObjectName(QString::fromLatin1(role));
    return l;
}

// A tab page and the column its rows go into.
std::pair<QWidget *, QVBoxLayout *> newPage(int spacing)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    // The margins and the spacing between rows are shared by the button, auto-response and admin
    // pages.
    v->setContentsMargins(6, 8, 6, 6);
    v->setSpacing(spacing);
    return {page, v};
}

QFrame *separator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// ---- grid cells

TextCell &TextCell::operator=(const QString &text)
{
    // A cell whose line edit has not been built ignores the assignment, and text() gives an empty
    // string for it.
    if (edit) {
        edit->setText(text);
        // The caret is moved back to the start, so a text longer than the box shows its first
        // characters.
        edit->setCursorPosition(0);   // a long text shows its beginning
    }
    return *this;
}

QString TextCell::text() const
{
    return edit ? edit->text() : QString();
}

FlagCell &FlagCell::operator=(int value)
{
    // As with TextCell, a cell with no check box ignores the value, and value() gives 0 for it.
    if (box)
        box->setValue(value);
    return *this;
}

int FlagCell::value() const
{
    return box ? box->value() : 0;
}

// ---- construction

SettingsForm::SettingsForm(Client &c) : QDialog(nullptr), client(c)
{
    setWindowTitle(QStringLiteral("Tavix Instant Messaging - Settings"));
    // The page style is applied to the whole dialog, so it reaches every tab page built below.
    setStyleSheet(QString::fromLatin1(Style));
    // The font is 8 points for all child widgets, as they inherit it from the dialog.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(4, 6, 4, 6);
    top->setSpacing(6);
    SSTab1 = new QTabWidget(this);
    // No scroll buttons and no elision: all five tab captions must fit across the fixed width.
    SSTab1->setUsesScrollButtons(false);
    SSTab1->tabBar()->setElideMode(Qt::ElideNone);
    SSTab1->addTab(buildGeneral(), QStringLiteral("General "));
    // buildButtons(1) fills the cells 1..12 and buildButtons(13) fills 13..24, so both tabs share
    // the qsend, qsendtext and qsendi arrays.
    SSTab1->addTab(buildButtons(1), QStringLiteral("Send Buttons"));
    SSTab1->addTab(buildButtons(13), QStringLiteral("Response Buttons "));
    SSTab1->addTab(buildAutoResp(), QStringLiteral("Auto Resp "));
    SSTab1->addTab(buildAdmin(), QStringLiteral("Admin"));
    top->addWidget(SSTab1, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    cancelbtn = button(QStringLiteral("Cancel"), this);
    savebtn = button(QStringLiteral("Save"), this);
    for (QPushButton *b : {cancelbtn, savebtn}) {
        b->setMinimumWidth(80);
        bottom->addWidget(b);
    }
    top->addLayout(bottom);
    // At 15 twips per pixel (1440 twips per inch at 96 pixels per inch), the dialog is 425 x 534
    // pixels and cannot be resized.
    setFixedSize(WidthPx, HeightPx);

    // The hidden fields of the store: children of the window, never laid out.
    watchdog = new controls::CheckBox(QStringLiteral("Use Tavix Watchdog Service"), this);
    watchdog->hide();
    // ar[3] is created here, after buildAutoResp has made ar[0..2], so all four exist before the
    // loop below connects them.
    ar[3] = new QLineEdit(this);
    ar[3]->hide();

    // Change handling: every preference marks the store as changed.
    for (controls::CheckBox *b : {replytoall, myown, showme, autostartup, ontop, startminimized, userlistfont,
                                  startclearusers, resetports, entersend, hidetip, autocheckusers,
                                  autoresmaster, autoreply})
        connect(b, &controls::CheckBox::valueChanged, this, [this] { changed(); });
    for (QLineEdit *e : ar)
        connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(soundon, &controls::CheckBox::valueChanged, this, [this] { soundon_Click(); });
    // activated fires only on a choice the user makes, so the setEditText in Form_Load does not
    // count as a change.
    connect(msgfontsize, &QComboBox::activated, this, [this] { changed(); });
    for (int i = 1; i <= buttonsfile::Count; ++i) {
        // The index is captured by value, so each edit and each check box reports its own index to
        // the handler.
        connect(qsend[i].edit, &QLineEdit::textChanged, this, [this, i] { qsend_Change(i); });
        connect(qsendi[i].box, &controls::CheckBox::valueChanged, this, [this, i] { qsendi_Click(i); });
    }

    connect(savebtn, &QPushButton::clicked, this, &SettingsForm::savebtn_Click);
    connect(cancelbtn, &QPushButton::clicked, this, &SettingsForm::cancelbtn_Click);
    connect(Command1, &QPushButton::clicked, this, &SettingsForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &SettingsForm::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &SettingsForm::Command3_Click);
    connect(Command6, &QPushButton::clicked, this, &SettingsForm::Command6_Click);
    connect(GlyphButton9, &QPushButton::clicked, this, &SettingsForm::GlyphButton9_Click);
    connect(GlyphButton8, &QPushButton::clicked, this, &SettingsForm::GlyphButton8_Click);
    connect(autoclean, &QPushButton::clicked, this, &SettingsForm::autoclean_Click);
    connect(Command4, &QPushButton::clicked, this, &SettingsForm::Command4_Click);
    connect(GlyphButton5, &QPushButton::clicked, this, &SettingsForm::GlyphButton5_Click);

    // Form_Load runs after the connections; acchanged is then cleared, so whatever construction
    // marked as changed is forgotten.
    Form_Load();
    acchanged = 0;
}

SettingsForm::~SettingsForm() = default;

QWidget *SettingsForm::buildGeneral()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(6, 6, 6, 4);
    v->setSpacing(1);

    auto *ids = new QGridLayout;
    ids->setHorizontalSpacing(6);
    ids->setVerticalSpacing(3);
    friendlyname = new QLineEdit;
    portlisten = new QLineEdit;
    portsend = new QLineEdit;
    Command1 = button(QStringLiteral("Change"));
    Command2 = button(QStringLiteral("Change"));
    Command3 = button(QStringLiteral("Change"));
    // Each row places a caption, a disabled box and its Change button in columns 0, 1 and 2 of the
    // grid.
    const struct { const char *caption; QLineEdit *box; QPushButton *change; } rows[] = {
        {"My Name", friendlyname, Command1},
        {"IM Listening Port", portlisten, Command2},
        {"IM Sending Port", portsend, Command3},
    };
    int r = 0;
    for (const auto &row : rows) {
        // The boxes are read-only here; a value is changed only through the Change button beside
        // it.
        row.box->setEnabled(false);
        ids->addWidget(label(QString::fromLatin1(row.caption)), r, 0);
        ids->addWidget(row.box, r, 1);
        ids->addWidget(row.change, r, 2);
        ++r;
    }
    portlisten->setMaximumWidth(70);
    portsend->setMaximumWidth(70);
    // Only the box column stretches, so the captions and buttons keep their natural width.
    ids->setColumnStretch(1, 1);
    v->addLayout(ids);
    v->addSpacing(2);
    v->addWidget(separator());

    auto box = [](const char *caption) { return new controls::CheckBox(QString::fromLatin1(caption)); };
    // pair sets two widgets side by side with equal stretch, and it adds the row to the page
    // column captured by reference.
    auto pair = [&](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->setSpacing(6);
        h->addWidget(a, 1);
        h->addWidget(b, 1);
        v->addLayout(h);
    };

    soundon = box("Play Sound when Message Arrives.");
    Command6 = button(QStringLiteral("Test"));
    GlyphButton9 = button(QStringLiteral("Select ..."));
    {
        auto *h = new QHBoxLayout;
        h->addWidget(soundon, 1);
        h->addWidget(Command6);
        h->addWidget(GlyphButton9);
        v->addLayout(h);
    }
    replytoall = box("When Msg is Sent to All users, Respond to All users.");
    v->addWidget(replytoall);
    myown = box("When sending to All users, include me.");
    v->addWidget(myown);
    ontop = box("Show Pop Ups in front of all other Windows (Requires a restart)");
    v->addWidget(ontop);
    showme = box("Show My Name in user list");
    userlistfont = box("Small Font in User List");
    pair(showme, userlistfont);
    autostartup = box("Start With Windows");
    startminimized = box("Minimize on Startup");
    pair(autostartup, startminimized);
    startclearusers = box("Clear user cache at startup");
    v->addWidget(startclearusers);
    autocheckusers = box("Auto Check for users every 30 min");
    v->addWidget(autocheckusers);
    entersend = box("Press ENTER to Send (Ctrl+Enter for New Line)");
    hidetip = box("Hide Tip");
    {
        auto *h = new QHBoxLayout;
        h->addWidget(entersend, 1);
        h->addWidget(hidetip);
        v->addLayout(h);
    }
    resetports = box("Reset port after each transmission");
    v->addWidget(resetports);
    auto *resetNote = label(QStringLiteral("(Use only if you have trouble sending or receiving messages)"), "note");
    resetNote->setContentsMargins(20, 0, 0, 0);
    v->addWidget(resetNote);

    msgfontsize = new QComboBox;
    // The box is editable, but with NoInsert a typed size does not join the fixed list of sizes.
    msgfontsize->setEditable(true);
    msgfontsize->setInsertPolicy(QComboBox::NoInsert);   // the sizes are a fixed list
    msgfontsize->setMinimumWidth(60);
    {
        auto *h = new QHBoxLayout;
        h->addWidget(label(QStringLiteral("Default font size")));
        h->addWidget(msgfontsize);
        h->addStretch(1);
        v->addLayout(h);
    }

    v->addSpacing(3);
    Frame1 = new QGroupBox(QStringLiteral("Tavix Instant Messaging "));
    auto *f = new QVBoxLayout(Frame1);
    f->setContentsMargins(8, 2, 8, 2);
    localinfo = label(QString());
    // The network text can be selected with the mouse, so an address can be copied, but it cannot
    // be edited.
    localinfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    f->addWidget(localinfo);
    v->addWidget(Frame1);
    v->addStretch(1);
    return page;
}

QWidget *SettingsForm::buildButtons(int first)
{
    auto [page, v] = newPage(4);

    auto *g = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(2);
    g->addWidget(label(QStringLiteral("Button Text"), "title"), 0, 1, Qt::AlignBottom);
    g->addWidget(label(QStringLiteral("Message Text"), "title"), 0, 2, Qt::AlignBottom);
    auto *immediate = label(QStringLiteral("Send Immediate"), "title");
    immediate->setWordWrap(true);
    immediate->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    immediate->setFixedWidth(70);
    g->addWidget(immediate, 0, 3, Qt::AlignHCenter | Qt::AlignBottom);
    for (int row = 1; row <= 12; ++row) {
        // The row number shown runs from 1 to 12, while i is the shared index; for the response
        // tab, row 1 gives i = 13.
        const int i = first + row - 1;
        g->addWidget(label(QString::number(row)), row, 0, Qt::AlignRight);
        qsend[i].edit = new QLineEdit;
        qsendtext[i].edit = new QLineEdit;
        qsendi[i].box = new controls::CheckBox;
        // autoFillBackground lets a background colour set through the palette be painted behind
        // the text.
        qsend[i]->setAutoFillBackground(true);
        qsendtext[i]->setAutoFillBackground(true);
        g->addWidget(qsend[i].edit, row, 1);
        g->addWidget(qsendtext[i].edit, row, 2);
        g->addWidget(qsendi[i].box, row, 3, Qt::AlignHCenter);
    }
    g->setColumnStretch(1, 4);
    g->setColumnStretch(2, 7);
    v->addLayout(g);
    v->addSpacing(6);

    auto *legend = new QHBoxLayout;
    auto *swatch = new QLabel;
    swatch->setFixedSize(28, 14);
    // The swatch takes its colour from the 0xBBGGRR value used for send-immediately buttons,
    // turned into a QColor name.
    swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #808080;")
                              .arg(controls::fromBgr(buttonsfile::LightGreen).name()));
    legend->addWidget(swatch);
    legend->addWidget(label(QStringLiteral("= Send Immediately (you do not have to click SEND)")), 1);
    v->addLayout(legend);
    // The function-key and emergency notes belong only to the send-buttons tab.
    if (first == 1) {
        auto *keys = label(QStringLiteral("Function keys F1 though F12 are assigned to Buttons 1 though 12"), "note");
        keys->setWordWrap(true);
        v->addWidget(keys);
        auto *emergency = label(QStringLiteral("IF Button Text contains the word \"EMERGENCY\" then button will "
                                               "appear RED and message will be sent to all users."),
                                "note");
        emergency->setWordWrap(true);
        v->addWidget(emergency);
    }
    v->addStretch(1);
    return page;
}

QWidget *SettingsForm::buildAutoResp()
{
    auto [page, v] = newPage(6);

    v->addWidget(label(QStringLiteral("Auto Respond Messages"), "title"));
    auto *g = new QGridLayout;
    g->setVerticalSpacing(3);
    for (int i = 0; i < 3; ++i) {
        ar[i] = new QLineEdit;
        g->addWidget(label(QString::number(i + 1)), i, 0, Qt::AlignRight);
        g->addWidget(ar[i], i, 1);
    }
    // Only the first auto-response gets a default text; the other two start empty.
    ar[0]->setText(QStringLiteral("I'm away from my desk"));
    v->addLayout(g);
    autoresmaster = new controls::CheckBox(QStringLiteral("Enable Auto Respond"));
    v->addWidget(autoresmaster);
    v->addSpacing(6);
    v->addWidget(separator());
    v->addSpacing(2);

    v->addWidget(label(QStringLiteral("Auto forward messages to:"), "title"));
    auto *h = new QHBoxLayout;
    ar3temp = label(QString(), "ar3temp");
    ar3temp->setMinimumHeight(20);
    GlyphButton8 = button(QStringLiteral("Select ..."));
    h->addWidget(ar3temp, 1);
    h->addWidget(GlyphButton8);
    v->addLayout(h);
    autoreply = new controls::CheckBox(QStringLiteral("When forwarding, send Auto Response to orig. sender as well."));
    // The check box stays disabled until a forward target is set; ar3temp_Change enables it when
    // ar3temp has text.
    autoreply->setEnabled(false);
    v->addWidget(autoreply);
    v->addStretch(1);
    return page;
}

QWidget *SettingsForm::buildAdmin()
{
    auto [page, v] = newPage(4);

    // The layout is a parameter: clang 14 does not let a lambda capture a structured binding.
    auto section = [](QVBoxLayout *box, QLabel *title, QLabel *description, QPushButton *action, bool last) {
        description->setWordWrap(true);
        box->addWidget(title);
        auto *h = new QHBoxLayout;
        h->addWidget(description, 1);
        action->setMinimumWidth(100);
        h->addWidget(action, 0, Qt::AlignVCenter);
        box->addLayout(h);
        if (!last) {
            box->addSpacing(8);
            box->addWidget(separator());
            box->addSpacing(4);
        }
    };
    autoclean = button(QStringLiteral("Auto Clean"));
    section(v, label(QStringLiteral("Auto clean User List"), "title"),
            label(QStringLiteral("Auto clean will clear all users from the user cache, seek active users on the "
                                 "local network and add them.")),
            autoclean, false);
    Command4 = button(QStringLiteral("Reset All Data"));
    section(v, label(QStringLiteral("Reset All Data Files and Settings"), "title"),
            label(QStringLiteral("Clear all settings, and restore them to orig. values.")), Command4, false);
    GlyphButton5 = button(QStringLiteral("Transfer"));
    // The title is first built as if the tool were installed; Form_Activate sets the real state
    // each time the window is shown.
    Label18 = label(transferTitle(true), "title");
    Label18->setWordWrap(true);
    Label19 = label(QStringLiteral("Exchange Settings, Buttons configuration and Group Configuration with other "
                                   "users."));
    section(v, Label18, Label19, GlyphButton5, true);
    v->addStretch(1);
    return page;
}

// ---- the store's change handling

void SettingsForm::Form_Load()
{
    // The list is cleared first, so that running Form_Load again does not add the sizes twice.
    msgfontsize->clear();
    msgfontsize->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                           QStringLiteral("16")});
    // The edit text shows "10" when the window opens.
    msgfontsize->setEditText(QStringLiteral("10"));
}

void SettingsForm::soundon_Click()
{
    // The sound switch marks the store as changed and at once copies its value into the main
    // window's Check2 when that window exists.
    acchanged = 1;
    if (client.frmMain)
        client.frmMain->Check2 = soundon->value();
}

void SettingsForm::setAr3temp(const QString &name)
{
    // Setting the same name again does nothing, so the enabled state of the auto-reply box is
    // re-evaluated only on a real change.
    if (ar3temp->text() == name)
        return;
    ar3temp->setText(name);
    ar3temp_Change();
}

void SettingsForm::ar3temp_Change()
{
    // An empty forward target disables the auto-reply option; any name enables it.
    autoreply->setEnabled(!ar3temp->text().isEmpty());
}

void SettingsForm::setWavefile(const QString &path)
{
    // The path is stored only when it differs; no change handling runs for it.
    if (wavefile == path)
        return;
    wavefile = path;
}

// ---- activation and the network information

void SettingsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore from the task bar; only a
    // show made by the program refreshes the data.
    if (event->spontaneous())
        return;   // a window coming back from the task bar is no new activation
    // Owned by the main window where that one is on screen, so it stays above it.
    if (windowHandle() && client.frmMain && client.frmMain->isVisible() && client.frmMain->windowHandle())
        windowHandle()->setTransientParent(client.frmMain->windowHandle());
    Form_Activate();
}

QString SettingsForm::transferProgram() const
{
    return client.path(QStringLiteral("cfgferry"));
}

QString SettingsForm::transferTitle(bool installed)
{
    return installed ? QStringLiteral("Settings and Buttons Transfer Utility")
                     : QStringLiteral("Settings and Buttons Transfer Utility  (Utility not Installed)");
}

void SettingsForm::Form_Activate()
{
    // The network display is refreshed first; acchanged is then cleared, so an activation starts
    // with an unchanged store.
    getstats_Click();
    acchanged = 0;
    // The transfer tool is looked for on each activation, so installing or removing it shows up
    // the next time the window opens.
    const bool installed = QFile::exists(transferProgram());
    GlyphButton5->setEnabled(installed);
    Label18->setText(transferTitle(installed));
    Label19->setEnabled(installed);
}

QString SettingsForm::listeningStateName(int state)
{
    // State 1 reads "Listening" for the listening socket and "Ready" for the sending socket; every
    // other state takes the main window's shared text.
    return state == 1 ? QStringLiteral("Listening") : FrmMain::socketStateText(state);
}

QString SettingsForm::sendingStateName(int state)
{
    return state == 1 ? QStringLiteral("Ready") : FrmMain::socketStateText(state);
}

void SettingsForm::getstats_Click()
{
    FrmMain &m = *client.frmMain;
    platform::UdpSocket &listening = *m.SckUDP;
    platform::UdpSocket &sending = *m.SckUDP1;

    QString line5, line6;
    // When the status line reads exactly "Network Error", both state lines are replaced by the
    // error text and the socket states are not read.
    if (m.statustext->text() == QLatin1String("Network Error")) {
        line5 = QStringLiteral("Network Error:\r\n");
        line6 = QStringLiteral("No network connection");
    } else {
        line5 = QStringLiteral("Winsock 1 State: ") + listeningStateName(listening.state()) + QStringLiteral("\r\n");
        line6 = QStringLiteral("Winsock 2 State: ") + sendingStateName(sending.state());
    }
    // Both port boxes are filled from the listening socket, with its local port and its remote
    // port.
    portlisten->setText(QString::number(listening.localPort));
    portsend->setText(QString::number(listening.remotePort));
    Frame1->setTitle(QStringLiteral("Tavix Instant Messaging "));

    const common::Version v = common::programVersion(common::Program::Client);
    // The lines are joined with CR LF; line6 has no break after it, so the text ends with the last
    // state.
    QString info = QStringLiteral("Version: ") + v.text() + QStringLiteral("\r\n");
    info += QStringLiteral("Local IP Address: ") + sending.localIP() + QStringLiteral("\r\n");
    info += QStringLiteral("Local Host Name: ") + sending.localHostName() + QStringLiteral("\r\n");
    info += QStringLiteral("Local User Name: ") + client.p.env.userName() +
            QStringLiteral("\r\n");
    info += line5;
    info += line6;
    localinfo->setText(info);
}
