// The receive queue and its dispatcher: arrival only queues; every 120 ms tick handles the oldest
// queued datagram completely.
#include "core/frmmain.h"

#include "common/datetimeformat.h"
#include "common/displayname.h"
#include "common/text.h"
#include "core/client.h"
#include "core/errors.h"
#include "core/logline.h"
#include "core/module1.h"
#include "platform/codec.h"
#include "core/stepfailure.h"
#include "platform/udpsocket.h"
#include "windows/historyform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"

namespace {

// Sender and target fields keep their brackets, so these constants are compared with whole
// bracketed fields: in "[A][ALL]hi" the target is "[ALL]".
const QString All = QStringLiteral("[ALL]");
const QString Unknown = QStringLiteral("[---]");
const QString ForwardPrefix = QStringLiteral("Forward to: ");
const QString AutoForwardHead = QStringLiteral("-- Msg auto fwded by ");

// Runs one step of the dispatcher; a step that fails is skipped and the tick goes on.
template <typename F>
void step(F &&f)
{
    (void)tryStep(std::forward<F>(f));
}

}  // namespace

// The timer is started only when it is idle, because QTimer::start on a running timer restarts its
// interval, and a steady stream of arrivals would keep postponing the next tick.
void FrmMain::enableTimer3()
{
    if (!Timer3.isActive())
        Timer3.start();
}

// The dispatcher does nothing while boxopen is 1, so closing the guard restarts the timer if
// datagrams waited meanwhile.
void FrmMain::closeModalGuard()
{
    boxopen = 0;
    if (!cue.isEmpty())
        enableTimer3();
}

// Classifies a datagram on arrival and leaves any parsed presence in *presence for the caller, so
// it is parsed once. A presence that does not parse has no effect; a reply already waiting in the
// queue counts as a repeat.
FrmMain::Arrival FrmMain::arrivalOf(const QString &datagram, std::optional<Module1::Presence> *presence) const
{
    if (Module1::isPresenceMarker(datagram)) {
        const std::optional<Module1::Presence> &p = *presence = Module1::parsePresence(datagram);
        if (!p)
            return Arrival::NoEffect;
        // Queries are always queued: each one is answered.
        if (p->marker == Module1::ReplyMarker && cueIndex.repeatsWaiting(*p, datagram))
            return Arrival::Repeat;
        return Arrival::Queue;
    }
    // An addressed message that the dispatcher's filter would only drop: fewer than two "]", for
    // another user, or from this user to anyone but all.
    const int p1 = int(datagram.indexOf(QLatin1Char(']')));
    const int p2 = p1 < 0 ? -1 : int(datagram.indexOf(QLatin1Char(']'), p1 + 1));
    if (p2 < 0)
        return Arrival::NoEffect;
    // The target spans from just after the first "]" through the second, brackets included: for
    // "[A][ALL]hi", p1 = 2 and p2 = 7, so mid(3, 5) gives "[ALL]".
    const QStringView target = QStringView(datagram).mid(p1 + 1, p2 - p1);
    // Only broadcasts, or messages to this user from someone else, pass. Own broadcasts are still
    // queued; the dispatcher decides on them by the own-message setting.
    if (target != All && (target != user || QStringView(datagram).left(p1 + 1) == user))
        return Arrival::NoEffect;
    return Arrival::Queue;
}

void FrmMain::SckUDP_DataArrival(int /*bytesTotal*/)
{
    QString text;
    std::optional<Module1::Presence> p;
    // Drains every pending datagram in one call. p is cleared each round so that a presence from
    // an earlier datagram never carries over to a plain message.
    while (SckUDP->getData(&text)) {
        p.reset();
        switch (arrivalOf(text, &p)) {
        case Arrival::NoEffect: ++cueIgnored; continue;
        case Arrival::Repeat: ++cueRepeats; continue;
        case Arrival::Queue: break;
        }
        // A full queue, by count or by bytes, drops the datagram; the client goes on.
        if (cue.size() >= MaxQueue || cueBytes + queuedBytes(text) > MaxQueueBytes) {
            ++cueDropped;
            continue;
        }
        if (p) {
            const int known = directoryIndex(p->address);
            // The position is absolute (cueHead plus the current length), so it stays valid as
            // consume advances cueHead. The name is empty when the address is not in the
            // directory.
            cueIndex.queued(*p, text, cueHead + cue.size(), known < 0 ? QString() : platform::cp1252::toUpper(Module1::entryName(userlist[known])));
        }
        cueBytes += queuedBytes(text);
        cue << text;
        // Shows the number of entries waiting behind the one being handled.
        setCuetotal(int(cue.size()) - 1);
        // Under the modal guard, the timer is left for closeModalGuard to start.
        if (boxopen != 1)
            enableTimer3();
    }
}

// Removes the head and advances cueHead in step with the positions given to cueIndex. Clamping at
// zero keeps the byte count from going negative; an empty queue stops the timer and resets the
// index and byte count.
void FrmMain::consume()
{
    if (!cue.isEmpty()) {
        const QString first = cue.takeFirst();
        cueIndex.consumed(first, cueHead++);
        cueBytes = qMax<qint64>(0, cueBytes - queuedBytes(first));
    }
    if (cue.isEmpty()) {
        Timer3.stop();
        cueIndex.clear();
        cueBytes = 0;
    }
}

void FrmMain::finish()
{
    // Every handled message flushes the log before it leaves the queue, even when it is dropped.
    step([&] { cleanlog_Click(); });
    consume();
}

QString FrmMain::senderName(const QString &senderAddress) const
{
    // The first entry containing the address as a substring wins.
    for (const QString &entry : userlist)
        if (entry.contains(senderAddress)) {
            // A peer called ALL goes by its address, as an unknown sender does: "All" in a
            // message window would read as everyone.
            const QString name = Module1::entryName(entry);
            return common::isAllName(name) ? senderAddress : name;
        }
    return senderAddress;
}

