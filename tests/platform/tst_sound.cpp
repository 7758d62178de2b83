// Sound: play() hands the file to a player process and returns; a missing device, file or player
// never fails, blocks or shows anything, and a new sound stops the one still playing.
#include "platform/sound.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using platform::Sound;

namespace {

// A mono 16-bit PCM wave of silence.
QByteArray makeWave(int sampleRate = 8000, int samples = 800)
{
    const QByteArray pcm(samples * 2, '\0');
    QByteArray w;
    auto u32 = [&w](quint32 v) { char b[4]; qToLittleEndian(v, b); w.append(b, 4); };
    auto u16 = [&w](quint16 v) { char b[2]; qToLittleEndian(v, b); w.append(b, 2); };
    w += "RIFF";
    u32(36 + pcm.size());
    w += "WAVE";
    w += "fmt ";
    u32(16);
    u16(1);                  // PCM
    u16(1);                  // channels
    u32(sampleRate);
    u32(sampleRate * 2);     // bytes per second
    u16(2);                  // block align
    u16(16);                 // bits per sample
    w += "data";
    u32(pcm.size());
    w += pcm;
    return w;
}

bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

QStringList lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList l = QString::fromUtf8(f.readAll()).split('\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

bool alive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

}  // namespace

class TestSound : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp_;
    QString player_, log_;

    // The events of this thread keep being handled.
    static bool eventLoopRuns()
    {
        bool fired = false;
        QTimer::singleShot(20, [&fired] { fired = true; });
        return QTest::qWaitFor([&fired] { return fired; }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        // A stand-in player: logs its pid and each argument, then "plays" for a long time.
        log_ = tmp_.filePath("player.log");
        player_ = tmp_.filePath("player");
        QVERIFY(writeFile(player_,
                          "#!/bin/sh\n"
                          "{ echo \"pid $$\"; for a in \"$@\"; do printf 'arg %s\\n' \"$a\"; done; } >> \"$PLAYER_LOG\"\n"
                          "exec sleep 60\n",
                          true));
        qputenv("PLAYER_LOG", log_.toLocal8Bit());
        QVERIFY(writeFile(tmp_.filePath("tone.wav"), makeWave()));
        QVERIFY(writeFile(tmp_.filePath("my tone; $(touch pwned).wav"), makeWave(22050, 2205)));
        QVERIFY(writeFile(tmp_.filePath("cut.wav"), makeWave().left(30)));
        QVERIFY(writeFile(tmp_.filePath("empty.wav"), ""));
        QVERIFY(QDir(tmp_.path()).mkpath("folder.wav"));
    }

    void init() { QFile::remove(log_); }

    void filePassedWhole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "tone.wav";
        QTest::newRow("blanks and shell characters") << "my tone; $(touch pwned).wav";
        QTest::newRow("truncated: the player's business") << "cut.wav";
    }

    void filePassedWhole()
    {
        QFETCH(QString, file);
        Sound sound;
        sound.setPlayer(player_, {"-q"});
        sound.play(tmp_.filePath(file));
        QTRY_COMPARE_WITH_TIMEOUT(lines(log_).size(), 3, 10000);
        QCOMPARE(lines(log_).mid(1), (QStringList{"arg -q", "arg " + tmp_.filePath(file)}));
        QVERIFY(!QFile::exists(tmp_.filePath("pwned")));
    }

