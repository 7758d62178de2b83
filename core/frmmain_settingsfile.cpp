// settings.txt and users.txt: the reader that fills the preference store and the main window, the
// two writers, the autostart entry and the watchdog's end after every settings save.
#include "core/frmmain.h"

#include "common/fontsize.h"
#include "common/settingsfile.h"
#include "common/settingskey.h"
#include "common/text.h"
#include "common/version.h"
#include "core/client.h"
#include "core/cregistry.h"
#include "core/errors.h"
#include "core/loading.h"
#include "core/menuform.h"
#include "core/stepfailure.h"
#include "platform/textfile.h"
#include "windows/historyform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"
#include "platform/codec.h"

#include <QFile>

#include <climits>

namespace {

enum Key {
    MyName, ListeningPort, SendingPort, PlaySound, ReplyToAll, ShowOwn, AutoResponseMsg,
    AutoResponseMsg1, AutoResponseMsg2, AutoResponseMsg3, AutoResponseForward, AutoResponseAllow,
    ShowMeInList, StartWithWindows, MinimizeOnStart, KeepInFront, MessageFontSize, UserListFont,
    StartClearUserCache, ResetPorts, EnterSend, HideEnterSendTip, WaveFile, WinPosX, WinPosY,
    AutoCheckUsers, UseWatchdog, KeyCount
};

// In the writer's order; USEWATCHDOG is only read.
const char *const KeyNames[KeyCount] = {
    "MY NAME", "LISTENINGPORT", "SENDINGPORT", "PLAYSOUND", "REPLYTOALL", "SHOWOWN", "AUTORESPONSEMSG",
    "AUTORESPONSEMSG1", "AUTORESPONSEMSG2", "AUTORESPONSEMSG3", "AUTORESPONSEFORWARD", "AUTORESPONSEALLOW",
    "SHOWMEINLIST", "STARTWITHWINDOWS", "MINIMIZEONSTART", "KEEPINFRONT", "MESSAGEFONTSIZE", "USERLISTFONT",
    "STARTCLEARUSERCACHE", "RESETPORTS", "ENTERSEND", "HIDEENTERSENDTIP", "WAVEFILE", "WINPOSX", "WINPOSY",
    "AUTOCHECKUSERS", "USEWATCHDOG"};

int keyOf(const QString &line)
{
    static const QStringList fields = [] {
        QStringList f;
        for (const char *k : KeyNames)
            f << common::settingsKeyField(QString::fromLatin1(k));
        return f;
    }();
    if (line.size() < common::SettingsKeyFieldLength)
        return -1;
    return int(fields.indexOf(line.left(common::SettingsKeyFieldLength)));
}

// A check box takes the whole number the value spells when it is a state the box has (0, 1, 2);
// anything else keeps its previous value.
void setBox(controls::CheckBox *box, const QString &value)
{
    const std::optional<int> v = common::wholeNumber(value);
    if (v && *v >= 0 && *v <= 2)
        box->setValue(*v);
}

// A port or position: the number at the start of the value; a number too large for 32 bits keeps
// the previous value.
void setNumber(int &field, const QString &value)
{
    const std::optional<int> v = common::leadingNumber(value);
    if (!v)
        field = 0;
    else if (*v != INT_MAX && *v != INT_MIN)   // clamped: beyond 32 bits
        field = *v;
}

int fontSizeToHeight(int points) { return points > 10 ? 3405 : 3390; }

void setFontSize(QWidget *w, int points)
{
    if (points <= 0)
        return;
    QFont f = w->font();
    f.setPointSize(points);
    w->setFont(f);
}

}  // namespace

