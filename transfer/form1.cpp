// The window, its start-up, the local files and the Receive wait with its countdown.
#include "transfer/form1.h"

#include "common/settingsfile.h"
#include "common/settingskey.h"
#include "common/text.h"
#include "common/version.h"
#include "platform/singleinstance.h"
#include "platform/textfile.h"
#include "platform/udpsocket.h"
#include "transfer/ferry.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

using namespace transfer;

namespace {

// This is the Receive wait: the progress bar's maximum, and the countdown that starts at 5:00.
constexpr double WaitSeconds = 300;
// This must match Timer1's 125 ms interval: eight ticks make a second, so a full wait is 2400
// ticks.
constexpr double TickSeconds = 0.125;
const QString crlf = QStringLiteral("\r\n");

// Keeps a widget's room in the layout while it is hidden, so that the window does not jump.
void keepRoom(QWidget *w)
{
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

}  // namespace

Form1::Form1(Ferry &f) : ferry(f)
{
    setWindowTitle(QStringLiteral("Settings Transfer Utility"));
    // The interval has to agree with TickSeconds, or the countdown drifts from real time.
    Timer1.setInterval(125);
    connect(&Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    buildLayout();
    // The countdown reads 5:00 before any wait starts.
    setCount1(0);
}

Form1::~Form1() = default;

void Form1::buildLayout()
{
    Label2 = new QLabel(QStringLiteral("Exchange Configurations with other users"), this);
    QFont big = Label2->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    Label2->setFont(big);
    Label1 = new QLabel(QStringLiteral("For Tavix v1.5+"), this);
    Label1->setEnabled(false);   // greyed, as a subtitle

    recsend[0] = new QRadioButton(QStringLiteral("Receive Configuration Data"), this);
    recsend[1] = new QRadioButton(QStringLiteral("Send Configuration Data"), this);
    // An option acts when it becomes selected, whatever selected it: the mouse, the keys, the
    // accessibility interface or code. Clicking the option already selected changes nothing.
    for (int i = 0; i < 2; ++i)
        connect(recsend[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                recsend_Click(i);
        });

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    text1 = new QLabel(this);
    QFont mono = text1->font();
    mono.setBold(true);
    text1->setFont(mono);
    // The width fits "5:00  " plus a margin, so the label does not change size as the digits
    // change.
    text1->setMinimumWidth(text1->fontMetrics().horizontalAdvance(QStringLiteral("5:00  ")) + 4);
    Label3 = new QLabel(this);
    keepRoom(Label3);

    sendbtn = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Send"), this);
    cancelbtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    // Send and Cancel are never shown together: they share one place at the right.
    for (QPushButton *b : {sendbtn, cancelbtn})
        b->setMinimumWidth(96);
    connect(sendbtn, &QPushButton::clicked, this, &Form1::sendbtn_Click);
    connect(cancelbtn, &QPushButton::clicked, this, &Form1::cancelbtn_Click);

    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressBar1, 1);
    progressRow->addWidget(text1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(Label3, 1);
    buttonRow->addWidget(sendbtn);
    buttonRow->addWidget(cancelbtn);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    v->addWidget(Label2);
    v->addWidget(Label1);
    v->addSpacing(6);
    v->addWidget(recsend[0]);
    v->addWidget(recsend[1]);
    v->addSpacing(6);
    v->addLayout(progressRow);
    v->addLayout(buttonRow);
    // The size is fixed while Send and Cancel are still visible, so the room for both counts
    // before they are hidden below.
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));
    // Send and Cancel show only in Send mode and while waiting, also behind a box at start-up.
    sendbtn->hide();
    cancelbtn->hide();
}

void Form1::Form_Load()
{
    ferry.instance = std::make_unique<platform::SingleInstance>(Ferry::exeFileName(), ferry.p.lockFolder);
    // A failed lock drops the instance, reports the running copy and ends the program before any
    // socket is bound.
    if (!ferry.instance->tryLock()) {
        ferry.instance.reset();
        ferry.msgBox(common::alreadyRunningMessage(common::Program::Transfer));
        ferry.endProgram();
        return;
    }
    // The window is shown first, so boxes from the binds or the file reading appear over it.
    show();
    // The sending socket is bound first, then the receiving one; a port in use has already ended
    // the program when false comes back.
    if (!Command1_Click() || !Command2_Click())
        return;
    cancelbtn->hide();
    settings.myname.clear();
    settings.udpport.clear();
    settings.udpport1.clear();
    // A failed read has already reported the error and ended the program.
    if (!loadsettings_Click())
        return;
    selectOption(-1);
    sendbtn->hide();
    Label3->hide();
}

