// The update check against a local web server on 127.0.0.1 (in a thread of its own, as the check
// blocks the window thread while it downloads).
#include "lifehelpers.h"

#include "core/logline.h"
#include "windows/historyform.h"

#include "tests/support/smalldisk.h"

#include <QDir>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMessageBox>
#include <QMutex>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

using namespace life;

namespace {

// Answers GET requests by path; an unknown path gets a 404; a silent path never answers.
class PageServer : public QTcpServer {
public:
    // Called from the test thread while the server thread may be answering, so every access to the
    // page table goes through mutex_. A second call for the same path replaces its body.
    void setPage(const QByteArray &path, const QByteArray &body)
    {
        QMutexLocker l(&mutex_);
        pages_[path] = body;
    }
    // A silent path's request is read but never answered, and its socket is left open, so the
    // client only ever sees its own download limit run out.
    void setSilent(const QByteArray &path)
    {
        QMutexLocker l(&mutex_);
        silent_ << path;
    }
    // Run before every test row so that pages and silent paths set by an earlier row cannot answer
    // this one. Open sockets and their request buffers are not touched.
    void clear()
    {
        QMutexLocker l(&mutex_);
        pages_.clear();
        silent_.clear();
    }

protected:
    // The server was moved to its own thread, so this runs there. Each socket is a child of the
    // server, lives in that thread and deletes itself once the connection is closed from either
    // side.
    void incomingConnection(qintptr fd) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(fd);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A request may arrive in several pieces. Its bytes are gathered per socket until the
        // blank line that ends the HTTP headers appears; anything after that is never looked at.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray &buffer = buffers_[socket];
            buffer += socket->readAll();
            const int end = int(buffer.indexOf("\r\n\r\n"));
            if (end < 0)
                return;
            // The request line reads "GET /path HTTP/1.1", so splitting the header block on spaces
            // puts the path at index 1. A block without a space gives an empty path, which no page
            // has, so it gets a 404.
            const QByteArray path = buffer.left(end).split(' ').value(1);
            // The buffer is dropped before the answer, including for silent paths. Every answer
            // closes the connection, so a socket never needs a second request parsed.
            buffers_.remove(socket);
            QMutexLocker l(&mutex_);
            if (silent_.contains(path))
                return;
            const bool found = pages_.contains(path);
            // An unknown path still gets a short body, so the 404 has a real Content-Length like
            // any other answer.
            const QByteArray body = found ? pages_.value(path) : QByteArray("not here");
            // Content-Length together with Connection: close tells the client where the body ends.
            // disconnectFromHost lets the queued bytes go out before the socket closes.
            socket->write((found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                          QByteArray("\r\nContent-Length: ") + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }

private:
    // Guards pages_ and silent_, which both threads use. buffers_ is used only by the socket slots
    // in the server's thread.
    QMutex mutex_;
    QHash<QByteArray, QByteArray> pages_;
    QList<QByteArray> silent_;
    // Request bytes received so far for each socket, kept only until the header block is complete.
    QHash<QTcpSocket *, QByteArray> buffers_;
};

// A line of 72 dashes; the expected what's-new blocks put one above and one below the news.
const QString Rule = QString(72, QLatin1Char('-'));

}  // namespace

// Each test starts a fresh client whose version and what's-new addresses point at the page server,
// and scripts the dialog answers. It then calls updates_Click and checks the boxes shown, the
// shell calls, the sockets and whether the client ended.
class TestUpdate : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;
    // Runs the page server's event loop. When it finishes, it deletes the server (see
    // initTestCase).
    QThread thread_;
    PageServer *server_ = nullptr;
    // The system picks this port when the server listens on port 0; initTestCase reads it once for
    // url().
    quint16 port_ = 0;

    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }

    // `beforeStart` prepares the program folder first.
    std::unique_ptr<TestClient> started(const std::function<void(TestClient &)> &beforeStart = {})
    {
        // Every client shares the test's segment, so the sent record that init clears is the same
        // one each test reads.
        auto t = std::make_unique<TestClient>(segment);
        if (beforeStart)
            beforeStart(*t);
        // The settings file is written after beforeStart, so a callback that moves the program
        // folder (as the full-disk test does) has it written in the new place.
        t->writeLines(QStringLiteral("settings.txt"), settingsFile());
        start(*t);
        // The client's timer is stopped right after start, so only the test drives the client from
        // here on.
        t->main().Timer1.stop();
        // The addresses are saved after start, so each test sees them whatever the settings file
        // held. Tests that need another address save over one of them later.
        auto save = [&](const char *key, const QString &value) {
            t->plat->appSettings->save("DRELMO", "Tavix IM", QString::fromLatin1(key), value);
        };
        save(FrmMain::VersionPageAddressKey, url("/version.txt"));
        save(FrmMain::WhatsNewPageAddressKey, url("/whatsnew.txt"));
        save(FrmMain::SetupAddressKey, QStringLiteral("http://downloads.example/tavixsetup.exe"));
        return t;
    }

