#pragma once
// A complete chat program on test doubles: its own program folder, clock, dialogs, shell, sound
// and a host on an in-memory network segment.
#include "chat/chat.h"
#include "chat/form1.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// A sound that is over only when the test says so (or at once, when not held).
class HeldSound : public platform::Sound {
public:
    bool hold = false;
    QStringList played;
    QList<std::function<void()>> waiting;
    void play(const QString &wavePath) override { played << wavePath; }
    void playThen(const QString &wavePath, std::function<void()> done) override;
    void release();   // every held sound is over
};

class TestChat {
public:
    TestChat(platform::MemorySegment &segment, const QString &hostAddress = QStringLiteral("10.0.0.1"),
             const QString &userName = QStringLiteral("alice"), const QString &lockFolder = QString());
    ~TestChat();

    QTemporaryDir dir;               // the program folder (and the user's config)
    std::unique_ptr<platform::Platform> plat;
    std::unique_ptr<Chat> chat;

    platform::FakeClock *clock = nullptr;
    platform::ScriptedDialogs *dialogs = nullptr;
    platform::RecordingShell *shell = nullptr;
    HeldSound *sound = nullptr;

    Form1 &f() const { return *chat->form1; }
    // Writes a chat settings file with the name (and ports), then runs the start-up.
    void start(const QString &name, int listeningPort = 4113, int sendingPort = 4114);
    // As start, then the own sign-on is taken in and the segment's record emptied.
    void startQuiet(platform::MemorySegment &segment, const QString &name);
    // The start-up with the files as they are.
    void load();
    // A datagram as if it had been received (queued, processor not run).
    void receive(const QString &datagram);
    // Runs the queue processor until the queue is empty (sounds end as they are played).
    void drain();
    // Delivers what the segment carries and runs every processor until no copy has work left.
    static void settle(platform::MemorySegment &segment, const QList<TestChat *> &chats);

    // The transcript's lines (the empty one after the last line break left out).
    QStringList transcript() const;
    // The colour (0xBBGGRR) of the transcript's line `index` at its first character.
    int lineColour(int index) const;

    QString path(const QString &relative) const;
    void writeLines(const QString &relative, const QStringList &lines) const;   // CR LF
    QStringList readLines(const QString &relative) const;                        // empty when missing
};

// The texts sent on the segment, in order.
QStringList sentTexts(const platform::MemorySegment &segment);
// A key line "[KEY padded]=value".
QString keyLine(const QString &key, const QString &value);
