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
    delete effect_.data();
}

void Sound::play(const QString &wavePath)
{
    // As the classic asynchronous player: a new sound cuts the previous one short.
    delete effect_.data();

    // QSoundEffect loads and plays through the event loop, so play() returns at once. Without a
    // file or an output device it would only warn and keep a dead effect, so those cases stop here.
    if (!QCoreApplication::instance())
        return;
    const QFileInfo info(wavePath);
    if (wavePath.isEmpty() || !info.isFile() || !info.isReadable())
        return;
    if (QMediaDevices::audioOutputs().isEmpty())
        return;

    auto *effect = new QSoundEffect;
    // Once played (or found unplayable) the effect goes, so no idle output stream stays open.
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    effect->play();
    effect_ = effect;
}

}  // namespace platform
