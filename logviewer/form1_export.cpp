// Save / Print writes the shown log to the saved-messages folder and opens it in the text editor;
// the other button opens that folder.
#include "logviewer/form1.h"

#include "common/savedmessages.h"
#include "logviewer/logviewer.h"
#include "logviewer/richtextbox.h"
#include "platform/textfile.h"

#include <QDir>

namespace logviewer {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The name as one file-name component: no folder separators and no control characters.
QString fileNameComponent(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c != u'/' && c != u'\\' && c.category() != QChar::Other_Control)
            out += c;
    }
    return out;
}

}  // namespace

QString Form1::exportText(const QString &path) const
{
    const QString rule(60, u'-');
    const QString log = RichTextBox1->text();
    // Built in one buffer: the log may be tens of megabytes.
    QString out;
    out.reserve(log.size() + 2 * path.size() + friendlyname.size() + curlog.size() + logname.size() + 400);
    out += QStringLiteral("Tavix Instant Messaging") + CrLf + CrLf + rule + CrLf;
    out += QStringLiteral("Tavix IM Log for ") + friendlyname + CrLf;
    out += QStringLiteral("Log File: ") + curlog + CrLf;
    out += QStringLiteral("Log Date: ") + logname + CrLf + rule + CrLf + CrLf;
    out += log;
    out += CrLf + rule + CrLf + CrLf + CrLf + QStringLiteral("Saved to:") + CrLf + path + CrLf + CrLf;
    return out;
}

QString Form1::exportPath(const QString &folder) const
{
    return QDir(folder).filePath(fileNameComponent(
        QStringLiteral("tavixlog-") + friendlyname.toLower() + QLatin1Char('-') + curlog));
}

void Form1::GlyphButton2_Click()
{
    // Without a shown log there is nothing to save: an export of an empty box would replace the
    // real export of the log last shown.
    if (!logShown()) {
        viewer.msgBox(QStringLiteral("No log file is shown."));
        return;
    }
    const QString folder = common::makeSavedMessagesFolder(viewer.p.env);
    const QString path = exportPath(folder);
    // An older export of the same log is replaced.
    if (folder.isEmpty() || !platform::textfile::writeAll(path, exportText(path)))
        viewer.msgBox(QStringLiteral("Cannot create file"));
    else if (!viewer.p.shell->openFile(path))
        viewer.msgBox(common::cannotOpenFileText(path));
}

void Form1::GlyphButton3_Click()
{
    const QString folder = common::makeSavedMessagesFolder(viewer.p.env);
    if (folder.isEmpty())
        viewer.msgBox(QStringLiteral("Cannot find folder"));
    else if (!viewer.p.shell->openFolder(folder))
        viewer.msgBox(common::cannotOpenFolderText(folder));
}

}  // namespace logviewer
