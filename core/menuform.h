#pragma once
// The invisible tray window: the notification-area icon and the client's three pop-up menus.
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QWidget>
#include <array>
#include <memory>

class Client;
namespace platform { class TrayIcon; }

class MenuForm : public QWidget {
    Q_OBJECT
public:
    explicit MenuForm(Client &client);
    ~MenuForm() override;

    Client &client;

    // Tools menu, items by index (1, 13 and 14 exist but are never shown; separators at 3, 5, 7, 10).
    QMenu *toolsmenu;
    std::array<QAction *, 15> menutools{};
    // Tray menu.
    QMenu *closepopups;
    std::array<QAction *, 3> closeall{};
    // Autorespond menu: 0..3 the response texts, 4 "Auto Respond Off"; exactly one checked.
    QMenu *autores;
    std::array<QAction *, 5> armenu{};
    void checkArmenu(int index);   // the check mark goes to `index` alone

    std::unique_ptr<platform::TrayIcon> tray;

    // Icon states: popups open, idle, away.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void ShellTrayAdd();
    QIcon idleIcon, popupsIcon, awayIcon;
};
