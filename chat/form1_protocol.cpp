// The chat protocol on the window: binding the two sockets, the arrival event that only queues,
// the queue processor that takes one datagram a tick, and the sending of typed lines.
#include "chat/form1.h"

#include "chat/chat.h"
#include "chat/chatprotocol.h"
#include "chat/failure.h"
#include "common/displayname.h"
#include "platform/udpsocket.h"

#include <QPointer>

namespace {
const QString Broadcast = QStringLiteral("255.255.255.255");
}

void Form1::bindSockets()
{
    auto bindOne = [this](platform::UdpSocket &s, const QString &stage, int local, int remote) {
        bindStage = stage;
        s.close();
        s.protocol = platform::sock::UDP;
        s.remoteHost = Broadcast;
        s.remotePort = remote;
        s.localPort = local;
        s.bind();
    };
    bindOne(*SckUDP, QStringLiteral("DiscoveryPort"), DiscoveryPort, ResponsePort);
    bindOne(*SckUDP1, QStringLiteral("DiscoveryPort1"), DiscoveryPort1, ResponsePort1);
}

void Form1::send(const QString &datagram)
{
    SckUDP1->remoteHost = Broadcast;
    SckUDP1->remotePort = ResponsePort1;
    SckUDP1->sendData(datagram);
}

void Form1::signoffoldname_Click()
{
    send(chatproto::signOffNotice(user, chat.now()));
}

void Form1::reportSend(const ChatFailure &failure)
{
    chat.showError(failure.number, failure.text);
}

void Form1::SckUDP_Error(int, const QString &)
{
    chat.msgBox(QStringLiteral("Error"));
}

void Form1::SckUDP1_Error(int, const QString &)
{
    chat.msgBox(QStringLiteral("Error1"));
}

// ---- receive queue

void Form1::startQueue()
{
    // The senders kept after the last datagram are listed once the processor has taken it.
    if (que.isEmpty() && Check4 == 0 && !soundPlaying && !chat.ended && !listingsAfterQueue.isEmpty())
        listLatecomers(std::exchange(listingsAfterQueue, {}));
    if (Check4 == 1 || soundPlaying || que.isEmpty() || Timer3.isActive() || chat.ended)
        return;
    Timer3.start();
}

void Form1::switchColour()
{
    color = color == QLatin1String("blue") ? QStringLiteral("purple") : QStringLiteral("blue");
}

int Form1::rowsAfterQueue() const
{
    const int rows = ListView1->count();
    const int queued = int(queuedListings.size());
    if (qMax(rows, queued) >= userBound)
        return qMax(rows, queued);
    int listedAndQueued = 0;
    for (int i = 0; i < rows; ++i)
        listedAndQueued += queuedListings.contains(userKey(ListView1->item(i)->text())) ? 1 : 0;
    return rows + queued - listedAndQueued;
}

// The same tests as the processor's (processDatagram), taken with the name the datagram arrives
// under. A sign-on or presence reply lists nobody new when its sender is listed and no queued
// sign-off of that name waits, or, while no queued sign-off can remove a row, when its sender is
// queued to be listed already or the list will be full when it is reached: unless the rows go
// before then (Find Users), so its sender is kept at its place (Listing) rather than queued.
//
// While Setup is open, a datagram for another name is kept as well: the user may still take that
// name there, and it is judged once the names are known (processDatagram).
Form1::Arrival Form1::arrivalOf(const QString &m, QueuedMark *mark) const
{
    const std::optional<chatproto::Parts> parts = chatproto::takeApart(m);
    if (!parts)
        return Arrival::NoEffect;
    if (!chatproto::isForMe(*parts, myname, setupNames ? *setupNames : QStringList())) {
        if (!setupNames || parts->sender == myname)
            return Arrival::NoEffect;
        mark->maybe = true;
    }
    const qsizetype p1 = parts->brace;
    const bool signOn = m.indexOf(chatproto::SignedOn, p1) >= 0 || m.indexOf(chatproto::PresenceTag, p1) >= 0;
    const bool shown = !(QStringView(m).mid(p1 + 1).contains(chatproto::PresenceTag) || m.contains(chatproto::SignedOn));
    mark->lists = signOn && chatproto::listable(parts->sender);
    mark->removes = m.indexOf(chatproto::SignedOff, p1) >= 0;
    if (mark->lists || mark->removes)
        mark->key = userKey(parts->sender);
    const QString &key = mark->key;
    const bool listed = (mark->lists || mark->removes) && findUser(parts->sender) >= 0;
    // A datagram that both lists and signs off its sender lists it and then removes it: it may
    // remove a row the bound counts, as a sign-off of a listed name does.
    mark->effective = mark->removes && (listed || queuedListings.contains(key) || mark->lists);
    if (mark->maybe) {
        // Whether it lists anybody is known only when it is processed; a sign-off of it still
        // counts, so that arrival keeps what may list its sender again.
        mark->lists = false;
        return Arrival::Queue;
    }
    if (shown || mark->removes)
        return Arrival::Queue;
    if (!mark->lists)
        return Arrival::ColourOnly;
    const bool listsNobody = (listed && !queuedRemovals.contains(key)) ||
                             (queuedEffectiveRemovals == 0 &&
                              (listed || queuedListings.contains(key) || rowsAfterQueue() >= userBound));
    if (!listsNobody)
        return Arrival::Queue;
    mark->name = parts->sender;
    return Arrival::Listing;
}

