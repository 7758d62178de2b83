// Test-only driver: a real chat program (real sockets, real files in the folder given) that takes
// one command per line on standard input and answers each with lines on standard output. Boxes are
// answered by their first button unless a command scripts them. Never installed.
//
//   start HEX           the chat window's start-up; HEX (UTF-8) answers the name box should it
//                       open; answers "ok", or "ended N" when the start-up ended the program
//   tick HEX,HEX...     ticks exactly those users' rows ("-" none)
//   all                 ticks "All Users"
//   send HEX            types the text into the input box and presses Enter
//   find                "Find Users"
//   setup               "Setup": answers "ok", then the settings dialog is open (modal) and the
//                       commands that follow are taken while it is
//   rename HEX          "Change My Name" in the open dialog, answered with HEX
//   setupclose          the dialog's "Close"
//   queued              datagrams waiting in the receive queue: "ok N"
//   idle MS             runs the event loop until the queue is empty (at most MS)
//   close yes|no        "X", the question answered so
//   users | transcript | boxes    dumps state, each line HEX of UTF-8, then "end N"
//   colours             the transcript lines' colours (0xBBGGRR, hex), one a line, then "end N"
//   length              the transcript's length in characters (line breaks count two): "ok N"
//   pending1            datagrams kept by the sending socket: "ok N"
//   ping                "pong", once the event loop gets to it
//   quit
#include "chat/chat.h"
#include "chat/form1.h"
#include "chat/form2.h"
#include "platform/udpsocket.h"
#include "../driverio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTextCursor>

#include <csignal>
#include <iostream>
#include <sys/prctl.h>
#include <unistd.h>

using driverio::hex;
using driverio::out;
using driverio::unhex;

int main(int argc, char **argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    std::unique_ptr<platform::Platform> plat = platform::Platform::real(folder);
    auto *dialogs = new platform::ScriptedDialogs;
    plat->dialogs.reset(dialogs);
    plat->appSettings = std::make_unique<platform::AppSettings>(QDir(folder).filePath(QStringLiteral("appsettings.ini")));
    plat->sound = std::make_unique<platform::RecordingSound>();
    plat->lockFolder = folder;
    Chat chat(*plat);
    Form1 &f = *chat.form1;

    auto dump = [](const QStringList &lines) {
        for (const QString &l : lines)
            out(hex(l));
        out(QStringLiteral("end %1").arg(lines.size()));
    };
    auto handle = [&](const QStringList &w) {
        const QString cmd = w.value(0);
        if (chat.ended && cmd != QLatin1String("quit") && cmd != QLatin1String("boxes")) {
            out(QStringLiteral("ended %1").arg(chat.exitCode));
            return;
        }
        if (cmd == QLatin1String("start")) {
            dialogs->pushText(unhex(w.value(1)));
            f.Form_Load();
            out(chat.ended ? QStringLiteral("ended %1").arg(chat.exitCode) : QStringLiteral("ok"));
        } else if (cmd == QLatin1String("tick")) {
            QStringList names;
            if (w.value(1) != QLatin1String("-"))
                for (const QString &n : w.value(1).split(QLatin1Char(',')))
                    names << unhex(n);
            for (int i = 0; i < f.ListView1->count(); ++i)
                f.ListView1->item(i)->setCheckState(names.contains(f.ListView1->item(i)->text()) ? Qt::Checked
                                                                                                 : Qt::Unchecked);
            out(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("all")) {
            f.Check3->setChecked(false);
            f.Check3->setChecked(true);
            out(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("send")) {
            f.typedtxt->setPlainText(unhex(w.value(1)));
            f.typedtxt_KeyPress(13);
            out(f.typedtxt->toPlainText().isEmpty() ? QStringLiteral("ok") : QStringLiteral("error kept"));
        } else if (cmd == QLatin1String("find")) {
            f.GlyphButton1_Click();
            out(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("setup")) {
            out(QStringLiteral("ok"));
            f.setup_Click();
        } else if (cmd == QLatin1String("rename")) {
            if (!chat.hasForm2() || !chat.form2().isVisible()) {
                out(QStringLiteral("error no dialog"));
                return;
            }
            dialogs->pushText(unhex(w.value(1)));
            chat.form2().changename_Click();
            out(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("setupclose")) {
            if (!chat.hasForm2() || !chat.form2().isVisible()) {
                out(QStringLiteral("error no dialog"));
                return;
            }
            chat.form2().GlyphButton1_Click();
            out(QStringLiteral("ok"));
        } else if (cmd == QLatin1String("queued")) {
            out(QStringLiteral("ok %1").arg(f.que.size()));
        } else if (cmd == QLatin1String("colours")) {
            QStringList colours;
            for (QTextBlock b = f.chattxt->document()->begin(); b.isValid(); b = b.next()) {
                if (b.text().isEmpty() && !b.next().isValid())
                    break;
                QTextCursor c(b);
                c.movePosition(QTextCursor::NextCharacter);
                const QColor col = c.charFormat().foreground().color();
                colours << QString::number(col.red() | (col.green() << 8) | (col.blue() << 16), 16);
            }
            dump(colours);
        } else if (cmd == QLatin1String("idle")) {
            QElapsedTimer t;
            t.start();
            const int limit = w.value(1, QStringLiteral("10000")).toInt();
            do
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            while ((!f.que.isEmpty() || f.Timer3.isActive() || f.soundPlaying) && t.elapsed() < limit);
            out(f.que.isEmpty() ? QStringLiteral("ok") : QStringLiteral("timeout %1").arg(f.que.size()));
        } else if (cmd == QLatin1String("close")) {
            dialogs->pushButton(w.value(1) == QLatin1String("yes") ? platform::Yes : platform::No);
            f.closebtn_Click();
            out(chat.ended ? QStringLiteral("ended %1").arg(chat.exitCode) : QStringLiteral("ok"));
        } else if (cmd == QLatin1String("users")) {
            dump(f.users());
        } else if (cmd == QLatin1String("transcript")) {
            QStringList lines = f.chattxt->toPlainText().split(QLatin1Char('\n'));
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            dump(lines);
        } else if (cmd == QLatin1String("length")) {
            out(QStringLiteral("ok %1").arg(f.transcriptLength()));
        } else if (cmd == QLatin1String("pending1")) {
            out(QStringLiteral("ok %1").arg(f.SckUDP1->pendingCount()));
        } else if (cmd == QLatin1String("ping")) {
            out(QStringLiteral("pong"));
        } else if (cmd == QLatin1String("boxes")) {
            dump(dialogs->texts());
        } else if (cmd == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else {
            out(QStringLiteral("error unknown command"));
        }
    };

    // Commands are read as the event loop runs, so arrivals and the queue go on between them.
    const auto input = driverio::readCommands(handle, [] { QCoreApplication::quit(); });
    return app.exec();
}
