#pragma once
// The log viewer program object: owns the platform services in use, the single-instance lock and
// the viewer's one window.
#include "platform/platform.h"

#include <QObject>
#include <memory>

namespace platform {
class SingleInstance;
}

namespace logviewer {

class Form1;

class LogViewer : public QObject {
    Q_OBJECT
public:
    // Creates the window, hidden; nothing is read yet (Form1::Form_Load starts the program).
    explicit LogViewer(platform::Platform &platform);
    ~LogViewer() override;

    platform::Platform &p;
    std::unique_ptr<platform::SingleInstance> instance;
    std::unique_ptr<Form1> form1;

    // The program's title, the caption of boxes that give none.
    static QString title() { return QStringLiteral("tavixlogviewer"); }
    // A file or folder beside the program ("logs", "settings.txt").
    QString path(const QString &relative) const;
    // A message box with the program title when none is given.
    int msgBox(const QString &text, int buttons = platform::OKOnly, int icon = platform::NoIcon,
               const QString &title = QString());

    // Ends the program: the window closes and programEnded tells main to leave the event loop.
    void end(int code = 0);
    bool ended = false;
    bool startMinimized = false;   // the starter asked for the window minimised
    int exitCode = 0;

signals:
    void programEnded(int code);
};

}  // namespace logviewer
