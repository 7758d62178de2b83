// The reply path: a message window hands its answer over in fields and the main window sends it.
#include "core/frmmain.h"

#include "common/datetimeformat.h"
#include "core/client.h"
#include "core/errors.h"
#include "core/stepfailure.h"
#include "core/logline.h"
#include "core/module1.h"
#include "platform/udpsocket.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"
#include "platform/codec.h"

namespace {

const QString UnknownAddress = QStringLiteral("[---]");

// True when a message window hands over a recipient: a name, an address, or both (a recalled row
// of an older history holds a name only).
bool handsOverRecipient(const PopupForm &w)
{
    return !w.response.isEmpty() || !w.responseAddress.isEmpty();
}

// The first message window that hands over a recipient: the recall window first, then windows 1
// to 9, then window 0. Null when none does.
PopupForm *answeringWindow(Client &c)
{
    // A window not built yet has no response.
    if (c.popuplast.built() && handsOverRecipient(*c.popuplast))
        return c.popuplast.get();
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
        if (c.popup[n].built() && handsOverRecipient(*c.popup[n]))
            return c.popup[n].get();
    return nullptr;
}

}  // namespace

void FrmMain::cmdSend_Click()
{
    replyFailed = false;
    endAwayMode();
    user = ownAddressFromEnvironment();
    if (txtSendMessage.isEmpty()) {
        // Nothing to send; the socket reset may still fail and is reported like a failed send.
        if (client.settings->resetports->value() != 1)
            return;
        if (const auto failure = tryStep([&] { Command6_Click(); });
            failure && failure->text != platform::sock::AddressInUseText)
            reportSendFailure(failure->text, failure->number);
        return;
    }

    // What a failed send restores, so that the answer can be sent again.
    const QString handedOver = txtSendMessage;
    const int allBefore = Checkallusers->value();

    // Column 8 keeps the address answered, for a recall of the row to answer again.
    const auto addRepliedRow = [&](const QString &name, const QString &address) {
        const QDateTime now = client.now();
        // The answered thread splits at its first "> ": the head keeps the sender's name and ">".
        // A thread without one (a group message carries no name) is all text.
        const int found = int(temprec.indexOf(QStringLiteral("> ")));
        const QString head = found < 0 ? QString() : temprec.left(found + 1);
        const QString rest = found < 0 ? temprec : temprec.mid(found + 2);
        client.historyfrm->addRow({common::historyKey(now), common::historyDate(now), QStringLiteral("Replied to"),
                                   name, head, rest, name, tempreply, address,
                                   name + QStringLiteral(" Msg ") + common::clockTime(now.time())});
    };

    const std::optional<StepFailure> failure = tryStep([&] {
        QString name;
        QString address;
        if (PopupForm *w = answeringWindow(client)) {
            name = w->response;
            address = w->responseAddress;
            if (w != client.popuplast.get()) {
                w->response.clear();
                w->responseAddress.clear();
            }
            if (address.isEmpty()) {
                address = name;
                Module1::ResolveUser(client, address);
            } else if (address != QLatin1String("[ALL]") && !Module1::knowsAddress(client, address)) {
                // A sender the directory no longer holds is not answered, as by name.
                address = UnknownAddress;
            }
        } else if (SSTab1->currentIndex() == 1) {
            const QString entry = chosenGroupEntry();
            const QChar last = entry.isEmpty() ? QChar() : entry.back();
            if (last < QLatin1Char('0') || last > QLatin1Char('9'))
                return;
            const QString group = entry.left(qMax(0, int(entry.size()) - 31));
            const int slot = last.digitValue();
            for (int i = 0; i < client.groups->group[slot].size(); ++i) {
                const QString to = client.groups->memberAddress(slot, i);
                if (to != UnknownAddress)
                    send(user + to + txtSendMessage);
            }
            addLog(LogLine::message(client.now(), QStringLiteral("Msg to   "), platform::cp1252::toUpper(group), txtSendMessage));
            addRepliedRow(group, QString());
            txtSendMessage.clear();
            cleanlog_Click();
            return;
        } else if (Checkallusers->value() == 1) {
            Checkallusers->setValue(0);
            allusers->setEnabled(true);
            name = QStringLiteral("ALL");
            address = QStringLiteral("[ALL]");
            txtSendMessage = QStringLiteral("To All (from ") + friendlyname->text() + QStringLiteral("):\r\n") +
                             txtSendMessage;
        } else {
            const int row = chosenUserRow();
            name = row < 0 ? QString() : allusers->item(row)->text();
            address = name;
            Module1::ResolveUser(client, address);
        }

        if (address == UnknownAddress) {
            boxopen = 1;
            client.msgBox(QStringLiteral("User: ") + name + QStringLiteral(" could not be found"));
            closeModalGuard();
            return;
        }

        send(user + address + txtSendMessage);
        addLog(LogLine::message(client.now(), QStringLiteral("Msg to   "), platform::cp1252::toUpper(name), txtSendMessage));
        addRepliedRow(name, address);
        statustext->setText(QStringLiteral("Message sent to ") + name);
        txtSendMessage.clear();
        cleanlog_Click();
        if (client.settings->resetports->value() == 1)
            Command6_Click();
    });
    if (!failure)
        return;
    const QString failureText = failure->text;
    const int failureNumber = failure->number;

    // A reply that did not go out keeps its text for the calling window; one that went out but
    // failed afterwards (the socket reset) is not offered again.
    if (!txtSendMessage.isEmpty()) {
        replyFailed = true;
        txtSendMessage = handedOver;
        Checkallusers->setValue(allBefore);
    }
    if (failureText != platform::sock::AddressInUseText)
        reportSendFailure(failureText, failureNumber);
}
