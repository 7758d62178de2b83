#include "core/menuform.h"

#include "core/client.h"
#include "platform/tray.h"

#include <QPainter>

namespace {
// A plain round icon of one colour; the three states differ by colour.
QIcon dotIcon(const QColor &color)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(3, 3, 26, 26);
    return QIcon(pm);
}
}  // namespace

MenuForm::MenuForm(Client &c) : client(c)
{
    setWindowTitle(Client::title());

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
    }

    closepopups = new QMenu(this);
    closeall[0] = closepopups->addAction(QStringLiteral("Close All TAVups"));
    closeall[0]->setEnabled(false);
    closeall[1] = closepopups->addAction(QStringLiteral("Recall last TAV up"));
    closeall[1]->setEnabled(false);
    // Never shown: kept out of the menu so that its enabled state stays its own.
    closeall[2] = new QAction(QStringLiteral("Enable Auto Respond"), this);

    autores = new QMenu(QStringLiteral("Autorespond"), this);
    for (int i = 0; i < 5; ++i) {
        armenu[i] = autores->addAction(i == 4 ? QStringLiteral("Auto Respond Off") : QString());
        armenu[i]->setCheckable(true);
    }
    armenu[4]->setChecked(true);

    idleIcon = dotIcon(QColor(0x2e, 0x7d, 0x32));
    popupsIcon = dotIcon(QColor(0xf9, 0xa8, 0x25));
    awayIcon = dotIcon(QColor(0x9e, 0x9e, 0x9e));
    setWindowIcon(idleIcon);
    if (c.p.makeTrayIcon)
        tray = c.p.makeTrayIcon();
}

MenuForm::~MenuForm() = default;

void MenuForm::checkArmenu(int index)
{
    for (int i = 0; i < 5; ++i)
        armenu[i]->setChecked(i == index);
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
