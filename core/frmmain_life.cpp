// Start-up and quit of the client, and what the other ways of ending it keep.
#include "core/frmmain.h"

#include "common/settingskey.h"
#include "common/text.h"
#include "common/version.h"
#include "core/client.h"
#include "core/errors.h"
#include "core/loading.h"
#include "core/logline.h"
#include "core/menuform.h"
#include "core/stepfailure.h"
#include "platform/textfile.h"
#include "platform/udpsocket.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/logform.h"
#include "windows/settingsform.h"
#include "platform/codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString DiscoveryPort = QStringLiteral("DiscoveryPort");
const QString DiscoveryPort1 = QStringLiteral("DiscoveryPort1");

QString keyLine(const char *key, const QString &value)
{
    return common::settingsKeyLine(QString::fromLatin1(key), value);
}

}  // namespace

void FrmMain::connectLifeControls()
{
    connect(&Timer1, &QTimer::timeout, this, &FrmMain::Timer1_Timer);
    connect(GlyphButton1, &QPushButton::clicked, this, &FrmMain::GlyphButton1_Click);
    connect(GlyphButton2, &QPushButton::clicked, this, &FrmMain::GlyphButton2_Click);
    connect(GlyphButton3, &QPushButton::clicked, this, &FrmMain::GlyphButton3_Click);
    connect(GlyphButton4, &QPushButton::clicked, this, &FrmMain::GlyphButton4_Click);
    connect(GlyphButton5, &QPushButton::clicked, this, &FrmMain::GlyphButton5_Click);
    connect(GlyphButton6, &QPushButton::clicked, this, &FrmMain::GlyphButton6_Click);
    connectChrome();
}

bool FrmMain::startedHidden() const
{
    return client.commandLine.toLower() == QLatin1String("/m");
}

void FrmMain::showGeneralError(int number, const QString &text)
{
    boxopen = 1;
    client.msgBox(common::errorBoxText(number, text));
    closeModalGuard();
}

