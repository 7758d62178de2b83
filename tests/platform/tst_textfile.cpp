#include "platform/textfile.h"
#include "platform/textappend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/filelimits.h"

using namespace platform;
using filelimits::FileSizeLimit;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace

class TestTextFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString path(const QString &name) const { return dir_.filePath(name); }

private slots:
    void readLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << QStringList{"one", "two"};
        QTest::newRow("LF") << QByteArray("one\ntwo\n") << QStringList{"one", "two"};
        QTest::newRow("lone CR") << QByteArray("one\rtwo\r") << QStringList{"one", "two"};
        QTest::newRow("last line without break") << QByteArray("one\r\ntwo") << QStringList{"one", "two"};
        QTest::newRow("mixed breaks") << QByteArray("a\nb\r\nc\rd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\n\nb\r\n") << QStringList{"a", "", "", "b"};
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        QTest::newRow("only a break") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("code page bytes") << QByteArray("\x80 \xE9t\xE9\r\n\x93q\x94")
                                         << QStringList{QStringLiteral("\u20AC \u00E9t\u00E9"), QStringLiteral("\u201Cq\u201D")};
        QTest::newRow("NUL inside a line") << QByteArray("a\0b\r\n", 5) << QStringList{QString("a") + QChar(0) + "b"};
    }

    void readLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        putBytes(path("read.txt"), bytes);
        const auto got = textfile::readLines(path("read.txt"));
        QVERIFY(got.has_value());
        QCOMPARE(*got, lines);
        // The whole text comes back byte for byte, breaks included.
        QCOMPARE(textfile::readAll(path("read.txt")).value().size(), bytes.size());
    }

    void missingFile()
    {
        QVERIFY(!textfile::readLines(path("absent.txt")).has_value());
        QVERIFY(!textfile::readAll(path("absent.txt")).has_value());
        QVERIFY(!textfile::readLines(dir_.path()).has_value());  // a folder is no file
    }

    void writeProducesExactBytes()
    {
        const QString p = path("write.txt");
        QVERIFY(textfile::writeLines(p, {"first line", QStringLiteral("\u20AC5 \u00E9"), "", QStringLiteral("\u4E2D!")}));
        QCOMPARE(bytesOf(p), QByteArray("first line\r\n\x80" "5 \xE9\r\n\r\n?!\r\n"));
        QCOMPARE(*textfile::readLines(p), (QStringList{"first line", QStringLiteral("\u20AC5 \u00E9"), "", "?!"}));

        // A shorter rewrite leaves nothing of the longer old content behind.
        QVERIFY(textfile::writeLines(p, {"x"}));
        QCOMPARE(bytesOf(p), QByteArray("x\r\n"));
        QVERIFY(textfile::writeLines(p, {}));
        QCOMPARE(bytesOf(p), QByteArray());

        QVERIFY(textfile::writeAll(p, QStringLiteral("no break \u2122")));
        QCOMPARE(bytesOf(p), QByteArray("no break \x99"));
        QCOMPARE(*textfile::readAll(p), QStringLiteral("no break \u2122"));
    }

    void appendCreatesThenAppends()
    {
        const QString p = path("append.txt");
        QFile::remove(p);
        QVERIFY(textfile::appendWhole(p, {"a"}));
        QVERIFY(textfile::appendWhole(p, {QStringLiteral("\u00FC"), "c"}));
        QCOMPARE(bytesOf(p), QByteArray("a\r\n\xFC\r\nc\r\n"));
    }

    // A new file only: an existing one is left untouched and told apart from other failures.
    void createNewNeverReplaces()
    {
        const QString p = path("new.txt");
        QFile::remove(p);
        bool exists = true;
        QVERIFY(textfile::createNew(p, QStringLiteral("one\r\n\u00FC"), nullptr, &exists));
        QVERIFY(!exists);
        QCOMPARE(bytesOf(p), QByteArray("one\r\n\xFC"));
        QString error;
        QVERIFY(!textfile::createNew(p, QStringLiteral("two"), &error, &exists));
        QVERIFY(exists);
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(p), QByteArray("one\r\n\xFC"));
        QVERIFY(!textfile::createNew(path("missing/new.txt"), QStringLiteral("x"), nullptr, &exists));
        QVERIFY(!exists);
    }

    // A rename to a free name only: a taken name (a file or a folder) leaves both where they are,
    // told apart from other failures.
    void renameNewNeverReplaces()
    {
        const QString from = path("from.txt");
        const QString to = path("to.txt");
        QFile::remove(to);
        putBytes(from, "moved\r\n");
        bool exists = true;
        QVERIFY(textfile::renameNew(from, to, nullptr, &exists));
        QVERIFY(!exists);
        QVERIFY(!QFile::exists(from));
        QCOMPARE(bytesOf(to), QByteArray("moved\r\n"));

        putBytes(from, "second\r\n");
        QString error;
        QVERIFY(!textfile::renameNew(from, to, &error, &exists));
        QVERIFY(exists);
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(from), QByteArray("second\r\n"));
        QCOMPARE(bytesOf(to), QByteArray("moved\r\n"));
        QVERIFY(QDir().mkpath(path("folder.txt")));
        QVERIFY(!textfile::renameNew(from, path("folder.txt"), nullptr, &exists));
        QVERIFY(exists);
        QCOMPARE(bytesOf(from), QByteArray("second\r\n"));

        QVERIFY(!textfile::renameNew(path("missing.txt"), path("other.txt"), nullptr, &exists));
        QVERIFY(!exists);
        QVERIFY(!QFile::exists(path("other.txt")));
    }

    void writeIntoMissingFolderFails_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("writeLines") << 0;
        QTest::newRow("writeAll") << 1;
        QTest::newRow("appendWhole") << 2;
        QTest::newRow("writeBytes") << 3;
    }

    void writeIntoMissingFolderFails()
    {
        QFETCH(int, op);
        const QString p = path("no/such/folder/file.txt");
        QString error;
        const bool ok = op == 0 ? textfile::writeLines(p, {"x"}, &error)
                      : op == 1 ? textfile::writeAll(p, "x", &error)
                      : op == 2 ? textfile::appendWhole(p, {"x"}, &error)
                                : textfile::writeBytes(p, "x", &error);
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(p));
    }

    // A file that could not be read is held: the guard's writers refuse it, naming it, until a
    // read of it succeeds. Files that were read, or never tried, are written as usual.
    void readGuardHoldsUnreadFiles()
    {
        QTemporaryDir folder;
        const QString held = folder.filePath("held.txt");
        const QString other = folder.filePath("other.txt");
        QVERIFY(QDir().mkpath(held));   // a folder where the file belongs cannot be read
        textfile::ReadGuard guard;
        QVERIFY(!guard.readLines(held).has_value());
        QVERIFY(guard.isHeld(held));
        QVERIFY(guard.isHeld(folder.path() + "/./held.txt"));
        QString error;
        QVERIFY(!guard.writeLines(held, {"x"}, &error));
        QCOMPARE(error, held + " could not be read, so it was not overwritten");
        QVERIFY(!guard.writeAll(held, "x"));
        QVERIFY(QFileInfo(held).isDir());

        QVERIFY(guard.writeLines(other, {"never read"}));
        QVERIFY(guard.readAll(other).has_value());
        QVERIFY(!guard.isHeld(other));

        // Mended by the user: the next read lifts the hold.
        QVERIFY(QDir().rmdir(held));
        putBytes(held, "mended\r\n");
        QCOMPARE(*guard.readLines(held), QStringList{"mended"});
        QVERIFY(guard.writeLines(held, {"saved"}));
        QCOMPARE(bytesOf(held), QByteArray("saved\r\n"));
    }

    // A file that is not there holds nothing back: nothing of it can be lost by writing it, and a
    // held file that is gone (the user removed it) may be written again.
    void readGuardDoesNotHoldAMissingFile()
    {
        QTemporaryDir folder;
        const QString missing = folder.filePath("missing.txt");
        textfile::ReadGuard guard;
        QVERIFY(!guard.readLines(missing).has_value());
        QVERIFY(!guard.isHeld(missing));
        QVERIFY(!guard.readAll(missing).has_value());
        QVERIFY(!guard.isHeld(missing));

        QVERIFY(QDir().mkpath(missing));
        QVERIFY(!guard.readAll(missing).has_value());
        QVERIFY(guard.isHeld(missing));
        QVERIFY(QDir().rmdir(missing));
        QVERIFY(!guard.readLines(missing).has_value());
        QVERIFY(!guard.isHeld(missing));
        QVERIFY(guard.writeLines(missing, {"new"}));
        QCOMPARE(bytesOf(missing), QByteArray("new\r\n"));
    }

    // A file that opens but fails while it is read was not read whole: every reader says so, and
    // the guard holds it. (Reading this process's memory from its start fails after the open.)
    void readErrorAfterTheOpenIsAFailedRead()
    {
        const QString failing = QStringLiteral("/proc/self/mem");
        QFile probe(failing);
        if (!probe.open(QIODevice::ReadOnly))
            QSKIP("/proc/self/mem cannot be opened here");
        probe.close();
        QVERIFY(!textfile::readBytes(failing).has_value());
        QVERIFY(!textfile::readLines(failing).has_value());
        QVERIFY(!textfile::readAll(failing).has_value());
        textfile::ReadGuard guard;
        QVERIFY(!guard.readLines(failing).has_value());
        QVERIFY(guard.isHeld(failing));
    }

    // A rewrite that fails part way (here: the file size limit, as a full disk) must leave the old
    // file exactly as it was, report the failure and leave no temporary file behind. A payload
    // smaller than the write buffer fails only in the flush before the rename, a large one in
    // the write itself.
    void failedRewriteKeepsOldFile_data()
    {
        QTest::addColumn<int>("op");   // writeLines, writeAll, writeBytes
        QTest::addColumn<QStringList>("big");
        QStringList many;
        for (int i = 0; i < 20000; ++i)
            many.append(QString("replacement line %1").arg(i));
        const QStringList oneRow{QString(9000, QLatin1Char('r'))};
        QTest::newRow("writeLines, 460 KB") << 0 << many;
        QTest::newRow("writeAll, 460 KB") << 1 << many;
        QTest::newRow("writeBytes, 460 KB") << 2 << many;
        QTest::newRow("writeLines, one 9 KB row") << 0 << oneRow;
        QTest::newRow("writeAll, one 9 KB row") << 1 << oneRow;
        QTest::newRow("writeBytes, one 9 KB row") << 2 << oneRow;
    }

    void failedRewriteKeepsOldFile()
    {
        QFETCH(int, op);
        QFETCH(QStringList, big);
        QTemporaryDir folder;
        const QString p = folder.filePath("keep.txt");
        QVERIFY(textfile::writeLines(p, {"old 1", "old 2"}));
        const QByteArray before = bytesOf(p);

        QString error;
        bool ok = true;
        {
            FileSizeLimit limit(4096);
            QVERIFY(limit.ok());
            ok = op == 0 ? textfile::writeLines(p, big, &error)
               : op == 1 ? textfile::writeAll(p, big.join("\r\n"), &error)
                         : textfile::writeBytes(p, big.join("\r\n").toUtf8(), &error);
        }
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(p), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.txt"});

        // With room again the same rewrite goes through.
        QVERIFY(textfile::writeLines(p, big));
        QCOMPARE(textfile::readLines(p)->size(), big.size());
    }
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
