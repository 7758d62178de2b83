#pragma once
// Helpers for the tests of the client's start, end, tray and housekeeping: settings files, the
// fake tray icon, and what went over the segment.
#include "testclient.h"

#include "common/settingskey.h"
#include "core/loading.h"
#include "core/menuform.h"
#include "platform/tray.h"
#include "windows/logform.h"

#include "tests/support/smalldisk.h"

#include <QApplication>
#include <QDir>
#include <QMap>
#include <QMouseEvent>
#include <QStringList>

namespace life {

// A settings file of a client that ran before: the header, the name, the ports and `extra` keys.
inline QStringList settingsFile(const QString &name = QStringLiteral("ALICE"),
                                const QMap<QString, QString> &extra = {})
{
    QStringList lines = {QStringLiteral("Tavix Instant Messaging v1.5.3"), QStringLiteral("Settings file"),
                         common::settingsKeyLine(u"MY NAME", name),
                         common::settingsKeyLine(u"LISTENINGPORT", u"4111"),
                         common::settingsKeyLine(u"SENDINGPORT", u"4112")};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        lines << common::settingsKeyLine(it.key(), it.value());
    lines << QStringLiteral("End");
    return lines;
}

inline platform::FakeTrayIcon &tray(const TestClient &t)
{
    return *static_cast<platform::FakeTrayIcon *>(t.client->menuform->tray.get());
}

// The texts sent on the segment that begin with `prefix`, from the record's index `from` on.
inline QStringList sent(const platform::MemorySegment &segment, const QString &prefix = QString(), int from = 0)
{
    QStringList out;
    for (int i = from; i < segment.sent.size(); ++i)
        if (segment.sent[i].text.startsWith(prefix))
            out << segment.sent[i].text;
    return out;
}

inline QStringList logEntries(const TestClient &t)
{
    return t.client->log->entries();
}

// A small tmpfs mounted on the client's whole program folder before anything is written there
// (root only: check mounted()), with the folders the test client keeps in it made again.
inline std::unique_ptr<filelimits::SmallDisk> programFolderOnSmallDisk(const TestClient &t, const QString &size)
{
    auto disk = std::make_unique<filelimits::SmallDisk>(t.dir.path(), size);
    for (const char *folder : {"logs", "profile", "config/autostart"})
        QDir(t.dir.path()).mkpath(QString::fromLatin1(folder));
    return disk;
}

// A client that has run before (settings file present), started as a user would start it.
inline void start(TestClient &t, const QString &commandLine = QString())
{
    t.client->commandLine = commandLine;
    t.client->menuform->Form_Load();
}

// A mouse event of `type` at `local` sent straight to `w`, as the window system delivers it.
inline void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace life
