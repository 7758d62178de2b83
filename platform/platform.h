#pragma once
// Every platform service a program uses, bundled so that a program object can be built either on
// the real services or on test doubles.
#include "platform/appsettings.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/http.h"
#include "platform/processes.h"
#include "platform/registrystore.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "platform/textfile.h"
#include "platform/tray.h"
#include "platform/udpsocket.h"

#include <functional>
#include <memory>

namespace platform {

struct Platform {
    QString programFolder;     // where the program's files live (the executable's folder)
    Environment env;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<Network> network;
    std::unique_ptr<Processes> processes;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<AppSettings> appSettings;
    std::unique_ptr<RegistryStore> registry;
    std::unique_ptr<Sound> sound;
    std::unique_ptr<Http> http;
    std::unique_ptr<Clipboard> clipboard;
    std::function<std::unique_ptr<TrayIcon>()> makeTrayIcon;
    QString lockFolder;        // for SingleInstance; empty = the user's runtime folder
    textfile::ReadGuard files; // the files this run could not read, which it must not overwrite

    // The real services; programFolder empty = the executable's folder.
    static std::unique_ptr<Platform> real(const QString &programFolder = QString());
};

}  // namespace platform
