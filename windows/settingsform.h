#pragma once
// The preferences window: the live store of the preferences. Setting a control from code runs its
// change handling exactly as a user's change would.
#include "core/controls.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <array>

class Client;

class SettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit SettingsForm(Client &client);
    Client &client;

    QTabWidget *SSTab1;
    QLineEdit *friendlyname, *portlisten, *portsend;

    controls::CheckBox *soundon, *replytoall, *myown, *showme, *autostartup, *ontop, *startminimized,
        *userlistfont, *startclearusers, *resetports, *entersend, *hidetip, *autocheckusers, *watchdog,
        *autoresmaster, *autoreply;
    QComboBox *msgfontsize;
    std::array<QLineEdit *, 4> ar{};   // response presets; item 3 is hidden ("Forward to: " + name)
    QLabel *ar3temp;                   // the forward target's name; setAr3temp runs ar3temp_Change
    void setAr3temp(const QString &name);
    QString autorespond = QStringLiteral("I'm away from my desk");
    QString wavefile;                  // hidden text box
    void setWavefile(const QString &path);

    int acchanged = 0;
    int fwdchange = 0;

    // Quick-message buttons 1..24 (index 0 unused): caption, message text, send-immediately flag.
    std::array<QString, 25> qsend{};
    std::array<QString, 25> qsendtext{};
    std::array<int, 25> qsendi{};

    // Change handling.
    void soundon_Click();
    void ar3temp_Change();
    void changed() { acchanged = 1; }

    // Reads buttons.txt into the quick buttons of the main window and the message windows.
    void loadbuttons_Click();
};
