// A mapped file gives a regular file's bytes as they are, and refuses what is no readable file.
#include "platform/mappedfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Same cases as the file buffer test, without the pipe; also checks that the mapped bytes stay
// readable after the file's name is removed.
class TestMappedFile : public QObject {
    Q_OBJECT

private slots:
    void bytes_data()
    {
        QTest::addColumn<QString>("kind");   // "file", "missing" or "folder"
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
    }

    void bytes()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, open);
        QTemporaryDir dir;
        // A name with a space and a non-ASCII character checks how paths are encoded.
        const QString path = dir.filePath(QString::fromUtf8("log \xc3\xa9.txt"));
        if (kind == "file") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        }
        const platform::MappedFile mapped(path);
        QCOMPARE(mapped.isOpen(), open);
        // Missing files and folders are expected to give size 0, so the copy is empty whatever
        // data() returns.
        QCOMPARE(QByteArray(mapped.data(), mapped.size()), bytes);
        // The mapping outlives the file's name.
        if (open && QFile::remove(path))
            QCOMPARE(QByteArray(mapped.data(), mapped.size()), bytes);
    }
};

QTEST_GUILESS_MAIN(TestMappedFile)
#include "tst_mappedfile.moc"
