// A running log or history file that cannot be read, or that reads back damaged: the client still
// starts, tells the user once, and never loses what the file held (bytes after start and quit).
#include "lifehelpers.h"

#include "core/logline.h"
#include "windows/historyform.h"

#include "tests/support/filelimits.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

using namespace life;
using filelimits::peek;
using filelimits::PermissionsBind;

namespace {

const QString Stamp = QStringLiteral("03-04-26:01:05p:");

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

void put(const QString &path, const QByteArray &bytes, int mode)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

constexpr int Unreadable = 0;
constexpr int WriteOnly = 0200;
constexpr int Normal = 0644;

QByteArray historyRow(const QString &text)
{
    return QStringLiteral(R"("20260101090000","01/01/26 09:00 am","To","Bob","","%1","","0","0","")").arg(text).toLatin1();
}

// A history file: the count line, the options line, the rows, "--END--" and an empty line.
QByteArray historyFile(const QByteArray &countLine, const QList<QByteArray> &rows, bool ended = true)
{
    QByteArray b = countLine + "\r\n0,1,1\r\n";
    for (const QByteArray &r : rows)
        b += r + "\r\n";
    if (ended)
        b += "--END--\r\n\r\n";
    return b;
}

QList<QByteArray> sixRows()
{
    QList<QByteArray> rows;
    for (int i = 1; i <= 6; ++i)
        rows << historyRow(QStringLiteral("r%1").arg(i));
    return rows;
}

QStringList texts(const HistoryForm &h)
{
    QStringList out;
    for (int i = 0; i < h.rowCount(); ++i)
        out << h.row(i).value(5);
    return out;
}

QStringList closedLogs(const TestClient &t)
{
    return QDir(t.path(QStringLiteral("logs"))).entryList({QStringLiteral("log????????????.txt")}, QDir::Files, QDir::Name);
}

}  // namespace

class TestDamagedFiles : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    void quit(TestClient &t)
    {
        t.dialogs->pushButton(platform::No);
        t.main().spotx_Click();
        QVERIFY(t.client->menuform->ended);
    }

