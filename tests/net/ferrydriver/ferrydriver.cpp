// Test-only driver: a real cfgferry (real sockets, real files and processes) that takes one command
// per line on standard input and answers each with one line (dumps: lines, then "end N"). Boxes
// take scripted answers. Meant to run as the first process of its own process namespace, so that
// the client it looks for is only the one started here. Never installed.
//
//   start             the window's load; "ok", or "ended N" when the start-up ended the program
//   answer LETTERS    queues box answers: y Yes, n No, o OK, c Cancel, w OK once no client runs
//   receive           chooses Receive; "ok"
//   send              chooses Send and presses Send; "ok"
//   await MS          runs until the wait is over and every queued answer was taken (the install
//                     ran its course), or the program ended; "ok", "ended N" or "timeout".
//                     Send it only while no box is open: it would wait under that box.
//   client            starts the program folder's tavixim with "/m"; "ok PID"
//   closeclient       ends the client started here; "ok"
//   clients           the pids of running programs named tavixim, then "end N"
//   boxes             the text of every box shown so far, each as HEX of UTF-8, then "end N"
//   quit
#include "platform/platform.h"
#include "platform/singleinstance.h"
#include "transfer/ferry.h"
#include "transfer/form1.h"
#include "../driverio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>

#include <csignal>
#include <iostream>
#include <sys/prctl.h>
#include <unistd.h>

using driverio::hex;
using driverio::out;

int main(int argc, char **argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    std::unique_ptr<platform::Platform> plat = platform::Platform::real(folder);
    auto scripted = std::make_unique<platform::ScriptedDialogs>();
    platform::ScriptedDialogs &dialogs = *scripted;
    plat->dialogs = std::move(scripted);
    plat->lockFolder = folder;
    Ferry ferry(*plat);
    Form1 &form = *ferry.form1;
    QProcess client;

    auto clientRuns = [&] {
        form.KillProcess(Ferry::clientExeName());
        return form.tavixopen == 1;
    };
    auto ended = [&] { return QStringLiteral("ended %1").arg(ferry.exitCode); };

    auto handle = [&](const QStringList &w) {
        const QString cmd = w.value(0);
        if (cmd == QLatin1String("start")) {
            form.Form_Load();
            out(ferry.ended ? ended() : QStringLiteral("ok"));
        } else if (cmd == QLatin1String("answer")) {
            for (QChar c : w.value(1)) {
                platform::ScriptedDialogs::Reply r;
                r.button = c == u'y' ? platform::Yes : c == u'n' ? platform::No : c == u'c' ? platform::Cancel : platform::OK;
                if (c == u'w') {
                    r.until = [&] { return !clientRuns(); };
                    r.limitMs = 60000;
                }
                dialogs.push(r);
            }
            out(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("receive")) {
            form.recsend_Click(0);
            out(ferry.ended ? ended() : QStringLiteral("ok"));
        } else if (cmd == QLatin1String("send")) {
            form.recsend_Click(1);
            form.sendbtn_Click();
            out(ferry.ended ? ended() : QStringLiteral("ok"));
        } else if (cmd == QLatin1String("await")) {
            QElapsedTimer t;
            t.start();
            const int limit = w.value(1, QStringLiteral("30000")).toInt();
            const auto busy = [&] { return form.waiting() || dialogs.pending() > 0; };
            while (busy() && !ferry.ended && t.elapsed() < limit)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            out(ferry.ended ? ended() : busy() ? QStringLiteral("timeout") : QStringLiteral("ok"));
        } else if (cmd == QLatin1String("client")) {
            client.setProgram(QDir(folder).filePath(Ferry::clientExeName()));
            client.setArguments({QStringLiteral("/m")});
            client.setWorkingDirectory(folder);
            client.start();
            out(client.waitForStarted(10000) ? QStringLiteral("ok %1").arg(client.processId()) : QStringLiteral("error"));
        } else if (cmd == QLatin1String("closeclient")) {
            client.terminate();
            if (!client.waitForFinished(10000))
                client.kill();
            out(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("clients")) {
            const QList<platform::ProcessInfo> procs = plat->processes->list();
            int n = 0;
            for (const platform::ProcessInfo &p : procs)
                if (platform::Processes::sameProgram(p.exeName, Ferry::clientExeName())) {
                    out(QString::number(p.pid));
                    ++n;
                }
            out(QStringLiteral("end %1").arg(n));
        } else if (cmd == QLatin1String("boxes")) {
            const QStringList texts = dialogs.texts();
            for (const QString &t : texts)
                out(hex(t));
            out(QStringLiteral("end %1").arg(texts.size()));
        } else if (cmd == QLatin1String("quit")) {
            out(QStringLiteral("ok"));
            ferry.instance.reset();
            std::_Exit(0);
        } else {
            out(QStringLiteral("error unknown command"));
        }
    };

    // Commands are read as they come, also while a box is "open".
    const auto input = driverio::readCommands(handle, [&] {
        ferry.instance.reset();
        std::_Exit(0);   // the test went away
    }, Qt::KeepEmptyParts);
    return QApplication::exec();
}