void FrmMain::readSettingsLines(const QStringList &lines)
{
    SettingsForm &s = *client.settings;
    MenuForm &m = *client.menuform;
    auto showArmenu = [&](int n, const QString &text) {
        m.armenu[n]->setText(text);
        m.armenu[n]->setVisible(!text.isEmpty());
    };
    // The reader puts preset 1 and "Auto Respond Off" back; away mode is kept below.
    const int chosen = away == 1 ? m.checkedArmenu() : -1;

    for (const QString &line : lines) {
        const int key = keyOf(line);
        if (key < 0)
            continue;
        const QString value = line.mid(common::SettingsKeyFieldLength);
        switch (key) {
        case MyName:
            friendlyname->setText(platform::cp1252::toUpper(value));
            s.friendlyname->setText(platform::cp1252::toUpper(value));
            break;
        case ListeningPort: setNumber(ListenPort, value); break;
        case SendingPort: setNumber(SendPort, value); break;
        case PlaySound: setBox(s.soundon, value); break;
        case ReplyToAll: setBox(s.replytoall, value); break;
        case ShowOwn: setBox(s.myown, value); break;
        case AutoResponseMsg:
        case AutoResponseMsg1:
        case AutoResponseMsg2: {
            const int n = key - AutoResponseMsg;
            s.ar[n]->setText(value);
            if (n == 0)
                s.autorespond = value;
            showArmenu(n, value);
            break;
        }
        case AutoResponseMsg3: {
            s.ar[3]->setText(value.left(4) == QLatin1String("Forw") ? value : QString());
            const QString item = s.ar[3]->text();
            if (item.isEmpty()) {
                s.setAr3temp(QString());
                m.armenu[3]->setVisible(false);
            } else {
                m.armenu[3]->setText(item);
                s.setAr3temp(item.mid(12));
                m.armenu[3]->setVisible(true);
            }
            break;
        }
        case AutoResponseForward: setBox(s.autoreply, value); break;
        case AutoResponseAllow: {
            setBox(s.autoresmaster, value);
            const bool allow = s.autoresmaster->value() == 1;
            awayEnabled = allow;
            GlyphButton2->setEnabled(allow);
            GlyphButton2->setVisible(allow);
            m.closeall[2]->setEnabled(allow);
            m.checkArmenu(4);
            break;
        }
        case ShowMeInList: setBox(s.showme, value); break;
        case StartWithWindows: setBox(s.autostartup, value); break;
        case MinimizeOnStart: setBox(s.startminimized, value); break;
        case KeepInFront: setBox(s.ontop, value); break;
        case MessageFontSize: {
            // A size the windows cannot show is a value the reader cannot take: the box and every
            // window keep the size they have.
            const std::optional<int> shown = common::messageFontSize(value);
            if (!shown)
                break;
            const int size = *shown;
            s.msgfontsize->setEditText(value);
            setFontSize(messagetext, size);
            s.popupState.fontSize = size;
            client.forBuiltPopups([size](PopupForm &w) { w.setMessageFontSize(size); });
            client.historyfrm->setMessageFontSize(size);
            client.historyfrm->selectit();
            setFontSize(allusers, size);
            setFontSize(List1, size);
            setRecipientListHeight(List1, fontSizeToHeight(List1->font().pointSize()));
            if (client.popuplast.built())
                client.popuplast->Label1_Click();
            break;
        }
        case UserListFont:
            setBox(s.userlistfont, value);
            setFontSize(allusers, s.userlistfont->value() == 0 ? messagetext->font().pointSize() : 7);
            setRecipientListHeight(allusers, fontSizeToHeight(allusers->font().pointSize()));
            break;
        case StartClearUserCache: setBox(s.startclearusers, value); break;
        case ResetPorts: setBox(s.resetports, value); break;
        case EnterSend: setBox(s.entersend, value); break;
        case HideEnterSendTip: setBox(s.hidetip, value); break;
        case WaveFile:
            s.setWavefile(value);
            wavefile = s.wavefile;
            break;
        case WinPosX:
        case WinPosY: {
            const bool x = key == WinPosX;
            if (client.loading->progress() != 15) {
                int edge = x ? Left() : Top();
                setNumber(edge, value);
                x ? setLeft(edge) : setTop(edge);
            }
            if ((x ? Left() : Top()) < 0)
                x ? setLeft(0) : setTop(0);
            break;
        }
        case AutoCheckUsers:
            setBox(s.autocheckusers, value);
            autocheckusers = s.autocheckusers->value() == 1 ? 1 : 0;
            break;
        case UseWatchdog: break;
        }
    }

    // A re-read while away keeps the answer the user chose: its check mark, the banner and what
    // the dispatcher answers stay in step, with the text as now stored. When that answer is gone
    // (emptied, or away answers no longer allowed), away mode ends where the user sees it.
    if (away != 1)
        return;
    if (chosen >= 0 && chosen <= 3 && awayEnabled && !s.ar[chosen]->text().isEmpty()) {
        m.checkArmenu(chosen);
        s.autorespond = s.ar[chosen]->text();
        showAwayAnswer();
    } else {
        endAwayMode();
    }
}

