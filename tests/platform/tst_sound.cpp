// Sound: play() hands the file over and returns; a missing device, a missing file or a file that
// is no wave at all never fails, blocks or shows anything.
#include "platform/sound.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

using platform::Sound;

namespace {

// A mono 16-bit PCM wave of a short square tone.
QByteArray makeWave(int sampleRate = 8000, int samples = 4000)
{
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        char s[2];
        qToLittleEndian<qint16>((i / 10) % 2 ? 3000 : -3000, s);
        pcm.append(s, 2);
    }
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

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class TestSound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    void play_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");   // written when not null

        QTest::newRow("wave") << "tone.wav" << makeWave();
        QTest::newRow("missing file") << "missing.wav" << QByteArray();
        QTest::newRow("empty path") << "" << QByteArray();
        QTest::newRow("a folder") << "folder" << QByteArray();
        QTest::newRow("empty file") << "empty.wav" << QByteArray("");
        QTest::newRow("not a wave") << "text.wav" << QByteArray("just some text, no RIFF header\r\n");
        QTest::newRow("truncated wave") << "cut.wav" << makeWave().left(30);
        QTest::newRow("name with blanks") << "my tone #1.wav" << makeWave(22050, 2205);
    }

    void play()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QDir(tmp_.path()).mkpath("folder");
        const QString path = file.isEmpty() ? QString() : tmp_.filePath(file);
        if (!content.isNull())
            QVERIFY(writeFile(path, content));

        {
            Sound sound;
            sound.play(path);   // returns: the test goes on
            // The event loop keeps running while the sound loads, plays or fails in the background.
            bool fired = false;
            QTimer::singleShot(50, [&fired] { fired = true; });
            QTRY_VERIFY_WITH_TIMEOUT(fired, 10000);
        }
        QVERIFY(QGuiApplication::topLevelWindows().isEmpty());   // no dialog
    }

    void newSoundReplacesThePlayingOne()
    {
        const QString a = tmp_.filePath("a.wav"), b = tmp_.filePath("b.wav");
        QVERIFY(writeFile(a, makeWave(8000, 16000)));
        QVERIFY(writeFile(b, makeWave(11025, 11025)));
        Sound sound;
        for (int i = 0; i < 20; ++i)
            sound.play(i % 3 ? a : b);
        sound.play(tmp_.filePath("missing.wav"));
        sound.play(a);
        bool fired = false;
        QTimer::singleShot(50, [&fired] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 10000);
        // Destroyed while it may still be playing.
    }

private:
    QTemporaryDir tmp_;
};

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
