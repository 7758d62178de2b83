/*
 * Builds a complete Client on a Platform made of test doubles that live in a temporary folder, and
 * gives tests ways to drive it and inspect it. The constructor fills in every Platform member
 * before it creates the Client. plat owns each double, and the class keeps a raw pointer to each
 * one for the tests to use. start runs the main form's start-up steps. dispatchAll and settle feed
 * FrmMain's receive queue `cue` through Timer3_Timer, and the free helpers read list texts and the
 * sent datagrams.
 */
#include "testclient.h"

#include "platform/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

TestClient::TestClient(platform::MemorySegment &segment, const QString &hostAddress, const QString &computer,
                       const QString &userName)
{
    // These folders must exist before the doubles use them: profile is USERPROFILE, and
    // config/autostart is handed to the registry store.
    QDir(dir.path()).mkpath(QStringLiteral("logs"));
    QDir(dir.path()).mkpath(QStringLiteral("profile"));
    QDir(dir.path()).mkpath(QStringLiteral("config/autostart"));

    plat = std::make_unique<platform::Platform>();
    plat->programFolder = dir.path();
    plat->env = platform::Environment({{QStringLiteral("COMPUTERNAME"), computer},
                                       {QStringLiteral("USERNAME"), userName},
                                       {QStringLiteral("USERPROFILE"), dir.filePath(QStringLiteral("profile"))},
                                       {QStringLiteral("TEMP"), dir.path()}});
    // A fixed starting time makes time-dependent output the same on every run.
    auto fakeClock = std::make_unique<platform::FakeClock>(QDateTime(QDate(2026, 3, 4), QTime(13, 5, 12)));
    // get() has to come before the move, because moving empties fakeClock. The same order is kept
    // for each double below.
    clock = fakeClock.get();
    plat->clock = std::move(fakeClock);
    auto d = std::make_unique<platform::ScriptedDialogs>();
    dialogs = d.get();
    plat->dialogs = std::move(d);
    // The client's network is a host at hostAddress on the shared segment, so its datagrams reach
    // the other hosts on that segment and come back to it.
    plat->network = segment.host(hostAddress);
    auto procs = std::make_unique<platform::FakeProcesses>();
    processes = procs.get();
    plat->processes = std::move(procs);
    auto sh = std::make_unique<platform::RecordingShell>();
    shell = sh.get();
    plat->shell = std::move(sh);
    plat->appSettings = std::make_unique<platform::AppSettings>(dir.filePath(QStringLiteral("config/appsettings.ini")));
    auto reg = std::make_unique<platform::FileRegistryStore>(dir.filePath(QStringLiteral("config/registry.json")),
                                                             autostartFolder());
    registry = reg.get();
    plat->registry = std::move(reg);
    auto snd = std::make_unique<platform::RecordingSound>();
    sound = snd.get();
    plat->sound = std::move(snd);
    plat->http = std::make_unique<platform::Http>();
    plat->clipboard = std::make_unique<platform::MemoryClipboard>();
    // Each time a tray icon is requested, a new fake is made.
    plat->makeTrayIcon = [] { return std::make_unique<platform::FakeTrayIcon>(); };
    plat->lockFolder = dir.filePath(QStringLiteral("config"));

    // The Client is created last because it takes the finished platform by reference.
    client = std::make_unique<Client>(*plat);
}

TestClient::~TestClient()
{
    // Destroys the client before plat and the temporary folder, both of which it uses.
    client.reset();
}

QString TestClient::path(const QString &relative) const { return dir.filePath(relative); }

QString TestClient::autostartFolder() const { return dir.filePath(QStringLiteral("config/autostart")); }

void TestClient::writeLines(const QString &relative, const QStringList &lines) const
{
    platform::textfile::writeLines(path(relative), lines);
}

QStringList TestClient::readLines(const QString &relative) const
{
    // A missing or unreadable file gives an empty list.
    return platform::textfile::readLines(path(relative)).value_or(QStringList());
}

QByteArray TestClient::readBytes(const QString &relative) const
{
    QFile f(path(relative));
    // A file that cannot be opened gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestClient::start(const QString &displayName, int listenPort, int sendPort)
{
    FrmMain &m = main();
    m.friendlyname->setText(displayName.toUpper());
    m.loadusers_Click();
    // The ports must be set before SocketBinding, which binds with them.
    m.ListenPort = listenPort;
    m.SendPort = sendPort;
    m.SocketBinding();
}

void TestClient::dispatchAll()
{
    FrmMain &m = main();
    // Pending events run first, so whatever they add to cue is dispatched in this same call.
    QCoreApplication::processEvents();
    // Each pass dispatches one entry. A nonzero boxopen stops the loop, and the guard caps it at
    // 100000 calls so a queue that never empties cannot hang a test.
    for (int guard = 0; guard < 100000 && !m.cue.isEmpty() && m.boxopen == 0; ++guard)
        m.Timer3_Timer();
}

void TestClient::settle(platform::MemorySegment &segment)
{
    // Flushing delivers what is in transit. Dispatching it may send answers, which the next flush
    // brings back. The loop ends only when a flush leaves cue empty, and it never ends while
    // boxopen is set.
    for (;;) {
        segment.flush();
        if (main().cue.isEmpty())
            return;
        dispatchAll();
    }
}

void TestClient::receive(const QString &datagram)
{
    main().cue << datagram;
}

QStringList itemTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList shownUsers(const FrmMain &m)
{
    return itemTexts(m.allusers);
}

QString recipients(const platform::MemorySegment &segment)
{
    QStringList out;
    for (const auto &s : segment.sent) {
        // For "[PC2\BOB][PC1\ALICE]BOB> hi" the first ']' is at 8, so open is 9. The second ']' is
        // at 19, so the length is 11 and the result is "[PC1\ALICE]". A text with no ']' gives an
        // empty entry.
        const int open = int(s.text.indexOf(']')) + 1;
        out << s.text.mid(open, s.text.indexOf(']', open) - open + 1);
    }
    return out.join(", ");
}
