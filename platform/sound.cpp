#include "platform/sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <utility>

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
    start(wavePath, {});
}

void Sound::playThen(const QString &wavePath, std::function<void()> done)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Shared by the player's two signals, so that `done` runs once whichever comes; always from
    // the event loop, never inside a call of this object.
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    auto finish = [once, app] {
        QTimer::singleShot(0, app, [once] {
            if (auto f = std::exchange(*once, nullptr))
                f();
        });
    };
    if (!start(wavePath, finish))
        finish();
}

void RecordingSound::playThen(const QString &wavePath, std::function<void()> done)
{
    played << wavePath;
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

QProcess *Sound::start(const QString &wavePath, const std::function<void()> &ended)
{
    // As the classic asynchronous player: a new sound cuts the previous one short.
    stop(playing_.data());
    playing_ = nullptr;

    if (!QCoreApplication::instance())
        return nullptr;   // the player process is reaped through the event loop
    const QFileInfo info(wavePath);
    if (wavePath.isEmpty() || !info.isFile())
        return nullptr;
    Player player{player_, playerArgs_};
    if (player.program.isEmpty())
        player = desktopPlayer();
    if (player.program.isEmpty())
        return nullptr;   // no player installed: silence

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
    if (ended) {
        // Connected before the start, which may report a failure at once.
        QObject::connect(process, &QProcess::finished, QCoreApplication::instance(), ended);
        QObject::connect(process, &QProcess::errorOccurred, QCoreApplication::instance(),
                         [ended](QProcess::ProcessError e) {
                             if (e == QProcess::FailedToStart)
                                 ended();
                         });
    }
    process->start();
    playing_ = process;
    return process;
}

}  // namespace platform
