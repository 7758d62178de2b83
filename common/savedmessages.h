#pragma once
// The folder for saved messages and exported logs, shared by the client's message and log windows
// and the log viewer: "tavixmessages" under the user's profile (USERPROFILE, else HOME).
//
// It lies in "Documents" when "users" stands in the lower-cased profile path at any place after its
// first character, else in "My Documents". The rule is applied literally on Linux as well, so that
// the files land where the rule says: /home/ann gives /home/ann/My Documents/tavixmessages, while
// /Users/ann or /srv/users/ann gives .../Documents/tavixmessages.
#include <QString>

namespace platform {
class Environment;
}

namespace common {

// The folder for a given profile path, not created; empty when the profile is empty.
QString savedMessagesFolderFor(const QString &profile);

// The folder for the user of `env`, not created.
QString savedMessagesFolder(const platform::Environment &env);

// The folder, created with any missing parent when it does not exist yet (a profile on Linux has no
// "My Documents" of its own). Empty when there is no profile or the folder cannot be made, for
// instance because a file stands in its place.
QString makeSavedMessagesFolder(const platform::Environment &env);

// What a box says when the desktop has no program to open a saved file or the folder with: the
// file (or folder) is there, so its name is given rather than a failure to create it.
QString cannotOpenFileText(const QString &path);
QString cannotOpenFolderText(const QString &folder);

}  // namespace common