void FrmMain::loadusers_Click()
{
    SettingsForm &s = *client.settings;
    const QString settingsPath = client.path(QStringLiteral("settings.txt"));

    // Every step runs whatever failed before it, and the failures are reported together once all
    // ran, each by its own text: a step that failed before the users file was read (the autostart
    // entry, say) would otherwise leave the list empty, and the next save of the list would drop
    // every stored user.
    QStringList failures;
    int number = 0;   // the first failure's
    auto fail = [&](int n, const QString &text) {
        if (failures.isEmpty())
            number = n;
        failures << text;
    };
    auto step = [&](auto &&f) {
        if (const auto failure = tryStep(f))
            fail(failure->number, failure->text);
    };

    std::optional<QStringList> lines;
    if (QFile::exists(settingsPath)) {
        s.watchdog->setValue(0);
        lines = client.p.files.readLines(settingsPath);
        if (!lines)
            fail(errnum::PathFileAccess, QStringLiteral("Cannot read ") + settingsPath);
    }
    if (lines)
        readSettingsLines(*lines);

    // Sound file: the default beside the program when none is set or the file is gone.
    const QString defaultWave = client.path(QStringLiteral("tavix.wav"));
    if (s.wavefile.isEmpty()) {
        s.setWavefile(defaultWave);
        wavefile = defaultWave;
    }
    if (!QFile::exists(s.wavefile)) {
        s.setWavefile(defaultWave);
        wavefile = defaultWave;
    }

    // Send-key hint.
    entlabel1->setVisible(s.hidetip->value() != 1);
    entlabel2->setVisible(s.hidetip->value() != 1);
    entersend = s.entersend->value();
    if (entersend == 1) {
        entlabel1->setText(QStringLiteral("Press Enter to Send"));
        entlabel2->setText(QStringLiteral("Ctrl+Enter for new line"));
    } else {
        entlabel2->clear();
        entlabel1->setText(QStringLiteral("Press Ctrl+Enter to Send"));
    }

    step([&] { autostartUpkeep(); });

    s.popupState.onTop = s.ontop->value() == 1 ? 1 : 0;
    client.forBuiltPopups([&s](PopupForm &w) { s.ontop->value() == 1 ? w.ontop_Click() : w.ontopoff_Click(); });

    if (ListenPort == SendPort) {
        ListenPort = 4111;
        SendPort = 4112;
    }

    userlist.clear();
    user = ownAddressFromEnvironment();

    // A reset that cannot be written leaves the stored users in the file: they are read below, and
    // the reset is tried again at the next read.
    const QString usersPath = client.path(QStringLiteral("users.txt"));
    if (s.startclearusers->value() == 1 && cachecleared == 0)
        step([&] {
            writeClientFile(usersPath, {ownUsersLine()});
            cachecleared = 1;
        });

    storedOwnEntry.clear();
    if (QFile::exists(usersPath)) {
        const std::optional<QStringList> users = client.p.files.readLines(usersPath);
        if (!users)
            fail(errnum::PathFileAccess, QStringLiteral("Cannot read ") + usersPath);
        readUsersLines(users.value_or(QStringList()));
    }
    if (!failures.isEmpty())
        throw ClientError(number, failures.join(QStringLiteral("\r\n")));
}

void FrmMain::readUsersLines(const QStringList &lines)
{
    const QString own = user + QStringLiteral("=");
    for (const QString &line : lines) {
        if (line == QLatin1String("[ALL]=ALL"))
            continue;
        const QString entry = platform::cp1252::toUpper(line);
        controls::addSorted(userlist, entry);
        if (entry.startsWith(own))
            storedOwnEntry = entry;
    }
}

