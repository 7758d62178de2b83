#pragma once
// A complete client on test doubles: its own program folder, clock, dialogs, processes, registry,
// tray and a host on an in-memory network segment.
#include "core/client.h"
#include "core/frmmain.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TestClient {
public:
    // computer and user name the own address "[COMPUTER\USER]".
    TestClient(platform::MemorySegment &segment, const QString &hostAddress = QStringLiteral("10.0.0.1"),
               const QString &computer = QStringLiteral("PC1"), const QString &userName = QStringLiteral("alice"));
    ~TestClient();

    QTemporaryDir dir;               // the program folder (and the user's profile and config)
    std::unique_ptr<platform::Platform> plat;
    std::unique_ptr<Client> client;

    platform::FakeClock *clock = nullptr;
    platform::ScriptedDialogs *dialogs = nullptr;
    platform::FakeProcesses *processes = nullptr;
    platform::RecordingShell *shell = nullptr;
    platform::RecordingSound *sound = nullptr;
    platform::FileRegistryStore *registry = nullptr;

    FrmMain &main() const { return *client->frmMain; }
    // Reads the settings (display name given), binds both sockets on the default ports.
    void start(const QString &displayName, int listenPort = 4111, int sendPort = 4112);
    // Hands the client every datagram queued on the segment and dispatches until its queue is empty.
    void dispatchAll();
    // Delivers what the segment carries and dispatches it, again and again until nothing more
    // arrives: the client's own broadcasts (its answers included) come back to it, and left
    // queued they would be dispatched by its 120 ms timer at whatever event processing comes next.
    void settle(platform::MemorySegment &segment);
    // A datagram as if it had been received (appended to the queue, dispatcher not run).
    void receive(const QString &datagram);
    QString path(const QString &relative) const;
    QString autostartFolder() const;
    void writeLines(const QString &relative, const QStringList &lines) const;   // CR LF
    QStringList readLines(const QString &relative) const;                        // empty when missing
    QByteArray readBytes(const QString &relative) const;
};

// The texts of a list's entries, top to bottom.
QStringList itemTexts(const QListWidget *list);
// The names the visible user list shows, top to bottom.
QStringList shownUsers(const FrmMain &m);
// The addresses the datagrams sent on the segment went to (the second bracket of each), joined by ", ".
QString recipients(const platform::MemorySegment &segment);
