#include "core/menuform.h"

#include "common/savedmessages.h"
#include "common/version.h"
#include "core/client.h"
#include "core/frmmain.h"
#include "core/loading.h"
#include "core/stepfailure.h"
#include "platform/singleinstance.h"
#include "platform/tray.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/logform.h"
#include "windows/settingsform.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

// The client's icon: a speech bubble with a "T". The three tray states differ by colour.
QIcon bubbleIcon(const QColor &color)
{
    // The letter's outline is made once and scaled to every size: drawing it as text would load
    // a font of its own for each of the five sizes.
    static const QPainterPath letter = [] {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(15);
        QPainterPath path;
        path.addText(0, 0, f, QStringLiteral("T"));
        // Centred in the bubble of the 32-pixel icon.
        const QRectF box = path.boundingRect();
        return path.translated(QPointF(16, 13) - box.center());
    }();
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size / 32.0;
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(2 * s, 3 * s, 28 * s, 20 * s), 6 * s, 6 * s);
        QPainterPath tail;
        tail.moveTo(8 * s, 21 * s);
        tail.lineTo(7 * s, 29 * s);
        tail.lineTo(15 * s, 22 * s);
        tail.closeSubpath();
        bubble = bubble.united(tail);
        p.setPen(QPen(color.darker(160), qMax(1.0, 1.2 * s)));
        p.setBrush(color);
        p.drawPath(bubble);
        p.scale(s, s);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(letter);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

const QString App = QStringLiteral("DRELMO");
const QString Section = QStringLiteral("Tavix IM");

}  // namespace

MenuForm::MenuForm(Client &c) : client(c)
{
    setWindowTitle(Client::title());
    resize(120, 40);

    toolsmenu = new QMenu(QStringLiteral("Tools"), this);
    static const char *const tools[15] = {
        "Change Settings", "", "Find Other Users", nullptr, "Configure Groups", nullptr,
        "Check for Updates", nullptr, "View Logs", "Open saved msgs folder", nullptr, "Help",
        "On-line Help", "", ""};
    for (int i = 0; i < 15; ++i) {
        QAction *a = toolsmenu->addAction(QString::fromLatin1(tools[i] ? tools[i] : ""));
        if (!tools[i])
            a->setSeparator(true);
        if (i == 1 || i == 13 || i == 14)
            a->setVisible(false);
        menutools[i] = a;
        connect(a, &QAction::triggered, this, [this, i] { menutools_Click(i); });
    }

    closepopups = new QMenu(this);
    closeall[0] = closepopups->addAction(QStringLiteral("Close All TAVups"));
    closeall[0]->setEnabled(false);
    closeall[1] = closepopups->addAction(QStringLiteral("Recall last TAV up"));
    closeall[1]->setEnabled(false);
    // Never shown: kept out of the menu so that its enabled state stays its own.
    closeall[2] = new QAction(QStringLiteral("Enable Auto Respond"), this);
    for (int i = 0; i < 3; ++i)
        connect(closeall[i], &QAction::triggered, this, [this, i] { closeall_Click(i); });

    autores = new QMenu(QStringLiteral("Autorespond"), this);
    for (int i = 0; i < 5; ++i) {
        armenu[i] = autores->addAction(i == 4 ? QStringLiteral("Auto Respond Off") : QString());
        armenu[i]->setCheckable(true);
        connect(armenu[i], &QAction::triggered, this, [this, i] { armenu_Click(i); });
    }
    armenu[4]->setChecked(true);

    idleIcon = bubbleIcon(QColor(0x1f, 0x6f, 0xd1));
    popupsIcon = bubbleIcon(QColor(0xe8, 0x8a, 0x12));
    awayIcon = bubbleIcon(QColor(0x8a, 0x90, 0x99));
    setWindowIcon(idleIcon);
    if (c.p.makeTrayIcon)
        tray = c.p.makeTrayIcon();
}

MenuForm::~MenuForm() = default;

void MenuForm::Form_Load()
{
    Client &c = client;
    FrmMain &m = *c.frmMain;

    // One copy per user: the second one says so and ends before it touches anything.
    instance = std::make_unique<platform::SingleInstance>(Client::exeFileName(), c.p.lockFolder);
    if (!instance->tryLock()) {
        instance.reset();
        c.msgBox(common::alreadyRunningMessage(common::Program::Client), platform::OKOnly);
        endProgram();
        return;
    }
    loaded = true;

    c.p.appSettings->save(App, Section, QStringLiteral("Path"), c.path(Client::exeFileName()));

    hide();
    c.loading->Form_Load();

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        move(g.x() + g.width() - width(), g.y() + g.height() - height());
    }

    taskbarCreated = TaskbarCreatedMessage;
    if (tray) {
        connect(tray.get(), &platform::TrayIcon::mouse, this,
                [this](int code) { Msghook_Message(TrayCallbackMessage, TrayIconID, code); });
        connect(tray.get(), &platform::TrayIcon::taskbarCreated, this,
                [this] { Msghook_Message(taskbarCreated, 0, 0); });
        connect(tray.get(), &platform::TrayIcon::taskbarLost, this, [this] {
            if (!ended)
                client.frmMain->keepReachable();
        });
    }

    ShellTrayAdd();
    c.loading->setProgress(10);

    if (m.startedHidden()) {
        m.Form_Load();
        if (ended)
            return;
        m.minimized = QStringLiteral("yes");
        m.toTray();
    } else {
        c.loading->show();
        m.Form_Load();
        if (ended)
            return;
        // Shown after its load also when MINIMIZEONSTART hid it: it then comes up minimised and
        // the housekeeping tick puts it back into the tray. Shown once: a window that is hidden
        // and shown again before the window manager has mapped it may stay unmapped.
        if (!m.isVisible())
            m.show();
    }
    hide();
    c.loading->setProgress(15);
}