bool FrmMain::keepsStoredOwnEntry() const
{
    // Without a readable settings file the display name is not known: the own line as stored is
    // kept rather than written with an empty name.
    return !storedOwnEntry.isEmpty() && client.p.files.isHeld(client.path(QStringLiteral("settings.txt")));
}

QString FrmMain::ownUsersLine() const
{
    if (keepsStoredOwnEntry())
        return storedOwnEntry;
    return platform::cp1252::toUpper(user + QStringLiteral("=") + friendlyname->text());
}

QStringList FrmMain::usersLines() const
{
    const QString own = user + QStringLiteral("=");
    const bool keepOwn = keepsStoredOwnEntry();
    QStringList out;
    for (const QString &entry : std::as_const(userlist)) {
        if (entry.left(5) == QLatin1String("[ALL]"))
            continue;
        out << (keepOwn && entry.startsWith(own) ? storedOwnEntry : platform::cp1252::toUpper(entry));
    }
    return out;
}

QStringList FrmMain::settingsLines() const
{
    const SettingsForm &s = *client.settings;
    auto line = [](const char *key, const QString &value) {
        return common::settingsKeyLine(QString::fromLatin1(key), value);
    };
    auto box = [](const controls::CheckBox *b) { return QString::number(b->value()); };

    QStringList out;
    out << common::settingsHeaderLine() << QStringLiteral("Settings file");
    out << line("MY NAME", friendlyname->text()) << line("LISTENINGPORT", QString::number(ListenPort))
        << line("SENDINGPORT", QString::number(SendPort))
        << line("PLAYSOUND", (Check2 == 1 ? QStringLiteral("1") : QStringLiteral("0")))
        << line("REPLYTOALL", box(s.replytoall)) << line("SHOWOWN", box(s.myown))
        << line("AUTORESPONSEMSG", s.ar[0]->text()) << line("AUTORESPONSEMSG1", s.ar[1]->text())
        << line("AUTORESPONSEMSG2", s.ar[2]->text()) << line("AUTORESPONSEMSG3", s.ar[3]->text())
        << line("AUTORESPONSEFORWARD", box(s.autoreply)) << line("AUTORESPONSEALLOW", box(s.autoresmaster))
        << line("SHOWMEINLIST", box(s.showme)) << line("STARTWITHWINDOWS", box(s.autostartup))
        << line("MINIMIZEONSTART", box(s.startminimized)) << line("KEEPINFRONT", box(s.ontop))
        << line("MESSAGEFONTSIZE", s.msgfontsize->currentText()) << line("USERLISTFONT", box(s.userlistfont))
        << line("STARTCLEARUSERCACHE", box(s.startclearusers)) << line("RESETPORTS", box(s.resetports))
        << line("ENTERSEND", box(s.entersend)) << line("HIDEENTERSENDTIP", box(s.hidetip))
        << line("WAVEFILE", s.wavefile);
    out << line("WINPOSX", QString::number(Left())) << line("WINPOSY", QString::number(Top()))
        << line("AUTOCHECKUSERS", box(s.autocheckusers)) << QStringLiteral("End");
    return out;
}

void FrmMain::writeClientFile(const QString &path, const QStringList &lines)
{
    QString error;
    if (client.p.files.writeLines(path, lines, &error))
        return;
    // A file held because it could not be read is refused by a text that names it already.
    if (!client.p.files.isHeld(path))
        error = QStringLiteral("Cannot save ") + path + QStringLiteral(": ") + error;
    throw ClientError(errnum::PathFileAccess, error);
}

void FrmMain::writeSettings(const QStringList &lines)
{
    writeClientFile(client.path(QStringLiteral("settings.txt")), lines);
}

void FrmMain::saveallsettings_Click()
{
    SettingsForm &s = *client.settings;
    writeSettings(settingsLines());
    wavefile = s.wavefile;
    entersend = s.entersend->value();

    if (s.autocheckusers->value() == 1) {
        autocheckusers = 1;
        usercount = QStringLiteral("0");
    } else {
        autocheckusers = 0;
    }
    const bool allow = s.autoresmaster->value() == 1;
    awayEnabled = allow;
    client.menuform->closeall[2]->setEnabled(allow);

    autostartUpkeep();
    KillProcess(QStringLiteral("tavixwatchdog.exe"));
}