// Handles at most one datagram per tick. While the guard is up, the head stays queued for a later
// tick.
void FrmMain::Timer3_Timer()
{
    if (boxopen == 1 || cue.isEmpty())
        return;
    setCuetotal(int(cue.size()) - 1);
    CurrentMessage = cue.first();

    if (Module1::isPresenceMarker(CurrentMessage)) {
        step([&] { PresenceUpdate(CurrentMessage); });
        consume();
        return;
    }

    const int p1 = int(CurrentMessage.indexOf(QLatin1Char(']')));
    const int p2 = p1 < 0 ? -1 : int(CurrentMessage.indexOf(QLatin1Char(']'), p1 + 1));
    if (p2 < 0) {
        // A datagram without two "]" is dropped without a log flush.
        consume();
        return;
    }
    const QString sender = CurrentMessage.left(p1 + 1);
    const QString target = CurrentMessage.mid(p1 + 1, p2 - p1);
    const QString body = CurrentMessage.mid(p2 + 1);

    if (target == All) {
        // Own broadcasts are shown only when the own-message setting is on.
        if (sender == user && client.settings->myown->value() == 0)
            return finish();
    } else if (sender == user || target != user) {
        return finish();
    }

    if (away == 1)
        awayHandling(sender, target, body);
    else
        display(sender, target, body);
}

void FrmMain::awayHandling(const QString &sender, const QString &target, const QString &body)
{
    // Never answered: own messages, automatic answers, and anything claiming to come from everyone
    // or from nobody (an answer would be broadcast or lost).
    if (sender == user || body.left(4) == QLatin1String(":RE:") || sender == All || sender == Unknown)
        return finish();

    const QString text = client.settings->autorespond;
    const QString name = senderName(sender);
    // "Forward to: " is 12 characters; the rest of the text is the forward address.
    if (text.left(12) == ForwardPrefix) {
        QString targetAddress = text.mid(12);
        Module1::ResolveUser(client, targetAddress);
        // A message is forwarded once only, and never back to this client: either would loop.
        if (targetAddress != user && !body.startsWith(AutoForwardHead))
            step([&] {
                // The forwarded datagram keeps the original sender as its first field. The head
                // marks it so that it is not forwarded again.
                send(sender + targetAddress + AutoForwardHead + friendlyname->text() + QStringLiteral(" --\r\n") + body);
            });
        step([&] { addHistoryRow(QStringLiteral("From"), name, sender, target, body, true); });
        // With a forward set and auto-reply off, no answer is sent. Without a forward, an answer
        // is always sent.
        if (client.settings->autoreply->value() == 0)
            return finish();
    }
    step([&] {
        // Sent from this user to the sender, with ":RE: " in front so that the receiving client
        // does not answer it.
        send(user + sender + QStringLiteral(":RE: ") + body + QStringLiteral("\r\n") + friendlyname->text() +
             QStringLiteral("> (Auto Resp) ") + text);
    });
    step([&] { addHistoryRow(QStringLiteral("Auto Rep to"), name, sender, target, body, true); });
    finish();
}

void FrmMain::display(const QString &sender, const QString &target, const QString &body)
{
    const QString name = senderName(sender);
    const QString proper = common::properCase(name);
    const QDateTime now = client.now();
    step([&] { playsound_Click(); });
    step([&] { addLog(LogLine::message(now, QStringLiteral("Msg from "), name, body)); });
    step([&] { popupcount(); });
    int n = 0;
    // If taking a window fails, n stays 0 and the first message window is used.
    step([&] { n = TakePopup(); });
    step([&] {
        PopupForm &w = *client.popup[n];
        w.messagefrom->setText(proper);
        w.senderAddress = sender;
        w.message->setPlainText(body);
        w.setWindowTitle(proper + QStringLiteral(" Msg ") + common::clockTime(now.time()));
        w.Label3->setText(target == All ? QStringLiteral("(Sent to ALL)") : QString());
        // The reply-to-all box appears only for broadcasts.
        w.Check1->setVisible(!w.Label3->text().isEmpty());
        if (client.settings->replytoall->value() == 1)
            w.Check1->setValue(1);
        w.temp->clear();
        w.Label1_Click();
        w.show();
    });
    step([&] { addHistoryRow(QStringLiteral("From"), name, sender, target, body, false); });
    step([&] { popupcount(); });
    finish();
}

void FrmMain::addHistoryRow(const QString &direction, const QString &name, const QString &sender,
                            const QString &target, const QString &body, bool awayRow)
{
    const QDateTime now = client.now();
    const int found = int(body.indexOf(QStringLiteral("> ")));
    // The body is split after the first "> ". For "BOB> (Auto Resp) away": found = 3 and q = 4, so
    // head is "BOB>", rest is "(Auto Resp) away", and an away row's name column comes from
    // head.left(3), "BOB".
    const int q = found < 0 ? 0 : found + 1;
    const QString head = body.left(q);
    // Without a "> " the whole body is the text.
    const QString rest = q == 0 ? body : body.mid(q + 1);
    const QString proper = common::properCase(name);
    QStringList row;
    row << common::historyKey(now) << common::historyDate(now) << direction
        << (awayRow ? common::properCase(head.left(qMax(0, q - 1))) : proper) << head << rest << target
        << (awayRow ? client.settings->autorespond : QString()) << sender
        << proper + QStringLiteral(" Msg ") + common::clockTime(now.time());
    client.historyfrm->addRow(row);
}

void FrmMain::playsound_Click()
{
    // Sound is played only when Check2 is 1.
    if (Check2 == 1)
        client.p.sound->play(wavefile);
}