void FrmMain::Form_Load()
{
    LoadingForm &splash = *client.loading;
    MenuForm &tray = *client.menuform;

    // The steps before the binding have no handling of their own: a failing one (a read-only
    // program folder, a locked file) is reported and start-up goes on with the next. "/m" keeps
    // start-up silent, so the report then goes to the error output only.
    auto early = [this](auto &&step) {
        const auto failure = tryStep(step);
        if (!failure)
            return;
        if (startedHidden())
            qWarning("Start-up: %s (%d)", qPrintable(failure->text), failure->number);
        else
            showGeneralError(failure->number, failure->text);
    };

    setFixedSize(twipsToPx(FormWidth), twipsToPx(FormHeight));
    QWidget::update();
    MaxMessageLength = 970;
    Label1->setText(QStringLiteral("Tavix Instant Messaging "));
    splash.setProgress(20);

    resetPool();
    popupcount();

    Label5->hide();
    Frame2->hide();

    early([&] { client.settings->loadbuttons_Click(); });
    SSTab1->setCurrentIndex(0);
    client.settings->SSTab1->setCurrentIndex(0);

    early([&] {
        const QString logs = client.path(QStringLiteral("logs"));
        if (!QFileInfo(logs).isDir() && !QDir().mkpath(logs))
            throw ClientError(errnum::PathFileAccess, QStringLiteral("Cannot create ") + logs);
    });

    const bool firstRun = !QFile::exists(client.path(QStringLiteral("settings.txt")));
    if (firstRun)
        early([&] { WriteDefaultSettings(); });

    splash.setProgress(50);

    // The running log of a run that did not quit normally comes back behind a marker entry, one
    // entry per line. The file stays until the first flush has written the entries out again, so
    // that an early end of this run (a port in use) loses none of them.
    early([&] { carryOverLog(); });
    logCarriedOver = true;

    splash.setProgress(55);
    bool settingsRead = false;
    early([&] {
        loadusers_Click();
        settingsRead = true;
    });
    // A settings file without a display name (one installed from a desktop that had none) asks
    // for it as the first run does; the name is saved at once, as a name change is.
    if (settingsRead && !firstRun && friendlyname->text().isEmpty())
        early([&] {
            if (askDisplayName()) {
                client.settings->friendlyname->setText(friendlyname->text());
                saveNameAndPorts();
            }
        });
    // A settings file that could not be read leaves the ports unset: the defaults apply.
    if (ListenPort < 1 || SendPort < 1 || ListenPort == SendPort) {
        ListenPort = 4111;
        SendPort = 4112;
    }

    // An autostart shortcut of old versions gives way to the start-with-login preference.
    early([&] {
        const QString shortcut =
            client.p.env.userProfile() + QStringLiteral("/Start Menu/Programs/Startup/Tavix IM.lnk");
        if (QFile::exists(shortcut) && QFile::remove(shortcut))
            client.settings->autostartup->setValue(1);
    });

    splash.setProgress(60);
    early([&] { client.groups->loadgroups_Click(); });
    splash.setProgress(70);

    // From here on a failure goes to the start-up handler. It gives true when start-up goes on with
    // the next step.
    auto handler = [&](const StepFailure &failure) {
        show();
        splash.hide();
        if (failure.text == platform::sock::AddressInUseText &&
            (BindStage == DiscoveryPort || BindStage == DiscoveryPort1)) {
            boxopen = 1;
            Timer1.stop();
            if (!startedHidden()) {
                const int port = BindStage == DiscoveryPort ? SckUDP->localPort : SckUDP1->localPort;
                client.msgBox(QStringLiteral("Port ") + QString::number(port) + QStringLiteral(" is in use."));
            }
            closeModalGuard();
            tray.unloadmecommand_Click();
            tray.endProgram();
            return false;
        }
        if (failure.text == platform::sock::NoRouteText) {
            statustext->setText(QStringLiteral("Network Error"));
            Timer1.start();
            addLog(LogLine::note(client.now(), QStringLiteral("Network Error ") + failure.text));
            tryStep([&] { cleanlog_Click(); });
            boxopen = 1;
            Timer1.stop();
            if (!startedHidden())
                client.msgBox(QStringLiteral("No Network Connection."));
            closeModalGuard();
            Timer1.start();
            startupEndedEarly = true;
            // The stored history is read on this path as well, so that a later save keeps its rows.
            tryStep([&] { loadHistory(); });
            return false;
        }
        return true;
    };
    auto run = [&](auto &&step) {
        const auto failure = tryStep(step);
        return !failure || handler(*failure);
    };
    // Discovery under the ModalGuard; the guard is closed also when the send fails, so that the
    // dispatcher is never left stopped.
    auto discovery = [&] {
        boxopen = 1;
        try {
            getusers_Click();
        } catch (...) {
            closeModalGuard();
            throw;
        }
        closeModalGuard();
    };

    if (!run([&] {
            BindStage = DiscoveryPort;
            bindListening();
        }))
        return;
    splash.setProgress(80);
    if (!run([&] {
            BindStage = DiscoveryPort1;
            bindSending();
        }))
        return;
    splash.setProgress(90);
    splash.setProgress(95);
    splash.setProgress(100);

    if (!run([&] {
            addLog(LogLine::event(client.now(), QStringLiteral("Tavix IM.")));
            cleanlog_Click();
        }))
        return;
    if (!run([&] {
            splash.hide();
            splash.show();
        }))
        return;
    if (!run(discovery))
        return;
    if (allusers->count() == 0 && !run(discovery))
        return;
    // The message windows are built once the client has announced itself.
    client.buildPopups();
    if (!run([&] { loadHistory(); }))
        return;
    if (!run([&] { startupDocking(); }))
        return;
    if (!run([&] {
            usercount = QStringLiteral("0");
            Timer1.start();
            if (!cue.isEmpty())
                enableTimer3();
        }))
        return;
    if (!run([&] { splash.hide(); }))
        return;
    run([&] {
        if (client.settings->startminimized->value() == 1) {
            spotmin_Click();
        } else {
            show();
        }
    });
}

void FrmMain::WriteDefaultSettings()
{
    LoadingForm &splash = *client.loading;
    splash.setProgress(30);

    askDisplayName();

    splash.setProgress(40);
    setTop((screenHeightTwips() - FormHeight) / 2);
    setLeft((screenWidthTwips() - FormWidth) / 2);

    const QStringList lines = {
        common::settingsHeaderLine(),
        keyLine("MY NAME", friendlyname->text()),
        keyLine("LISTENINGPORT", QStringLiteral("4111")),
        keyLine("SENDINGPORT", QStringLiteral("4112")),
        keyLine("PLAYSOUND", QStringLiteral("1")),
        keyLine("REPLYTOALL", QStringLiteral("0")),
        keyLine("SHOWOWN", QStringLiteral("0")),
        keyLine("AUTORESPONSEALLOW", QStringLiteral("0")),
        keyLine("SHOWMEINLIST", QStringLiteral("1")),
        keyLine("STARTWITHWINDOWS", QStringLiteral("1")),
        keyLine("MINIMIZEONSTART", QStringLiteral("0")),
        keyLine("KEEPINFRONT", QStringLiteral("0")),
        keyLine("AUTORESPONSEMSG", QStringLiteral("I'm away from my desk")),
        keyLine("AUTORESPONSEMSG1", QStringLiteral("I'm out of the office")),
        keyLine("AUTORESPONSEMSG2", QStringLiteral("I'm in a meeting")),
        keyLine("AUTORESPONSEMSG3", QString()),
        keyLine("AUTORESPONSEFORWARD", QStringLiteral("1")),
        keyLine("MESSAGEFONTSIZE", QStringLiteral("10")),
        keyLine("USERLISTFONT", QStringLiteral("0")),
        keyLine("USEWATCHDOG", QStringLiteral("1")),
        keyLine("STARTCLEARUSERCACHE", QStringLiteral("0")),
        keyLine("RESETPORTS", QStringLiteral("0")),
        keyLine("ENTERSEND", QStringLiteral("0")),
        keyLine("HIDEENTERSENDTIP", QStringLiteral("0")),
        keyLine("WAVEFILE", client.path(QStringLiteral("tavix.wav"))),
        keyLine("WINPOSX", QString::number(Left())),
        keyLine("WINPOSY", QString::number(Top())),
        keyLine("AUTOCHECKUSERS", QStringLiteral("0")),
        QString(),
    };
    writeClientFile(client.path(QStringLiteral("settings.txt")), lines);
}