// Each step of the binding goes on after a failure that is not a port in use, reported.
bool Form1::bind(platform::UdpSocket &socket, int localPort, int remotePort, int index)
{
    // The socket is closed first, because recsend_Click binds the receiving socket again on every
    // choice.
    socket.close();
    socket.protocol = platform::sock::UDP;
    socket.remoteHost = BroadcastHost;
    socket.remotePort = remotePort;
    socket.localPort = localPort;
    try {
        socket.bind();
    } catch (const platform::SocketError &e) {
        if (e.number == platform::sock::AddressInUse) {
            ferry.msgBox(QStringLiteral("Port %1 is in use. (%2)").arg(socket.localPort).arg(index));
            ferry.endProgram();
            return false;
        }
        // Any other socket error is only reported, and true lets the caller go on.
        ferry.msgBox(common::errorBoxText(e.number, e.text));
    }
    return true;
}

bool Form1::Command1_Click()
{
    // The socket is created once and reused on later binds.
    if (!SckUDP)
        SckUDP = ferry.p.network->createUdpSocket();
    return bind(*SckUDP, SendPort, ReceivePort, 0);
}

bool Form1::Command2_Click()
{
    // dataArrival is connected only when the socket is created, so repeated binds never connect
    // the handler twice.
    if (!SckUDP1) {
        SckUDP1 = ferry.p.network->createUdpSocket();
        connect(SckUDP1.get(), &platform::UdpSocket::dataArrival, this, &Form1::SckUDP1_DataArrival);
    }
    return bind(*SckUDP1, ReceivePort, SendPort, 1);
}

void Form1::reset_Click()
{
    List2.clear();
    ReceivedConfigList.clear();
    List5.clear();
    settings = TransferSettings();
    // The wave file defaults to tavix.wav in the program folder, not to an empty path.
    settings.wavefile = ferry.path(QStringLiteral("tavix.wav"));
}

bool Form1::loadsettings_Click()
{
    reset_Click();
    settings.myname.clear();
    settings.udpport.clear();
    settings.udpport1.clear();
    // The reads short-circuit, so a failure stops the later reads. Name and ports stay empty when
    // the settings file is missing, and empty ports are what check accepts as "keep the defaults".
    const bool read = readSettingsFile() && readLinesInto(QStringLiteral("buttons.txt"), List2)
                      && readLinesInto(QStringLiteral("groups.txt"), List5);
    if (!read) {
        ferry.msgBox(QStringLiteral("Error opening config files"));
        ferry.endProgram();
    }
    return read;
}

// A missing file is skipped; one that exists but cannot be read is an error.
bool Form1::readLinesInto(const QString &fileName, QStringList &into)
{
    const QString path = ferry.path(fileName);
    // A missing file leaves the list as it was (empty after reset_Click) and counts as success.
    if (!QFileInfo::exists(path))
        return true;
    const std::optional<QStringList> lines = platform::textfile::readLines(path);
    if (lines)
        into = *lines;
    return lines.has_value();
}

bool Form1::readSettingsFile()
{
    const QString fileName = common::SettingsFileName.toString();
    if (!QFileInfo::exists(ferry.path(fileName)))
        return true;
    QStringList lines;
    if (!readLinesInto(fileName, lines))
        return false;
    const QString header = lines.value(0).toLower();
    // A wrong header disables Receive but returns true, so Send still works with the defaults.
    if (!header.startsWith(u"tavix instant messaging v1.5.") && !header.startsWith(u"halverin messenger v1.5.")) {
        ferry.msgBox(QStringLiteral("No valid TVX version 1.5 files found") + crlf
                     + QStringLiteral("This utility is for TVX version 1.5 +") + crlf + QStringLiteral("  Please upgrade."));
        recsend[0]->setEnabled(false);
        return true;
    }
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString &line = lines[n];
        if (line.size() <= common::SettingsKeyFieldLength)
            continue;   // an empty value leaves the default
        const QString value = line.mid(common::SettingsKeyFieldLength);
        if (common::matchesSettingsKey(line, common::MyNameKey)) {
            settings.myname = common::properCase(value);
            continue;
        }
        for (const TransferKey &k : transferKeys()) {
            if (!common::matchesSettingsKey(line, k.key))
                continue;
            if (k.kind == TransferKey::Port) {
                // A port is kept as the decimal text of common::val's number, not as it was read.
                settings.*(k.text) = QString::number(common::val(value));
            } else if (k.kind == TransferKey::Flag) {
                // A flag that is not a whole number fails the whole read, and loadsettings_Click
                // then ends the program.
                const std::optional<int> n = common::wholeNumber(value);
                if (!n)
                    return false;
                settings.*(k.flag) = *n;
            } else {
                // Text and FontSize values are kept exactly as read.
                settings.*(k.text) = value;
            }
            // Only the first matching key takes the value.
            break;
        }
    }
    return true;
}