qint64 Form1::queuedBytes(const QStringList &names)
{
    qint64 bytes = 0;
    for (const QString &name : names)
        bytes += queuedBytes(name);
    return bytes;
}

void Form1::keepListing(const QString &name)
{
    if (listingsAfterQueue.size() >= 2 * userBound || queBytes + queuedBytes(name) > MaxQueueBytes)
        return;
    for (const QString &kept : listingsAfterQueue)
        if (kept.compare(name, Qt::CaseInsensitive) == 0)
            return;
    listingsAfterQueue << name;
    queBytes += queuedBytes(name);
}

void Form1::listLatecomers(const QStringList &names)
{
    queBytes = qMax<qint64>(0, queBytes - queuedBytes(names));
    // One that fails is dropped, as its datagram would be.
    for (const QString &name : names)
        (void)tryChatStep([&] { listUser(name); });
}

void Form1::SckUDP_DataArrival(int)
{
    QString text;
    while (SckUDP->getData(&text)) {
        if (text.size() < chatproto::MinDatagramLength)
            continue;
        QueuedMark mark;
        switch (arrivalOf(text, &mark)) {
        case Arrival::NoEffect:
            continue;
        case Arrival::Listing:
            keepListing(mark.name);
            [[fallthrough]];
        case Arrival::ColourOnly:
            if (que.isEmpty())
                switchColour();
            else
                switchAfterQueue = !switchAfterQueue;
            continue;
        case Arrival::Queue:
            break;
        }
        // Datagrams for other names that wait while Setup is open take at most half the queue,
        // so that they never crowd out the user's own.
        const int share = mark.maybe ? 2 : 1;
        if (que.size() >= MaxQueue / share || queBytes + queuedBytes(text) > MaxQueueBytes / share)
            continue;
        que << text;
        queBytes += queuedBytes(text);
        if (arrivalNames.isEmpty() || arrivalNames.last().name != myname ||
            arrivalNames.last().setupNames != setupNames)
            arrivalNames.append({0, myname, setupNames});
        ++arrivalNames.last().count;
        mark.switchBefore = std::exchange(switchAfterQueue, false);
        mark.listingsBefore = std::exchange(listingsAfterQueue, {});
        if (mark.lists)
            ++queuedListings[mark.key];
        if (mark.removes)
            ++queuedRemovals[mark.key];
        if (mark.effective)
            ++queuedEffectiveRemovals;
        queMarks << mark;
    }
    startQueue();
}

// True when the first item of que is one of those the name runs cover.
bool Form1::headHasArrivalName() const
{
    qsizetype covered = 0;
    for (const ArrivalName &run : arrivalNames)
        covered += run.count;
    return !arrivalNames.isEmpty() && covered >= que.size();
}

QString Form1::headArrivalName() const
{
    return headHasArrivalName() ? arrivalNames.first().name : myname;
}

QStringList Form1::headSetupNames() const
{
    if (!headHasArrivalName() || !arrivalNames.first().setupNames)
        return QStringList();
    return *arrivalNames.first().setupNames;
}

void Form1::takeQueueHead()
{
    if (que.isEmpty())
        return;
    if (headHasArrivalName() && --arrivalNames.first().count <= 0)
        arrivalNames.removeFirst();
    if (!queMarks.isEmpty() && queMarks.size() >= que.size()) {
        const QueuedMark mark = queMarks.takeFirst();
        auto unqueue = [&mark](QHash<QString, int> &counts) {
            if (auto it = counts.find(mark.key); it != counts.end() && --*it <= 0)
                counts.erase(it);
        };
        if (mark.lists)
            unqueue(queuedListings);
        if (mark.removes)
            unqueue(queuedRemovals);
        if (mark.effective)
            --queuedEffectiveRemovals;
    }
    queBytes = qMax<qint64>(0, queBytes - queuedBytes(que.takeFirst()));
    if (que.isEmpty()) {
        queBytes = queuedBytes(listingsAfterQueue);
        arrivalNames.clear();
        queMarks.clear();
        queuedListings.clear();
        queuedRemovals.clear();
        queuedEffectiveRemovals = 0;
        if (std::exchange(switchAfterQueue, false))
            switchColour();
    }
}

