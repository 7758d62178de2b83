#pragma once
// The invisible tray window: the client's start, the notification-area icon, the three pop-up
// menus (Tools, tray, Autorespond) and the end of the program.
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QWidget>
#include <array>
#include <memory>

class Client;
namespace platform { class TrayIcon; class SingleInstance; }

class MenuForm : public QWidget {
    Q_OBJECT
public:
    explicit MenuForm(Client &client);
    ~MenuForm() override;

    Client &client;

    // ---- the program's start and end
    // The whole start: refuses a second copy, records the program path, adds the tray icon and
    // loads the main window (hidden in the tray with "/m").
    void Form_Load();
    // Unloads the tray window: its unload removes the icon.
    void unloadmecommand_Click();
    void Form_Unload();
    // Ends the program: nothing of the client runs afterwards. The program object ends the process
    // on programEnded; tests read `ended`.
    void endProgram(int code = 0);
    bool ended = false;
    int exitCode = 0;
    bool loaded = false;             // Form_Load got past the single-instance test
    std::unique_ptr<platform::SingleInstance> instance;

    // ---- the tray icon
    static constexpr int TrayIconID = 0xF1A4;
    static constexpr int TrayCallbackMessage = 0x4000;
    // The number standing for the registered "TaskbarCreated" message (the tray host came back).
    static constexpr int TaskbarCreatedMessage = 0xC0F1;
    int taskbarCreated = 0;          // the registered number, kept by Form_Load
    std::unique_ptr<platform::TrayIcon> tray;
    void ShellTrayAdd();
    // Icon states: popups open, idle, away.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    QIcon idleIcon, popupsIcon, awayIcon;
    // The tray callback: mouse codes (msg = TrayCallbackMessage, wp = TrayIconID, lp = code) and
    // the tray host coming back (msg = the registered number).
    void Msghook_Message(int msg, int wp, int lp);

    // ---- menus
    // Tools menu, items by index (1, 13 and 14 exist but are never shown; separators at 3, 5, 7, 10).
    QMenu *toolsmenu;
    std::array<QAction *, 15> menutools{};
    void menutools_Click(int index);
    // Tray menu.
    QMenu *closepopups;
    std::array<QAction *, 3> closeall{};
    void closeall_Click(int index);
    // Autorespond menu: 0..3 the response texts, 4 "Auto Respond Off"; exactly one checked.
    QMenu *autores;
    std::array<QAction *, 5> armenu{};
    void armenu_Click(int index);
    void checkArmenu(int index);     // the check mark goes to `index` alone
    int checkedArmenu() const;       // the item with the check mark, -1 for none

    // The help file shipped beside the program.
    static QString helpFileName() { return QStringLiteral("tavixim.html"); }

signals:
    void programEnded(int code);

protected:
    // Closed from its own window menu the tray window only hides; any other close goes through.
    void closeEvent(QCloseEvent *event) override;
};
