// Shell: companion programs start detached in their own folder with their arguments untouched;
// addresses, files and folders reach the desktop's opener only when they are what they claim.
#include "platform/shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using platform::Shell;

namespace {

// Stands in for the desktop's opener: QDesktopServices hands URLs of a registered scheme here
// instead of starting a browser, editor or file manager.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each URL the desktop opener was handed, in arrival order; it stays empty when a call is
    // refused, and the tests check both its count and its contents.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name "open" given to setUrlHandler, so renaming it
    // breaks delivery.
    void open(const QUrl &url) { urls << url; }
};

// A shell script that writes its working folder, then each argument on a line of its own, to
// "marker" in its working folder (renamed into place, so a reader never sees half of it).
bool writeMarkerScript(const QString &path, const QByteArray &interpreter = "/bin/sh")
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // printf '%s\n' with "$a" quoted writes each argument on one line exactly as received, so
    // blanks, quotes and shell characters survive and an empty argument becomes an empty line.
    f.write("#!" + interpreter + "\n"
            "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > marker.tmp\n"
            "mv marker.tmp marker\n");
    f.close();
    // The owner's execute bit is added so the script can be started directly through its "#!"
    // line.
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// Returns an empty list when no marker exists, so value(0) then gives an empty string and the
// comparisons fail rather than crash.
QStringList readMarker(const QString &folder)
{
    QFile f(folder + "/marker");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // Only the one trailing empty piece left by the final newline is dropped. For example,
    // arguments ending in "'\"" and "" produce "...'\"\n\n", which splits into "'\"", "", "";
    // removing the last piece keeps the empty argument.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

class TestShell : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test runs init before every test function, so each test gets a fresh catcher with an
        // empty list.
        catcher_ = new UrlCatcher;
        // With file, http and https all caught, nothing the tests open can reach a real browser or
        // file manager.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, catcher_, "open");
    }
    void cleanup()
    {
        // The handlers are unset before the catcher is deleted, so QDesktopServices never keeps a
        // pointer to a deleted receiver.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
        delete catcher_;
        catcher_ = nullptr;
    }

    void startProgram_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("fileName");   // the script as written
        // The script is always written without ".exe", so rows that start it as "companion.exe" or
        // "companion.EXE" pass only if that suffix is dropped regardless of case.
        QTest::addColumn<QString>("startName");  // the name passed to startProgram
        QTest::addColumn<QStringList>("args");

        QTest::newRow("plain") << "bin" << "companion" << "companion" << QStringList();
        QTest::newRow("arguments kept whole")
            << "bin" << "companion" << "companion"
            << QStringList{"two words", "a;touch pwned", "$(touch pwned)", "'\"", ""};
        QTest::newRow("folder with blanks and shell characters")
            << "my progs; touch pwned $(touch pwned)" << "companion" << "companion" << QStringList{"x"};
        QTest::newRow(".exe names the program without it")
            << "bin" << "companion" << "companion.exe" << QStringList();
        QTest::newRow(".EXE in capitals") << "bin" << "companion" << "companion.EXE" << QStringList();
    }

    void startProgram()
    {
        QFETCH(QString, folderName);
        QFETCH(QString, fileName);
        QFETCH(QString, startName);
        QFETCH(QStringList, args);

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString folder = tmp.filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeMarkerScript(folder + '/' + fileName));

        Shell shell;
        // The program runs detached, so the marker is polled for afterwards instead of waiting on
        // the process.
        QVERIFY(shell.startProgram(folder + '/' + startName, args));

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/marker"), 15000);
        const QStringList lines = readMarker(folder);
        // The first marker line must be the program's own folder, compared in canonical form.
        QCOMPARE(lines.value(0), QDir(folder).canonicalPath());   // its own folder
        // The remaining lines must equal the arguments in both number and order.
        QCOMPARE(lines.mid(1), args);
        // No argument or folder name was ever read by a shell.
        QVERIFY(!QFile::exists(folder + "/pwned"));
        // The three places a stray touch could write to: the program's folder, the temporary root
        // and the test's current folder.
        QVERIFY(!QFile::exists(tmp.filePath("pwned")));
        QVERIFY(!QFile::exists(QDir::currentPath() + "/pwned"));
    }

    // The show state reaches the started program in its environment and nowhere else: a request
    // this program was started with is never passed on.
    void startProgramShowState_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<bool>("inherited");   // this process itself was started minimised
        QTest::addColumn<QString>("seen");
        QTest::newRow("normal") << false << false << "";
        QTest::newRow("minimised") << true << false << "minimised";
        // The variable is set in this process, yet the program started with Normal must see it
        // empty.
        QTest::newRow("normal, not inherited") << false << true << "";
    }
    void startProgramShowState()
    {
        QFETCH(bool, minimised);
        QFETCH(bool, inherited);
        QFETCH(QString, seen);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QFile f(tmp.filePath("companion"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // printf without a newline makes the marker exactly the variable's value, or empty when it
        // is unset.
        f.write("#!/bin/sh\nprintf '%s' \"$TAVIX_SHOW_STATE\" > marker.tmp\nmv marker.tmp marker\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
        if (inherited)
            qputenv("TAVIX_SHOW_STATE", "minimised");
        const bool started = Shell().startProgram(tmp.filePath("companion"), {},
                                                  minimised ? platform::ShowState::Minimized : platform::ShowState::Normal);
        // The variable is removed before the result is checked, so a failed check cannot leave it
        // set for later tests.
        qunsetenv("TAVIX_SHOW_STATE");
        QVERIFY(started);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmp.filePath("marker")), 15000);
        QFile m(tmp.filePath("marker"));
        QVERIFY(m.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(m.readAll()), seen);
    }

    void startedMinimizedIsReadOnce()
    {
        qputenv("TAVIX_SHOW_STATE", "minimised");
        // The first call reads the variable and removes it, so a second call finds nothing and
        // returns false.
        QVERIFY(platform::startedMinimized());
        QVERIFY(!qEnvironmentVariableIsSet("TAVIX_SHOW_STATE"));
        QVERIFY(!platform::startedMinimized());
    }

    void startProgramRelativePathRunsInItsFolder()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(QDir().mkpath(tmp.filePath("prog")));
        QVERIFY(writeMarkerScript(tmp.filePath("prog/companion")));

        const QString before = QDir::currentPath();
        // The current folder is switched so "prog/companion" resolves against the temporary
        // folder; it is restored before the check so a failure leaves it unchanged.
        QVERIFY(QDir::setCurrent(tmp.path()));
        const bool started = Shell().startProgram("prog/companion");
        QDir::setCurrent(before);
        QVERIFY(started);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmp.filePath("prog/marker")), 15000);
        // The program must run in its own folder "prog", not in the current folder it was named
        // from.
        QCOMPARE(readMarker(tmp.filePath("prog")).value(0), QDir(tmp.filePath("prog")).canonicalPath());
    }

    void startProgramFails_data()
    {
        QTest::addColumn<QString>("name");   // relative to a fresh temporary folder

        QTest::newRow("missing") << "nothere";
        QTest::newRow("missing .exe") << "nothere.exe";
        QTest::newRow("empty") << "";
        QTest::newRow("a folder") << "folder";
        // plain.txt has a "#!" line but no execute bit.
        QTest::newRow("not executable") << "plain.txt";
        // broken is executable, but its "#!" names an interpreter that does not exist, so starting
        // it fails.
        QTest::newRow("interpreter missing") << "broken";
        QTest::newRow("bare name is not looked up in PATH") << "sh";
    }

    void startProgramFails()
    {
        QFETCH(QString, name);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(QDir().mkpath(tmp.filePath("folder")));
        QFile plain(tmp.filePath("plain.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("#!/bin/sh\ntouch marker\n");
        plain.close();
        QVERIFY(writeMarkerScript(tmp.filePath("broken"), "/nonexistent/interpreter"));

        // "sh" would be found in PATH; relative names are taken from the current folder only.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tmp.path()));
        // "sh" stays bare, an empty name becomes a null QString, and every other name becomes a
        // path in the temporary folder, for example "folder" becomes tmp/folder.
        const QString path = name == "sh" ? name : (name.isEmpty() ? QString() : tmp.filePath(name));
        const bool started = Shell().startProgram(path);
        QDir::setCurrent(before);
        QVERIFY(!started);
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");   // empty: refused, nothing opened

        QTest::newRow("http") << "http://www.example.com/help.html" << "http://www.example.com/help.html";
        QTest::newRow("https with query")
            << "https://example.com/a?b=1&c=2#top" << "https://example.com/a?b=1&c=2#top";
        // QUrl keeps the scheme in lower case, so the expected address is written in lower case.
        QTest::newRow("scheme in capitals") << "HTTP://example.com/" << "http://example.com/";
        QTest::newRow("blanks around") << "  http://example.com/x  " << "http://example.com/x";
        // An address without a scheme is expected to open with http.
        QTest::newRow("no scheme") << "www.example.com/page" << "http://www.example.com/page";
        QTest::newRow("empty") << "" << "";
        // A file handler is registered, so refusing this row shows that openUrl turns file
        // addresses away itself rather than the opener doing so.
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("local path") << "/usr/bin/xterm" << "";
        QTest::newRow("desktop entry") << "file:///usr/share/applications/x.desktop" << "";
        QTest::newRow("other scheme") << "javascript:alert(1)" << "";
        QTest::newRow("ftp") << "ftp://example.com/file" << "";
        QTest::newRow("no host") << "http://" << "";
    }

    void openUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        const bool ok = Shell().openUrl(address);
        // openUrl must return true exactly when something is expected to open.
        QCOMPARE(ok, !opened.isEmpty());
        if (opened.isEmpty()) {
            QVERIFY(catcher_->urls.isEmpty());
        } else {
            QCOMPARE(catcher_->urls.size(), 1);
            QCOMPARE(catcher_->urls.first(), QUrl(opened));
        }
    }

    void openFileAndFolder()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // "#" and "%" mean something in URL text, so toLocalFile gives back these paths only if
        // the file URL is built from the path itself.
        const QString folder = tmp.filePath("saved #1 100%");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/message 1.txt";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        Shell shell;
        QVERIFY(shell.openFile(file));
        QVERIFY(shell.openFolder(folder));
        QCOMPARE(catcher_->urls.size(), 2);
        // The file was opened first, so it comes first in the list.
        QCOMPARE(catcher_->urls[0].toLocalFile(), file);
        QCOMPARE(catcher_->urls[1].toLocalFile(), folder);

        // Missing targets and the wrong kind of target give false and open nothing.
        QVERIFY(!shell.openFile(folder + "/missing.txt"));
        QVERIFY(!shell.openFile(folder));
        QVERIFY(!shell.openFile(QString()));
        QVERIFY(!shell.openFolder(folder + "/missing"));
        QVERIFY(!shell.openFolder(file));
        QVERIFY(!shell.openFolder(QString()));
        // Still two: none of the six refused calls reached the opener.
        QCOMPARE(catcher_->urls.size(), 2);
    }

    void openFileRelativePathBecomesAbsolute()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QFile f(tmp.filePath("log.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(tmp.path()));
        const bool ok = Shell().openFile("log.txt");
        QDir::setCurrent(before);
        QVERIFY(ok);
        QCOMPARE(catcher_->urls.size(), 1);
        QCOMPARE(QFileInfo(catcher_->urls[0].toLocalFile()).canonicalFilePath(),
                 QFileInfo(tmp.filePath("log.txt")).canonicalFilePath());
        // Beyond naming the same file, the URL must carry an absolute path rather than the
        // relative "log.txt".
        QVERIFY(QFileInfo(catcher_->urls[0].toLocalFile()).isAbsolute());
    }

private:
    // This is created in init and deleted in cleanup, so it is null between tests.
    UrlCatcher *catcher_ = nullptr;
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