void Form1::selectOption(int index)
{
    // The handler's own bookkeeping: selecting here runs no handler.
    const QSignalBlocker block0(recsend[0]), block1(recsend[1]);
    for (int i = 0; i < 2; ++i) {
        // Auto-exclusive buttons cannot all be unchecked, so exclusivity is lifted while setting
        // them; this lets index -1 clear both.
        recsend[i]->setAutoExclusive(false);
        recsend[i]->setChecked(i == index);
        recsend[i]->setAutoExclusive(true);
    }
}

int Form1::selectedOption() const
{
    return recsend[0]->isChecked() ? 0 : recsend[1]->isChecked() ? 1 : -1;
}

void Form1::enableOptions(bool enable)
{
    recsend[0]->setEnabled(enable);
    recsend[1]->setEnabled(enable);
}

void Form1::recsend_Click(int index)
{
    // A port in use here has ended the program, so nothing is selected.
    if (!Command2_Click())
        return;
    selectOption(index);
    if (index == 0) {
        // The options stay disabled during the wait, so only Cancel, a complete list or the
        // time-out ends it.
        enableOptions(false);
        ReceivedConfigList.clear();
        receivedFrom.clear();
        cancelbtn->show();
        sendbtn->hide();
        received.clear();
        Label3->setText(QStringLiteral("Waiting for configuration data"));
        Label3->show();
        ProgressBar1->setMaximum(int(WaitSeconds));
        ProgressBar1->setValue(0);
        setCount1(0);
        Timer1.start();
    } else {
        setCount1(0);
        cancelbtn->hide();
        ProgressBar1->setValue(0);
        Timer1.stop();
        sendbtn->show();
        Label3->hide();
    }
}

void Form1::Timer1_Timer()
{
    // Completion is found by polling on each tick: a merged list ending in GroupsEnd stops the
    // wait and goes on to Command3_Click.
    if (!ReceivedConfigList.isEmpty() && ReceivedConfigList.last() == GroupsEnd) {
        selectOption(-1);
        setCount1(0);
        ProgressBar1->setValue(ProgressBar1->maximum());
        Timer1.stop();
        Label3->clear();
        enableOptions(true);
        Command3_Click();
        return;
    }
    // The count moves 0.125 s a tick, while the bar shows whole seconds.
    setCount1(count1 + TickSeconds);
    ProgressBar1->setValue(int(count1));
    // This is reached after 2400 ticks, and it stops the timer before the count can pass
    // WaitSeconds.
    if (count1 >= WaitSeconds) {
        Label3->setText(QStringLiteral("Time Out waiting."));
        selectOption(-1);
        enableOptions(true);
        setCount1(0);
        cancelbtn->hide();
        ProgressBar1->setValue(0);
        Timer1.stop();
    }
}

void Form1::setCount1(double seconds)
{
    count1 = seconds;
    count1_Change();
}

void Form1::count1_Change()
{
    // For example, count1 = 61.5 gives r = int(238.5) = 238, shown as "3:58"; r stays 0 to 300
    // because the timer stops at WaitSeconds.
    const int r = int(WaitSeconds - count1);
    text1->setText(QStringLiteral("%1:%2  ").arg(r / 60).arg(r % 60, 2, 10, QLatin1Char('0')));
}

void Form1::cancelbtn_Click()
{
    Label3->hide();
    // This undoes a Receive wait; Send stays hidden until an option is chosen again.
    selectOption(-1);
    enableOptions(true);
    setCount1(0);
    ProgressBar1->setValue(0);
    Timer1.stop();
    cancelbtn->hide();
}

void Form1::goIdle()
{
    // Returns to the start-up state, with no option chosen and neither Send nor the status text
    // shown.
    selectOption(-1);
    sendbtn->hide();
    Label3->hide();
}
