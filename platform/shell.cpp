#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

namespace {

// The address as a web URL, or an invalid URL when it is anything else. Addresses may come from
// downloaded pages, so only web schemes are handed on: a file: or custom-scheme URL given to the
// desktop's opener could start a program.
QUrl webUrl(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    // "www.example.com/page" is a web address without its scheme.
    const QUrl url = text.contains(QLatin1String("://")) ? QUrl(text, QUrl::TolerantMode)
                                                         : QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    return url;
}

}  // namespace

bool isWebAddress(const QString &address)
{
    return webUrl(address).isValid();
}

bool Shell::openUrl(const QString &url)
{
    const QUrl web = webUrl(url);
    if (!web.isValid())
        return false;
    return QDesktopServices::openUrl(web);
}

bool Shell::openFile(const QString &path)
{
    // The desktop opens a text file with the user's text editor.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool Shell::openFolder(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

namespace {
const char *const ShowStateVariable = "TAVIX_SHOW_STATE";
}

bool startedMinimized()
{
    const QByteArray state = qgetenv(ShowStateVariable);
    qunsetenv(ShowStateVariable);
    return state == "minimised";
}

bool Shell::startProgram(const QString &path, const QStringList &args, ShowState show)
{
    if (path.isEmpty())
        return false;
    // Only an existing file is started, by its full path, so nothing is looked up in PATH. A
    // name given with ".exe" stands for the program of the same name without it.
    QFileInfo info(path);
    if (!info.isFile() && path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        info = QFileInfo(path.chopped(4));
    if (!info.isFile() || !info.isExecutable())
        return false;
    // Program and arguments go to exec() as they are: no shell ever parses them.
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setArguments(args);
    process.setWorkingDirectory(info.absolutePath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(ShowStateVariable));
    if (show == ShowState::Minimized)
        env.insert(QString::fromLatin1(ShowStateVariable), QStringLiteral("minimised"));
    process.setProcessEnvironment(env);
    return process.startDetached();
}

}  // namespace platform