private slots:
    void init() { segment.sent.clear(); }

    // A running log left by the previous run that cannot be read stays as it is, through the
    // start and the quit; this run's entries go into a closed log of their own.
    void unreadableRunningLog_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("commandLine");
        QTest::newRow("mode 000") << Unreadable << "";
        QTest::newRow("mode 0200") << WriteOnly << "";
        QTest::newRow("mode 0200, /m") << WriteOnly << "/m";
    }
    void unreadableRunningLog()
    {
        QFETCH(int, mode);
        QFETCH(QString, commandLine);
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        const QString temp = t.path(QStringLiteral("logs/logtemp.txt"));
        const QByteArray old = "01-02-26:09:00a:Msg from BOB\t\r\nthe previous run\r\n---\r\n";
        put(temp, old, mode);
        {
            PermissionsBind bind;
            if (!bind.ok())
                QSKIP("Root's file permission capabilities cannot be lowered here, so no file is unreadable");
            start(t, commandLine);
        }
        const QString box = QStringLiteral("Error :Cannot read ") + temp + QStringLiteral("\r\nError #75");
        QCOMPARE(t.dialogs->texts(), commandLine.isEmpty() ? QStringList{box} : QStringList{});
        QVERIFY(!t.client->menuform->ended);
        QCOMPARE(peek(temp), old);
        // This run's log is on disk all the same.
        QCOMPARE(closedLogs(t).size(), 1);
        const QString mirror = QStringLiteral("logs/") + closedLogs(t).first();
        QCOMPARE(t.readLines(mirror), QStringList({Stamp + "Tavix IM.\t", "---"}));

        t.main().addLog(LogLine::note(t.clock->now(), QStringLiteral("during the run")));
        t.main().cleanlog_Click();
        QCOMPARE(peek(temp), old);
        // "Save Log Now" closes that log; the entries after it go into the next one.
        t.client->log->logsave_Click();
        t.main().cleanlog_Click();
        {
            PermissionsBind bind;
            quit(t);
        }
        QCOMPARE(peek(temp), old);
        QCOMPARE(modeOf(temp), mode);
        const QString next = QStringLiteral("logs/log260304130513.txt");   // the same second is taken
        QCOMPARE(closedLogs(t), QStringList({mirror.mid(5), next.mid(5)}));
        QCOMPARE(t.readLines(mirror), QStringList({Stamp + "Tavix IM.\t", "---", Stamp + "during the run",
                                                   Stamp + " Log Saved."}));
        QCOMPARE(t.readLines(next), QStringList({Stamp + " Log Saved and cleared.", Stamp + "Tavix IM Closed.\t", "---"}));
    }

    // The history file, damaged or unreadable: what the window shows after the start, what the
    // user is told, and the file (and its kept original) after the quit.
    void damagedHistory_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("shown");   // column 5 of every row, oldest first
        QTest::addColumn<QString>("box");         // {file} stands for the file's full path
        QTest::addColumn<bool>("copied");         // the original kept as hist_copy.dat
        QTest::addColumn<bool>("rewritten");      // else hist.dat is byte for byte as before

        const QStringList six = {"r1", "r2", "r3", "r4", "r5", "r6"};
        const QString damagedSix = "The history file hist.dat is damaged: 6 rows could be read. "
                                   "The original is kept as hist_copy.dat.";
        QTest::newRow("whole") << historyFile(" 6 ", sixRows()) << Normal << six << "" << false << true;
        QTest::newRow("count lower than the rows")
            << historyFile(" 2 ", sixRows()) << Normal << six << damagedSix << true << true;
        QTest::newRow("count higher than the rows")
            << historyFile(" 9 ", sixRows()) << Normal << six << damagedSix << true << true;
        QTest::newRow("count not a number")
            << historyFile("abc", sixRows()) << Normal << six << damagedSix << true << true;
        QTest::newRow("negative count")
            << historyFile("-2", sixRows()) << Normal << six << damagedSix << true << true;
        QList<QByteArray> nine = sixRows();
        nine[2] = R"("20260101090000","01/01/26 09:00 am","To","Bob","","r3","","0","0")";
        QTest::newRow("a row of nine fields")
            << historyFile(" 6 ", nine) << Normal << six << damagedSix << true << true;
        QByteArray cut = historyFile(" 6 ", sixRows());
        cut.truncate(cut.indexOf("r6") - 3);
        QTest::newRow("cut inside the last row")
            << cut << Normal << QStringList{"r1", "r2", "r3", "r4", "r5"}
            << "The history file hist.dat is damaged: 5 rows could be read. The original is kept as hist_copy.dat."
            << true << true;
        QList<QByteArray> bare = sixRows();
        bare[5] = "k,d,To,Bob,,plain text,,0,0,";
        QTest::newRow("empty unquoted last field")
            << historyFile(" 6 ", bare) << Normal << QStringList{"r1", "r2", "r3", "r4", "r5", "plain text"} << ""
            << false << true;
        bare[5] = historyRow("r6");
        bare[2] = "k,d,To,Bob,,plain text,,0,0,";
        QTest::newRow("empty unquoted last field, not the last row")
            << historyFile(" 6 ", bare) << Normal << QStringList{"r1", "r2", "plain text", "r4", "r5", "r6"} << ""
            << false << true;
        QByteArray blanks = historyFile(" 6 ", sixRows());
        blanks.replace("--END--", " --END-- ");
        QTest::newRow("end line with blanks") << blanks << Normal << six << "" << false << true;
        const QString unreadable = "Cannot read {file}. It is left as it is: this run does not save the history.";
        QTest::newRow("mode 000") << historyFile(" 6 ", sixRows()) << Unreadable << QStringList{} << unreadable
                                  << false << false;
        QTest::newRow("mode 0200") << historyFile(" 6 ", sixRows()) << WriteOnly << QStringList{} << unreadable
                                   << false << false;
    }
    void damagedHistory()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(QStringList, shown);
        QFETCH(QString, box);
        QFETCH(bool, copied);
        QFETCH(bool, rewritten);
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        const QString file = t.path(QStringLiteral("hist.dat"));
        put(file, bytes, mode);
        {
            PermissionsBind bind;
            if (mode != Normal && !bind.ok())
                QSKIP("Root's file permission capabilities cannot be lowered here, so no file is unreadable");
            start(t);
        }
        HistoryForm &h = *t.client->historyfrm;
        QVERIFY(!t.client->menuform->ended);
        QCOMPARE(texts(h), shown);
        for (int i = 0; i < h.rowCount(); ++i)
            QVERIFY2(!h.row(i).contains(QStringLiteral("--END--")), "the end line read as a field");
        QCOMPARE(t.dialogs->texts(), box.isEmpty() ? QStringList{} : QStringList{QString(box).replace("{file}", file)});
        QCOMPARE(peek(file), bytes);
        QCOMPARE(t.readBytes(QStringLiteral("hist_copy.dat")), copied ? bytes : QByteArray());

        // "Save now" of a file that could not be read says so and leaves it.
        h.addRow({"20260304130500", "03/04/26 01:05 pm", "To", "Carol", "", "new", "", "0", "0", ""});
        if (!rewritten) {
            PermissionsBind bind;
            h.mnuoptions_Click(5);
            QCOMPARE(t.dialogs->texts().size(), 2);
            QVERIFY(t.dialogs->texts().last().startsWith("Error :Cannot save " + file));
        }
        {
            PermissionsBind bind;
            quit(t);
        }
        if (!rewritten) {
            QCOMPARE(peek(file), bytes);
            QCOMPARE(modeOf(file), mode);
            return;
        }
        // The rewrite holds every row shown and the new one; the kept original is untouched.
        const QStringList lines = t.readLines(QStringLiteral("hist.dat"));
        QCOMPARE(lines.value(0), QStringLiteral(" %1 ").arg(shown.size() + 1));
        QCOMPARE(lines.size(), shown.size() + 5);
        QCOMPARE(lines.value(lines.size() - 2), QStringLiteral("--END--"));
        QCOMPARE(t.readBytes(QStringLiteral("hist_copy.dat")), copied ? bytes : QByteArray());
        // And it reads back whole.
        TestClient again(segment, QStringLiteral("10.0.0.2"));
        QVERIFY(QFile::copy(file, again.path(QStringLiteral("hist.dat"))));
        again.client->historyfrm->loadbtn_Click();
        QCOMPARE(texts(*again.client->historyfrm), shown + QStringList{"new"});
        QVERIFY(again.client->historyfrm->fileNote.isEmpty());
    }

    // Started in the tray, the client tells of a damaged history when its window first shows.
    void damageIsToldOnceWhenStartedInTheTray()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        put(t.path(QStringLiteral("hist.dat")), historyFile(" 2 ", sixRows()), Normal);
        start(t, QStringLiteral("/m"));
        QCOMPARE(t.dialogs->texts(), QStringList{});
        HistoryForm &h = *t.client->historyfrm;
        h.show();
        QTRY_COMPARE_WITH_TIMEOUT(t.dialogs->texts().size(), 1, 10000);
        QVERIFY(t.dialogs->texts().first().startsWith("The history file hist.dat is damaged: 6 rows"));
        QCOMPARE(t.main().boxopen, 0);
        h.hide();
        h.show();
        QCoreApplication::processEvents();
        QCOMPARE(t.dialogs->texts().size(), 1);
    }

    // An older copy of a damaged file is never replaced by a newer one.
    void anEarlierCopyIsKept()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile());
        put(t.path(QStringLiteral("hist_copy.dat")), "earlier\r\n", Normal);
        const QByteArray damaged = historyFile("abc", sixRows());
        put(t.path(QStringLiteral("hist.dat")), damaged, Normal);
        start(t);
        QCOMPARE(t.readBytes(QStringLiteral("hist_copy.dat")), QByteArray("earlier\r\n"));
        QCOMPARE(t.readBytes(QStringLiteral("hist_copy2.dat")), damaged);
        QVERIFY(t.dialogs->texts().value(0).endsWith("The original is kept as hist_copy2.dat."));
    }
};

QTEST_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