void Form1::Timer3_Timer()
{
    if (Check4 == 1 || soundPlaying) {
        Timer3.stop();
        return;
    }
    if (que.isEmpty()) {
        Timer3.stop();
        return;
    }
    const QString m = que.first();
    if (!queMarks.isEmpty() && queMarks.size() >= que.size()) {
        if (queMarks.first().switchBefore)
            switchColour();
        listLatecomers(std::exchange(queMarks.first().listingsBefore, {}));
    }
    nopopup = 1;
    bool sound = false;
    // A datagram that fails anywhere is dropped; the next tick takes the next one.
    (void)tryChatStep([&] { processDatagram(m, &sound); });

    nopopup = 0;
    setText1(QString::number(transcriptLength()));
    chattxt_GotFocus();
    typedtxt->setFocus();
    takeQueueHead();
    if (que.isEmpty())
        Timer3.stop();
    if (sound)
        playChatSound();
    else if (que.isEmpty())
        startQueue();
}

void Form1::processDatagram(const QString &m, bool *sound)
{
    const std::optional<chatproto::Parts> parts = chatproto::takeApart(m);
    if (!parts || !chatproto::isForMe(*parts, headArrivalName(), headSetupNames()))
        return;
    const qsizetype p1 = parts->brace;

    nopopup = 0;
    t1 = m.mid(p1 + 1);
    if (color == QLatin1String("blue")) {
        t1Color = chatcolor::Purple;
        color = QStringLiteral("purple");
    } else {
        t1Color = chatcolor::Blue;
        color = QStringLiteral("blue");
    }

    if (m.indexOf(chatproto::SignedOn, p1) >= 0 || m.indexOf(chatproto::PresenceTag, p1) >= 0) {
        nopopup = 0;
        listUser(parts->sender);
        t1Color = chatcolor::Green;
    }
    if (m.indexOf(chatproto::SignedOff, p1) >= 0) {
        nopopup = 1;
        for (int i = 0; i < ListView1->count(); ++i) {
            if (ListView1->item(i)->text() == parts->sender) {
                delete ListView1->takeItem(i);
                break;
            }
        }
        t1Color = chatcolor::Red;
    }
    if (t1.contains(chatproto::PresenceTag) || m.contains(chatproto::SignedOn))
        return;

    appendTranscript(t1 + QStringLiteral("\r\n"), t1Color);
    t1Color = chatcolor::Black;
    if (nopopup == 1)
        return;
    *sound = Check1->checkState() == Qt::Checked;
    if (Check2->checkState() == Qt::Checked && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
}

// A name that does not show as one, or is longer than a display name may be, is neither listed
// nor answered; nor is a new name once the list holds userBound rows.
void Form1::listUser(const QString &name)
{
    if (!chatproto::listable(name) || findUser(name) >= 0 || ListView1->count() >= userBound)
        return;
    auto *row = new QListWidgetItem(name);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Unchecked);
    ListView1->addItem(row);
    send(chatproto::presenceReply(name, user));
}

// The sound plays while the queue waits: the next datagram is taken once it has played (or after
// a time limit, should the player hang), and the event loop goes on meanwhile.
void Form1::playChatSound()
{
    soundPlaying = true;
    Timer3.stop();
    const int serial = ++soundSerial_;
    QPointer<Form1> self(this);
    chat.p.sound->playThen(chat.path(QStringLiteral("chat.wav")), [self, serial] {
        if (self)
            self->soundEnded(serial);
    });
    QTimer::singleShot(soundLimitMs, this, [this, serial] { soundEnded(serial); });
}

void Form1::soundEnded(int serial)
{
    if (serial != soundSerial_ || !soundPlaying)
        return;
    soundPlaying = false;
    startQueue();
}

// ---- sending

void Form1::cmdSend_Click()
{
    const QString text = typedText();
    if (text.isEmpty())
        return;
    // A character the code page lacks would reach the others as "?": the line stays to be mended.
    if (const QString refusal = common::codePageRefusal(text, u"message"); !refusal.isEmpty()) {
        chat.msgBox(refusal, platform::OKOnly, platform::Exclamation);
        QTextCursor c = typedtxt->textCursor();
        c.movePosition(QTextCursor::End);
        typedtxt->setTextCursor(c);
        return;
    }
    typedtxt->selectAll();
    int sent = 0;
    const QStringList recipients = tickedUsers();
    const auto failure = tryChatStep([&] {
        for (const QString &recipient : recipients) {
            send(chatproto::chatLine(recipient, user, text));
            ++sent;
        }
    });
    if (failure) {
        // Nothing is lost: the line stays in the input box.
        reportSend(*failure);
    } else if (sent > 0) {
        appendTranscript(user, chatcolor::Black);
        appendTranscript(text + QStringLiteral("\r\n"), chatcolor::Black);
        typedtxt->clear();
    }
    if (sent == 0 || failure) {
        QTextCursor c = typedtxt->textCursor();
        c.movePosition(QTextCursor::End);
        typedtxt->setTextCursor(c);
    }
    setText1(QString::number(transcriptLength()));
    typedtxt->setFocus();
}
