// The transfer utility: its window's load runs the start-up; the event loop then runs the program.
#include "platform/platform.h"
#include "platform/singleinstance.h"
#include "transfer/ferry.h"
#include "transfer/form1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(Ferry::exeFileName());

    const std::unique_ptr<platform::Platform> platform = platform::Platform::real();
    Ferry ferry(*platform);

    // Ending the program ends the process at once, also from under an open box: nothing of the
    // utility runs afterwards. Every file it writes is complete on disk by then.
    QObject::connect(&ferry, &Ferry::programEnded, [&ferry](int code) {
        ferry.instance.reset();   // the single-instance lock goes with the program
        std::fflush(nullptr);
        std::_Exit(code);
    });

    ferry.form1->Form_Load();
    return QApplication::exec();
}
