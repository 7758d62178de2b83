// The client program: the tray window starts everything; the event loop then runs the client.
#include "core/client.h"
#include "core/frmmain.h"
#include "core/menuform.h"
#include "platform/sessionend.h"
#include "core/stepfailure.h"
#include "platform/platform.h"
#include "platform/singleinstance.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavixim"));
    // The client lives in the tray: hiding its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::unique_ptr<platform::Platform> platform = platform::Platform::real();
    Client client(*platform, QApplication::arguments().mid(1));
    MenuForm &tray = *client.menuform;
    FrmMain &main = *client.frmMain;

    // Ending the program ends the process at once: nothing of the client runs afterwards, not even
    // code that waits behind an open box. Everything the client keeps is on disk by then.
    QObject::connect(&tray, &MenuForm::programEnded, [&tray](int code) {
        tray.instance.reset();   // the single-instance lock goes with the program
        std::fflush(nullptr);
        std::_Exit(code);
    });

    // The desktop session or the system ends the program: the history is kept, the icon removed;
    // the running log is on disk already and comes back at the next start.
    SessionEndWatcher watcher;
    QObject::connect(&watcher, &SessionEndWatcher::sessionEnding, &main, [&main] { main.sessionEnd(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &main, [&main] { main.sessionEnd(); });
#ifndef QT_NO_SESSIONMANAGER
    // The session manager asks first whether data must be saved; the end may still be cancelled,
    // so the history is only saved here.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &main, [&main](QSessionManager &) {
        if (const auto failure = tryStep([&] { main.saveHistoryIfLoaded(); }))
            qWarning("Saving the history failed: %s", qPrintable(failure->text));
    });
#endif

    tray.Form_Load();
    if (tray.ended)
        return tray.exitCode;
    return QApplication::exec();
}
