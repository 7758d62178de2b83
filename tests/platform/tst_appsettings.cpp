#include "platform/appsettings.h"
#include "platform/clipboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/filelimits.h"

using namespace platform;

class TestAppSettings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void persistsAcrossInstances()
    {
        const QString file = dir_.filePath("nested/folder/settings.ini");
        {
            AppSettings a(file);
            a.save("tavixim", "Options", "Name", "Alice");
            a.save("tavixim", "Options", "Sound", "1");
            a.save("cfgferry", "Options", "Name", "Bob");
            a.save("tavixim", "Window", "Name", "frmMain");
            a.save("tavixim", "Options", "Name", "Alice 2");  // replaces
        }
        QVERIFY(QFile::exists(file));
        const AppSettings b(file);
        QCOMPARE(b.file(), file);
        QCOMPARE(b.get("tavixim", "Options", "Name"), QString("Alice 2"));
        QCOMPARE(b.get("tavixim", "Options", "Sound"), QString("1"));
        QCOMPARE(b.get("cfgferry", "Options", "Name"), QString("Bob"));
        QCOMPARE(b.get("tavixim", "Window", "Name"), QString("frmMain"));
        QCOMPARE(b.get("tavixim", "Options", "Missing", "dflt"), QString("dflt"));
        QCOMPARE(b.get("nobody", "Options", "Name"), QString());
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty is a value, not the default") << QString("");
        QTest::newRow("comma") << QString("a, b,c");
        QTest::newRow("variant look-alike") << QString("@Variant(\\0\\0\\0\\x7f)");
        QTest::newRow("ini syntax") << QString("[x]\nk=v ;c #d");
        QTest::newRow("quotes and backslash") << QString("\"q\" C:\\dir\\");
        QTest::newRow("spaces kept") << QString("  padded  ");
        QTest::newRow("non-latin") << QStringLiteral("\u20AC \u4E2D \u00E9");
        QTest::newRow("true") << QString("true");
        QTest::newRow("number") << QString("007");
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, value);
        const QString file = dir_.filePath("values.ini");
        AppSettings(file).save("app", "sec", "key", value);
        QCOMPARE(AppSettings(file).get("app", "sec", "key", "DEFAULT"), value);
    }

    // A value edited by hand with an unquoted comma still reads as the text it shows.
    void handEditedList()
    {
        const QString file = dir_.filePath("hand.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[app]\nsec\\key=one, two\n");
        f.close();
        QCOMPARE(AppSettings(file).get("app", "sec", "key"), QString("one, two"));
    }

    // The client records its path at every start: the same value again leaves the file, and the
    // comments a user wrote in it, byte for byte; only a new value rewrites it.
    void sameValueLeavesTheFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("same value") << QString("/opt/tavix/tavixim") << false;
        QTest::newRow("new value") << QString("/home/alice/tavix/tavixim") << true;
        QTest::newRow("empty value for a missing key") << QString() << true;
    }
    void sameValueLeavesTheFile()
    {
        QFETCH(QString, value);
        QFETCH(bool, rewritten);
        const QString file = dir_.filePath("commented.ini");
        const QByteArray before = "; the update check's pages, set by hand\n[DRELMO]\n"
                                  "Tavix%20IM\\Path=/opt/tavix/tavixim\n"
                                  "Tavix%20IM\\VersionPageAddress=http://intranet/version.txt\n";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
        f.close();
        const QString key = value.isEmpty() ? QString("Unset") : QString("Path");
        AppSettings(file).save("DRELMO", "Tavix IM", key, value);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        f.close();
        QCOMPARE(after != before, rewritten);
        QCOMPARE(AppSettings(file).get("DRELMO", "Tavix IM", key, "DEFAULT"), value);
        QCOMPARE(AppSettings(file).get("DRELMO", "Tavix IM", "VersionPageAddress"), QString("http://intranet/version.txt"));
    }

    // No room for the rewrite (the file size limit here, as a full disk): the file keeps every
    // byte, the owner's addresses with it, and the save says it failed.
    void fullDiskKeepsTheFile()
    {
        const QString file = dir_.filePath("full.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[DRELMO]\nTavix%20IM\\HomePageAddress=http://intranet.example/tavix\n"
                "Tavix%20IM\\VersionPageAddress=http://intranet.example/tavix/version.txt\n");
        f.close();
        QFile read(file);
        QVERIFY(read.open(QIODevice::ReadOnly));
        const QByteArray before = read.readAll();
        read.close();

        bool saved = true;
        {
            filelimits::FileSizeLimit limit(rlim_t(before.size()));
            QVERIFY(limit.ok());
            saved = AppSettings(file).save("DRELMO", "Tavix IM", "Path", "/opt/tavix/tavixim.exe");
        }
        QVERIFY(!saved);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), before);
        read.close();
        QCOMPARE(QDir(dir_.path()).entryList({"full*"}, QDir::Files | QDir::Hidden), QStringList{"full.ini"});

        QVERIFY(AppSettings(file).save("DRELMO", "Tavix IM", "Path", "/opt/tavix/tavixim.exe"));
        const AppSettings after(file);
        QCOMPARE(after.get("DRELMO", "Tavix IM", "Path"), QString("/opt/tavix/tavixim.exe"));
        QCOMPARE(after.get("DRELMO", "Tavix IM", "HomePageAddress"), QString("http://intranet.example/tavix"));
    }

    void defaultFileInUserConfig()
    {
        const AppSettings a;
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(a.file().startsWith(config + "/"));
        AppSettings(QString()).save("app", "sec", "key", "v");
        QCOMPARE(AppSettings().get("app", "sec", "key"), QString("v"));
        QFile::remove(a.file());
        QDir().rmdir(QFileInfo(a.file()).absolutePath());
    }

    void clipboardText()
    {
        Clipboard real;
        real.setText(QStringLiteral("copied \u20AC"));
        QCOMPARE(real.text(), QStringLiteral("copied \u20AC"));
        MemoryClipboard mem;
        mem.setText("m");
        QCOMPARE(mem.text(), QString("m"));
        QCOMPARE(real.text(), QStringLiteral("copied \u20AC"));  // the double stays apart from the real one
    }
};

QTEST_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
