#pragma once
// The groups window: at most ten named groups of users.
#include <QDialog>
#include <QListWidget>

class Client;

class GroupsForm : public QDialog {
    Q_OBJECT
public:
    explicit GroupsForm(Client &client);
    Client &client;
};
