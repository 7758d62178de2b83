// Appending to a text file: what lands is whole, and a failed append leaves the file as it was.
#include "platform/textappend.h"

#include "tests/support/filelimits.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using filelimits::FileSizeLimit;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

}  // namespace

class TestTextAppend : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void appendsCodePageLinesWithCrLf()
    {
        const QString p = dir_.filePath("lines.txt");
        QVERIFY(platform::textfile::appendWhole(p, {"a"}));
        QVERIFY(platform::textfile::appendWhole(p, {QStringLiteral("\u00FC\u20AC"), ""}));
        QCOMPARE(bytesOf(p), QByteArray("a\r\n\xFC\x80\r\n\r\n"));
    }

    // The append stops part way (the file size limit here, as a full disk): the file goes back to
    // the length it had, and the failure is reported.
    void shortAppendLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<int>("room");   // bytes the limit leaves beyond the file's end
        QTest::newRow("no room") << 0;
        QTest::newRow("part of the first line") << 5;
        QTest::newRow("a page of it") << 4096;
        QTest::newRow("all but the last byte") << 9 * 1024 + 1;
    }
    void shortAppendLeavesTheFileAsItWas()
    {
        QFETCH(int, room);
        const QString p = dir_.filePath("short.txt");
        QFile::remove(p);
        QVERIFY(platform::textfile::appendWhole(p, {"07-04-25:01:05p:Tavix IM.\t", "---"}));
        const QByteArray before = bytesOf(p);
        // One entry of 9 KB and two lines: 9 KB + 4 + 3 + 2 bytes with the line ends.
        const QStringList entry = {"07-04-25:01:06p:Msg from BOB\t", QString(9 * 1024, QLatin1Char('x')), "---"};
        const qsizetype size = 29 + 2 + 9 * 1024 + 2 + 5;
        QVERIFY(room < size);
        QString error;
        bool ok = true;
        {
            FileSizeLimit limit(rlim_t(before.size() + room));
            QVERIFY(limit.ok());
            ok = platform::textfile::appendWhole(p, entry, &error);
        }
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QCOMPARE(bytesOf(p), before);
        // With room again the same append lands whole.
        QVERIFY(platform::textfile::appendWhole(p, entry));
        QCOMPARE(bytesOf(p).size(), before.size() + size);
    }

    void missingFolderFails()
    {
        QString error;
        QVERIFY(!platform::textfile::appendWhole(dir_.filePath("no/such/file.txt"), {"x"}, &error));
        QVERIFY(error.contains(QStringLiteral("no/such/file.txt")));
    }
};

QTEST_GUILESS_MAIN(TestTextAppend)
#include "tst_textappend.moc"
