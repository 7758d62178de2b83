// Http: blocking downloads from a local server on 127.0.0.1 that runs in a thread of its own (the
// calling thread is blocked during a download, so it could not serve itself).
#include "platform/http.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include "tests/support/filelimits.h"

using platform::Http;

namespace {

// One route of the server: a whole raw answer, sent after delayMs; or nothing at all (silent).
struct Route {
    // Written to the socket in one piece, so it must be a complete raw response.
    QByteArray answer;
    // Milliseconds between receiving the full request head and sending the answer.
    int delayMs = 0;
    // The request is still logged but never answered and the connection stays open, which is how
    // time-outs are produced.
    bool silent = false;
};

QByteArray answer(const QByteArray &status, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    // Each extraHeaders line must end in CRLF; answer("302 Found", "", "Location: /text\r\n")
    // gives a head with Content-Length: 0, Connection: close and the Location line, then the blank
    // line.
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

QByteArray chunked(const QByteArray &body, int chunkSize)
{
    QByteArray out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (int i = 0; i < body.size(); i += chunkSize) {
        const QByteArray part = body.mid(i, chunkSize);
        // Chunk sizes are hexadecimal: a 60000-byte part is announced as "ea60".
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    // The zero-size chunk and its blank line end the body.
    return out + "0\r\n\r\n";
}

// Every byte value, several times over.
QByteArray binaryBody()
{
    // 5 times 256 gives 1280 bytes, including NUL, CR and LF.
    QByteArray b;
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
    return b;
}

QByteArray bigBody()
{
    QByteArray b;
    b.reserve(1 << 20);
    // Appends comma-separated counters until the size reaches 1 MiB; the last append may overshoot
    // by a few bytes, so the exact size comes from calling this again. Sent with chunks of 60000
    // it makes 17 full chunks and one shorter one.
    for (int i = 0; b.size() < (1 << 20); ++i)
        b += QByteArray::number(i) + ',';
    return b;
}

// Answers GET requests by path from its route table; an unknown path gets a 404.
class LocalServer : public QTcpServer {
    Q_OBJECT
public:
    // Read by the server thread without the mutex, so it may change only before the thread starts.
    QHash<QByteArray, Route> routes;   // fixed before the server thread starts

    // Returns a copy under the mutex because the test thread reads while the server thread
    // appends.
    QList<QByteArray> requests() const { QMutexLocker l(&mutex_); return requests_; }

protected:
    void incomingConnection(qintptr fd) override
    {
        // Runs in the server thread, since the server was moved there; the socket is the server's
        // child and lives in the same thread.
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(fd);
        auto *buffer = new QByteArray;
        // One buffer per connection, freed with its socket.
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Waits for the blank line that ends a request head; partial heads stay in the buffer
            // for the next readyRead.
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            buffer->clear();
            {
                QMutexLocker l(&mutex_);
                requests_ << head;
            }
            // The second space-separated token of the request line, e.g. "/text" from "GET /text
            // HTTP/1.1".
            const QByteArray path = head.split(' ').value(1);
            const Route route = routes.value(path, Route{answer("404 Not Found", "not here"), 0, false});
            if (route.silent)
                return;   // keeps the connection open and never answers
            // With the socket as context, a socket destroyed before the delay ends cancels the
            // answer.
            QTimer::singleShot(route.delayMs, socket, [socket, route] {
                socket->write(route.answer);
                // Closes after the pending answer is written, matching the Connection: close
                // header.
                socket->disconnectFromHost();
            });
        });
    }

private:
    // Mutable so the const requests() can lock it.
    mutable QMutex mutex_;
    QList<QByteArray> requests_;
};

}  // namespace