bool FrmMain::askDisplayName()
{
    const platform::Environment &env = client.p.env;
    boxopen = 1;
    const QString answer = askDisplayName(QStringLiteral("Please enter your name:\r\n"),
                                          QStringLiteral("Tavix Instant Messaging Setup"), env.userName());
    closeModalGuard();
    friendlyname->setText(platform::cp1252::toUpper(answer));
    if (myname.isEmpty())
        myname = platform::cp1252::toUpper(env.computerName() + QStringLiteral("\\") + env.userName());
    user = platform::cp1252::toUpper(QStringLiteral("[") + myname + QStringLiteral("]"));
    return !answer.isEmpty();
}

void FrmMain::loadHistory()
{
    HistoryForm &history = *client.historyfrm;
    const auto failure = tryStep([&] { history.loadbtn_Click(); });
    // Started in the tray, the history window tells it when it is first shown.
    if (!startedHidden())
        history.tellFileNote();
    if (failure)
        throw ClientError(failure->number, failure->text);
    historyLoaded = true;
}

void FrmMain::saveHistoryIfLoaded()
{
    // Without the stored rows in the list a save would replace them with this run's rows alone.
    if (historyLoaded)
        client.historyfrm->Savebtn_Click();
}

void FrmMain::spotx_Click()
{
    boxopen = 1;
    const int answer = client.msgBox(
        QStringLiteral("Do you want Tavix IM to continue running in the background?\r\n\r\n"
                       "  Yes - Minimize to Tray (run in background)\r\n   No - Terminate"),
        platform::YesNoCancel, platform::Question, QStringLiteral("Exit Tavix Instant Messaging"));
    closeModalGuard();
    if (client.menuform->ended)
        return;
    if (answer == platform::Yes) {
        minimized = QStringLiteral("yes");
        toTray();
        return;
    }
    if (answer == platform::No)
        quitSteps();
}

void FrmMain::quitSteps()
{
    MenuForm &tray = *client.menuform;
    LogForm &log = *client.log;
    // Each step runs whatever failed before it, so that the sockets are closed, the history saved
    // and the icon removed even when, say, the sign-off cannot be sent.
    auto step = [](const char *what, auto &&f) {
        if (const auto failure = tryStep(f))
            qWarning("Quit: %s failed: %s (%d)", what, qPrintable(failure->text), failure->number);
    };

    // A save that fails is told: the files keep what they held before this run.
    if (const auto failure = tryStep([&] { saveusers_Click(); }))
        showGeneralError(failure->number, failure->text);
    step("closing the log", [&] { addLog(LogLine::event(client.now(), QStringLiteral("Tavix IM Closed."))); });
    bool archived = false;
    step("archiving the log", [&] {
        QString error;
        if (!archiveLog(&error))
            throw ClientError(errnum::PathFileAccess, error);
        archived = true;
    });
    // Not archived: the entries stay in the running log, carried over at the next start.
    if (!archived)
        step("keeping the running log", [&] {
            QString error;
            if (!writeRunningLog(log.entries(), &error)) {
                tellLogFailure(error);
                throw ClientError(errnum::PathFileAccess, error);
            }
        });
    step("signing off", [&] { send(QStringLiteral("-**") + user + QStringLiteral("=") + friendlyname->text()); });
    step("closing the listening socket", [&] { SckUDP->close(); });
    step("closing the sending socket", [&] { SckUDP1->close(); });
    // A history that cannot be saved is told before the client ends, as its window's Save tells it.
    if (const auto failure = tryStep([&] { saveHistoryIfLoaded(); })) {
        qWarning("Quit: saving the history failed: %s (%d)", qPrintable(failure->text), failure->number);
        showGeneralError(failure->number, failure->text);
    }
    tray.unloadmecommand_Click();
    tray.endProgram();
}

void FrmMain::sessionEnd()
{
    MenuForm &tray = *client.menuform;
    if (tray.ended)
        return;
    // The running log stays and comes back at the next start: entries added without a flush of
    // their own go to disk first (not before the start-up's carry-over, when the list does not
    // hold the earlier run's entries yet). The history is kept here.
    keepRunningLog();
    if (const auto failure = tryStep([&] { saveHistoryIfLoaded(); }))
        qWarning("Session end: saving the history failed: %s", qPrintable(failure->text));
    tray.unloadmecommand_Click();
    tray.endProgram();
}
