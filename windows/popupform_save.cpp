// Save / Print of the message window: the shown message in a new text file of the saved-messages
// folder, opened in the user's text editor.
#include "windows/popupform.h"

#include "common/datetimeformat.h"
#include "common/displayname.h"
#include "common/text.h"
#include "core/client.h"
#include "core/frmmain.h"
#include "windows/savedfile.h"

QStringList PopupForm::savedMessageLines(const QString &path) const
{
    const QDateTime now = client.now();
    QStringList lines{QString(),
                      QStringLiteral("Tavix Instant Messaging"),
                      QString(),
                      savedfile::rule(),
                      QStringLiteral("To       : ") + common::properCase(client.frmMain->friendlyname->text()),
                      QStringLiteral("From     : ") + common::properCase(messagefrom->text()),
                      QStringLiteral("Date     : ") + common::savedFileDate(now.date()),
                      QStringLiteral("Time     : ") + windowTitle().right(8),
                      savedfile::rule(),
                      QString(),
                      QStringLiteral("Message:"),
                      message->plainText(),
                      QString()};
    const QString answer = answerText();
    if (!answer.isEmpty())
        lines << QStringLiteral("Response (not sent):") << answer;
    lines << QString() << savedfile::rule() << QString() << QString() << QStringLiteral("Saved to:") << path
          << QString();
    return lines;
}

void PopupForm::printbtn_Click()
{
    // The file is in the code page: an answer it cannot hold is not saved as "?", it stays to be
    // mended, as Send would have it.
    if (const QString refusal = common::codePageRefusal(answerText(), u"message"); !refusal.isEmpty()) {
        savedfile::guardedBox(client, refusal, platform::Exclamation);
        temp->setFocus();
        return;
    }
    const QDateTime now = client.now();
    const QString base = QStringLiteral("tavix-") + common::fileNameDate(now.date()) +
                         common::fileNameTime(now.time()) + QStringLiteral("-") +
                         savedfile::safeComponent(messagefrom->text().toLower());
    savedfile::saveAndOpen(client, base, [this](const QString &path) {
        return savedMessageLines(path).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    });
}
