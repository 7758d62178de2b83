#pragma once
// The notification-area icon. Mouse actions arrive as the classic callback codes, so the tray
// window's handler can treat them as it treats any tray callback.
#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QTimer;

namespace platform {

namespace traymsg {
enum : int { LeftDown = 0x201, LeftUp = 0x202, LeftDoubleClick = 0x203, RightDown = 0x204, RightUp = 0x205 };
}

class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // add/modify/remove give false when there is no notification area (the icon is then kept as
    // state only).
    virtual bool add(const QIcon &icon, const QString &tip) = 0;
    virtual bool setIcon(const QIcon &icon) = 0;
    virtual bool setTip(const QString &tip) = 0;
    virtual bool remove() = 0;
    // The icon stands in a notification area now, where the user can click it.
    virtual bool isShown() const = 0;
    virtual QString tip() const = 0;
    virtual QIcon icon() const = 0;
    // What a tip keeps of a text: its first 63 characters, the room a notification-area tip has.
    static constexpr int MaxTipLength = 63;
    static QString tipText(const QString &text) { return text.left(MaxTipLength); }
signals:
    void mouse(int code);          // a traymsg code; a double click comes after a LeftDown
    void taskbarCreated();         // the notification area came (back): the icon must be added again
    void taskbarLost();            // the notification area went away, and the icon with it
};

// QSystemTrayIcon. Without a notification area the icon is kept as state; the area is watched
// for, and when it appears (or comes back) the kept icon is shown and taskbarCreated() follows.
class SystemTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject *parent = nullptr);
    ~SystemTrayIcon() override;
    bool add(const QIcon &icon, const QString &tip) override;
    bool setIcon(const QIcon &icon) override;
    bool setTip(const QString &tip) override;
    bool remove() override;
    bool isShown() const override;
    QString tip() const override;
    QIcon icon() const override;

    static constexpr int PollIntervalMs = 3000;

protected:
    // Whether a notification area exists now (QSystemTrayIcon::isSystemTrayAvailable()).
    virtual bool trayAvailable() const;
    // Looks for the notification area coming or going; run by a timer every PollIntervalMs.
    void pollTray();

private:
    void activated(int reason);

    QSystemTrayIcon *tray_ = nullptr;
    QTimer *poll_ = nullptr;
    QIcon icon_;
    QString tip_;
    bool wanted_ = false;     // added by the program (shown once a notification area exists)
    bool available_ = false;
    bool started_ = false;    // first look taken (not in the constructor: trayAvailable() is virtual)
};

// Test double: keeps the state; tests emit mouse() and taskbarCreated() themselves.
class FakeTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    using TrayIcon::TrayIcon;
    bool add(const QIcon &i, const QString &t) override { icon_ = i; tip_ = tipText(t); shown_ = true; ++adds; return host; }
    bool setIcon(const QIcon &i) override { icon_ = i; return true; }
    bool setTip(const QString &t) override { tip_ = tipText(t); return true; }
    bool remove() override { shown_ = false; return true; }
    bool isShown() const override { return shown_ && host; }
    QString tip() const override { return tip_; }
    QIcon icon() const override { return icon_; }
    int adds = 0;
    bool host = true;   // a notification area exists; without one nothing is shown

private:
    QIcon icon_;
    QString tip_;
    bool shown_ = false;
};

}  // namespace platform