void MenuForm::unloadmecommand_Click()
{
    Form_Unload();
}

void MenuForm::Form_Unload()
{
    if (tray)
        tray->remove();
    hide();
}

void MenuForm::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        // Closed by the user from the window's menu: stays loaded, only invisible.
        event->ignore();
        hide();
        return;
    }
    Form_Unload();
    event->accept();
}

void MenuForm::endProgram(int code)
{
    if (ended)
        return;
    ended = true;
    exitCode = code;
    if (client.frmMain) {
        client.frmMain->Timer1.stop();
        client.frmMain->Timer3.stop();
    }
    emit programEnded(code);
}

void MenuForm::checkArmenu(int index)
{
    for (int i = 0; i < 5; ++i)
        armenu[i]->setChecked(i == index);
}

int MenuForm::checkedArmenu() const
{
    for (int i = 0; i < 5; ++i)
        if (armenu[i]->isChecked())
            return i;
    return -1;
}

void MenuForm::ShellTrayAdd()
{
    if (tray)
        tray->add(idleIcon, Client::title());
}

void MenuForm::Command1_Click()
{
    if (!tray)
        return;
    tray->setIcon(popupsIcon);
    tray->setTip(QStringLiteral("Tavix IM"));
}

void MenuForm::Command2_Click()
{
    if (!tray)
        return;
    tray->setIcon(idleIcon);
    tray->setTip(QStringLiteral("Tavix IM"));
}

void MenuForm::Command3_Click()
{
    if (!tray)
        return;
    tray->setIcon(awayIcon);
    tray->setTip(QStringLiteral("Tavix IM AWAY"));
}

void MenuForm::Msghook_Message(int msg, int wp, int lp)
{
    FrmMain &m = *client.frmMain;
    if (ended)
        return;
    if (msg == taskbarCreated && taskbarCreated != 0) {
        // The tray host came back: the icon again, then the state it had; popups open wins.
        ShellTrayAdd();
        if (m.away == 1)
            Command3_Click();
        if (m.pucount.toInt() < 10 && !m.pucount.isEmpty())
            Command1_Click();
        return;
    }
    if (msg != TrayCallbackMessage || wp != TrayIconID)
        return;

    HistoryForm &h = *client.historyfrm;
    switch (lp) {
    case platform::traymsg::LeftDown:
        m.showFromTray();
        h.showmain->setText(QStringLiteral("Hide Main"));
        if (client.loading->progress() != 15) {
            // Start-up has not ended yet: the progress it reached.
            client.msgBox(QString::number(client.loading->progress()));
            if (m.startedHidden()) {
                h.wasopen = 0;
                h.hide();
            }
        }
        if (h.wasopen == 1) {
            h.show();
            h.wasopen = 0;
        }
        break;
    case platform::traymsg::LeftDoubleClick:
        m.showFromTray();
        break;
    case platform::traymsg::RightUp:
        // The menu closes by itself when the user clicks elsewhere.
        closepopups->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

void MenuForm::menutools_Click(int index)
{
    FrmMain &m = *client.frmMain;
    switch (index) {
    case 0:   // Change Settings
        m.boxopen = 1;
        m.Timer1.stop();
        client.settings->exec();
        if (ended)
            return;
        m.boxopen = 0;
        m.Timer1.start();
        if (!m.cue.isEmpty())
            m.enableTimer3();
        break;
    case 2:   // Find Other Users
        m.allusers->clear();
        if (const auto failure = tryStep([&] { m.loadusers_Click(); }))
            m.showGeneralError(failure->number, failure->text);
        m.getusersSafely();
        break;
    case 4:   // Configure Groups
        m.boxopen = 1;
        client.groups->exec();
        if (ended)
            return;
        m.closeModalGuard();
        break;
    case 6:   // Check for Updates
        m.boxopen = 1;
        m.updates_Click();
        if (ended)
            return;
        m.closeModalGuard();
        break;
    case 8:   // View Logs; a window already shown is not shown anew, so it selects the newest here
        if (client.log->isVisible())
            client.log->Form_Activate();
        client.log->show();
        client.log->raise();
        client.log->activateWindow();
        break;
    case 9: {   // Open saved msgs folder
        const QString folder = common::makeSavedMessagesFolder(client.p.env);
        if (folder.isEmpty())
            client.msgBox(QStringLiteral("Cannot find folder"));
        else if (!client.p.shell->openFolder(folder))
            client.msgBox(common::cannotOpenFolderText(folder));
        break;
    }
    case 11:   // Help: the help file beside the program
        client.p.shell->openFile(client.path(helpFileName()));
        break;
    case 12:   // On-line Help
        m.helpbtn_Click();
        break;
    default:
        break;
    }
}

void MenuForm::closeall_Click(int index)
{
    if (index == 0)
        client.frmMain->dissmissall_Click();
}

void MenuForm::armenu_Click(int index)
{
    FrmMain &m = *client.frmMain;
    SettingsForm &s = *client.settings;
    if (index >= 0 && index <= 3) {
        checkArmenu(index);
        s.autorespond = s.ar[index]->text();
        if (m.away != 1)
            m.setAway(1);
        else
            m.away_Click();   // already away: the new text still goes to the banner
    } else if (index == 4) {
        if (m.away != 0)
            m.setAway(0);
        else
            m.away_Click();
        checkArmenu(4);
    }
}
