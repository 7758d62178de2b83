#pragma once
// The groups window: at most ten named groups of users.
#include <QDialog>
#include <QListWidget>
#include <QStringList>
#include <array>

class Client;

class GroupsForm : public QDialog {
    Q_OBJECT
public:
    explicit GroupsForm(Client &client);
    Client &client;

    // Member display names of each group slot 0..9, in the groups file's order.
    std::array<QStringList, 10> group;

    // Reads groups.txt into the window and the main window's groups list.
    void loadgroups_Click();
};
