#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>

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

    // The player: a program started with `args` and then the file's full path. Unset (the
    // default): the first of paplay, pw-play and aplay found in PATH.
    void setPlayer(const QString &program, const QStringList &args = {});

private:
    QString player_;
    QStringList playerArgs_;
    QPointer<QProcess> playing_;   // frees itself when the player ends
};

class RecordingSound : public Sound {
public:
    QStringList played;
    void play(const QString &wavePath) override { played << wavePath; }
};

}  // namespace platform
