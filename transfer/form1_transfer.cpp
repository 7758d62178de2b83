// Sending the local configuration and collecting what other copies send.
#include "common/text.h"
#include "platform/udpsocket.h"
#include "transfer/ferry.h"
#include "transfer/form1.h"

#include <QProgressBar>
#include <QPushButton>
#include <QLabel>

using namespace transfer;

namespace {
constexpr qsizetype MaxSenders = 256;   // senders heard during one wait
}  // namespace

void Form1::sendbtn_Click()
{
    ReceivedConfigList.clear();
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(0);

    for (int i = 0; i < List2.size(); ++i)
        ProgressBar1->setValue(qMin(i, 100));
    const QString part1 = buttonsDatagram(senderName(), List2);
    ProgressBar1->setValue(43);
    for (qsizetype i = 0; i < List5.size(); ++i)
        if (ProgressBar1->value() < 90)
            ProgressBar1->setValue(ProgressBar1->value() + 5);
    const QString part2 = settingsGroupsDatagram(settings, List5);

    try {
        SckUDP->sendData(part1);
        SckUDP->sendData(part2);
    } catch (const platform::SocketError &e) {
        ferry.msgBox(common::errorBoxText(e.number, e.text));
        return;
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    ferry.msgBox(QStringLiteral("PTavix IM Settings, Button and Group configuration data sent."));
    setCount1(0);
    goIdle();
    ProgressBar1->setValue(0);
}

// The name field must not be empty: receivers drop empty fields, and every later item would
// stand one place early. Without a name in settings.txt (missing, of another version, or
// nameless) the login name stands in; receivers only show it, each keeps its own.
QString Form1::senderName() const
{
    if (!settings.myname.isEmpty())
        return settings.myname;
    const QString login = common::properCase(ferry.p.env.userName());
    return login.isEmpty() ? QStringLiteral("Unknown") : login;
}

void Form1::SckUDP1_DataArrival(int /*bytesTotal*/)
{
    QString text, from;
    while (SckUDP1 && SckUDP1->getData(&text, &from))
        receiveOne(text, from);
}

// Each datagram is whole: it replaces the part of its kind held for its sender, so a repeated
// send or a second sender never mixes into another's data. The merged list is the data of the
// sender that completed last; a datagram that leaves its sender incomplete withdraws that
// sender's data from the list.
void Form1::receiveOne(const QString &text, const QString &from)
{
    if (from == SckUDP1->localIP())
        return;   // our own broadcast
    if (!text.contains(FieldSep))
        return;
    if (!received.contains(from) && received.size() >= MaxSenders)
        return;   // a flood of made-up senders cannot grow the receiver without bound
    const Collected c = collect(text);
    Parts &parts = received[from];
    if (c.kind == Collected::Part1)
        parts.part1 = c.fields;
    else if (c.kind == Collected::Part2)
        parts.part2 = c.fields;
    if (partsComplete(parts.part1, parts.part2)) {
        ReceivedConfigList = parts.part1 + parts.part2;
        receivedFrom = from;
    } else if (receivedFrom == from) {
        ReceivedConfigList.clear();
        receivedFrom.clear();
    }
}
