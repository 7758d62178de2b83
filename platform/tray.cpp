#include "platform/tray.h"

#include <QSystemTrayIcon>
#include <QTimer>

namespace platform {

SystemTrayIcon::SystemTrayIcon(QObject *parent)
    : TrayIcon(parent), tray_(new QSystemTrayIcon(this)), poll_(new QTimer(this))
{
    // No context menu is attached: the program pops its own menu on RightUp.
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { activated(int(reason)); });
    connect(poll_, &QTimer::timeout, this, &SystemTrayIcon::pollTray);
    poll_->start(PollIntervalMs);
}

SystemTrayIcon::~SystemTrayIcon() = default;

bool SystemTrayIcon::trayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayIcon::pollTray()
{
    const bool now = trayAvailable();
    if (!started_) {
        // The first look only sets the baseline: an area present from the start is no news.
        started_ = true;
        available_ = now;
    }
    const bool appeared = now && !available_;
    const bool lost = !now && available_;
    if (lost) {
        // The area went away with our icon. Hiding resets QSystemTrayIcon, so that the next show
        // really docks the icon again rather than being ignored as "already visible".
        tray_->hide();
    }
    available_ = now;
    if (now && wanted_ && !tray_->isVisible())
        tray_->show();
    if (appeared)
        emit taskbarCreated();
    if (lost && wanted_)
        emit taskbarLost();
}

bool SystemTrayIcon::add(const QIcon &icon, const QString &tip)
{
    if (!started_)
        pollTray();
    icon_ = icon;
    tip_ = tipText(tip);
    tray_->setIcon(icon);
    tray_->setToolTip(tip_);
    wanted_ = true;
    if (!trayAvailable())
        return false;   // kept; shown when an area appears
    if (!tray_->isVisible())
        tray_->show();
    return true;
}

bool SystemTrayIcon::setIcon(const QIcon &icon)
{
    icon_ = icon;
    tray_->setIcon(icon);
    return wanted_ && trayAvailable();
}

bool SystemTrayIcon::setTip(const QString &tip)
{
    tip_ = tipText(tip);
    tray_->setToolTip(tip_);
    return wanted_ && trayAvailable();
}

bool SystemTrayIcon::remove()
{
    const bool wasAdded = wanted_;
    wanted_ = false;
    tray_->hide();
    return wasAdded && trayAvailable();
}

bool SystemTrayIcon::isShown() const
{
    return wanted_ && tray_->isVisible();
}

QString SystemTrayIcon::tip() const
{
    return tip_;
}

QIcon SystemTrayIcon::icon() const
{
    return icon_;
}

void SystemTrayIcon::activated(int reason)
{
    // A double click arrives as Trigger then DoubleClick, so it reads LeftDown, LeftDoubleClick
    // as the classic callback did.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emit mouse(traymsg::LeftDown);
        break;
    case QSystemTrayIcon::DoubleClick:
        emit mouse(traymsg::LeftDoubleClick);
        break;
    case QSystemTrayIcon::Context:
        emit mouse(traymsg::RightUp);
        break;
    default:
        break;   // middle button and unknown reasons have no callback code here
    }
}

}  // namespace platform
