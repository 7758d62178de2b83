// A file buffer gives a regular file's bytes as they are, refuses what is no readable file, and
// gives each file's own bytes when it is reused for the next one.
#include "platform/filebuffer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestFileBuffer : public QObject {
    Q_OBJECT

private slots:
    void bytes_data()
    {
        QTest::addColumn<QString>("kind");   // "file", "missing", "folder" or "pipe"
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("open");

        QTest::newRow("text") << "file" << QByteArray("a\r\nb\xe9\r\n") << true;
        QTest::newRow("every byte value") << "file" << [] {
            QByteArray b;
            for (int i = 0; i < 256; ++i)
                b += char(i);
            return b;
        }() << true;
        QTest::newRow("bigger than a page") << "file" << QByteArray(70000, 'x') << true;
        QTest::newRow("empty file") << "file" << QByteArray() << true;
        QTest::newRow("missing") << "missing" << QByteArray() << false;
        QTest::newRow("a folder") << "folder" << QByteArray() << false;
        QTest::newRow("a pipe, refused without waiting for a writer") << "pipe" << QByteArray() << false;
    }

    void bytes()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, open);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromUtf8("log \xc3\xa9.txt"));
        if (kind == "file") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        // Read fresh, and read again into a buffer that held a bigger file and then a refused path.
        platform::FileBuffer fresh, reused;
        const QString bigger = dir.filePath("bigger.txt");
        QFile b(bigger);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write(QByteArray(200000, 'y'));
        b.close();
        QVERIFY(reused.read(bigger));
        QCOMPARE(reused.bytes().size(), 200000);
        QVERIFY(!reused.read(dir.filePath("missing.txt")));
        QVERIFY(reused.bytes().isEmpty());
        for (platform::FileBuffer *buffer : {&fresh, &reused}) {
            QCOMPARE(buffer->read(path), open);
            QCOMPARE(buffer->bytes().toByteArray(), bytes);
        }
    }
};

QTEST_GUILESS_MAIN(TestFileBuffer)
#include "tst_filebuffer.moc"
