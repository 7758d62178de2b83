#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

namespace platform {

// Plays a wave file without blocking; where there is no audio device or no such file, nothing
// happens and nothing fails. A new sound stops the one still playing.
//
// The file is played by the desktop's command-line player in a process of its own, so a file the
// player cannot read, a sound server that hangs or a missing device never stalls the program.
class Sound {
public:
    Sound();
    virtual ~Sound();
    Sound(const Sound &) = delete;
    Sound &operator=(const Sound &) = delete;
    virtual void play(const QString &wavePath);
    // As play(), and `done` runs on the event loop once the sound is over: the player ended,
    // failed or was cut short by the next sound. Where nothing plays (no file, no player) it runs
    // at once, though never inside this call. It runs exactly once.
    virtual void playThen(const QString &wavePath, std::function<void()> done);

    // The player: a program started with `args` and then the file's full path. Unset (the
    // default): the first of paplay, pw-play and aplay found in PATH.
    void setPlayer(const QString &program, const QStringList &args = {});

private:
    // Starts the player; `ended` (when set) runs when it ends or fails. Null when nothing plays.
    QProcess *start(const QString &wavePath, const std::function<void()> &ended);
    QString player_;
    QStringList playerArgs_;
    QPointer<QProcess> playing_;   // frees itself when the player ends
};

class RecordingSound : public Sound {
public:
    QStringList played;
    void play(const QString &wavePath) override { played << wavePath; }
    // Records the file; the sound is over at once.
    void playThen(const QString &wavePath, std::function<void()> done) override;
};

}  // namespace platform
