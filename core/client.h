#pragma once
// The client program object: owns the platform services in use and every window of the client.
// Windows reach each other through it (client.frmMain->boxopen).
#include "platform/platform.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <array>
#include <memory>

class FrmMain;
class MenuForm;
class LoadingForm;
class SettingsForm;
class GroupsForm;
class HistoryForm;
class LogForm;
class PopupForm;

class Client : public QObject {
    Q_OBJECT
public:
    // Creates every window, hidden; nothing is read, bound or shown yet. `arguments` is the
    // command line without the program name.
    explicit Client(platform::Platform &platform, const QStringList &arguments = {});
    ~Client() override;

    platform::Platform &p;
    QString commandLine;   // the whole argument string

    std::unique_ptr<MenuForm> menuform;
    std::unique_ptr<LoadingForm> loading;
    std::unique_ptr<SettingsForm> settings;
    std::unique_ptr<LogForm> log;
    std::unique_ptr<HistoryForm> historyfrm;
    std::unique_ptr<GroupsForm> groups;
    std::array<std::unique_ptr<PopupForm>, 10> popup;
    std::unique_ptr<PopupForm> popuplast;
    std::unique_ptr<FrmMain> frmMain;

    // A file beside the program ("settings.txt", "logs/logtemp.txt").
    QString path(const QString &relative) const;
    QDateTime now() const { return p.clock->now(); }
    // The program's title, the caption of boxes that give none.
    static QString title() { return QStringLiteral("Tavix Instant Messaging"); }
    // A message box with the program title when none is given.
    int msgBox(const QString &text, int buttons = platform::OKOnly, int icon = platform::NoIcon,
               const QString &title = QString());
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText = QString());

    // The executable's file name as the system names it (no folder).
    static QString exeFileName() { return QStringLiteral("tavixim"); }
};
