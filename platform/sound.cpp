#include "platform/sound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace platform {

Sound::Sound() = default;

Sound::~Sound()
{
    delete effect_;
}

void Sound::play(const QString &wavePath)
{
    // As the classic asynchronous player: a new sound cuts the previous one short.
    delete effect_;
    effect_ = nullptr;

    // QSoundEffect loads and plays through the event loop, so play() returns at once. Without a
    // file or an output device it would only warn and keep a dead effect, so those cases stop here.
    if (!QCoreApplication::instance())
        return;
    const QFileInfo info(wavePath);
    if (wavePath.isEmpty() || !info.isFile() || !info.isReadable())
        return;
    if (QMediaDevices::audioOutputs().isEmpty())
        return;

    effect_ = new QSoundEffect;
    effect_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    effect_->play();
}

}  // namespace platform
