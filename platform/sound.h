#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// Plays a wave file without blocking; where there is no audio device or no such file, nothing
// happens and nothing fails.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void play(const QString &wavePath);
};

class RecordingSound : public Sound {
public:
    QStringList played;
    void play(const QString &wavePath) override { played << wavePath; }
};

}  // namespace platform
