/*
 * Builds a complete chat program on test doubles in a temporary folder and drives it. The
 * constructor fills a Platform with a fake clock, scripted dialogs, a recording shell, a held
 * sound and a host on the memory segment, and only then creates Chat from it. start writes a
 * settings file and runs the form's start-up. receive, drain and settle feed datagrams and run the
 * queue processor. transcript and lineColour read the transcript widget.
 */
#include "testchat.h"

#include "platform/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextBlock>
#include <QTimer>

void HeldSound::playThen(const QString &wavePath, std::function<void()> done)
{
    played << wavePath;
    // A held sound ends only at release(). Otherwise the callback is queued on the event loop, so
    // it runs after playThen returns and never inside it.
    if (hold)
        waiting << std::move(done);
    else
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

void HeldSound::release()
{
    // The list is emptied before any callback runs, so a callback that plays another held sound
    // adds to a fresh list, not to the one being walked.
    const auto done = std::exchange(waiting, {});
    for (const auto &f : done)
        f();
}

TestChat::TestChat(platform::MemorySegment &segment, const QString &hostAddress, const QString &userName,
                   const QString &lockFolder)
{
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    plat = std::make_unique<platform::Platform>();
    plat->programFolder = dir.path();
    plat->env = platform::Environment({{QStringLiteral("COMPUTERNAME"), QStringLiteral("PC1")},
                                       {QStringLiteral("USERNAME"), userName},
                                       {QStringLiteral("USERPROFILE"), dir.path()},
                                       {QStringLiteral("TEMP"), dir.path()}});
    auto fakeClock = std::make_unique<platform::FakeClock>(QDateTime(QDate(2026, 3, 4), QTime(13, 5, 12)));
    clock = fakeClock.get();
    plat->clock = std::move(fakeClock);
    auto d = std::make_unique<platform::ScriptedDialogs>();
    dialogs = d.get();
    plat->dialogs = std::move(d);
    // This copy's sockets send and receive as hostAddress on the shared segment.
    plat->network = segment.host(hostAddress);
    auto sh = std::make_unique<platform::RecordingShell>();
    shell = sh.get();
    plat->shell = std::move(sh);
    plat->appSettings = std::make_unique<platform::AppSettings>(dir.filePath(QStringLiteral("config/appsettings.ini")));
    auto snd = std::make_unique<HeldSound>();
    sound = snd.get();
    plat->sound = std::move(snd);
    // An empty lockFolder puts the lock in this copy's own config folder.
    plat->lockFolder = lockFolder.isEmpty() ? dir.filePath(QStringLiteral("config")) : lockFolder;
    chat = std::make_unique<Chat>(*plat);
}

TestChat::~TestChat()
{
    // Chat goes first, while the platform parts and the folder it uses still exist.
    chat.reset();
}

void TestChat::start(const QString &name, int listeningPort, int sendingPort)
{
    writeLines(QStringLiteral("chatsettings.txt"),
               {keyLine(QStringLiteral("SOUNDON"), QStringLiteral("1")), keyLine(QStringLiteral("AUTOPOPUP"), QStringLiteral("1")),
                keyLine(QStringLiteral("MYNAME"), name),
                keyLine(QStringLiteral("CHATLISTENINGPORT"), QString::number(listeningPort)),
                keyLine(QStringLiteral("CHATSENDINGPORT"), QString::number(sendingPort))});
    load();
}

void TestChat::startQuiet(platform::MemorySegment &segment, const QString &name)
{
    start(name);
    segment.flush();
    drain();
    // Emptied so that the test sees only the traffic it causes after the sign-on.
    segment.sent.clear();
}

void TestChat::load()
{
    chat->form1->Form_Load();
}

void TestChat::receive(const QString &datagram)
{
    f().que << datagram;
}

void TestChat::drain()
{
    Form1 &w = f();
    // While a sound plays, events are processed so its queued end can run. The cap stops a held
    // sound that is never released from looping forever.
    for (int guard = 0; guard < 100000 && (!w.que.isEmpty() || w.soundPlaying); ++guard) {
        if (w.soundPlaying)
            QCoreApplication::processEvents();
        else
            w.Timer3_Timer();
    }
}

void TestChat::settle(platform::MemorySegment &segment, const QList<TestChat *> &chats)
{
    // Each round delivers, drains every copy still running, then delivers the replies. It stops
    // once no copy had queued work and none has any left, or after 1000 rounds.
    for (int round = 0; round < 1000; ++round) {
        segment.flush();
        bool work = false;
        for (TestChat *c : chats) {
            if (c->chat->ended)
                continue;
            work = work || !c->f().que.isEmpty();
            c->drain();
        }
        segment.flush();
        bool left = false;
        for (TestChat *c : chats)
            left = left || (!c->chat->ended && !c->f().que.isEmpty());
        if (!work && !left)
            return;
    }
}

QStringList TestChat::transcript() const
{
    QStringList lines = f().chattxt->toPlainText().split(QLatin1Char('\n'));
    // The plain text ends with a line break, so "a\nb\n" splits into a, b and an empty piece,
    // which is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int TestChat::lineColour(int index) const
{
    const QTextBlock block = f().chattxt->document()->findBlockByNumber(index);
    QTextCursor c(block);
    // A cursor at a block's start reads the format of the character before it, so it steps one
    // character right.
    c.movePosition(QTextCursor::NextCharacter);
    const QColor col = c.charFormat().foreground().color();
    // Pure red (255, 0, 0) gives 0x0000FF.
    return col.red() | (col.green() << 8) | (col.blue() << 16);
}

QString TestChat::path(const QString &relative) const { return dir.filePath(relative); }

void TestChat::writeLines(const QString &relative, const QStringList &lines) const
{
    platform::textfile::writeLines(path(relative), lines);
}

QStringList TestChat::readLines(const QString &relative) const
{
    // A missing file gives an empty list.
    return platform::textfile::readLines(path(relative)).value_or(QStringList());
}

QStringList sentTexts(const platform::MemorySegment &segment)
{
    QStringList texts;
    for (const auto &s : segment.sent)
        texts << s.text;
    return texts;
}

QString keyLine(const QString &key, const QString &value)
{
    // The key is left-aligned and padded with spaces to 20 characters, so MYNAME gets 14 spaces
    // before "]=".
    return QStringLiteral("[%1]=%2").arg(key, -20).arg(value);
}
