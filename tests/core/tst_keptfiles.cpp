// Files the client cannot read or cannot write whole: it starts, says so, and leaves each such file
// exactly as it was, through a start, a new user, the preferences' and the groups' Save and a quit.
#include "lifehelpers.h"

#include "windows/groupsform.h"
#include "windows/settingsform.h"
#include "common/text.h"
#include "core/stepfailure.h"

#include "tests/support/clicks.h"
#include "tests/support/filelimits.h"
#include "tests/support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <optional>
#include <unistd.h>

using namespace life;
using filelimits::FileSizeLimit;
using filelimits::peek;
using filelimits::PermissionsBind;

namespace {

void writeFixtures(const TestClient &t)
{
    t.writeLines(QStringLiteral("settings.txt"), settingsFile(QStringLiteral("ALICE"), {{"AUTORESPONSEMSG", "Back at 3, ok?"}, {"STARTWITHWINDOWS", "0"}}));
    QStringList users;
    for (const char *name : {"BOB", "CAROL", "ERIN", "FRANK", "GRACE", "HEIDI", "IVAN", "JUDY", "MALLORY", "OSCAR"})
        users << QStringLiteral("[PC-%1\\%1]=%1").arg(QString::fromLatin1(name));
    t.writeLines(QStringLiteral("users.txt"), users);
    QStringList groups = {"[Group01name  ]=SALES"};
    for (int n = 2; n <= 10; ++n)
        groups << QStringLiteral("[Group%1name  ]=").arg(n, 2, 10, QLatin1Char('0'));
    groups << "[Group01member]=[PC-BOB\\BOB]";
    t.writeLines(QStringLiteral("groups.txt"), groups);
    QStringList buttons;
    for (int i = 1; i <= 24; ++i)
        buttons << QStringLiteral("\"Button %1\",\"Text of button %1\",%2").arg(i).arg(i % 2);
    t.writeLines(QStringLiteral("buttons.txt"), buttons);
}

QString box(const QString &text)
{
    return QStringLiteral("Error :") + text + QStringLiteral("\r\nError #75");
}

}  // namespace

