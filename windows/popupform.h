#pragma once
// A message window: shows one received message and takes the answer. Ten of them form the pool
// (numbers "0".."9"); the recall window is number "10" and stays outside the pool.
#include "core/controls.h"
#include "windows/textviews.h"

#include <QLabel>
#include <QList>
#include <QPair>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <array>

class Client;

class PopupForm : public QWidget {
    Q_OBJECT
public:
    PopupForm(Client &client, int number);
    Client &client;

    // Client area and background, in twips and as a 0xBBGGRR colour.
    static constexpr int FormWidth = 5235, FormHeight = 6855;
    static constexpr int BackColor = 0xEDE9EB;

    QLabel *Label2;                       // "Message from"
    textviews::ElidedLabel *messagefrom;  // the sender's name, proper case
    textviews::PlainTextView *message;    // the thread as received; plainText() gives it exactly
    QLabel *Label1;                       // "Response" or "Message length exceeded"
    controls::CheckBox *Check1;           // Reply to All
    QPlainTextEdit *temp;                 // the answer being typed
    QPushButton *fwd;                     // Forward
    QPushButton *Command2;                // Send
    QLabel *Label3;                       // "(Sent to ALL)" or empty
    QPushButton *printbtn;                // Save / Print
    QPushButton *Command1;                // Close
    QString response;                     // the recipient handed to the reply path during a Send
    QString responseAddress;              // and its address (empty: looked up by the name)
    QString senderAddress;                // the address the shown message came from
    QString punumber;
    QLabel *beensent = nullptr;           // recall window only

    bool isRecall() const { return punumber == QLatin1String("10"); }

    void Form_Activate();
    void Command2_Click();                // Send
    void Command1_Click();                // Close
    void fwd_Click();                     // Forward
    void printbtn_Click();                // Save / Print
    void Label1_Click();                  // colours the thread
    void temp_Change();
    void temp_GotFocus();
    void message_GotFocus();
    // Decides before the key reaches the reply box: the send key sends and inserts nothing, the
    // other Enter inserts a line break at the caret. True when the key was taken.
    bool temp_KeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);

    int keepOnTop = 0;
    void ontop_Click();
    void ontopoff_Click();
    void setMessageFontSize(int points);

    // Quick replies 13..24 (other indexes unused). The buttons loader sets caption, tooltip,
    // enabled state and look; setQbColors keeps the colours (0xBBGGRR) beside the button.
    std::array<QPushButton *, 25> qb{};
    // The quick replies' caption font, at build and at every load of the buttons.
    static QFont quickReplyFont() { return controls::arial(8.25); }
    std::array<int, 25> qbBackColor{};
    std::array<int, 25> qbForeColor{};
    void setQbColors(int index, int backColor, int foreColor);
    void qb_Click(int index);
    void qb_MouseMove(int index);

    // The answer in the reply box as it goes on the wire (line breaks CR LF).
    QString answerText() const;

    // The text handed to the reply path: the thread (shortened to leave room for the rest within
    // maxLength), CR LF, the own name, "> " and the answer.
    static QString replyText(const QString &thread, const QString &sender, const QString &own,
                             const QString &answer, int maxLength = 970);
    static QString forwardText(const QString &thread, const QString &own);
    // The spans [from, to) of the thread that show black, the own parts; the rest shows red.
    static QList<QPair<int, int>> ownSpans(const QString &text, const QString &own, const QString &sender);
    // The lines of a saved message file, each to be ended by CR LF.
    QStringList savedMessageLines(const QString &path) const;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cutAnswer();                     // the reply box cut to the longest message
    void giveBack();                      // back to the pool: marker, thread and Reply to All emptied
};
