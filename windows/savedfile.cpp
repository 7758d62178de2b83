/*
 * Makes the saved text files of the message and log windows. Peer text becomes a file-name
 * component, each save makes a new file and never replaces one, and the result is opened in the
 * user's editor. saveAndOpen runs the steps in order: it makes the saved-messages folder, then
 * writeNew tries numbered names, then the shell opens the file. Each failure ends in a box under
 * the modal guard, set up by guardedBox.
 */
#include "windows/savedfile.h"

#include "common/savedmessages.h"
#include "core/client.h"
#include "core/frmmain.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>

namespace savedfile {

QString rule()
{
    // Sixty hyphens in a row, built fresh on each call.
    return QString(60, QLatin1Char('-'));
}

QString safeComponent(const QString &text, int maxLength)
{
    // The text is cut before the characters are replaced, so the result is never longer than
    // maxLength.
    QString out = text.left(maxLength);
    for (QChar &ch : out) {
        const char16_t u = ch.unicode();
        // Slashes, codes below 0x20 and the range 0x7F..0x9F become "_"; for example, "a/b"
        // followed by a tab and "c" gives "a_b_c". Every other character stays as it is.
        if (u == u'/' || u == u'\\' || u < 0x20 || (u >= 0x7F && u < 0xA0))
            ch = QLatin1Char('_');
    }
    return out;
}

QString writeNew(const QString &folder, const QString &base, const std::function<QString(const QString &)> &content,
                 QString *error)
{
    // The folder is made absolute and cleaned so that it can be compared with
    // QFileInfo::absolutePath of each candidate below.
    const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // At most 1000 names are tried: "base.txt", then "base-2.txt" up to "base-1000.txt".
    for (int n = 1; n <= 1000; ++n) {
        const QString name = base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".txt");
        const QString path = QDir(dir).filePath(name);
        // Only a plain name within the folder: the base is built from peer text.
        if (name.contains(QLatin1Char('/')) || QFileInfo(path).absolutePath() != dir) {
            if (error)
                *error = QStringLiteral("Not a file name: ") + name;
            return {};
        }
        bool exists = false;
        // content is called again for each name tried, so the text written always names the path
        // it was written to.
        if (platform::textfile::createNew(path, content(path), error, &exists))
            return path;
        // Only a name that is already taken moves on to the next number; any other failure ends
        // the search at once.
        if (!exists)
            return {};
    }
    if (error)
        *error = QStringLiteral("Too many saved files of one second");
    return {};
}

QString saveAndOpen(Client &client, const QString &base, const std::function<QString(const QString &)> &content)
{
    const QString folder = common::makeSavedMessagesFolder(client.p.env);
    QString path;
    if (!folder.isEmpty())
        path = writeNew(folder, base, content);
    // An empty path means either the folder could not be made or no file could be written; both
    // give the same box.
    if (path.isEmpty()) {
        cannotCreateFile(client);
        return {};
    }
    // A file that was written but cannot be opened still gives its path back, after a box that
    // names it.
    if (!client.p.shell->openFile(path))
        guardedBox(client, common::cannotOpenFileText(path));
    return path;
}

void guardedBox(Client &client, const QString &text, int icon)
{
    FrmMain &m = *client.frmMain;
    // boxopen is set before the box is shown and the guard is closed only after the box returns,
    // so the main window sees the box as open for its whole life.
    m.boxopen = 1;
    client.msgBox(text, platform::OKOnly, icon);
    m.closeModalGuard();
}

void cannotCreateFile(Client &client)
{
    guardedBox(client, QStringLiteral("Cannot create file"));
}

}  // namespace savedfile
