// The 5-second housekeeping tick: periodic re-discovery, keeping the window in the tray, the
// network probe and recovery, and the caption and status line.
#include "core/frmmain.h"

#include "common/text.h"
#include "core/client.h"
#include "core/logline.h"
#include "core/stepfailure.h"
#include "platform/udpsocket.h"

QString FrmMain::socketStateText(int state)
{
    static const char *const texts[] = {"Closed",        "Listening",  "Listening", "Connection pending",
                                        "Resolving host", "Host resolved", "Connecting", "Connected",
                                        "Server is disconnecting", "Error"};
    if (state < 0 || state > 9)
        return QString();
    return QString::fromLatin1(texts[state]);
}

void FrmMain::Timer1_Timer()
{
    const QString NetworkError = QStringLiteral("Network Error");

    // A failed send of this tick: the window comes back, the lists wait for the network and the
    // next tick probes again.
    auto lost = [&](const StepFailure &failure) {
        show();
        statustext->setText(NetworkError);
        if (failure.text == platform::sock::NoRouteText) {
            addLog(LogLine::note(client.now(), QStringLiteral("Network Error ") + failure.text));
            tryStep([&] { cleanlog_Click(); });
            allusers->setEnabled(false);
            List1->setEnabled(false);
        }
    };

    // A. Re-discovery about every 30 minutes of ticks with an empty queue.
    if (autocheckusers == 1 && cue.isEmpty()) {
        const int count = common::val(usercount) + 1;
        usercount = QString::number(count);
        if (count > 360) {
            usercount = QStringLiteral("0");
            const QString before = statustext->text();
            statustext->setText(QStringLiteral("Checking for users ..."));
            statustext->repaint();
            allusers->clear();
            if (const auto failure = tryStep([&] { getusers_Click(); })) {
                lost(*failure);
                return;
            }
            statustext->setText(before);
        }
    }

    // B. The window stays in the tray while it belongs there. Without a notification area it
    // stays minimised on the task bar; once the user restores it from there, it is back.
    if (minimized == QLatin1String("yes")) {
        if (trayShown())
            hide();
        else if (isHidden())
            keepReachable();
        else if (!(windowState() & Qt::WindowMinimized))
            minimized = QStringLiteral("no");
    }

    // C. Network probe.
    if (statustext->text() == NetworkError) {
        auto failure = tryStep([&] { send(QStringLiteral(" ")); });
        if (!failure) {
            statustext->setText(QStringLiteral("Network restored"));
            failure = tryStep([&] { getusers_Click(); });
        }
        if (failure) {
            lost(*failure);
            return;
        }
        addLog(LogLine::note(client.now(), QStringLiteral("Network Connection Restored")));
        tryStep([&] { cleanlog_Click(); });
        allusers->setEnabled(true);
        List1->setEnabled(true);
    }

    // D. Caption and status line.
    const QString title = QStringLiteral("Tavix - ") + common::properCase(friendlyname->text()) +
                          QStringLiteral(" ") + socketStateText(SckUDP->state());
    if (windowTitle() != title)
        setWindowTitle(title);
    statustext->setText(title);
}
