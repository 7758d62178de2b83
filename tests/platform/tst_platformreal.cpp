// Platform::real: every service is there, the program folder defaults to the executable's folder.
#include "platform/platform.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

using platform::Platform;

// Checks the services Platform::real builds, with HOME and the XDG folders pointed at a temporary
// folder.
class TestPlatformReal : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;

private slots:
    // Runs once before all tests, so the variables are set before Platform::real is first called.
    void initTestCase()
    {
        // The per-user stores must not touch the real user's configuration.
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", home_.filePath("data").toLocal8Bit());
    }

    void everyService()
    {
        const std::unique_ptr<Platform> p = Platform::real();
        QVERIFY(p);
        QCOMPARE(p->programFolder, QCoreApplication::applicationDirPath());
        QVERIFY(p->clock);
        QVERIFY(p->dialogs);
        QVERIFY(p->network);
        QVERIFY(p->processes);
        QVERIFY(p->shell);
        QVERIFY(p->appSettings);
        QVERIFY(p->registry);
        QVERIFY(p->sound);
        QVERIFY(p->http);
        QVERIFY(p->clipboard);
        // No lock folder is expected by default.
        QVERIFY(p->lockFolder.isEmpty());
        QVERIFY(p->makeTrayIcon);

        // Each call makes a new, real tray icon.
        std::unique_ptr<platform::TrayIcon> a = p->makeTrayIcon();
        std::unique_ptr<platform::TrayIcon> b = p->makeTrayIcon();
        QVERIFY(qobject_cast<platform::SystemTrayIcon *>(a.get()));
        QVERIFY(qobject_cast<platform::SystemTrayIcon *>(b.get()));
        // Two calls must give two distinct objects.
        QVERIFY(a != b);
    }

    void givenProgramFolder()
    {
        // A given folder is returned as given.
        QCOMPARE(Platform::real("/opt/tavix")->programFolder, QString("/opt/tavix"));
    }
};

// A full application object, unlike the other tests, because dialogs and tray icons are made here.
QTEST_MAIN(TestPlatformReal)
#include "tst_platformreal.moc"