class TestKeptFiles : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    // boxes: the error boxes in order; %1 stands for the damaged file's path, {users.txt} and
    // {settings.txt} for those files' paths.
    void damagedFileIsKept_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("boxes");
        const QString cannotRead = box(QStringLiteral("Cannot read %1"));
        const QString held = box(QStringLiteral("%1 could not be read, so it was not overwritten"));
        const QString full = box(QStringLiteral("File too large"));
        const QString settingsFull = box(QStringLiteral("Cannot save {settings.txt}: File too large"));
        const QString bothFull = box(QStringLiteral("Cannot save {users.txt}: File too large\r\n"
                                                    "Cannot save {settings.txt}: File too large"));
        // Start, preferences' Save, quit (the new user is kept in users.txt).
        QTest::newRow("settings.txt unreadable") << "settings.txt" << "unreadable" << QStringList{cannotRead, held, held};
        // Start, the new user, the preferences' Save (which reads the files again), quit.
        QTest::newRow("users.txt unreadable") << "users.txt" << "unreadable"
                                              << QStringList{cannotRead, held, cannotRead, held};
        // Start, the groups' Save.
        QTest::newRow("groups.txt unreadable") << "groups.txt" << "unreadable" << QStringList{cannotRead, held};
        // Start, the preferences' Save (the buttons, after the settings).
        QTest::newRow("buttons.txt unreadable") << "buttons.txt" << "unreadable" << QStringList{cannotRead, held};
        // The new user, preferences' Save, groups' Save, quit: every rewrite fails, none reports success.
        QTest::newRow("settings.txt, disk full") << "settings.txt" << "full"
                                                 << QStringList{bothFull, settingsFull, full, bothFull};
        QTest::newRow("users.txt, disk full") << "users.txt" << "full" << QStringList{bothFull, settingsFull, full, bothFull};
        QTest::newRow("groups.txt, disk full") << "groups.txt" << "full" << QStringList{bothFull, settingsFull, full, bothFull};
    }
    void damagedFileIsKept()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFETCH(QStringList, boxes);
        TestClient t(segment);
        writeFixtures(t);
        const QString path = t.path(file);
        const QByteArray before = t.readBytes(file);

        std::optional<PermissionsBind> bind;
        std::optional<FileSizeLimit> fullDisk;
        if (damage == QLatin1String("unreadable")) {
            bind.emplace();
            if (!bind->ok())
                QSKIP("Root's file permission capabilities cannot be lowered here, so no file is unreadable");
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            QFile probe(path);
            QVERIFY2(!probe.open(QIODevice::ReadOnly), "the damaged file can still be read");
        } else {
            // Room for the single-instance lock, not for any of the files rewritten.
            fullDisk.emplace(160);
            QVERIFY(fullDisk->ok());
        }

        start(t);
        QVERIFY(!t.client->menuform->ended);
        QCOMPARE(t.main().SckUDP->state(), int(platform::sock::Open));
        QCOMPARE(peek(path), before);

        // A new user announces itself (the users and settings files are saved), the user saves
        // the preferences and the groups, then quits.
        t.receive(QStringLiteral("**-[PC4\\DAVE]=DAVE"));
        t.dispatchAll();
        QVERIFY(shownUsers(t.main()).contains(QStringLiteral("Dave")));
        t.client->settings->savebtn_Click();
        t.client->groups->closebtn_Click();
        t.dialogs->pushButton(platform::No);
        t.main().spotx_Click();
        QVERIFY(t.client->menuform->ended);

        QCOMPARE(peek(path), before);
        QStringList shown;
        for (const QString &text : t.dialogs->texts())
            if (text.startsWith(QLatin1String("Error :")))
                shown << text;
        for (QString &b : boxes) {
            b.replace(QLatin1String("%1"), path);
            b.replace(QLatin1String("{users.txt}"), t.path(QStringLiteral("users.txt")));
            b.replace(QLatin1String("{settings.txt}"), t.path(QStringLiteral("settings.txt")));
        }
        QVERIFY2(shown == boxes, qPrintable(shown.join(QStringLiteral(" | "))));
    }
    // A start-up step that fails before the users file is read (the autostart entry cannot be
    // written, the registry's file cannot be read) or a settings file that cannot be read: the
    // stored users, the own line with its display name among them, survive a new user and the
    // quit, and the box names the step that failed.
    void failedStartStepKeepsTheUsers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");   // the start's only box begins so; {file} the file's path
        const QString registry = QStringLiteral("Error :Failed to set registry value Key: '-2147483647',"
                                                "Section: 'Software\\Microsoft\\Windows\\CurrentVersion\\Run',"
                                                "Key: 'Tavix IM AutoStart' to value: ");
        QTest::newRow("autostart folder read-only") << "autostart read-only" << registry;
        QTest::newRow("a file in place of the autostart folder") << "autostart file" << registry;
        QTest::newRow("autostart folder full") << "autostart full" << registry;
        QTest::newRow("registry.json a folder") << "registry folder" << registry;
        QTest::newRow("registry.json unreadable") << "registry unreadable" << registry;
        QTest::newRow("settings.txt unreadable") << "settings unreadable"
                                                 << "Error :Cannot read {file}\r\nError #75";
    }
    void failedStartStepKeepsTheUsers()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile(QStringLiteral("ALICE LEE"), {{"STARTWITHWINDOWS", "1"}}));
        const QStringList users = {"[PC1\\ALICE]=ALICE LEE", "[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL", "[PC4\\DAVE]=DAVE"};
        t.writeLines(QStringLiteral("users.txt"), users);
        const QString autostart = t.autostartFolder();
        const QString registryFile = t.path(QStringLiteral("config/registry.json"));
        const QString settingsPath = t.path(QStringLiteral("settings.txt"));

        std::optional<filelimits::ReadOnlyBind> readOnly;
        std::optional<filelimits::SmallDisk> disk;
        std::optional<PermissionsBind> bind;
        if (fault == QLatin1String("autostart read-only")) {
            readOnly.emplace(autostart);
            QVERIFY(readOnly->ok());
        } else if (fault == QLatin1String("autostart file")) {
            QVERIFY(QDir().rmdir(autostart));
            QFile f(autostart);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (fault == QLatin1String("autostart full")) {
            disk.emplace(autostart, QStringLiteral("16k"));
            QVERIFY(disk->mounted());
            QVERIFY(disk->fill());
        } else if (fault == QLatin1String("registry folder")) {
            QVERIFY(QDir().mkpath(registryFile));
        } else if (fault == QLatin1String("registry unreadable")) {
            // Another program's value, written before this run by another store on the same file.
            platform::FileRegistryStore other(registryFile, autostart);
            QCOMPARE(other.createKey(platform::reg::CurrentUser, QStringLiteral("Software\\Other")), long(platform::reg::Success));
            platform::RegValue v{platform::reg::Sz, QByteArray("kept\\0", 5)};
            QCOMPARE(other.setValue(platform::reg::CurrentUser, QStringLiteral("Software\\Other"), QStringLiteral("Kept"), v),
                     long(platform::reg::Success));
            QVERIFY(QFile::setPermissions(registryFile, QFileDevice::WriteOwner));
        } else {
            QVERIFY(QFile::setPermissions(settingsPath, QFileDevice::WriteOwner));
        }
        if (fault.endsWith(QLatin1String("unreadable"))) {
            bind.emplace();
            if (!bind->ok())
                QSKIP("Root's file permission capabilities cannot be lowered here, so no file is unreadable");
        }
        const QByteArray registryBefore = peek(registryFile);
        const QByteArray settingsBefore = peek(settingsPath);

        start(t);
        QVERIFY(!t.client->menuform->ended);
        t.dispatchAll();   // the client's own announcement comes back to it
        t.receive(QStringLiteral("**-[PC9\\EVE]=EVE"));
        t.dispatchAll();
        QVERIFY(shownUsers(t.main()).contains(QStringLiteral("Eve")));
        const QStringList withEve = users + QStringList{"[PC9\\EVE]=EVE"};
        QCOMPARE(t.readLines(QStringLiteral("users.txt")), withEve);

        const QStringList shown = t.dialogs->texts();
        QVERIFY2(!shown.isEmpty() && shown.first().startsWith(QString(told).replace(QLatin1String("{file}"), settingsPath)),
                 qPrintable(shown.join(QStringLiteral(" | "))));
        QVERIFY2(shown.size() == 1, qPrintable(shown.join(QStringLiteral(" | "))));

        // The preferences' Cancel reads both files again, through the same failing step.
        t.client->settings->cancelbtn_Click();
        t.receive(QStringLiteral("**-[PC8\\FRANK]=FRANK"));
        t.dispatchAll();
        const QStringList withFrank = QStringList(users) << "[PC8\\FRANK]=FRANK" << "[PC9\\EVE]=EVE";
        QCOMPARE(t.readLines(QStringLiteral("users.txt")), withFrank);

        t.dialogs->pushButton(platform::No);
        t.main().spotx_Click();
        QVERIFY(t.client->menuform->ended);
        QCOMPARE(t.readLines(QStringLiteral("users.txt")), withFrank);
        if (fault.startsWith(QLatin1String("registry")))
            QCOMPARE(peek(registryFile), registryBefore);
        if (fault == QLatin1String("settings unreadable"))
            QCOMPARE(peek(settingsPath), settingsBefore);
    }
    // The users-file reset asked for at a re-read cannot be written: the stored users are read all
    // the same, so that the next save (a new user) keeps them; the reset is tried at the next read.
    void failedUsersResetKeepsTheUsers()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), settingsFile(QStringLiteral("ALICE LEE"), {{"STARTWITHWINDOWS", "0"}}));
        const QStringList users = {"[PC1\\ALICE]=ALICE LEE", "[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL", "[PC4\\DAVE]=DAVE"};
        t.writeLines(QStringLiteral("users.txt"), users);
        start(t);
        t.dispatchAll();
        t.writeLines(QStringLiteral("settings.txt"),
                     settingsFile(QStringLiteral("ALICE LEE"), {{"STARTWITHWINDOWS", "0"}, {"STARTCLEARUSERCACHE", "1"}}));
        std::optional<StepFailure> failure;
        {
            FileSizeLimit noRoom(8);
            QVERIFY(noRoom.ok());
            failure = tryStep([&] { t.main().loadusers_Click(); });
        }
        QVERIFY(failure);
        QCOMPARE(t.main().cachecleared, 0);
        t.receive(QStringLiteral("**-[PC9\\EVE]=EVE"));
        t.dispatchAll();
        QCOMPARE(t.readLines(QStringLiteral("users.txt")), users + QStringList{"[PC9\\EVE]=EVE"});
        // The next read resets the file.
        t.main().loadusers_Click();
        QCOMPARE(t.readLines(QStringLiteral("users.txt")), QStringList{"[PC1\\ALICE]=ALICE LEE"});
    }
    // A new user arrives while the program folder cannot take the users file: the user is told
    // once which files were not saved, not again for the next new user; once a save works again
    // the users are remembered, and a later failure is told again.
    void newUserThatCannotBeSavedIsToldOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("why");   // {file}: the file's path
        QTest::newRow("read-only program folder") << "read-only" << "Existing file {file} is not writable";
        QTest::newRow("disk full") << "full" << "No space left on device";
    }
    void newUserThatCannotBeSavedIsToldOnce()
    {
        QFETCH(QString, fault);
        QFETCH(QString, why);
        if (::geteuid() != 0)
            QSKIP("Only root can mount the read-only folder or the small disk this test needs");
        TestClient t(segment);
        std::unique_ptr<filelimits::SmallDisk> disk;
        if (fault == QLatin1String("full")) {
            disk = programFolderOnSmallDisk(t, QStringLiteral("64k"));
            QVERIFY2(disk->mounted(), "cannot mount a tmpfs");
        }
        t.writeLines(QStringLiteral("settings.txt"), settingsFile(QStringLiteral("ALICE"), {{"STARTWITHWINDOWS", "0"}}));
        start(t);
        t.dispatchAll();
        const QStringList stored = t.readLines(QStringLiteral("users.txt"));

        std::optional<filelimits::ReadOnlyBind> readOnly;
        auto failFromNowOn = [&] {
            if (disk)
                return disk->fill();
            readOnly.emplace(t.dir.path());
            return readOnly->ok();
        };
        auto workFromNowOn = [&] {
            if (disk)
                return disk->release(32 * 1024);
            readOnly.reset();
            return true;
        };
        auto arrives = [&](const QString &user) {
            t.receive(QStringLiteral("**-[PC-%1\\%1]=%1").arg(user));
            t.dispatchAll();
            return shownUsers(t.main()).contains(common::properCase(user));
        };
        auto errorBoxes = [&] { return t.dialogs->texts().filter(QStringLiteral("Error :")); };
        auto notSaved = [&](const char *file) {
            const QString path = t.path(QString::fromLatin1(file));
            return QStringLiteral("Cannot save ") + path + QStringLiteral(": ") + QString(why).replace(QLatin1String("{file}"), path);
        };
        const QString told = box(notSaved("users.txt") + QStringLiteral("\r\n") + notSaved("settings.txt"));

        QVERIFY(failFromNowOn());
        QVERIFY(arrives(QStringLiteral("BOB")));
        QCOMPARE(errorBoxes(), QStringList{told});
        QVERIFY(arrives(QStringLiteral("CAROL")));
        QCOMPARE(errorBoxes(), QStringList{told});
        QCOMPARE(t.readLines(QStringLiteral("users.txt")), stored);

        QVERIFY(workFromNowOn());
        QVERIFY(arrives(QStringLiteral("DAVE")));
        QCOMPARE(errorBoxes(), QStringList{told});
        const QStringList remembered = t.readLines(QStringLiteral("users.txt"));
        for (const char *user : {"[PC-BOB\\BOB]=BOB", "[PC-CAROL\\CAROL]=CAROL", "[PC-DAVE\\DAVE]=DAVE"})
            QVERIFY2(remembered.contains(QLatin1String(user)), user);

        QVERIFY(failFromNowOn());
        QVERIFY(arrives(QStringLiteral("ERIN")));
        QCOMPARE(errorBoxes(), QStringList({told, told}));
        QCOMPARE(t.readLines(QStringLiteral("users.txt")), remembered);
        QCOMPARE(t.main().boxopen, 0);
    }
    // Every other write of the two files names the file it could not save, in a read-only program
    // folder: the first run's settings file, the users-file reset of the start, Auto Clean.
    void otherWritesOfTheTwoFilesNameThem_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("file");
        QTest::newRow("first run") << "first run" << "settings.txt";
        QTest::newRow("users reset at the start") << "reset" << "users.txt";
        QTest::newRow("Auto Clean") << "auto clean" << "users.txt";
    }
    void otherWritesOfTheTwoFilesNameThem()
    {
        QFETCH(QString, write);
        QFETCH(QString, file);
        if (::geteuid() != 0)
            QSKIP("Only root can make the read-only folder this test needs");
        TestClient t(segment);
        const QStringList users = {"[PC1\\ALICE]=ALICE", "[PC2\\BOB]=BOB"};
        if (write != QLatin1String("first run")) {
            const QMap<QString, QString> keys{{"STARTWITHWINDOWS", "0"},
                                              {"STARTCLEARUSERCACHE", write == QLatin1String("reset") ? "1" : "0"}};
            t.writeLines(QStringLiteral("settings.txt"), settingsFile(QStringLiteral("ALICE"), keys));
            t.writeLines(QStringLiteral("users.txt"), users);
        }
        std::optional<filelimits::ReadOnlyBind> readOnly;
        if (write != QLatin1String("auto clean")) {
            readOnly.emplace(t.dir.path());
            QVERIFY(readOnly->ok());
        }
        start(t);
        QVERIFY(!t.client->menuform->ended);
        if (write == QLatin1String("auto clean")) {
            readOnly.emplace(t.dir.path());
            QVERIFY(readOnly->ok());
            SettingsForm &s = *t.client->settings;
            s.show();
            clickTab(s.SSTab1, 4);
            QTRY_VERIFY_WITH_TIMEOUT(s.autoclean->isVisible(), 10000);
            QTest::mouseClick(s.autoclean, Qt::LeftButton);
            s.hide();
        }
        const QString named = QStringLiteral("Error :Cannot save ") + t.path(file) + QStringLiteral(": ");
        const QStringList shown = t.dialogs->texts();
        QVERIFY2(shown.filter(named).size() == 1 && shown.filter(named).first().startsWith(named),
                 qPrintable(shown.join(QStringLiteral(" | "))));
        if (write != QLatin1String("first run"))
            QCOMPARE(t.readLines(QStringLiteral("users.txt")), users);
    }
    // A name change reads settings.txt again (to keep the saved preferences) through the run's
    // read guard: a file that became unreadable during the run is then held from every later
    // save, and a file mended since the start is written again.
    void nameChangeReadsThroughTheGuard_data()
    {
        QTest::addColumn<bool>("readableAtStart");
        QTest::newRow("unreadable since the start") << true;
        QTest::newRow("mended since the start") << false;
    }
    void nameChangeReadsThroughTheGuard()
    {
        QFETCH(bool, readableAtStart);
        PermissionsBind bind;
        if (!bind.ok())
            QSKIP("Root's file permission capabilities cannot be lowered here, so no file is unreadable");
        TestClient t(segment);
        writeFixtures(t);
        const QString path = t.path(QStringLiteral("settings.txt"));
        const auto unreadable = QFileDevice::WriteOwner;
        const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(path, readableAtStart ? readable : unreadable));
        start(t);
        FrmMain &m = t.main();
        QVERIFY(QFile::setPermissions(path, readableAtStart ? unreadable : readable));
        const QByteArray before = peek(path);

        m.friendlyname->setText(QStringLiteral("ALICIA"));
        const auto failure = tryStep([&] { m.saveNameAndPorts(); });
        if (readableAtStart) {
            QVERIFY(failure);
            QCOMPARE(failure->text, QStringLiteral("Cannot read ") + path);
            const auto refused = tryStep([&] { m.saveallsettings_Click(); });
            QVERIFY(refused);
            QCOMPARE(refused->text, path + QStringLiteral(" could not be read, so it was not overwritten"));
            QCOMPARE(peek(path), before);
        } else {
            QVERIFY2(!failure, qPrintable(failure ? failure->text : QString()));
            const QByteArray after = peek(path);
            QVERIFY(after.contains("]=ALICIA\r\n"));
            QVERIFY(after.contains("]=Back at 3, ok?\r\n"));   // the saved preferences are kept
        }
    }
};

QTEST_MAIN(TestKeptFiles)
#include "tst_keptfiles.moc"