class TestHttp : public QObject {
    Q_OBJECT

private:
    QThread thread_;
    LocalServer *server_ = nullptr;
    // Chosen by the system when listen is given port 0.
    quint16 port_ = 0;
    QTemporaryDir tmp_;

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        // A proxy from the environment would take requests away from 127.0.0.1.
        for (const char *v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(v);

        server_ = new LocalServer;
        server_->routes = {
            {"/binary", {answer("200 OK", binaryBody()), 0, false}},
            {"/big", {chunked(bigBody(), 60000), 0, false}},
            {"/empty", {answer("200 OK", ""), 0, false}},
            {"/nocontent", {"HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", 0, false}},
            {"/text", {answer("200 OK", "1.5.4~new version"), 0, false}},
            {"/slow", {answer("200 OK", "late"), 500, false}},
            {"/error", {answer("500 Internal Server Error", "broken"), 0, false}},
            {"/redirect", {answer("302 Found", "", "Location: /text\r\n"), 0, false}},
            {"/redirect-file", {answer("302 Found", "", "Location: file:///etc/hostname\r\n"), 0, false}},
            {"/loop", {answer("302 Found", "", "Location: /loop\r\n"), 0, false}},
            {"/hang", {{}, 0, true}},
        };
        // Moved before start so its socket events are handled in thread_.
        server_->moveToThread(&thread_);
        connect(&thread_, &QThread::finished, server_, &QObject::deleteLater);
        thread_.start();
        bool listening = false;
        // listen must run in the server's own thread; the blocking call makes this thread wait, so
        // port_ is set before any test and listening may be captured by reference.
        QMetaObject::invokeMethod(server_, [this, &listening] {
            listening = server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
        }, Qt::BlockingQueuedConnection);
        QVERIFY(listening);
    }

    void cleanupTestCase()
    {
        // Stopping the thread also deletes the server through the finished connection.
        thread_.quit();
        thread_.wait();
    }