void FrmMain::saveNameAndPorts()
{
    // The preferences keep their saved values: edits not yet saved in the preferences window must
    // still go with its Cancel. The window position is the main window's own, like the name.
    const QString path = client.path(QStringLiteral("settings.txt"));
    std::optional<QStringList> saved;
    if (QFile::exists(path)) {
        saved = client.p.files.readLines(path);
        if (!saved)
            throw ClientError(errnum::PathFileAccess, QStringLiteral("Cannot read ") + path);
    }
    const common::SettingsFile file = common::SettingsFile::fromLines(saved.value_or(QStringList()));
    QStringList out = settingsLines();
    for (QString &line : out) {
        const int key = keyOf(line);
        if (key < 0 || key == MyName || key == ListeningPort || key == SendingPort || key == WinPosX ||
            key == WinPosY)
            continue;
        const QString name = QString::fromLatin1(KeyNames[key]);
        if (const std::optional<QString> value = file.value(name))
            line = common::settingsKeyLine(name, *value);
    }
    writeSettings(out);
    KillProcess(QStringLiteral("tavixwatchdog.exe"));
}

namespace {

struct UsersSave {
    std::optional<StepFailure> users, settings;
};

// The two writes of saveusers_Click: the settings are saved also when the users file cannot be.
UsersSave saveUsersAndSettings(FrmMain &m)
{
    UsersSave save;
    save.users = tryStep([&] { m.writeClientFile(m.client.path(QStringLiteral("users.txt")), m.usersLines()); });
    save.settings = tryStep([&] { m.saveallsettings_Click(); });
    return save;
}

// One failure for the box: the first one's number, each failure's text on a line of its own.
StepFailure joined(const std::optional<StepFailure> &first, const std::optional<StepFailure> &second)
{
    if (!first)
        return *second;
    StepFailure f = *first;
    if (second)
        f.text += QStringLiteral("\r\n") + second->text;
    return f;
}

}  // namespace

void FrmMain::saveusers_Click()
{
    const UsersSave save = saveUsersAndSettings(*this);
    if (!save.users && !save.settings)
        return;
    const StepFailure failure = joined(save.users, save.settings);
    throw ClientError(failure.number, failure.text);
}

void FrmMain::saveDirectory()
{
    const UsersSave save = saveUsersAndSettings(*this);
    if (save.settings)
        qWarning("Saving the settings failed: %s", qPrintable(save.settings->text));
    if (!save.users) {
        directorySaveFailureTold = false;
        return;
    }
    qWarning("Saving the known users failed: %s", qPrintable(save.users->text));
    if (directorySaveFailureTold || client.menuform->ended)
        return;
    directorySaveFailureTold = true;
    const StepFailure failure = joined(save.users, save.settings);
    // Inside a window that holds the guard already (the Tools menu's), the box leaves it to that window.
    if (boxopen == 1)
        client.msgBox(common::errorBoxText(failure.number, failure.text));
    else
        showGeneralError(failure.number, failure.text);
}

void FrmMain::KillProcess(const QString &name)
{
    if (name.isEmpty())
        return;
    client.p.processes->terminateAll(name);
}

QString FrmMain::autostartCommand() const
{
    return QStringLiteral("\"") + client.path(Client::exeFileName()) + QStringLiteral("\" /m");
}

void FrmMain::autostartUpkeep()
{
    cRegistry reg(*client.p.registry, Client::exeFileName(), client.p.env);
    reg.ClassKey(platform::reg::CurrentUser);
    reg.SectionKey(platform::reg::RunKey);
    reg.ValueType(platform::reg::Sz);
    reg.ValueKey(QStringLiteral("Tavix IM AutoStart"));
    const QString current = reg.Value().toText();
    // A greyed box (2) leaves the entry as it is.
    const int wanted = client.settings->autostartup->value();
    if (wanted == 1) {
        if (current.isEmpty())
            reg.Value(RegistryValue(autostartCommand()));
    } else if (wanted == 0 && !current.isEmpty()) {
        reg.DeleteValue();
    }
}
