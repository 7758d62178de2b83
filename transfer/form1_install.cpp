// Installing received configuration: checks, the three questions, backups, rewrites, the client.
#include "common/settingsfile.h"
#include "common/settingskey.h"
#include "common/text.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "transfer/ferry.h"
#include "transfer/form1.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace transfer;

namespace {

const QString crlf = QStringLiteral("\r\n");
const QString upgradeLines = QStringLiteral("This utility is for TVX version 1.5 +\r\n  Please upgrade.");

// Names what was saved, for the closing box. The caller reaches it only when at least one flag is
// true, so the last return covers the groups-only case. For example, buttons false with settings
// and groups true gives "Settings and Group configuration".
QString summaryOf(bool buttons, bool settings, bool groups)
{
    if (buttons && settings && groups)
        return QStringLiteral("Button configuration, Settings and Group configuration");
    if (settings && groups)
        return QStringLiteral("Settings and Group configuration");
    if (buttons && groups)
        return QStringLiteral("Button and Group configuration");
    if (buttons && settings)
        return QStringLiteral("Button configuration and Settings");
    if (buttons)
        return QStringLiteral("Button configuration");
    if (settings)
        return QStringLiteral("Settings");
    return QStringLiteral("Group configuration");
}

// The received WAVEFILE line, or the receiver's own when the received one names no sound file
// on this machine.
QString waveLine(const QString &received, const QString &own)
{
    const QString value = common::settingsKeyValue(received, u"WAVEFILE").value_or(QString());
    const QFileInfo f(value);
    // A relative path, a missing file or a directory counts as no sound file. All three tests must
    // pass before the sender's line is kept as it came.
    if (!value.isEmpty() && f.isAbsolute() && f.isFile())
        return received;
    return common::settingsKeyField(u"WAVEFILE") + own;
}

}  // namespace

void Form1::Command3_Click()
{
    // Datagrams arriving under the boxes below do not change what is installed.
    const QStringList items = ReceivedConfigList;
    const QString from = receivedFrom;
    if (items.isEmpty()) {
        stopInstall();   // nothing to install
        return;
    }
    version = items[0].left(4);
    // OtherVersion and OldSettings only hide Cancel and leave the window as it is. TooFewItems and
    // ReceptionError also go idle and empty the progress bar through stopInstall.
    switch (check(items)) {
    case Verdict::Sound:
        break;
    case Verdict::TooFewItems:
        // Complete but far too short: the wait has ended, so the user is told.
        ferry.msgBox(QStringLiteral("Data reception error. Please try again."));
        stopInstall();
        return;
    case Verdict::OtherVersion:
        ferry.msgBox(QStringLiteral("Not a valid TVX version 1.5 file") + crlf + upgradeLines);
        cancelbtn->hide();
        return;
    case Verdict::OldSettings:
        ferry.msgBox(QStringLiteral("Data reception error.") + crlf + upgradeLines);
        cancelbtn->hide();
        return;
    case Verdict::ReceptionError:
        ferry.msgBox(QStringLiteral("Data reception error. Please try again."));
        stopInstall();
        return;
    }

    bool buttons = false, settingsWritten = false, groups = false;
    // The sender is shown by its proper-cased name item. Its network address follows in
    // parentheses only when one was recorded.
    const QString sender = common::properCase(items[NameIndex]) + (from.isEmpty() ? QString() : QStringLiteral(" (") + from + u')');
    if (ferry.msgBox(QStringLiteral("Configuration data received from ") + sender + crlf + crlf
                         + QStringLiteral("Do you want to overwrite your Button Configuration?"),
                     platform::YesNo)
        == platform::Yes) {
        // Each Yes waits for the client to close before writing. Cancel there abandons the rest of
        // the install, including questions not yet asked. Files already replaced stay replaced.
        if (!WaitClientClosed())
            return;
        // The buttons block runs from FirstButtonIndex through LastButtonIndex inclusive, hence
        // the +1 in the count.
        buttons = replaceFile(QStringLiteral("buttons.txt"), QStringLiteral("buttons_copy.txt"),
                              items.mid(FirstButtonIndex, LastButtonIndex - FirstButtonIndex + 1));
    }
    if (ferry.msgBox(QStringLiteral("Do you want to overwrite your Settings Configuration?"), platform::YesNo) == platform::Yes) {
        if (!WaitClientClosed())
            return;
        // The settings file is rebuilt as two header lines and the receiver's own name in upper
        // case, so the sender's name is never installed. Then come the received items from
        // FirstSettingIndex up to but not including LastSettingIndex, the WAVEFILE line built from
        // item LastSettingIndex, and an empty last line.
        QStringList lines{QStringLiteral("Tavix Instant Messaging v1.5.0"), QStringLiteral("Settings file"),
                          common::settingsKeyField(common::MyNameKey) + platform::cp1252::toUpper(settings.myname)};
        lines << items.mid(FirstSettingIndex, LastSettingIndex - FirstSettingIndex);
        lines << waveLine(items[LastSettingIndex], settings.wavefile) << QString();
        settingsWritten = replaceFile(common::SettingsFileName.toString(), QStringLiteral("settings_copy.txt"), lines);
    }
    if (ferry.msgBox(QStringLiteral("Do you want to overwrite your Groups Configuration?"), platform::YesNo) == platform::Yes) {
        if (!WaitClientClosed())
            return;
        // The groups block runs from FirstGroupIndex to the second-to-last item, so the final item
        // is left out. With 20 items and FirstGroupIndex 12, mid(12, 7) takes items 12 to 18.
        groups = replaceFile(QStringLiteral("groups.txt"), QStringLiteral("groups_copy.txt"),
                             items.mid(FirstGroupIndex, items.size() - 1 - FirstGroupIndex));
    }
    if (!buttons && !settingsWritten && !groups) {
        stopInstall();   // nothing saved (every answer No, or every write failed): no summary
        return;
    }

    const QString s = summaryOf(buttons, settingsWritten, groups);
    cancelbtn->hide();
    // wasopen is set only when a wait actually saw the client running, so only then is it
    // restarted.
    if (wasopen == 1) {
        ferry.msgBox(s + QStringLiteral(" saved.") + crlf + crlf + QStringLiteral("Tavix IM will now be restarted."));
        const QString client = ferry.path(Ferry::clientExeName());
        // When the client file is not found, no restart happens and the window goes idle like a
        // normal finish.
        if (QFileInfo(client).isFile()) {
            ferry.p.shell->startProgram(client);
            ferry.endProgram();
            return;
        }
    } else {
        ferry.msgBox(s + crlf + QStringLiteral("saved.") + crlf + crlf + QStringLiteral("New Settings will take effect when")
                     + crlf + QStringLiteral("Tavix IM is started."));
    }
    goIdle();
}

