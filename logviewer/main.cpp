// The log viewer program: one window over the client's logs folder beside the program.
#include "logviewer/form1.h"
#include "logviewer/logviewer.h"
#include "platform/platform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavixlogviewer"));

    const std::unique_ptr<platform::Platform> platform = platform::Platform::real();
    logviewer::LogViewer viewer(*platform);
    viewer.startMinimized = platform::startedMinimized();
    // Ending the program leaves the event loop with the code given to end.
    QObject::connect(&viewer, &logviewer::LogViewer::programEnded, &app,
                     [](int code) { QCoreApplication::exit(code); });

    // Form_Load can call end before any event loop runs, when exit has no loop to leave, so the
    // ended flag is checked here.
    viewer.form1->Form_Load();
    if (viewer.ended)
        return viewer.exitCode;
    return QApplication::exec();
}
