#pragma once
// The forward-to picker: chooses the user to whom incoming messages are forwarded while the user
// is away. Made each time the preferences window opens it; gone once confirmed or cancelled.
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

class Client;

class FwdToFrm : public QDialog {
    Q_OBJECT
public:
    FwdToFrm(Client &client, QWidget *owner);
    Client &client;

    QListWidget *fwdto;   // unsorted: "None", then the visible users but the own name
    QPushButton *savebtn, *cancelbtn;

    // "None" and every entry of the main window's user list but the own display name.
    void fill();
    // The selected entry, or an empty text when none is selected.
    QString currentText() const;
    void savebtn_Click();
    void cancelbtn_Click();

    // Closing by the close box or Escape is "Cancel".
    void reject() override;
};
