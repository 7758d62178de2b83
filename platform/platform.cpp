/*
 * Assembles the production platform: every service is created with its real implementation, and
 * the program folder comes from the caller or, when that is empty, from the running executable's
 * location.
 */
#include "platform/platform.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

namespace {

// With the application object, its directory path is used. Before it exists, the canonical folder
// of the file that /proc/self/exe links to is used.
QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists the kernel still knows the executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace

std::unique_ptr<Platform> Platform::real(const QString &programFolder)
{
    auto p = std::make_unique<Platform>();
    p->programFolder = programFolder.isEmpty() ? executableFolder() : programFolder;
    p->clock = std::make_unique<Clock>();
    p->dialogs = std::make_unique<QtDialogs>();
    p->network = std::make_unique<RealNetwork>();
    p->processes = std::make_unique<Processes>();
    p->shell = std::make_unique<Shell>();
    p->appSettings = std::make_unique<AppSettings>();
    p->registry = std::make_unique<FileRegistryStore>();
    p->sound = std::make_unique<Sound>();
    p->http = std::make_unique<Http>();
    p->clipboard = std::make_unique<Clipboard>();
    // A factory rather than an icon, so each call makes a new tray icon.
    p->makeTrayIcon = [] { return std::unique_ptr<TrayIcon>(std::make_unique<SystemTrayIcon>()); };
    return p;
}

}  // namespace platform
