#include "platform/sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

struct Player {
    QString program;
    QStringList args;
};

// PulseAudio (and PipeWire's Pulse service), PipeWire, then plain ALSA.
Player desktopPlayer()
{
    const struct { const char *name; QStringList args; } candidates[] = {
        {"paplay", {}},
        {"pw-play", {}},
        {"aplay", {QStringLiteral("-q")}},
    };
    for (const auto &c : candidates) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(c.name));
        if (!found.isEmpty())
            return {found, c.args};
    }
    return {};
}

void stop(QProcess *process)
{
    if (process && process->state() != QProcess::NotRunning)
        process->kill();   // reaped and freed through its finished() signal
}

}  // namespace

Sound::Sound() = default;

Sound::~Sound()
{
    stop(playing_.data());
}

void Sound::setPlayer(const QString &program, const QStringList &args)
{
    player_ = program;
    playerArgs_ = args;
}

void Sound::play(const QString &wavePath)
{
    // As the classic asynchronous player: a new sound cuts the previous one short.
    stop(playing_.data());
    playing_ = nullptr;

    if (!QCoreApplication::instance())
        return;   // the player process is reaped through the event loop
    const QFileInfo info(wavePath);
    if (wavePath.isEmpty() || !info.isFile())
        return;
    Player player{player_, playerArgs_};
    if (player.program.isEmpty())
        player = desktopPlayer();
    if (player.program.isEmpty())
        return;   // no player installed: silence

    // The path is one argument of its own; no shell is involved. Nothing waits for the player:
    // start() only forks, and the process object goes once the player ends or fails to start.
    auto *process = new QProcess;
    process->setProgram(player.program);
    process->setArguments(player.args + QStringList{info.absoluteFilePath()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start();
    playing_ = process;
}

}  // namespace platform
