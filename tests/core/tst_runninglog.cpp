// The running log: entry forms, stamps, the flush into logs/logtemp.txt and the archive.
#include "lifehelpers.h"

#include "core/errors.h"
#include "core/logline.h"
#include "core/menuform.h"
#include "core/stepfailure.h"
#include "platform/textfile.h"
#include "windows/logform.h"
#include "windows/settingsform.h"

#include "tests/support/filelimits.h"
#include "tests/support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestRunningLog : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    static QStringList closedLogs(const TestClient &t)
    {
        return QDir(t.path(QStringLiteral("logs"))).entryList({QStringLiteral("log????????????.txt")}, QDir::Files, QDir::Name);
    }

private slots:
    void stamps_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("midnight") << QDateTime(QDate(2025, 7, 4), QTime(0, 5)) << "07-04-25:12:05a:";
        QTest::newRow("noon") << QDateTime(QDate(2025, 7, 4), QTime(12, 30)) << "07-04-25:12:30p:";
        QTest::newRow("afternoon") << QDateTime(QDate(2025, 7, 4), QTime(13, 5)) << "07-04-25:01:05p:";
        QTest::newRow("morning") << QDateTime(QDate(2009, 12, 31), QTime(11, 59)) << "12-31-09:11:59a:";
    }
    void stamps()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, stamp);
        QCOMPARE(LogLine::stamp(when), stamp);
        QCOMPARE(LogLine::stamp(when).size(), 16);
    }

    void entryForms()
    {
        const QDateTime when(QDate(2025, 7, 4), QTime(13, 5, 12));
        QCOMPARE(LogLine::message(when, QStringLiteral("Msg to   "), QStringLiteral("BOB"), QStringLiteral("hi")),
                 QStringLiteral("07-04-25:01:05p:Msg to   BOB\t\r\nhi\r\n---"));
        QCOMPARE(LogLine::event(when, QStringLiteral("Tavix IM.")), QStringLiteral("07-04-25:01:05p:Tavix IM.\t\r\n---"));
        QCOMPARE(LogLine::note(when, QStringLiteral("Network Error No route to host.")),
                 QStringLiteral("07-04-25:01:05p:Network Error No route to host."));
        QCOMPARE(LogLine::fileName(when), QStringLiteral("log250704130512.txt"));
    }

    // A peer's text may break its lines with a lone LF or CR: in the log every break is CR LF,
    // so that the files stay CR LF text and an entry reads back as written.
    void everyLineBreakOfAnEntryIsCrLf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("CR LF kept") << "a\r\nb" << "a\r\nb";
        QTest::newRow("lone LF") << "a\nb" << "a\r\nb";
        QTest::newRow("lone CR") << "a\rb" << "a\r\nb";
        QTest::newRow("LF CR") << "a\n\rb" << "a\r\n\r\nb";
        QTest::newRow("at the ends") << "\na\r" << "\r\na\r\n";
    }
    void everyLineBreakOfAnEntryIsCrLf()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        const QDateTime when(QDate(2025, 7, 4), QTime(13, 5, 12));
        QCOMPARE(LogLine::message(when, QStringLiteral("Msg from "), QStringLiteral("BOB"), text),
                 QStringLiteral("07-04-25:01:05p:Msg from BOB\t\r\n") + logged + QStringLiteral("\r\n---"));
        QCOMPARE(LogLine::note(when, text), QStringLiteral("07-04-25:01:05p:") + logged);
    }

    void multiLineMessageTakesFiveFileLines()
    {
        TestClient t(segment);
        t.main().addLog(LogLine::message(t.clock->now(), QStringLiteral("Msg from "), QStringLiteral("Bob"),
                                         QStringLiteral("one\r\ntwo\r\nthree")));
        t.main().cleanlog_Click();
        const QStringList lines = t.readLines(QStringLiteral("logs/logtemp.txt"));
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].endsWith(QStringLiteral("Msg from Bob\t")));
        QCOMPARE(lines[4], QStringLiteral("---"));
        QVERIFY(t.readBytes(QStringLiteral("logs/logtemp.txt")).endsWith("---\r\n"));
    }

    void emptyListFlushesToEmptyFile()
    {
        TestClient t(segment);
        t.main().cleanlog_Click();
        QVERIFY(QFile::exists(t.path(QStringLiteral("logs/logtemp.txt"))));
        QCOMPARE(t.readBytes(QStringLiteral("logs/logtemp.txt")), QByteArray());
    }

    // After every flush the file holds exactly the list, whatever happened to the list or to the
    // file since the last one; entries added behind a known file are appended to it.
    void fileAlwaysHoldsTheList()
    {
        TestClient t(segment);
        FrmMain &m = t.main();
        const QString file = QStringLiteral("logs/logtemp.txt");
        int n = 0;
        auto add = [&](int count) {
            for (int i = 0; i < count; ++i)
                m.addLog(LogLine::message(t.clock->now(), QStringLiteral("Msg from "), QStringLiteral("BOB"),
                                          QStringLiteral("line %1\r\nnext").arg(n++)));
        };
        auto expected = [&] {
            QByteArray b;
            for (const QString &e : t.client->log->entries())
                b += e.toLatin1() + "\r\n";
            return b;
        };
        auto inode = [&] {
            struct stat st {};
            return ::stat(QFile::encodeName(t.path(file)).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        add(1);
        m.cleanlog_Click();
        QCOMPARE(t.readBytes(file), expected());
        const ino_t first = inode();
        add(2);
        m.cleanlog_Click();
        QCOMPARE(t.readBytes(file), expected());
        QCOMPARE(inode(), first);   // appended, not rewritten
        m.cleanlog_Click();
        QCOMPARE(t.readBytes(file), expected());

        // Changed behind the client.
        {
            QFile f(t.path(file));
            QVERIFY(f.open(QIODevice::Append));
            f.write("junk\r\n");
        }
        add(1);
        m.cleanlog_Click();
        QCOMPARE(t.readBytes(file), expected());
        // Removed.
        QFile::remove(t.path(file));
        add(1);
        m.cleanlog_Click();
        QCOMPARE(t.readBytes(file), expected());
        // The list emptied and filled again beyond its former length.
        t.client->log->clear();
        add(7);
        m.cleanlog_Click();
        QCOMPARE(t.readBytes(file), expected());
        // The same length, one entry replaced.
        t.client->log->lstMessages->item(3)->setText(QStringLiteral("changed"));
        add(1);
        m.cleanlog_Click();
        QCOMPARE(t.readBytes(file), expected());
    }

    void archiveAt302Entries()
    {
        TestClient t(segment);
        for (int i = 0; i < 301; ++i)
            t.main().addLog(LogLine::note(t.clock->now(), QStringLiteral("entry %1").arg(i)));
        t.main().cleanlog_Click();
        QCOMPARE(t.client->log->count(), 301);
        QCOMPARE(t.readLines(QStringLiteral("logs/logtemp.txt")).size(), 301);
        QVERIFY(closedLogs(t).isEmpty());

        t.main().addLog(LogLine::note(t.clock->now(), QStringLiteral("entry 301")));
        t.main().cleanlog_Click();
        QCOMPARE(t.client->log->count(), 0);
        QVERIFY(!QFile::exists(t.path(QStringLiteral("logs/logtemp.txt"))));
        QCOMPARE(closedLogs(t), QStringList({QStringLiteral("log260304130512.txt")}));
        const QStringList archived = t.readLines(QStringLiteral("logs/log260304130512.txt"));
        QCOMPARE(archived.size(), 302);
        QVERIFY(archived.last().endsWith(QStringLiteral("entry 301")));

        t.main().addLog(LogLine::note(t.clock->now(), QStringLiteral("after")));
        t.main().cleanlog_Click();
        QCOMPARE(t.readLines(QStringLiteral("logs/logtemp.txt")).size(), 1);
    }

    void twoArchivesInOneSecondKeepBothSets()
    {
        TestClient t(segment);
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 302; ++i)
                t.main().addLog(LogLine::note(t.clock->now(), QStringLiteral("r%1 e%2").arg(round).arg(i)));
            t.main().cleanlog_Click();
        }
        QCOMPARE(closedLogs(t).size(), 1);
        const QStringList lines = t.readLines(QStringLiteral("logs/") + closedLogs(t).first());
        QCOMPARE(lines.size(), 604);
        QVERIFY(lines.first().endsWith(QStringLiteral("r0 e0")));
        QVERIFY(lines.last().endsWith(QStringLiteral("r1 e301")));
    }

    // The client was killed while it appended an entry: the next start carries over what reached
    // the disk, a cut entry followed by a marker entry, and writes the file out whole again.
    void carryOverOfACutLog_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cut");
        const QByteArray whole = "01-02-26:09:00a:Tavix IM.\t\r\n---\r\n";
        QTest::newRow("whole message entry") << whole + "01-02-26:09:01a:Msg from BOB\t\r\nhello\r\n---\r\n" << false;
        QTest::newRow("whole note last") << whole + "01-02-26:09:01a: Log Saved.\r\n" << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut inside a line") << whole + "01-02-26:09:01a:Msg from BOB\t\r\nhel" << true;
        QTest::newRow("cut between CR and LF") << whole + "01-02-26:09:01a:Msg from BOB\t\r\nhello\r" << true;
        QTest::newRow("cut after the head line") << whole + "01-02-26:09:01a:Msg from BOB\t\r\n" << true;
        QTest::newRow("cut before the closing line")
            << whole + "01-02-26:09:01a:Msg from BOB\t\r\nline one\r\nline two\r\n" << true;
        QTest::newRow("event without its closing line") << whole + "01-02-26:09:01a:Tavix IM.\t\r\n" << true;
        QTest::newRow("cut inside the stamp") << whole + "01-02-2" << true;
    }
    void carryOverOfACutLog()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cut);
        TestClient t(segment);
        QFile f(t.path(QStringLiteral("logs/logtemp.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        t.main().carryOverLog();
        const QStringList lines = platform::textfile::splitLines(bytes);
        QStringList expected = {LogLine::event(t.clock->now(), QStringLiteral("Tavix IM shutdown correctly."))};
        expected << lines;
        if (cut)
            expected << LogLine::event(t.clock->now(), QStringLiteral("The entry above was cut short."));
        QCOMPARE(t.client->log->entries(), expected);
        t.main().cleanlog_Click();
        QCOMPARE(t.readBytes(QStringLiteral("logs/logtemp.txt")), (expected.join("\r\n") + "\r\n").toLatin1());
    }

    // An append that fails part way (the file size limit here, as a full disk) leaves the file as
    // the last whole flush wrote it, the failure reported and nothing of the list lost; with room
    // again the next flush writes what is missing.
    void failedAppendLeavesTheFileWhole_data()
    {
        QTest::addColumn<int>("room");
        QTest::newRow("no room") << 0;
        QTest::newRow("part of the head line") << 10;
        QTest::newRow("a page") << 4096;
        QTest::newRow("all but the closing line") << 60 * 1024;
    }
    void failedAppendLeavesTheFileWhole()
    {
        QFETCH(int, room);
        TestClient t(segment);
        FrmMain &m = t.main();
        const QString file = QStringLiteral("logs/logtemp.txt");
        m.addLog(LogLine::event(t.clock->now(), QStringLiteral("Tavix IM.")));
        m.cleanlog_Click();
        const QByteArray before = t.readBytes(file);
        m.addLog(LogLine::message(t.clock->now(), QStringLiteral("Msg from "), QStringLiteral("BOB"),
                                  QString(60 * 1024, QLatin1Char('x'))));
        {
            filelimits::FileSizeLimit limit(rlim_t(before.size() + room));
            QVERIFY(limit.ok());
            m.cleanlog_Click();
        }
        QCOMPARE(t.dialogs->texts(), QStringList{QStringLiteral("Error :Cannot write ") + t.path(file) +
                                                 QStringLiteral(": File too large\r\nError #75")});
        QCOMPARE(t.readBytes(file), before);
        QCOMPARE(t.client->log->count(), 2);
        m.cleanlog_Click();
        QCOMPARE(t.readLines(file).size(), 5);
        QCOMPARE(t.readBytes(file).size(), before.size() + 16 + 12 + 3 + 60 * 1024 + 2 + 5);
    }

    // On a nearly full disk, without room for a copy of the log, the archive past 301 entries
    // still happens on every way the client writes its log out: logtemp.txt takes the new entry
    // and becomes the closed log, which then holds every entry once, in order. Nothing is told.
    void archiveWithoutRoomForACopy_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("a flush") << "flush";
        QTest::newRow("the session's end") << "session end";
        QTest::newRow("Reset All Data") << "reset";
        QTest::newRow("quit") << "quit";
    }
    void archiveWithoutRoomForACopy()
    {
        QFETCH(QString, way);
        if (::geteuid() != 0)
            QSKIP("Only root can mount the small disk this test fills");
        TestClient t(segment);
        filelimits::SmallDisk disk(t.path(QStringLiteral("logs")), QStringLiteral("64k"));
        QVERIFY2(disk.mounted(), "cannot mount a tmpfs");
        t.writeLines(QStringLiteral("settings.txt"), life::settingsFile());
        life::start(t, QStringLiteral("/m"));
        FrmMain &m = t.main();
        m.Timer1.stop();
        const QString file = QStringLiteral("logs/logtemp.txt");
        auto entry = [&](int n) {
            return LogLine::note(t.clock->now(), QStringLiteral("entry %1 ").arg(n, 3, 10, QLatin1Char('0')) + QString(40, u'x'));
        };
        int n = 0;
        while (t.client->log->count() < 301)
            m.addLog(entry(n++));
        m.cleanlog_Click();
        QCOMPARE(t.readBytes(file), (t.client->log->entries().join("\r\n") + "\r\n").toLatin1());
        QStringList entries = t.client->log->entries();
        // A page of room: far less than a copy of the log's 18 KB.
        QVERIFY2(disk.fill(), "the tmpfs did not fill up");
        QVERIFY(disk.release(4096));
        m.addLog(entry(n++));
        entries << t.client->log->entries().last();

        if (way == QLatin1String("flush")) {
            QVERIFY(!tryStep([&] { m.cleanlog_Click(); }));
        } else if (way == QLatin1String("session end")) {
            m.sessionEnd();
        } else if (way == QLatin1String("reset")) {
            t.client->settings->Command4_Click();
        } else {
            t.dialogs->pushButton(platform::No);
            m.spotx_Click();
            entries << LogLine::event(t.clock->now(), QStringLiteral("Tavix IM Closed."));
        }

        QCOMPARE(t.client->log->count(), 0);
        QVERIFY(!QFile::exists(t.path(file)));
        QCOMPARE(closedLogs(t).size(), 1);
        QCOMPARE(t.readBytes(QStringLiteral("logs/") + closedLogs(t).first()), (entries.join("\r\n") + "\r\n").toLatin1());
        QCOMPARE(t.dialogs->texts().filter(QStringLiteral("Error")), QStringList());
    }

    // A run that carried an earlier run's log over (the client was killed), on a disk without room
    // for a whole copy of it: the carried-over entries stay where they are and everything this run
    // adds is appended behind them, on every way the log is written out. Each line stands on disk
    // exactly once; a last line that the kill cut short is ended before anything follows it. With
    // room again, the next flush writes the list whole, in its order.
    void carriedOverLogTakesNewEntriesWithoutRoom_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("carried");   // message entries in the earlier run's log
        QTest::addColumn<int>("cut");       // bytes the kill took off its end
        QTest::newRow("flushes") << "flush" << 60 << 0;
        QTest::newRow("flushes, last line without its line end") << "flush" << 60 << 7;
        QTest::newRow("flushes, last line cut between CR and LF") << "flush" << 60 << 6;
        QTest::newRow("flushes past 301 entries") << "flush" << 110 << 0;
        QTest::newRow("quit") << "quit" << 60 << 0;
        QTest::newRow("the session's end") << "session end" << 60 << 0;
        QTest::newRow("Reset All Data") << "reset" << 60 << 0;
    }
    void carriedOverLogTakesNewEntriesWithoutRoom()
    {
        QFETCH(QString, way);
        QFETCH(int, carried);
        QFETCH(int, cut);
        if (::geteuid() != 0)
            QSKIP("Only root can mount the small disk this test fills");
        TestClient t(segment);
        filelimits::SmallDisk disk(t.path(QStringLiteral("logs")), QStringLiteral("64k"));
        QVERIFY2(disk.mounted(), "cannot mount a tmpfs");
        const QString file = QStringLiteral("logs/logtemp.txt");
        QByteArray old = "03-03-26:09:00a:Tavix IM.\t\r\n---\r\n";
        for (int i = 0; i < carried; ++i)
            old += QStringLiteral("03-03-26:09:01a:Msg from BOB\t\r\nold %1 ").arg(i, 3, 10, QLatin1Char('0')).toLatin1() +
                   QByteArray(30, 'o') + "\r\n---\r\n";
        old.chop(cut);   // 7: the last line end and "---" gone; 6: all of them but the CR
        {
            QFile f(t.path(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        // A page of room: less than a whole copy of the carried-over log.
        QVERIFY2(disk.fill(), "the tmpfs did not fill up");
        QVERIFY(disk.release(4096));
        QVERIFY(old.size() > 4096);

        t.writeLines(QStringLiteral("settings.txt"), life::settingsFile());
        life::start(t, QStringLiteral("/m"));
        FrmMain &m = t.main();
        m.Timer1.stop();
        for (int i = 0; i < 5; ++i) {
            t.receive(QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> new %1").arg(i));
            t.dispatchAll();
        }
        QStringList entries = t.client->log->entries();
        QCOMPARE(entries.count(LogLine::event(t.clock->now(), QStringLiteral("Tavix IM shutdown correctly."))), 1);
        QVERIFY(entries.last().contains(QStringLiteral("new 4")));

        if (way == QLatin1String("quit")) {
            t.dialogs->pushButton(platform::No);
            m.spotx_Click();
            entries << LogLine::event(t.clock->now(), QStringLiteral("Tavix IM Closed."));
        } else if (way == QLatin1String("session end")) {
            m.sessionEnd();
        } else if (way == QLatin1String("reset")) {
            t.client->settings->Command4_Click();
        }

        // Every line of the list on disk once: in logtemp.txt or in a closed log.
        auto everyLineOnceOnDisk = [&](const QStringList &listed) {
            QByteArray onDisk = t.readBytes(file);
            for (const QString &closed : closedLogs(t))
                onDisk += t.readBytes(QStringLiteral("logs/") + closed);
            QStringList lines = platform::textfile::splitLines(onDisk);
            QStringList expected = listed.join(QStringLiteral("\r\n")).split(QStringLiteral("\r\n"));
            lines.sort();
            expected.sort();
            return lines == expected;
        };
        QVERIFY(everyLineOnceOnDisk(entries));
        QVERIFY(t.readBytes(file).startsWith(old));
        // Nothing was lost, so there was nothing to tell (the reset's own two boxes aside).
        QCOMPARE(t.dialogs->texts().filter(QStringLiteral("Error")), QStringList());

        if (way == QLatin1String("flush")) {
            QVERIFY(QFile::remove(disk.mountPoint() + QStringLiteral("/filler")));
            m.addLog(LogLine::note(t.clock->now(), QStringLiteral("with room")));
            entries << t.client->log->entries().last();
            m.cleanlog_Click();
            QVERIFY(everyLineOnceOnDisk(entries));
            // Past 301 entries the whole list went into a closed log; else logtemp.txt holds it in order.
            if (carried > 100)
                QVERIFY(!QFile::exists(t.path(file)));
            else
                QCOMPARE(t.readBytes(file), (t.client->log->entries().join("\r\n") + "\r\n").toLatin1());
        }
    }

    // A log that cannot be written at all (not even the new entries fit) is told once, whichever
    // path met the failure first (a start with "/m" shows no box: the first flush after it tells);
    // the entries stay in the log window and reach the file once there is room again.
    void logThatCannotBeWrittenIsToldOnce_data()
    {
        QTest::addColumn<bool>("fullAtStart");
        QTest::addColumn<QString>("commandLine");
        QTest::newRow("full during the run") << false << "";
        QTest::newRow("full at the start") << true << "";
        QTest::newRow("full at a start with /m") << true << "/m";
    }
    void logThatCannotBeWrittenIsToldOnce()
    {
        QFETCH(bool, fullAtStart);
        QFETCH(QString, commandLine);
        if (::geteuid() != 0)
            QSKIP("Only root can mount the small disk this test fills");
        TestClient t(segment);
        filelimits::SmallDisk disk(t.path(QStringLiteral("logs")), QStringLiteral("64k"));
        QVERIFY2(disk.mounted(), "cannot mount a tmpfs");
        t.writeLines(QStringLiteral("settings.txt"), life::settingsFile());
        if (fullAtStart)
            QVERIFY2(disk.fill(), "the tmpfs did not fill up");
        life::start(t, commandLine);
        FrmMain &m = t.main();
        m.Timer1.stop();
        const QString file = t.path(QStringLiteral("logs/logtemp.txt"));
        const QString told = QStringLiteral("Error :Cannot write ") + file + QStringLiteral(": No space left on device\r\nError #75");
        const QByteArray before = t.readBytes(QStringLiteral("logs/logtemp.txt"));
        if (!fullAtStart)
            QVERIFY2(disk.fill(), "the tmpfs did not fill up");
        QCOMPARE(t.dialogs->texts(), fullAtStart && commandLine.isEmpty() ? QStringList{told} : QStringList{});

        for (int i = 0; i < 3; ++i) {
            t.receive(QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> full %1 ").arg(i) + QString(4500, u'x'));
            t.dispatchAll();
        }
        QVERIFY(m.cue.isEmpty());
        QCOMPARE(t.dialogs->texts(), QStringList{told});
        QCOMPARE(m.boxopen, 0);
        // A send: sent, and neither reported as a network failure nor told again.
        t.client->frmMain->Checkallusers->setValue(1);
        t.client->frmMain->setComposeText(QStringLiteral("to everyone"));
        m.sendbtn_Click();
        QCOMPARE(t.dialogs->texts(), QStringList{told});
        QVERIFY(m.statustext->text() != QStringLiteral("Network Error"));
        QCOMPARE(t.readBytes(QStringLiteral("logs/logtemp.txt")), before);
        const QStringList entries = t.client->log->entries();
        QCOMPARE(entries.filter(QStringLiteral("full ")).size(), 3);
        QCOMPARE(entries.filter(QStringLiteral("to everyone")).size(), 1);

        QVERIFY(QFile::remove(disk.mountPoint() + QStringLiteral("/filler")));
        t.receive(QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> room again"));
        t.dispatchAll();
        QCOMPARE(t.readBytes(QStringLiteral("logs/logtemp.txt")), (t.client->log->entries().join("\r\n") + "\r\n").toLatin1());
        QCOMPARE(t.dialogs->texts(), QStringList{told});
    }

    // Entries that no flush of their own wrote out, and the list that "Save Log Now" shortened, are
    // on disk when the desktop session ends: the next start carries over nothing twice.
    void sessionEndWritesTheLogOut()
    {
        TestClient t(segment);
        FrmMain &m = t.main();
        t.writeLines(QStringLiteral("settings.txt"), {QStringLiteral("Tavix Instant Messaging v1.5.3")});
        t.client->commandLine = QStringLiteral("/m");
        t.client->menuform->Form_Load();
        m.addLog(LogLine::message(t.clock->now(), QStringLiteral("Msg from "), QStringLiteral("BOB"), QStringLiteral("archived")));
        m.cleanlog_Click();
        t.client->log->logsave_Click();
        m.addLog(LogLine::note(t.clock->now(), QStringLiteral(" Settings changed and saved.")));
        m.sessionEnd();
        QVERIFY(t.client->menuform->ended);
        QCOMPARE(t.readLines(QStringLiteral("logs/logtemp.txt")),
                 QStringList({LogLine::note(t.clock->now(), QStringLiteral(" Log Saved and cleared.")),
                              LogLine::note(t.clock->now(), QStringLiteral(" Settings changed and saved."))}));
    }

    // The files as a kill right after "Save Log Now" leaves them: every entry saved stands in the
    // closed logs once and logtemp.txt holds none of them; also for an entry added without a flush,
    // a second save in the same second (appended to the first one's log) and a log carried over.
    void saveLogNowLeavesEachEntryOnce_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("flushed entries") << "";
        QTest::newRow("an entry not yet flushed") << "unflushed";
        QTest::newRow("a second save in the same second") << "second save";
        QTest::newRow("a log carried over") << "carried";
    }
    void saveLogNowLeavesEachEntryOnce()
    {
        QFETCH(QString, before);
        TestClient t(segment);
        FrmMain &m = t.main();
        LogForm &log = *t.client->log;
        const QString file = QStringLiteral("logs/logtemp.txt");
        if (before == QLatin1String("carried")) {
            t.writeLines(file, {QStringLiteral("01-02-26:09:00a:Tavix IM.\t"), QStringLiteral("---"),
                                QStringLiteral("01-02-26:09:01a:Msg from BOB\t"), QStringLiteral("earlier"), QStringLiteral("---")});
            m.carryOverLog();
        }
        auto add = [&](const QString &text) {
            m.addLog(LogLine::message(t.clock->now(), QStringLiteral("Msg from "), QStringLiteral("BOB"), text));
        };
        QStringList saved;
        auto save = [&] {
            saved << log.entries() << LogLine::note(t.clock->now(), QStringLiteral(" Log Saved."));
            log.logsave_Click();
        };
        add(QStringLiteral("one"));
        add(QStringLiteral("two"));
        m.cleanlog_Click();
        if (before == QLatin1String("unflushed"))
            m.addLog(LogLine::note(t.clock->now(), QStringLiteral(" Settings changed and saved.")));
        if (before == QLatin1String("second save")) {
            save();
            add(QStringLiteral("three"));
            m.cleanlog_Click();
        }
        save();

        QCOMPARE(t.dialogs->texts(), QStringList());
        QCOMPARE(log.entries(), QStringList{LogLine::note(t.clock->now(), QStringLiteral(" Log Saved and cleared."))});
        QCOMPARE(closedLogs(t).size(), 1);
        QCOMPARE(t.readBytes(QStringLiteral("logs/") + closedLogs(t).first()), (saved.join("\r\n") + "\r\n").toLatin1());
        QVERIFY(!QFile::exists(t.path(file)));
        QCOMPARE(QDir(t.path(QStringLiteral("logs"))).entryList(QDir::Files | QDir::Hidden), closedLogs(t));
        // The next flush starts the running log afresh.
        m.cleanlog_Click();
        QCOMPARE(t.readLines(file), log.entries());
    }

    // A kill while a closing log's entries were being appended to the closed log of the same
    // second leaves them in a file of their own named after that log and its length before them.
    // The next start finishes the move from wherever it was left: each entry ends in the closed logs
    // once, in order, and the file is gone.
    void startFinishesAMoveIntoAClosedLog_data()
    {
        QTest::addColumn<int>("reached");   // bytes of the entries already in the closed log; -1 all, -2 all but one
        QTest::addColumn<bool>("logGone");  // the closed log deleted since (the log viewer)
        QTest::newRow("none reached the log") << 0 << false;
        QTest::newRow("part of a line") << 20 << false;
        QTest::newRow("all but the last line end") << -2 << false;
        QTest::newRow("all") << -1 << false;
        QTest::newRow("the log deleted") << 0 << true;
    }
    void startFinishesAMoveIntoAClosedLog()
    {
        QFETCH(int, reached);
        QFETCH(bool, logGone);
        TestClient t(segment);
        const QString closed = QStringLiteral("logs/log260304130500.txt");
        const QByteArray held = "03-04-26:01:05p:Tavix IM.\t\r\n---\r\n03-04-26:01:05p: Log Saved.\r\n";
        const QByteArray moving = "03-04-26:01:05p: Log Saved and cleared.\r\n03-04-26:01:05p:Msg from BOB\t\r\n"
                                  "later\r\n---\r\n03-04-26:01:05p: Log Saved.\r\n";
        const int part = reached == -1 ? int(moving.size()) : reached == -2 ? int(moving.size()) - 1 : reached;
        const QString appending = closed + QStringLiteral(".%1.appending").arg(held.size());
        QFile f(t.path(appending));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(moving);
        f.close();
        if (!logGone) {
            QFile c(t.path(closed));
            QVERIFY(c.open(QIODevice::WriteOnly));
            c.write(held + moving.left(part));
        }

        t.main().carryOverLog();

        QVERIFY(!QFile::exists(t.path(appending)));
        QVERIFY(!QFile::exists(t.path(QStringLiteral("logs/logtemp.txt"))));
        QCOMPARE(t.client->log->count(), 0);
        if (logGone) {
            QCOMPARE(closedLogs(t).size(), 1);
            QCOMPARE(t.readBytes(QStringLiteral("logs/") + closedLogs(t).first()), moving);
        } else {
            QCOMPARE(closedLogs(t), QStringList{closed.mid(5)});
            QCOMPARE(t.readBytes(closed), held + moving);
        }
    }

    void failedWriteDoesNotEndTheClient()
    {
        TestClient t(segment);
        QDir(t.path(QStringLiteral("logs"))).removeRecursively();
        t.main().addLog(QStringLiteral("x"));
        t.main().cleanlog_Click();
        QVERIFY(!t.client->menuform->ended);
        QCOMPARE(t.client->log->count(), 1);   // nothing lost
        QCOMPARE(t.dialogs->texts().size(), 1);
        QVERIFY2(t.dialogs->texts().first().startsWith(QStringLiteral("Error :Cannot write ") +
                                                         t.path(QStringLiteral("logs/logtemp.txt")) + QStringLiteral(": ")),
                 qPrintable(t.dialogs->texts().first()));
    }
};

QTEST_MAIN(TestRunningLog)
#include "tst_runninglog.moc"
