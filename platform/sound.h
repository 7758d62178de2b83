#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>

class QSoundEffect;

namespace platform {

// Plays a wave file without blocking; where there is no audio device or no such file, nothing
// happens and nothing fails. A new sound stops the one still playing.
class Sound {
public:
    Sound();
    virtual ~Sound();
    Sound(const Sound &) = delete;
    Sound &operator=(const Sound &) = delete;
    virtual void play(const QString &wavePath);

private:
    QPointer<QSoundEffect> effect_;   // the sound playing now; it frees itself when done
};

class RecordingSound : public Sound {
public:
    QStringList played;
    void play(const QString &wavePath) override { played << wavePath; }
};

}  // namespace platform
