#pragma once
// Saved text files of the message and log windows: new files in the saved-messages folder,
// named by the time of saving, opened in the user's text editor.
#include "platform/dialogs.h"

#include <QString>
#include <functional>

class Client;

namespace savedfile {

// The line of 60 hyphens that frames a saved file's parts.
QString rule();

// Peer text made into one safe file-name component: "/", "\", NUL and other control characters
// become "_", and it is cut to maxLength characters.
QString safeComponent(const QString &text, int maxLength = 64);

// Writes a new file folder + "/" + base + ".txt"; when that exists, base + "-2.txt", "-3.txt" and
// so on: a saved file never replaces another. content(path) gives the file's text for the path
// chosen (a saved file names its own path). Gives the path written, or an empty text (and
// *error) when nothing could be written or the name would lead out of the folder.
QString writeNew(const QString &folder, const QString &base, const std::function<QString(const QString &)> &content,
                 QString *error = nullptr);

// Writes a new saved file in the saved-messages folder (created when missing) and opens it in the
// user's text editor. When it cannot be written the box "Cannot create file" is shown, when it
// cannot be opened a box names the saved file; both under the modal guard, and the dispatcher
// goes on afterwards when datagrams wait. Gives the path written, or empty when none was.
QString saveAndOpen(Client &client, const QString &base, const std::function<QString(const QString &)> &content);

// A box under the modal guard; afterwards the dispatcher goes on when datagrams wait.
void guardedBox(Client &client, const QString &text, int icon = platform::NoIcon);

// The box "Cannot create file" under the modal guard.
void cannotCreateFile(Client &client);

}  // namespace savedfile
