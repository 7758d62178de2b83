// hist.dat as start-up reads it and the quit saves it: the stored body, quotes, the options line,
// a short file, the 100-row limit and an empty list.
#include "testclient.h"

#include "windows/historyform.h"

#include <QtTest>

namespace {

// Builds one ten-column history row with fixed stamps. BOB is the peer and ALICE's address is the
// recipient; column 7 is "answer", column 8 is empty, and the title is set.
QStringList row(const QString &direction, const QString &head, const QString &text)
{
    return {"20260304130000", "03/04/26 01:00 pm", direction, "Bob", head, text, "[PC1\\ALICE]", "answer", "", "Bob Msg 01:00 pm"};
}

}  // namespace

class TestHistoryFile : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    void rowsSurviveASaveAndALoad_data()
    {
        QTest::addColumn<QStringList>("columns");
        // Every row must keep its columns through a save and a load. The text column alone is
        // trimmed on the way.
        QTest::addColumn<QString>("stored");   // the stored body field, as written
        // A "To" row stores its text alone, trimmed: "  hello  " becomes "hello".
        QTest::newRow("To: the text alone") << row("To", "", "  hello  ") << "\"hello\"";
        QTest::newRow("From: head, blank, text") << row("From", "BOB>", "hi") << "\"BOB> hi\"";
        // An empty head still gets the separating blank, so the field reads " plain".
        QTest::newRow("empty head") << row("From", "", "plain") << "\" plain\"";
        // A double quote inside the body is stored as \x04. The load turns it back, since the row
        // compares equal after loading.
        QTest::newRow("quote and comma") << row("Replied to", "BOB>", "say \"yes\", then go")
                                         << QString("\"BOB> say \x04yes\x04, then go\"");
        // A CRLF continues the field on the next line, so only the part before the break is
        // matched.
        QTest::newRow("line breaks") << row("From", "BOB>", "one\r\ntwo") << "\"BOB> one";
    }
    void rowsSurviveASaveAndALoad()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, stored);
        TestClient t(segment);
        HistoryForm &h = *t.client->historyfrm;
        // The three options are written as the second line, in the order ontop, minmain, anchor:
        // "1,0,1".
        h.ontop = 1;
        h.minmain = 0;
        h.anchor = 1;
        h.addRow(columns);
        h.Savebtn_Click();
        const QStringList lines = t.readLines(QStringLiteral("hist.dat"));
        // The first line is the row count padded with a blank on each side.
        QCOMPARE(lines.value(0), QStringLiteral(" 1 "));
        QCOMPARE(lines.value(1), QStringLiteral("1,0,1"));
        QVERIFY2(lines.value(2).contains(stored), qPrintable(lines.value(2)));
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({"--END--", ""}));

        // Twice over: an empty head never grows a blank.
        for (int round = 0; round < 2; ++round) {
            // The second client has another host and its own folder, so the loaded state comes
            // from the copied file alone.
            TestClient u(segment, QStringLiteral("10.0.0.2"));
            QFile::copy(t.path(QStringLiteral("hist.dat")), u.path(QStringLiteral("hist.dat")));
            HistoryForm &g = *u.client->historyfrm;
            g.ontop = 0;
            g.loadbtn_Click();
            QCOMPARE(g.rowCount(), 1);
            QStringList expected = columns;
            // After loading, the text column equals the trimmed text. Every other column comes
            // back unchanged.
            expected[5] = expected[5].trimmed();
            QCOMPARE(g.row(0), expected);
            QCOMPARE(g.ontop, 1);
            QCOMPARE(g.minmain, 0);
            g.Savebtn_Click();
            // The file saved by this round replaces the original. The second round therefore loads
            // what the first round wrote; " plain" must load as head "" and text "plain" again.
            QFile::remove(t.path(QStringLiteral("hist.dat")));
            QFile::copy(u.path(QStringLiteral("hist.dat")), t.path(QStringLiteral("hist.dat")));
        }
    }

    void zeroRowsStillApplyTheOptions()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("hist.dat"), {" 0 ", "1,1,0", "--END--", ""});
        HistoryForm &h = *t.client->historyfrm;
        // Loading replaces the rows already in the list. A count of 0 therefore empties it, and
        // the options are still taken from the file.
        h.addRow(row("To", "", "old"));
        h.loadbtn_Click();
        QCOMPARE(h.rowCount(), 0);
        QCOMPARE(h.ontop, 1);
        QCOMPARE(h.minmain, 1);
        QCOMPARE(h.anchor, 0);
    }

    // The file claims 3 rows, but the second row ends after 6 fields and no third row follows.
    // Only the complete first row is kept.
    void aShortFileKeepsTheRowsReadSoFar()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("hist.dat"),
                     {" 3 ", "0,1,1", R"("1","d","To","Bob","","one","","0","0","")",
                      R"("2","d","To","Bob","","two")"});
        HistoryForm &h = *t.client->historyfrm;
        h.loadbtn_Click();
        QCOMPARE(h.rowCount(), 1);
        QCOMPARE(h.row(0).value(5), QStringLiteral("one"));
    }

    void saveKeepsTheNewest100AndAnEmptyListKeepsTheFile()
    {
        TestClient t(segment);
        HistoryForm &h = *t.client->historyfrm;
        // No file yet: an empty history is written, with the options.
        h.Savebtn_Click();
        // With no file present, saving an empty list writes the count, the default options
        // "0,1,1", the end marker and a trailing blank line, each ending in CRLF.
        QCOMPARE(t.readBytes(QStringLiteral("hist.dat")), QByteArray(" 0 \r\n0,1,1\r\n--END--\r\n\r\n"));
        // 101 rows are added, numbered 0 to 100. The save keeps 100 of them.
        for (int i = 0; i < 101; ++i)
            h.addRow(row("To", "", QString::number(i)));
        h.Savebtn_Click();
        const QStringList lines = t.readLines(QStringLiteral("hist.dat"));
        QCOMPARE(lines.value(0), QStringLiteral(" 100 "));
        QVERIFY(lines.value(2).contains(QStringLiteral(",\"1\",")));
        QVERIFY(lines.value(101).contains(QStringLiteral(",\"100\",")));
        h.ListView1->clear();
        // Once a file exists, saving an empty list leaves that file as it was.
        h.Savebtn_Click();
        QCOMPARE(t.readLines(QStringLiteral("hist.dat")), lines);
    }
};

QTEST_MAIN(TestHistoryFile)
#include "tst_historyfile.moc"
