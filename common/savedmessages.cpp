/*
 * Works out the saved-messages folder from the profile path of a platform::Environment and creates
 * it on request. It also words the two boxes shown when a saved file or the folder cannot be
 * opened.
 */
#include "common/savedmessages.h"

#include "platform/environment.h"

#include <QDir>
#include <QFileInfo>

namespace common {

QString savedMessagesFolderFor(const QString &profile)
{
    if (profile.isEmpty())
        return {};
    // The search starts at index 1, so a match at the very start is ignored: "users/ann" does not
    // count, but "C:\Users\ann" (found at 3) does. Lower-casing makes the match case-blind.
    const bool usersAfterFirst = profile.toLower().indexOf(QLatin1String("users"), 1) >= 1;
    const QString documents =
        usersAfterFirst ? QStringLiteral("Documents") : QStringLiteral("My Documents");
    // cleanPath removes doubled separators, so a profile ending in a slash adds no empty
    // component: "/home/ann/" gives "/home/ann/My Documents/tavixmessages".
    return QDir::cleanPath(profile + QLatin1Char('/') + documents
                           + QLatin1String("/tavixmessages"));
}

QString savedMessagesFolder(const platform::Environment &env)
{
    return savedMessagesFolderFor(env.userProfile());
}

QString makeSavedMessagesFolder(const platform::Environment &env)
{
    const QString folder = savedMessagesFolder(env);
    if (folder.isEmpty())
        return {};
    // The isDir check makes sure the path is a folder, not some other entry, before it is
    // returned.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return {};
    return folder;
}

QString cannotOpenFileText(const QString &path)
{
    return QStringLiteral("The file was saved but could not be opened:\r\n") + path;
}

QString cannotOpenFolderText(const QString &folder)
{
    return QStringLiteral("The folder could not be opened:\r\n") + folder;
}

}  // namespace common
