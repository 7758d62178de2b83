// The message window's answers: Send through the main window's reply path, Forward into the main
// window's compose box, the quick replies and the send keys of the reply box.
#include "windows/popupform.h"

#include "common/displayname.h"
#include "core/client.h"
#include "core/frmmain.h"
#include "core/module1.h"
#include "platform/codec.h"
#include "windows/settingsform.h"

#include <QTextCursor>

QString PopupForm::replyText(const QString &thread, const QString &sender, const QString &own, const QString &answer,
                             int maxLength)
{
    // 9: "/", "> ... " and the CR LF before the own part.
    const int room = maxLength - int(sender.size() + own.size() + answer.size() + 9);
    QString quote = thread;
    if (thread.size() > room)
        quote = own + QStringLiteral("/") + sender + QStringLiteral("> ... ") + thread.right(qAbs(room));
    return quote + QStringLiteral("\r\n") + own + QStringLiteral("> ") + answer;
}

QString PopupForm::forwardText(const QString &thread, const QString &own)
{
    return QStringLiteral("Begin forwarded message:\r\n") + thread + QStringLiteral("\r\n") + own +
           QStringLiteral("> I'm forwarding this to you.");
}

void PopupForm::cutAnswer()
{
    const int max = client.frmMain->MaxMessageLength;
    const QString answer = answerText();
    if (answer.size() > max)
        temp->setPlainText(answer.left(max));
}

void PopupForm::Command2_Click()
{
    FrmMain &m = *client.frmMain;
    // An empty answer (a stray Enter, a quick reply without text) sends nothing and keeps the
    // window, as the greyed Send button says.
    if (answerText().isEmpty())
        return;
    // A character the code page lacks would reach the sender as "?": the answer stays to be mended.
    if (const QString refusal = common::codePageRefusal(answerText(), u"message"); !refusal.isEmpty()) {
        client.msgBox(refusal, platform::OKOnly, platform::Exclamation);
        temp->setFocus();
        return;
    }
    const QString thread = message->plainText();
    cutAnswer();
    const QString answer = answerText().left(m.MaxMessageLength);
    const QString sender = messagefrom->text();
    // The answer goes back where the message came from, whoever else shares the sender's name.
    response = sender;
    responseAddress = senderAddress;
    if (Check1->value() == 1 && !Label3->text().isEmpty()) {
        response = QStringLiteral("All");
        responseAddress = QStringLiteral("[ALL]");
    }
    // A recalled message that names no sender and kept no address has nobody to go back to; the
    // users highlighted in the main window are no stand-in for its sender. The answer stays.
    if (response.isEmpty() && responseAddress.isEmpty()) {
        m.statustext->setText(QStringLiteral("Answer not sent: the message names no sender"));
        temp->setFocus();
        return;
    }
    m.txtSendMessage = replyText(thread, sender, m.friendlyname->text(), answer, m.MaxMessageLength);
    m.tempreply = answer;
    m.temprec = thread;

    m.cmdSend_Click();

    // Only a reply that went out closes the window: an unknown recipient or a failed send leaves
    // it open with the answer, to send again or to copy.
    const bool sent = m.txtSendMessage.isEmpty() && !m.replyFailed;
    response.clear();
    responseAddress.clear();
    if (!sent)
        return;
    if (isRecall()) {
        Label3->clear();
        hide();
        return;
    }
    giveBack();
    hide();
}

void PopupForm::giveBack()
{
    Module1::ReleasePopup(client, punumber.toInt());
    Label3->clear();
    senderAddress.clear();
    message->clear();
    Check1->setValue(0);
}

void PopupForm::fwd_Click()
{
    FrmMain &m = *client.frmMain;
    cutAnswer();
    m.setComposeText(forwardText(message->plainText(), m.friendlyname->text()));
    m.fwd = 1;
    m.fwdCaption = platform::cp1252::toUpper(messagefrom->text());
    m.fwdAddress = senderAddress;
    m.setQuickButtonsEnabled();
    if (!isRecall())
        giveBack();
    hide();
    m.showFromTray();
}

void PopupForm::qb_Click(int index)
{
    if (index < 13 || index > 24)
        return;
    const SettingsForm &s = *client.settings;
    temp->setPlainText(s.qsendtext[index]);
    if (s.qsendi[index] == 1) {
        Command2_Click();
        return;
    }
    temp->setFocus();
    temp_GotFocus();
}

void PopupForm::qb_MouseMove(int index)
{
    if (index >= 13 && index <= 24)
        qb[index]->setToolTip(textviews::plainToolTip(client.settings->qsendtext[index]));
}

bool PopupForm::temp_KeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const bool ctrlAlone = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    const bool sendKey = client.frmMain->entersend == 1 ? !ctrlAlone : ctrlAlone;
    if (sendKey) {
        // A held send key sends once.
        if (!autoRepeat)
            Command2_Click();
        return true;
    }
    temp->textCursor().insertText(QStringLiteral("\n"));
    temp->ensureCursorVisible();
    return true;
}
