// The transport: binding the two sockets, discovery, port and name changes, the socket reset.
#include "core/frmmain.h"

#include "common/displayname.h"
#include "common/text.h"
#include "core/client.h"
#include "core/logline.h"
#include "core/stepfailure.h"
#include "platform/udpsocket.h"
#include "platform/codec.h"

namespace {
const QString Broadcast = QStringLiteral("255.255.255.255");

// The port a typed answer gives: its leading number, when a socket can use it (1 to 65535); none
// for an answer without a number, 0, a negative number or one above 65535.
std::optional<int> typedPort(const QString &answer)
{
    const std::optional<int> n = common::leadingNumber(answer);
    if (!n || *n < 1 || *n > 65535)
        return std::nullopt;
    return n;
}
}  // namespace

void FrmMain::bindListening()
{
    SckUDP->close();
    SckUDP->protocol = platform::sock::UDP;
    SckUDP->remoteHost = Broadcast;
    SckUDP->localPort = ListenPort;
    SckUDP->remotePort = SendPort;
    SckUDP->bind();
}

void FrmMain::bindSending()
{
    SckUDP1->close();
    SckUDP1->protocol = platform::sock::UDP;
    SckUDP1->remoteHost = Broadcast;
    SckUDP1->localPort = SendPort;
    SckUDP1->remotePort = ListenPort;
    SckUDP1->bind();
}

void FrmMain::SocketBinding()
{
    bindListening();
    bindSending();
}

void FrmMain::send(const QString &datagram)
{
    SckUDP1->sendData(datagram);
}

void FrmMain::getusers_Click()
{
    user = ownAddressFromEnvironment();
    send(QStringLiteral("***") + user + QStringLiteral("=") + friendlyname->text());
    usercount = QStringLiteral("0");
}

void FrmMain::networkError(const platform::SocketError &e)
{
    statustext->setText(QStringLiteral("Network Error"));
    addLog(LogLine::note(client.now(), QStringLiteral("Network Error ") + e.text));
    try {
        cleanlog_Click();
    } catch (const std::exception &) {
    }
}

void FrmMain::getusersSafely()
{
    try {
        getusers_Click();
    } catch (const platform::SocketError &e) {
        // No route: the housekeeping timer probes the network until a send works again.
        networkError(e);
    }
}

bool FrmMain::rebindReporting()
{
    try {
        SocketBinding();
        return true;
    } catch (const platform::SocketError &e) {
        const int port = SckUDP->state() == platform::sock::Open ? SendPort : ListenPort;
        statustext->setText(QStringLiteral("SCKUDP ERROR") + QString::number(e.number) + e.text);
        if (e.text == platform::sock::AddressInUseText)
            client.msgBox(QStringLiteral("Port ") + QString::number(port) + QStringLiteral(" is in use."));
        else
            client.msgBox(common::errorBoxText(e.number, e.text));
        return false;
    }
}

void FrmMain::changePort(bool listening)
{
    const QString title = QStringLiteral("Change your Ports");
    const QString prompt = listening ? QStringLiteral("Please enter the new Listening Port #:\r\n")
                                     : QStringLiteral("Please enter the new Sending Port #:\r\n");
    const int current = listening ? SckUDP->localPort : SckUDP->remotePort;
    // An answer that gives no port is refused with a message and asked again, as the name is.
    const QString answer = client.askTyped(prompt, title, QString::number(current), [](const QString &typed) {
        return typedPort(typed) ? QString() : QStringLiteral("Please enter a port number from 1 to 65535.");
    });
    if (answer.isEmpty())
        return;
    const int value = *typedPort(answer);   // askTyped gives only an answer it took
    int &port = listening ? ListenPort : SendPort;
    const int other = listening ? SendPort : ListenPort;
    if (value == port)
        return;
    if (value == other) {
        // Asked only inside the modal preferences window, whose guard stays set.
        boxopen = 1;
        client.msgBox(QStringLiteral("   Listening and Sending\r\nPorts cannot be the same."), platform::OKOnly,
                      platform::NoIcon, title);
        return;
    }
    SckUDP->close();
    SckUDP1->close();
    const int previous = port;
    port = value;
    if (!rebindReporting()) {
        // The new port is taken: the client goes on with the ports it had, and nothing is saved.
        port = previous;
        if (const auto failure = tryStep([&] { SocketBinding(); }))
            statustext->setText(QStringLiteral("SCKUDP ERROR") + QString::number(failure->number) + failure->text);
        return;
    }
    saveReporting();
}

void FrmMain::saveReporting()
{
    // Asked only inside the modal preferences window, whose guard stays set after the box.
    if (const auto failure = tryStep([&] { saveNameAndPorts(); })) {
        boxopen = 1;
        client.msgBox(common::errorBoxText(failure->number, failure->text));
    }
}

void FrmMain::changeports1_Click() { changePort(true); }
void FrmMain::changeports2_Click() { changePort(false); }

QString FrmMain::askDisplayName(const QString &prompt, const QString &title, const QString &suggestion)
{
    return client.askTyped(prompt, title, suggestion, [](const QString &answer) {
        return common::displayNameRefusal(answer);
    });
}

void FrmMain::Command1_Click()
{
    const QString answer = askDisplayName(QStringLiteral("Please enter your name:\r\n"),
                                          QStringLiteral("Change your Tavix IM Name"), friendlyname->text());
    if (answer.isEmpty())
        return;
    friendlyname->setText(platform::cp1252::toUpper(answer));
    if (myname.isEmpty())
        myname = platform::cp1252::toUpper(client.p.env.computerName() + QStringLiteral("\\") + client.p.env.userName());
    user = platform::cp1252::toUpper(QStringLiteral("[") + myname + QStringLiteral("]"));
    getusersSafely();
    saveReporting();
}

void FrmMain::Command6_Click()
{
    SckUDP->close();
    SckUDP1->close();
    SocketBinding();
    statustext->setText(QStringLiteral("Reset Port"));
    statustext->repaint();
    getusers_Click();
}

void FrmMain::SckUDP_Error(int number, const QString &description)
{
    statustext->setText(QStringLiteral("SCKUDP ERROR") + QString::number(number) + description);
}
