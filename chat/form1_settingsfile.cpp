// The chat program's own settings file, chatsettings.txt beside the program: created with
// defaults when missing, read at start-up, rewritten whole at every change and every orderly end.
#include "chat/form1.h"

#include "chat/chat.h"
#include "chat/chatprotocol.h"
#include "chat/failure.h"
#include "common/settingsfile.h"
#include "common/settingskey.h"
#include "common/text.h"
#include "platform/textfile.h"

#include <QFileInfo>

namespace {

QString keyLine(const char *key, const QString &value)
{
    return common::settingsKeyLine(QString::fromLatin1(key), value);
}

QString keyField(const char *key)
{
    return common::settingsKeyField(QString::fromLatin1(key));
}

// A check box takes the whole number the value spells: 0, 1 or 2 (greyed).
void setBoxValue(QCheckBox *box, const QString &value)
{
    const std::optional<int> n = common::wholeNumber(value);
    if (!n)
        throw ChatError(chaterr::TypeMismatch, QStringLiteral("Type mismatch"));
    if (*n < 0 || *n > 2)
        throw ChatError(chaterr::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    box->setTristate(*n == 2);
    box->setCheckState(*n == 0 ? Qt::Unchecked : *n == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

int boxValue(const QCheckBox *box)
{
    return box->checkState() == Qt::Unchecked ? 0 : box->checkState() == Qt::Checked ? 1 : 2;
}

// A port as the file gives it: its leading number; one that no socket can use counts as missing.
int portValue(const QString &value)
{
    const int n = common::val(value);
    return n >= 1 && n <= 65535 ? n : 0;
}

void write(const platform::textfile::ReadGuard &files, const QString &path, const QStringList &lines)
{
    QString error;
    if (!files.writeLines(path, lines, &error))
        throw ChatError(chaterr::PathFileAccess, error.isEmpty() ? QStringLiteral("Path/File access error") : error);
}

}  // namespace

void Form1::setListeningPort(int port)
{
    DiscoveryPort = port;
    ResponsePort1 = port;
}

void Form1::setSendingPort(int port)
{
    DiscoveryPort1 = port;
    ResponsePort = port;
}

void Form1::loadlocalsettings_Click()
{
    // Every statement that fails is reported and reading goes on with the next.
    auto step = [this](auto &&f) {
        if (const auto failure = tryChatStep(f))
            chat.showError(failure->number, failure->text);
    };
    DiscoveryPort = ResponsePort = DiscoveryPort1 = ResponsePort1 = 0;
    const QString path = chat.path(SettingsFileName);

    if (!QFileInfo::exists(path)) {
        step([&] {
            write(chat.p.files, path, {keyLine("SOUNDON", QStringLiteral("1")), keyLine("AUTOPOPUP", QStringLiteral("1")),
                         keyLine("CHATLISTENINGPORT", QString::number(DefaultListeningPort)),
                         keyLine("CHATSENDINGPORT", QString::number(DefaultSendingPort))});
        });
    }

    const common::SettingsFile file = common::SettingsFile::read(chat.p.programFolder, SettingsFileName);
    // A file that cannot be read is not overwritten by this run (its saves are refused).
    chat.p.files.noteRead(path, file.status() != common::SettingsFile::Status::Unreadable);
    if (file.status() == common::SettingsFile::Status::Unreadable)
        chat.showError(chaterr::PathFileAccess, QStringLiteral("Path/File access error"));
    readLocalSettingsLines(file.lines());

    if (DiscoveryPort == 0 || ResponsePort == 0 || DiscoveryPort1 == 0 || ResponsePort1 == 0) {
        setListeningPort(DefaultListeningPort);
        setSendingPort(DefaultSendingPort);
        SAVELOCALSETTINGS_Click();
    }
    if (DiscoveryPort == DiscoveryPort1) {
        chat.msgBox(QStringLiteral("Port Number conflict.\r\n\r\nPorts set to defaults"));
        setListeningPort(DefaultListeningPort);
        setSendingPort(DefaultSendingPort);
        SAVELOCALSETTINGS_Click();
    }
}

void Form1::readLocalSettingsLines(const QStringList &lines)
{
    // Every statement that fails is reported and reading goes on with the next.
    auto step = [this](auto &&f) {
        if (const auto failure = tryChatStep(f))
            chat.showError(failure->number, failure->text);
    };
    for (const QString &line : lines) {
        if (line.size() <= common::SettingsKeyFieldLength)
            continue;
        const QString key = line.left(common::SettingsKeyFieldLength);
        const QString value = line.mid(common::SettingsKeyFieldLength);
        step([&] {
            if (key == keyField("MYNAME")) {
                // A name the name box would refuse counts as none: it is asked for, and the
                // file is not written with it again.
                setName(chatproto::nameRefusal(value).isEmpty() ? value : QString());
            } else if (key == keyField("SOUNDON")) {
                setBoxValue(Check1, value);
            } else if (key == keyField("AUTOPOPUP")) {
                setBoxValue(Check2, value);
            } else if (key == keyField("TOP")) {
                setTop(common::val(value));
            } else if (key == keyField("LEFT")) {
                setLeft(common::val(value));
            } else if (key == keyField("CHATLISTENINGPORT")) {
                setListeningPort(portValue(value));
            } else if (key == keyField("CHATSENDINGPORT")) {
                setSendingPort(portValue(value));
            }
        });
    }
}

void Form1::SAVELOCALSETTINGS_Click()
{
    // A file that cannot be written is reported; the program goes on with what it holds.
    if (const auto failure = writeLocalSettings())
        chat.showError(failure->number, failure->text);
}

std::optional<ChatFailure> Form1::writeLocalSettings()
{
    if (DiscoveryPort == 0 || ResponsePort == 0 || DiscoveryPort1 == 0 || ResponsePort1 == 0) {
        setListeningPort(DefaultListeningPort);
        setSendingPort(DefaultSendingPort);
    }
    return tryChatStep([&] { write(chat.p.files, chat.path(SettingsFileName), localSettingsLines()); });
}

QStringList Form1::localSettingsLines() const
{
    return {
        keyLine("SOUNDON", QString::number(boxValue(Check1))),
        keyLine("AUTOPOPUP", QString::number(boxValue(Check2))),
        keyLine("TOP", QString::number(Top())),
        keyLine("LEFT", QString::number(Left())),
        keyLine("MYNAME", myname),
        keyLine("CHATLISTENINGPORT", QString::number(ResponsePort1)),
        keyLine("CHATSENDINGPORT", QString::number(ResponsePort)),
    };
}
