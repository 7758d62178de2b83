#pragma once
// A message window: shows one received message and takes the answer. Ten of them form the pool
// (numbers "0".."9"); the recall window is number "10".
#include "core/controls.h"

#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <array>

class Client;

class PopupForm : public QWidget {
    Q_OBJECT
public:
    PopupForm(Client &client, int number);
    Client &client;

    QLabel *messagefrom;
    QTextEdit *message;          // plain text only: peer text is never interpreted
    QLabel *Label3;              // "(Sent to ALL)" or empty
    controls::CheckBox *Check1;  // Reply to All
    QPlainTextEdit *temp;        // the answer being typed
    QLabel *Label1;
    QString response;
    QString punumber;
    QLabel *beensent = nullptr;  // recall window only

    int keepOnTop = 0;
    void ontop_Click();
    void ontopoff_Click();
    void setMessageFontSize(int points);
    void Label1_Click();

    // Quick replies 13..24 (other indexes unused). The buttons loader sets caption, tooltip,
    // enabled state and look; setQbColors keeps the colours (0xBBGGRR) beside the button.
    std::array<QPushButton *, 25> qb{};
    std::array<int, 25> qbBackColor{};
    std::array<int, 25> qbForeColor{};
    void setQbColors(int index, int backColor, int foreColor);
    void qb_Click(int index);
};
