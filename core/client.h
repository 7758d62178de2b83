#pragma once
// The client program object: owns the platform services in use and every window of the client.
// Windows reach each other through it (client.frmMain->boxopen).
#include "platform/platform.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class FrmMain;
class MenuForm;
class LoadingForm;
class SettingsForm;
class GroupsForm;
class HistoryForm;
class LogForm;
class PopupForm;
class Client;

// One message window of the pool, built on first use: the eleven windows are not needed before
// the client has announced itself, and building them takes a sixth of the start-up. A window
// built late takes the quick buttons, font size and keep-on-top setting already in force.
class PopupSlot {
public:
    PopupSlot(Client &client, int number);
    ~PopupSlot();
    PopupForm *get() const;
    PopupForm *operator->() const { return get(); }
    PopupForm &operator*() const { return *get(); }
    bool built() const { return window_ != nullptr; }

private:
    Client &client_;
    int number_;
    mutable std::unique_ptr<PopupForm> window_;
};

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
    std::array<PopupSlot, 10> popup;
    PopupSlot popuplast;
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
    // An input box asked again, with what was typed, until `refusal` has nothing against the
    // answer or the user gives up (empty answer); each refusal shows in a warning box.
    QString askTyped(const QString &prompt, const QString &title, const QString &defaultText,
                     const std::function<QString(const QString &)> &refusal);
    // The same for any box that gives a text (empty: given up): ask(previous) shows it with the
    // previous answer, first `first`, then each refused one.
    QString askAgainWhileRefused(const QString &first, const std::function<QString(const QString &)> &ask,
                                 const std::function<QString(const QString &)> &refusal);
    // Builds every message window not built yet (once the client has announced itself).
    void buildPopups();
    // Runs f on every message window built so far, windows 0-9 and then the recall window.
    template <typename F>
    void forBuiltPopups(F f)
    {
        for (PopupSlot &slot : popup)
            if (slot.built())
                f(*slot);
        if (popuplast.built())
            f(*popuplast);
    }

    // The executable's file name as the system names it (no folder).
    static QString exeFileName() { return QStringLiteral("tavixim"); }
};