void Form1::stopInstall()
{
    goIdle();
    cancelbtn->hide();
    ProgressBar1->setValue(0);
}

// The scan is repeated after every OK, so the user can close the client and press OK to go on.
// Cancel also drops the received data, so nothing can be installed until a sender completes again.
bool Form1::WaitClientClosed()
{
    KillProcess(Ferry::clientExeName());
    while (tavixopen == 1) {
        wasopen = 1;
        if (ferry.msgBox(QStringLiteral("Tavix IM is running. please close it before continuing ..."), platform::OKCancel)
            == platform::Cancel) {
            ReceivedConfigList.clear();
            receivedFrom.clear();
            stopInstall();
            return false;
        }
        KillProcess(Ferry::clientExeName());
    }
    return true;
}

// A running program whose file name ends with the name, ignoring case and a ".exe" on either
// side, counts: the client may have been renamed with a prefix.
void Form1::KillProcess(const QString &name)
{
    // The flag is reset first, so an empty name or a scan that matches nothing leaves it 0.
    tavixopen = 0;
    // Example: the wanted name "client.exe" becomes "client". A running "myclient.EXE" becomes
    // "myclient", which ends with "client" ignoring case, so it counts.
    const auto bare = [](QString n) { return n.endsWith(u".exe", Qt::CaseInsensitive) ? n.chopped(4) : n; };
    const QString wanted = bare(name);
    // An empty name would match every process, since every text ends with the empty text, so the
    // scan is skipped.
    if (wanted.isEmpty())
        return;
    for (const platform::ProcessInfo &proc : ferry.p.processes->list())
        if (bare(proc.exeName).endsWith(wanted, Qt::CaseInsensitive))
            tavixopen = 1;
}

// The original is copied to the backup first (a missing original has nothing to back up); the
// file is then replaced atomically. A failure names the file and leaves it as it was.
bool Form1::replaceFile(const QString &fileName, const QString &backupName, const QStringList &lines)
{
    const QString path = ferry.path(fileName);
    QString error;
    if (QFileInfo::exists(path)) {
        const std::optional<QString> old = platform::textfile::readAll(path);
        if (!old) {
            ferry.msgBox(QStringLiteral("Cannot back up ") + fileName + QStringLiteral(": it cannot be read.") + crlf
                             + fileName + QStringLiteral(" was not changed."),
                         platform::OKOnly, platform::Exclamation);
            return false;
        }
        // The backup is written in full before the original is touched. A failed backup therefore
        // returns before any rewrite.
        if (!platform::textfile::writeAll(ferry.path(backupName), *old, &error)) {
            ferry.msgBox(QStringLiteral("Cannot write the backup ") + backupName + QStringLiteral(": ") + error + crlf
                             + fileName + QStringLiteral(" was not changed."),
                         platform::OKOnly, platform::Exclamation);
            return false;
        }
    }
    if (!platform::textfile::writeLines(path, lines, &error)) {
        ferry.msgBox(QStringLiteral("Cannot write ") + fileName + QStringLiteral(": ") + error, platform::OKOnly,
                     platform::Exclamation);
        return false;
    }
    return true;
}
