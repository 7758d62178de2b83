/*
 * Implements the program object. The single-instance lock is taken under the platform's lock
 * folder before the window exists. Relative names resolve against the program folder, and message
 * boxes get the window as their parent.
 */
#include "logviewer/logviewer.h"

#include "logviewer/form1.h"
#include "platform/singleinstance.h"

#include <QDir>

namespace logviewer {

LogViewer::LogViewer(platform::Platform &platform)
    : p(platform),
      instance(std::make_unique<platform::SingleInstance>(QStringLiteral("tavixlogviewer"),
                                                          platform.lockFolder)),
      form1(std::make_unique<Form1>(*this))
{
}

LogViewer::~LogViewer() = default;

QString LogViewer::path(const QString &relative) const
{
    return QDir(p.programFolder).filePath(relative);
}

int LogViewer::msgBox(const QString &text, int buttons, int icon, const QString &boxTitle)
{
    return p.dialogs->msgBox(text, buttons, icon, boxTitle.isEmpty() ? title() : boxTitle, form1.get());
}

void LogViewer::end(int code)
{
    // Only the first call counts, so a later call never changes the exit code.
    if (ended)
        return;
    ended = true;
    exitCode = code;
    instance.reset();
    form1->hide();
    emit programEnded(code);
}

}  // namespace logviewer
