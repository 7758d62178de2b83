// The chat program: the chat window's load starts everything; the event loop then runs the chat.
#include "chat/chat.h"
#include "chat/form1.h"
#include "platform/platform.h"
#include "platform/sessionend.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavixchat"));
    QApplication::setQuitOnLastWindowClosed(false);

    const std::unique_ptr<platform::Platform> platform = platform::Platform::real();
    Chat chat(*platform);

    // Ending the program ends the process at once: nothing runs afterwards, not even code that
    // waits behind an open box. Everything the chat keeps is on disk by then.
    QObject::connect(&chat, &Chat::programEnded, [&chat](int code) {
        chat.instance.reset();
        std::fflush(nullptr);
        std::_Exit(code);
    });
    // Ended by the system or the session (SIGTERM, SIGHUP, SIGINT): the others still see the
    // sign-off and the settings are kept; there is nobody to ask.
    SessionEndWatcher watcher;
    QObject::connect(&watcher, &SessionEndWatcher::sessionEnding, &chat, [&chat] { chat.form1->sessionEnd(); });
#ifndef QT_NO_SESSIONMANAGER
    // The desktop session ends: the same question as a close from outside; No cancels the end.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &chat, [&chat](QSessionManager &manager) {
        if (!manager.allowsInteraction())
            return;
        const bool end = chat.form1->Form_Unload();
        manager.release();
        if (!end)
            manager.cancel();
    });
#endif

    chat.form1->Form_Load();
    if (chat.ended)
        return chat.exitCode;
    return QApplication::exec();
}