    void relativePathMadeAbsolute()
    {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tmp_.path()));
        Sound sound;
        sound.setPlayer(player_);
        sound.play("tone.wav");
        QDir::setCurrent(before);
        QTRY_COMPARE_WITH_TIMEOUT(lines(log_).size(), 2, 10000);
        QCOMPARE(QFileInfo(lines(log_).at(1).mid(4)).canonicalFilePath(),
                 QFileInfo(tmp_.filePath("tone.wav")).canonicalFilePath());
    }

    // A missing file starts nothing: the only sound played afterwards is the first in the log.
    void nothingToPlay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << tmp_.filePath("missing.wav");
        QTest::newRow("empty path") << QString();
        QTest::newRow("a folder") << tmp_.filePath("folder.wav");
    }

    void nothingToPlay()
    {
        QFETCH(QString, path);
        Sound sound;
        sound.setPlayer(player_);
        sound.play(path);
        sound.play(tmp_.filePath("tone.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(lines(log_).size(), 2, 10000);
        QCOMPARE(lines(log_).at(1), "arg " + tmp_.filePath("tone.wav"));
    }

    void newSoundStopsThePlayingOne()
    {
        Sound sound;
        sound.setPlayer(player_);
        sound.play(tmp_.filePath("tone.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(lines(log_).size(), 2, 10000);
        const qint64 first = lines(log_).at(0).mid(4).toLongLong();
        QVERIFY(first > 0);
        QVERIFY(alive(first));

        sound.play(tmp_.filePath("empty.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(lines(log_).size(), 4, 10000);
        const qint64 second = lines(log_).at(2).mid(4).toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(!alive(first), 10000);   // killed and reaped
        QVERIFY(alive(second));

        // A missing file stops the playing sound too, as any new sound does.
        sound.play(tmp_.filePath("missing.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(second), 10000);
    }

    void destroyingStopsTheSound()
    {
        qint64 pid = 0;
        {
            Sound sound;
            sound.setPlayer(player_);
            sound.play(tmp_.filePath("tone.wav"));
            QTRY_COMPARE_WITH_TIMEOUT(lines(log_).size(), 2, 10000);
            pid = lines(log_).at(0).mid(4).toLongLong();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
    }

    void brokenPlayers_data()
    {
        QTest::addColumn<QString>("player");
        QTest::newRow("not installed") << "/nonexistent/paplay";
        QTest::newRow("fails at once") << "/bin/false";
        QTest::newRow("not a program") << "/etc/hostname";
    }

    void brokenPlayers()
    {
        QFETCH(QString, player);
        Sound sound;
        sound.setPlayer(player);
        for (int i = 0; i < 3; ++i)
            sound.play(tmp_.filePath("tone.wav"));
        QVERIFY(eventLoopRuns());
    }

    // playThen reports the end once, always from the event loop, whatever the player does.
    void endReported_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("file");
        QTest::newRow("played to its end") << "/bin/true" << "tone.wav";
        QTest::newRow("player fails") << "/bin/false" << "tone.wav";
        QTest::newRow("player not installed") << "/nonexistent/paplay" << "tone.wav";
        QTest::newRow("not a program") << "/etc/hostname" << "tone.wav";
        QTest::newRow("missing file") << "/bin/true" << "missing.wav";
    }

    void endReported()
    {
        QFETCH(QString, player);
        QFETCH(QString, file);
        Sound sound;
        sound.setPlayer(player);
        int ends = 0;
        sound.playThen(tmp_.filePath(file), [&ends] { ++ends; });
        QCOMPARE(ends, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 10000);
        QVERIFY(eventLoopRuns());
        QCOMPARE(ends, 1);
    }

    void endReportedWhenCutShort()
    {
        int first = 0, second = 0;
        {
            Sound sound;
            sound.setPlayer(player_);
            sound.playThen(tmp_.filePath("tone.wav"), [&first] { ++first; });
            QTRY_COMPARE_WITH_TIMEOUT(lines(log_).size(), 2, 10000);
            QVERIFY(eventLoopRuns());
            QCOMPARE(first, 0);   // still playing
            sound.playThen(tmp_.filePath("tone.wav"), [&second] { ++second; });
            QTRY_COMPARE_WITH_TIMEOUT(first, 1, 10000);
            QCOMPARE(second, 0);
        }
        // The sound object going cuts the second one short too; its end comes while the counter
        // it reports to is still here.
        QTRY_COMPARE_WITH_TIMEOUT(second, 1, 10000);
    }

    // The desktop's own player, whatever this machine has (or nothing at all): returns at once,
    // shows nothing, and the program goes on.
    void desktopPlayer_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("wave") << "tone.wav";
        QTest::newRow("missing") << "missing.wav";
        QTest::newRow("empty file") << "empty.wav";
        QTest::newRow("truncated") << "cut.wav";
    }

    void desktopPlayer()
    {
        QFETCH(QString, file);
        {
            Sound sound;
            sound.play(tmp_.filePath(file));
            QVERIFY(eventLoopRuns());
            sound.play(tmp_.filePath("tone.wav"));
            QVERIFY(eventLoopRuns());
        }
        QVERIFY(eventLoopRuns());
        QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
    }
};

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