    void getSucceeds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("every byte value") << "/binary" << binaryBody();
        QTest::newRow("chunked, 1 MiB") << "/big" << bigBody();
        QTest::newRow("empty body") << "/empty" << QByteArray("");
        QTest::newRow("204 no content") << "/nocontent" << QByteArray("");
        QTest::newRow("redirect followed") << "/redirect" << QByteArray("1.5.4~new version");
    }

    void getSucceeds()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Starting from a non-empty text lets a failure message show whether get wrote an error.
        QString error = "untouched";
        const std::optional<QByteArray> got = Http().get(url(path), 10000, &error);
        QVERIFY2(got.has_value(), qPrintable(error));
        // Comparing sizes first gives a readable message when only the length differs.
        QCOMPARE(got->size(), body.size());
        QCOMPARE(*got, body);
    }

    void getFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("timeoutMs");

        QTest::newRow("404") << "/nothing-here" << 10000;
        QTest::newRow("500") << "/error" << 10000;
        QTest::newRow("redirect to a file") << "/redirect-file" << 10000;
        QTest::newRow("endless redirects") << "/loop" << 10000;
        QTest::newRow("never answers: time-out") << "/hang" << 500;
        // /slow answers after 500 ms, so a 100 ms time-out must fail.
        QTest::newRow("answer later than the time-out") << "/slow" << 100;
    }

    void getFails()
    {
        QFETCH(QString, path);
        QFETCH(int, timeoutMs);
        QString error;
        const std::optional<QByteArray> got = Http().get(url(path), timeoutMs, &error);
        QVERIFY(!got.has_value());
        QVERIFY(!error.isEmpty());
    }

    // /binary declares its length in Content-Length; /big is chunked and gives no length up front.
    // Each is tried at exactly its size, one byte under and, for /big, far under.
    void sizeLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("ok");

        const qint64 binary = binaryBody().size(), big = bigBody().size();
        QTest::newRow("declared length at the limit") << "/binary" << binary << true;
        QTest::newRow("declared length over the limit") << "/binary" << binary - 1 << false;
        QTest::newRow("chunked at the limit") << "/big" << big << true;
        QTest::newRow("chunked over the limit") << "/big" << big - 1 << false;
        QTest::newRow("chunked far over the limit") << "/big" << qint64(1000) << false;
    }

    void sizeLimit()
    {
        QFETCH(QString, path);
        QFETCH(qint64, limit);
        QFETCH(bool, ok);
        Http http;
        http.maxBodyBytes = limit;
        QString error;
        const std::optional<QByteArray> got = http.get(url(path), 10000, &error);
        QCOMPARE(got.has_value(), ok);
        if (ok)
            QCOMPARE(got->size(), limit);
        else
            QVERIFY2(error.contains("larger"), qPrintable(error));
    }

    void refusesOtherSchemes_data()
    {
        QTest::addColumn<QString>("address");   // %1: the server's port

        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("ftp to the server") << "ftp://127.0.0.1:%1/text";
        QTest::newRow("gopher to the server") << "gopher://127.0.0.1:%1/text";
        QTest::newRow("dict to the server") << "dict://127.0.0.1:%1/text";
        QTest::newRow("no scheme") << "127.0.0.1:%1/text";
        QTest::newRow("empty") << "";
        QTest::newRow("no host") << "http:///text";
    }

    void refusesOtherSchemes()
    {
        QFETCH(QString, address);
        // Counted before the call so the check after it shows that no request reached the server.
        const qsizetype before = server_->requests().size();
        QString error;
        // Rows without a placeholder are used as given, since arg() has nothing to fill there.
        const QString target = address.contains("%1") ? address.arg(port_) : address;
        QVERIFY(!Http().get(target, 2000, &error).has_value());
        QVERIFY(!error.isEmpty());
        QCOMPARE(server_->requests().size(), before);   // nothing reached the server
    }

    void connectionRefused()
    {
        // Listening and then closing gives a local port with no server behind it at the time of
        // the call.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        QString error;
        QVERIFY(!Http().get(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), 10000, &error));
        QVERIFY(!error.isEmpty());
    }

    void asksForAFreshCopy()
    {
        QVERIFY(Http().get(url("/text"), 10000).has_value());
        // The last logged request is this one because tests run one after another on one server.
        const QByteArray head = server_->requests().last();
        QVERIFY2(head.startsWith("GET /text HTTP/1.1\r\n"), head.constData());
        QVERIFY2(head.contains("\r\nCache-Control: no-cache"), head.constData());
    }

    // While the download runs, nothing of the calling thread's event loop is handled: a due timer
    // waits until get() has returned.
    void blocksWithoutRunningTheEventLoop()
    {
        int fired = 0;
        QTimer timer;
        // An interval of 0 makes the timer due at once, so any event processing inside get() would
        // raise fired.
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
        timer.start();
        const std::optional<QByteArray> got = Http().get(url("/slow"), 10000);
        QCOMPARE(fired, 0);
        QCOMPARE(got.value_or("failed"), QByteArray("late"));
        // Runs the event loop until the timer fires, showing it was never stopped.
        QTRY_VERIFY_WITH_TIMEOUT(fired > 0, 10000);   // the timer was live all along
    }

    void downloadToFile()
    {
        const QString path = tmp_.filePath("version.txt");
        QString error;
        QVERIFY2(Http().downloadToFile(url("/binary"), path, 10000, &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), binaryBody());
        f.close();

        // Replaced whole by the next download.
        QVERIFY(Http().downloadToFile(url("/text"), path, 10000));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("1.5.4~new version"));
    }

    // A failed download, and one with no room for its body (the file size limit here, as a full
    // disk): the old file stays as it was, no temporary file is left and the failure is reported.
    void failedDownloadKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<qint64>("sizeLimit");
        // A size limit of 0 means no limit is set for the row.
        QTest::newRow("404") << "/nothing-here" << 10000 << qint64(0);
        QTest::newRow("time-out") << "/hang" << 300 << qint64(0);
        QTest::newRow("not http") << "file:///etc/hostname" << 10000 << qint64(0);
        // 100 bytes is less than the 1280-byte body.
        QTest::newRow("no room for the body") << "/binary" << 10000 << qint64(100);
    }

    void failedDownloadKeepsTheOldFile()
    {
        QFETCH(QString, path);
        QFETCH(int, timeoutMs);
        QFETCH(qint64, sizeLimit);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("whatsnew.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old content");
        f.close();

        QString error;
        // Paths starting with '/' go to the local server; other addresses are used as given.
        const QString address = path.startsWith('/') ? url(path) : path;
        bool ok = true;
        if (sizeLimit > 0) {
            // Scoped so the limit ends with the download, before the old file is read back.
            filelimits::FileSizeLimit limit(sizeLimit);
            QVERIFY(limit.ok());
            ok = Http().downloadToFile(address, file, timeoutMs, &error);
        } else {
            ok = Http().downloadToFile(address, file, timeoutMs, &error);
        }
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old content"));
        // QDir::Hidden also lists names starting with a dot, so a hidden temporary file would show
        // up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"whatsnew.txt"});
    }

    void downloadToUnwritablePlace()
    {
        QString error;
        QVERIFY(!Http().downloadToFile(url("/text"), tmp_.filePath("no/such/folder/file.txt"), 10000, &error));
        QVERIFY(!error.isEmpty());
        // The download must not create any of the missing folders.
        QVERIFY(!QFile::exists(tmp_.filePath("no")));
    }
};

QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
