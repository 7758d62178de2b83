#pragma once
// The programs' versions, the message a second copy shows and the settings file's header line.
#include <QString>

namespace common {

struct Version {
    int major = 0;
    int minor = 0;
    int revision = 0;

    // "major.minor.revision", each a decimal number.
    QString text() const;
};

enum class Program {
    Client,     // tavixim
    Transfer,   // cfgferry
    LogViewer,  // tavixlogviewer
    Chat,       // tavixchat
};

// Client 1.5.3 and transfer utility 1.5.1; the log viewer and the chat program ship with the
// client's version.
Version programVersion(Program program);

// What a second copy shows before it ends: the program's name and version, CR LF and
// "is already running." (the client and the transfer utility put five blanks before it).
QString alreadyRunningMessage(Program program);

// "Tavix Instant Messaging v" + major.minor.revision; the client's version by default.
QString settingsHeaderLine(const Version &version = programVersion(Program::Client));

}  // namespace common
