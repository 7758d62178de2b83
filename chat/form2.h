#pragma once
// The settings dialog "Tavix Chat - Settings": changes the own name and the two ports. Shown
// modally over the chat window; closing only hides it.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

class Chat;

class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(Chat &chat);

    Chat &chat;

    QPushButton *changename;          // "Change My Name"
    QLineEdit *Text1;                 // the own name
    QPushButton *changeport1;         // "Change Sending Port": changes the listening port
    QLineEdit *Text2;                 // the listening port
    QPushButton *changeport2;         // "Change Listening Port": changes the sending port
    QLineEdit *Text3;                 // the sending port
    QPushButton *GlyphButton1;        // "Close"

    int changed = 0;                  // 1: the name was changed since the last Close
    int port1changed = 0;             // 1: a port was changed; Close then ends the program

    void Form_Initialize();
    void changename_Click();
    void changeport1_Click();
    void changeport2_Click();
    void GlyphButton1_Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void changePort(bool listening);
    void showPorts();
};