private slots:
    void initTestCase()
    {
        for (const char *v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(v);
        server_ = new PageServer;
        // The server listens before it is moved, while it still belongs to this thread. Port 0
        // leaves the choice of port to the system.
        QVERIFY(server_->listen(QHostAddress::LocalHost, 0));
        port_ = server_->serverPort();
        server_->moveToThread(&thread_);
        // deleteLater on finished deletes the server in its own thread as that thread's loop ends,
        // so no test deletes it by hand.
        connect(&thread_, &QThread::finished, server_, &QObject::deleteLater);
        thread_.start();
    }

    void cleanupTestCase()
    {
        // quit stops the server thread's loop, and wait blocks until that thread has ended, before
        // the QThread member goes away with the test object.
        thread_.quit();
        thread_.wait();
    }

    void init()
    {
        // Clears the server's pages and the shared sent record before every row, so each row
        // starts from no pages and zero datagrams.
        server_->clear();
        segment.sent.clear();
    }

    void versionCompare_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("shownVersion");   // empty: up to date
        // Every row is compared with the client's own 1.5.3, the version in each expected box.
        // Only the three numbers count, and they are compared part by part as numbers. So line
        // breaks, blank lines and text after ~ are ignored, 1.6.0 is newer despite its smaller
        // last part, and 1.5.10 is newer than 1.5.3.
        QTest::newRow("same 1.5.3") << QByteArray("1.5.3") << "";
        QTest::newRow("older 1.5.2") << QByteArray("1.5.2") << "";
        QTest::newRow("same with line break") << QByteArray("1.5.3\r\n") << "";
        QTest::newRow("1.5.4 with CR LF") << QByteArray("1.5.4\r\n") << "1.5.4";
        QTest::newRow("1.5.4 with LF") << QByteArray("1.5.4\n") << "1.5.4";
        QTest::newRow("1.5.4 with blank lines after it") << QByteArray("1.5.4\r\n\r\n") << "1.5.4";
        QTest::newRow("1.5.4 and more after ~") << QByteArray("1.5.4~fixes and more") << "1.5.4";
        QTest::newRow("1.6.0, smaller revision") << QByteArray("1.6.0") << "1.6.0";
        QTest::newRow("1.5.10") << QByteArray("1.5.10") << "1.5.10";
    }
    void versionCompare()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, shownVersion);
        server_->setPage("/version.txt", page);
        server_->setPage("/whatsnew.txt", "");
        auto t = started();
        FrmMain &m = t->main();
        // Queued before the call, because updates_Click blocks until the box is answered. No
        // declines an offer, so the shell must stay unused.
        t->dialogs->pushButton(platform::No);
        m.updates_Click();
        QCOMPARE(t->dialogs->shown.size(), 1);
        const auto &box = t->dialogs->shown.first();
        if (shownVersion.isEmpty()) {
            QCOMPARE(box.text, QStringLiteral("Tavix IM v1.5.3\nThis is the latest Version."));
            QCOMPARE(box.title, QStringLiteral("Tavix IM Updater"));
            QCOMPARE(box.buttons, platform::OKOnly);
            // update stays empty when nothing newer was found, and holds "me" once an offer was
            // made.
            QVERIFY(m.update.isEmpty());
        } else {
            QCOMPARE(box.text, QStringLiteral("This is version 1.5.3\nAn UPDATED version (") + shownVersion +
                                   QStringLiteral(") is available!\n\n\n(Note: This version will close before "
                                                  "installing a newer version)\n\nWould you like to download now?"));
            QCOMPARE(box.title, QStringLiteral("Tavix Instant Messaging Updater"));
            QCOMPARE(box.buttons, platform::YesNo);
            QCOMPARE(box.icon, platform::NoIcon);
            QCOMPARE(m.update, QStringLiteral("me"));
        }
        // Declining an offer or being told the version is current leaves the client running, the
        // shell unused and boxopen back at 0.
        QVERIFY(!t->client->menuform->ended);
        QVERIFY(t->shell->calls.isEmpty());
        QCOMPARE(m.boxopen, 0);
    }

    void whatsNewBlock_data()
    {
        QTest::addColumn<bool>("served");
        QTest::addColumn<QByteArray>("news");
        QTest::addColumn<QString>("block");
        // Each ~ becomes a line break and the news gets one more line break after it. So "a~~b~"
        // becomes a, an empty line, b, an empty line. An empty or missing page gives no block at
        // all.
        QTest::newRow("two words joined by ~") << true << QByteArray("Faster~Smaller")
                                               << Rule + "\nWhat's NEW in version 1.6.0?\n\nFaster\nSmaller\n" + Rule + "\n";
        QTest::newRow("several ~") << true << QByteArray("a~~b~")
                                   << Rule + "\nWhat's NEW in version 1.6.0?\n\na\n\nb\n\n" + Rule + "\n";
        QTest::newRow("empty page") << true << QByteArray() << QString();
        QTest::newRow("page missing") << false << QByteArray() << QString();
    }
    void whatsNewBlock()
    {
        QFETCH(bool, served);
        QFETCH(QByteArray, news);
        QFETCH(QString, block);
        server_->setPage("/version.txt", "1.6.0");
        if (served)
            server_->setPage("/whatsnew.txt", news);
        auto t = started();
        // A stale value is set first, so the rows with an empty or missing page prove that the
        // check replaces it and does not keep it.
        t->main().whatsnew = QStringLiteral("left from an earlier check");
        t->dialogs->pushButton(platform::No);
        t->main().updates_Click();
        // With an empty block this gives the three line breaks between the offer and the note seen
        // in versionCompare's expected text.
        QCOMPARE(t->dialogs->texts().value(0),
                 "This is version 1.5.3\nAn UPDATED version (1.6.0) is available!\n\n" + block +
                     "\n(Note: This version will close before installing a newer version)\n\nWould you like to download now?");
    }

    // The offer in the real message box, with the user answering No by a click. Whatever the
    // what's-new page holds, the box stands within the screen with its question and buttons, and
    // the window thread goes on: a timer ticks while the page is put into the box. The longest
    // pause is printed; it is bounded only by the limit of the two downloads.
    void offerBoxFitsTheScreen_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("news");
        QTest::addColumn<bool>("cut");   // the box says that the rest is not shown
        QByteArray tilde, crlf;
        // Each line is "Fixed item" with a three-digit number, 14 bytes, plus a one-byte ~. So 100
        // lines make the 1500 bytes checked below; with CR LF they make 1600.
        for (int i = 1; i <= 100; ++i) {
            const QByteArray line = "Fixed item " + QByteArray::number(i).rightJustified(3, '0');
            tilde += line + "~";
            crlf += line + "\r\n";
        }
        QCOMPARE(tilde.size(), 1500);
        // Adds whole pieces until the page has at least size bytes, so it ends with a complete
        // piece and may run slightly past size.
        auto filled = [](const QByteArray &piece, qsizetype size) {
            QByteArray page;
            page.reserve(size);
            while (page.size() < size)
                page += piece;
            return page;
        };
        // Every long page must be cut. The two-line page and the version page with a million zeros
        // but only one word of news must not be.
        QTest::newRow("two lines") << QByteArray("1.6.0") << QByteArray("Faster~Smaller") << false;
        QTest::newRow("100 short lines by ~") << QByteArray("1.6.0") << tilde << true;
        QTest::newRow("100 short lines by CR LF") << QByteArray("1.6.0") << crlf << true;
        QTest::newRow("1 MB of lines") << QByteArray("1.6.0")
                                       << filled("Messages to groups are sent faster~", qsizetype(1) << 20) << true;
        QTest::newRow("16 MB of lines") << QByteArray("1.6.0")
                                        << filled("Messages to groups are sent faster~", qsizetype(16) << 20) << true;
        QTest::newRow("1 MB in one line of words") << QByteArray("1.6.0") << filled("faster ", qsizetype(1) << 20)
                                                   << true;
        QTest::newRow("1 MB without a blank") << QByteArray("1.6.0") << QByteArray(qsizetype(1) << 20, 'W') << true;
        QTest::newRow("1 MB version page") << "1.6.0" + QByteArray(qsizetype(1) << 20, '0') << QByteArray("Faster")
                                           << false;
    }
    void offerBoxFitsTheScreen()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, news);
        QFETCH(bool, cut);
        server_->setPage("/version.txt", version);
        server_->setPage("/whatsnew.txt", news);
        auto t = started();
        FrmMain &m = t->main();
        // Each download may take 4 s. The pause check at the end allows twice that, one limit for
        // each of the two downloads.
        m.downloadTimeoutMs = 4000;
        // The real message boxes replace the scripted ones, so the offer is laid out on the actual
        // screen and must be answered by a real click.
        t->plat->dialogs = std::make_unique<platform::QtDialogs>();

        QElapsedTimer clock;
        qint64 lastTick = 0, longestPause = 0;
        QTimer ticker;
        ticker.setInterval(20);
        // A tick can run only while the window thread's event loop runs. Each tick records the gap
        // since the one before, so the largest gap is the longest time that thread was held up.
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestPause = qMax(longestPause, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        // The user: once the offer is shown, it is looked at and answered No.
        QRect box, room, noButton;
        QString text;
        QTimer user;
        user.setInterval(20);
        // Looks through the top-level widgets for a visible message box that has a No button. It
        // records the box's geometry and text while the box is shown, then clicks No, which lets
        // updates_Click return.
        connect(&user, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *offer = qobject_cast<QMessageBox *>(w);
                QAbstractButton *no = offer && offer->isVisible() ? offer->button(QMessageBox::No) : nullptr;
                if (!no)
                    continue;
                // Stopped before the click, so a later tick cannot find the same box again and
                // click it a second time.
                user.stop();
                box = offer->frameGeometry();
                room = offer->screen()->availableGeometry();
                // mapToGlobal of the button's top-left corner puts it in screen coordinates, the
                // same frame as the screen's available geometry.
                noButton = QRect(no->mapToGlobal(QPoint()), no->size());
                text = offer->text();
                QTest::mouseClick(no, Qt::LeftButton);
                return;
            }
        });
        clock.start();
        ticker.start();
        user.start();
        // Returns only after the box is answered. Both timers fire only while events are being
        // processed during the downloads and inside the box's own loop.
        m.updates_Click();
        ticker.stop();
        user.stop();
        qInfo("%s: the window thread paused at most %lld ms", QTest::currentDataTag(), longestPause);

        QVERIFY2(!box.isNull(), "no offer was shown");
        const QString where = QStringLiteral("the box %1x%2 at %3,%4 on a screen of %5x%6")
                                  .arg(box.width()).arg(box.height()).arg(box.x()).arg(box.y())
                                  .arg(room.width()).arg(room.height());
        qInfo("%s: %s", QTest::currentDataTag(), qPrintable(where));
        // Top to bottom on the screen, and its buttons whole. (A line without a blank may make the
        // box a little wider than a narrow screen: the message box gives such a line the screen's
        // width.)
        QVERIFY2(box.top() >= room.top() && box.bottom() <= room.bottom(), qPrintable(where));
        QVERIFY2(room.contains(noButton), qPrintable(where));
        QVERIFY2(text.startsWith(QStringLiteral("This is version 1.5.3\nAn UPDATED version (1.6.0")), qPrintable(text.left(200)));
        QVERIFY(text.endsWith(QStringLiteral("\n\nWould you like to download now?")));
        // The cut notice sits just before the lower rule, so finding the two together must match
        // exactly the rows marked cut.
        QCOMPARE(text.contains(QStringLiteral("\n(The rest is too long to show here.)\n") + Rule), cut);
        // For the 100-line pages, the first item is shown and the last one is not, so the news is
        // shortened from its end.
        if (news.startsWith("Fixed item 001"))
            QVERIFY(text.contains(QStringLiteral("\nFixed item 001")) && !text.contains(QStringLiteral("Fixed item 100")));
        QVERIFY2(longestPause < 2 * m.downloadTimeoutMs, qPrintable(QString::number(longestPause)));
        QCOMPARE(m.boxopen, 0);
        QVERIFY(!t->client->menuform->ended);
        QVERIFY(t->shell->calls.isEmpty());
    }

    void cannotConnect_data()
    {
        QTest::addColumn<QString>("how");
        // All four ways give the same box: a refused connection, a 404, no answer in time and an
        // empty address are not told apart.
        QTest::newRow("server stopped") << "stopped";
        QTest::newRow("no version page") << "missing";
        QTest::newRow("no answer in time") << "silent";
        QTest::newRow("no address set") << "unset";
    }
    void cannotConnect()
    {
        QFETCH(QString, how);
        auto t = started();
        FrmMain &m = t->main();
        auto setVersionAddress = [&](const QString &address) {
            t->plat->appSettings->save("DRELMO", "Tavix IM", FrmMain::VersionPageAddressKey, address);
        };
        if (how == QLatin1String("stopped")) {
            // A port that was just free: nothing listens on it.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            const quint16 free = probe.serverPort();
            // Closing the probe leaves the port free, with nothing listening on it, for the
            // address saved next.
            probe.close();
            setVersionAddress(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(free));
        } else if (how == QLatin1String("silent")) {
            server_->setSilent("/version.txt");
            // A short limit, so this row waits only half a second for the silent server.
            m.downloadTimeoutMs = 500;
        } else if (how == QLatin1String("unset")) {
            setVersionAddress(QString());
        }
        m.updates_Click();
        QCOMPARE(t->dialogs->texts(), QStringList({"Unable to connect to Server at this Time.\nTry again later."}));
        QCOMPARE(t->dialogs->shown.first().title, QStringLiteral("Tavix Instant Messaging"));
        QVERIFY(!t->client->menuform->ended);
    }

    void versionWithoutTwoDotsIsAnError()
    {
        // A version with a single dot makes the check end in the error box quoted below, instead
        // of an offer or the cannot-connect box.
        server_->setPage("/version.txt", "1.5");
        auto t = started();
        t->main().updates_Click();
        QCOMPARE(t->dialogs->texts(), QStringList({"Error :Invalid procedure call or argument\r\nError #5"}));
        QCOMPARE(t->main().boxopen, 0);
        QVERIFY(!t->client->menuform->ended);
    }

    void acceptingTheNewVersionEndsTheClient()
    {
        server_->setPage("/version.txt", "1.6.0");
        server_->setPage("/whatsnew.txt", "");
        auto t = started();
        FrmMain &m = t->main();
        // The history row exists only in memory and the settings file has been removed. Finding
        // both on disk afterwards shows that the close for the setup saved them.
        t->client->historyfrm->addRow({"20260304130000", "03/04/26 01:00 pm", "To", "Bob", "", "kept", "", "0", "0", ""});
        QFile::remove(t->path(QStringLiteral("settings.txt")));
        m.addLog(QStringLiteral("03-04-26:01:05p: Settings changed and saved."));   // not flushed yet
        // The number of datagrams sent so far; closing for the setup must not add to it.
        const int from = int(segment.sent.size());
        // Only the offer needs a queued answer. Afterwards texts() holds the offer and, at index
        // 1, the close notice.
        t->dialogs->pushButton(platform::Yes);
        m.updates_Click();
        QCOMPARE(t->dialogs->texts().value(1), QStringLiteral("This program will close now."));
        // The shell receives the setup address as one url: call, and both sockets are closed
        // before the client ends.
        QCOMPARE(t->shell->calls, QStringList({"url:http://downloads.example/tavixsetup.exe"}));
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Closed));
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Closed));
        QCOMPARE(int(segment.sent.size()), from);   // no sign-off
        QCOMPARE(t->readLines(QStringLiteral("settings.txt")).last(), QStringLiteral("End"));
        QCOMPARE(t->readLines(QStringLiteral("logs/logtemp.txt")).last(),
                 QStringLiteral("03-04-26:01:05p: Settings changed and saved."));
        QVERIFY(t->readLines(QStringLiteral("hist.dat")).value(2).contains(QStringLiteral("\"kept\"")));
        QVERIFY(!tray(*t).isShown());
        QVERIFY(t->client->menuform->ended);
    }

    // The client ends for the setup on a disk without room for a copy of the log: the entry past
    // the 301st is appended to logtemp.txt, which becomes the closed log; every entry is on disk once.
    void acceptingTheNewVersionOnANearlyFullDiskKeepsEveryEntry()
    {
        // Mounting a tmpfs needs root, so in other runs this test is skipped.
        if (::geteuid() != 0)
            QSKIP("Only root can mount the small disk this test fills");
        server_->setPage("/version.txt", "1.6.0");
        server_->setPage("/whatsnew.txt", "");
        auto t = started();
        FrmMain &m = t->main();
        // A 64k tmpfs over the logs folder, so only the logs run out of room.
        filelimits::SmallDisk disk(t->path(QStringLiteral("logs")), QStringLiteral("64k"));
        QVERIFY2(disk.mounted(), "cannot mount a tmpfs");
        // Three-digit zero-padded numbers and a trailing blank make every entry unique. For
        // example, n = 7 gives "entry 007 " followed by 40 x's, so counting one entry can never
        // match another.
        auto entry = [&](int n) {
            return LogLine::note(t->clock->now(), QStringLiteral("entry %1 ").arg(n, 3, 10, QLatin1Char('0')) + QString(40, u'x'));
        };
        int n = 0;
        while (t->client->log->count() < 301)
            m.addLog(entry(n++));
        m.cleanlog_Click();
        // fill uses up every free byte, and release(4096) gives 4096 bytes back before the last
        // entry is added.
        QVERIFY2(disk.fill(), "the tmpfs did not fill up");
        QVERIFY(disk.release(4096));
        m.addLog(entry(n));

        t->dialogs->pushButton(platform::Yes);
        m.updates_Click();
        QVERIFY(t->client->menuform->ended);
        // All the log text left in the logs folder goes into one buffer, so the check does not
        // depend on which file holds an entry.
        QByteArray logs = t->readBytes(QStringLiteral("logs/logtemp.txt"));
        for (const QString &closed : QDir(t->path(QStringLiteral("logs"))).entryList({QStringLiteral("log*.txt")}, QDir::Files))
            logs += t->readBytes(QStringLiteral("logs/") + closed);
        for (int i = 0; i <= n; ++i)
            QVERIFY2(logs.count(entry(i).toLatin1() + "\r\n") == 1, qPrintable(QStringLiteral("entry %1 is not on disk once").arg(i)));
    }

    // The client ends for the setup on a full disk: the history cannot be saved, hist.dat keeps
    // its stored rows, and the user is told which file was not saved before the client ends.
    void acceptingTheNewVersionOnAFullDiskTellsTheUnsavedHistory()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can mount the small disk this test fills");
        server_->setPage("/version.txt", "1.6.0");
        server_->setPage("/whatsnew.txt", "");
        // Declared outside the callback so the small disk made inside it stays mounted for the
        // whole test. It is made before start, so the program folder is on it.
        std::unique_ptr<filelimits::SmallDisk> disk;
        // One stored row in the hist.dat layout, written before start. Its bytes must be unchanged
        // after the save fails.
        const QStringList stored = {" 1 ", "0,0,0",
                                    R"("20260101090000","01/01/26 09:00 am","To","Bob","","stored","","0","0","")",
                                    "--END--", ""};
        auto t = started([&](TestClient &c) {
            disk = programFolderOnSmallDisk(c, QStringLiteral("64k"));
            c.writeLines(QStringLiteral("hist.dat"), stored);
        });
        QVERIFY2(disk->mounted(), "cannot mount a tmpfs");
        const QByteArray before = t->readBytes(QStringLiteral("hist.dat"));
        // A received message adds a second row in memory, so the close has new history that must
        // be saved.
        t->receive(QStringLiteral("[PC2\\BOB][PC1\\ALICE]BOB> before the update"));
        t->dispatchAll();
        QCOMPARE(t->client->historyfrm->rowCount(), 2);
        QVERIFY2(disk->fill(), "the tmpfs did not fill up");

        // Five queued replies each note, as their box opens, whether the client has already ended.
        // The offer itself is answered by the Yes queued before them.
        QList<bool> endedAtBox;
        t->dialogs->pushButton(platform::Yes);
        for (int i = 0; i < 5; ++i) {
            platform::ScriptedDialogs::Reply r;
            r.onOpen = [&] { endedAtBox << t->client->menuform->ended; };
            t->dialogs->push(r);
        }
        t->main().updates_Click();

        QVERIFY(t->client->menuform->ended);
        const QString box = QStringLiteral("Error :Cannot save ") + t->path(QStringLiteral("hist.dat")) +
                            QStringLiteral(": No space left on device\r\nError #75");
        QCOMPARE(t->dialogs->texts().filter(QStringLiteral("hist.dat")), QStringList{box});
        // At least one box opened after the offer and none of them after the client had ended, so
        // the user was told before the client ended.
        QVERIFY(!endedAtBox.isEmpty() && !endedAtBox.contains(true));
        QCOMPARE(t->readBytes(QStringLiteral("hist.dat")), before);
    }

    // A setup that cannot be opened (no address, not a web address, or the desktop refuses it)
    // leaves the client running, with its sockets, and says so. An address that is no web address
    // is known before the close notice, which is then not shown.
    void setupThatCannotBeOpenedKeepsTheClient_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("closeNotice");
        QTest::newRow("no setup address") << "" << true << false;
        QTest::newRow("blanks") << "   " << true << false;
        QTest::newRow("a file address") << "file:///opt/tavixsetup.exe" << true << false;
        QTest::newRow("refused by the desktop") << "http://downloads.example/tavixsetup.exe" << false << true;
    }
    void setupThatCannotBeOpenedKeepsTheClient()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QFETCH(bool, closeNotice);
        server_->setPage("/version.txt", "1.6.0");
        server_->setPage("/whatsnew.txt", "");
        auto t = started();
        FrmMain &m = t->main();
        t->plat->appSettings->save("DRELMO", "Tavix IM", QString::fromLatin1(FrmMain::SetupAddressKey), address);
        t->shell->result = opens;
        t->dialogs->pushButton(platform::Yes);
        m.updates_Click();
        const QStringList texts = t->dialogs->texts();
        QCOMPARE(texts.contains(QStringLiteral("This program will close now.")), closeNotice);
        // The offer, the close notice when the shell is tried, and the failure box: three boxes in
        // that case, two otherwise.
        QCOMPARE(texts.size(), closeNotice ? 3 : 2);
        QVERIFY2(texts.last().startsWith(QStringLiteral("The setup could not be started.")), qPrintable(texts.last()));
        QCOMPARE(t->shell->calls.size(), closeNotice ? 1 : 0);
        QVERIFY(!t->client->menuform->ended);
        QVERIFY(tray(*t).isShown());
        // Both sockets are still open, the tray icon is still shown and boxopen is back at 0, so
        // the client carries on as before the offer.
        QCOMPARE(m.SckUDP->state(), int(platform::sock::Open));
        QCOMPARE(m.SckUDP1->state(), int(platform::sock::Open));
        QCOMPARE(m.boxopen, 0);
    }
};

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
