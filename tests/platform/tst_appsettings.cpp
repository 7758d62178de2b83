/*
 * Exercises AppSettings, which stores a text value under a program, a section and a key in one
 * settings file, through its public save, get and file calls, and then checks the bytes left on
 * disk. Each check writes through one instance and reads through a fresh one, so a value only
 * passes if it went through the file. The hard cases are saves that must leave the file whole: a
 * save to the same value, a size limit standing in for a full disk, a process killed at any system
 * call, and permissions or links the user set. killAtStop drives those kills with ptrace, and
 * several tests point TMPDIR at their own folder to see the scratch folders a save leaves there,
 * restoring it afterwards.
 */
#include "platform/appsettings.h"
#include "platform/clipboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/filelimits.h"

#include <functional>
#include <optional>

#include <csignal>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// The "<missing>" marker makes an absent or unreadable file differ from any expected content, the
// empty file included.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Truncates, so each call replaces the whole file. A failed open or short write is recorded as a
// test failure, and QVERIFY returns only from this helper.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Hidden and system entries are listed too, so a leftover dot-file or lock file shows up. Sorting
// by name lets the result be compared with a literal list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs `work` in a child process and kills it (SIGKILL) at its n-th system-call stop, counting the
// entry and the exit of every call from 1, as a crash or a killed process would end it there. The
// child is reaped before this returns. False when the work ended before its n-th stop.
bool killAtStop(int n, const std::function<void()> &work)
{
    // The child asks to be traced and stops itself before running `work`, so the parent can set
    // its options before the first counted call.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        work();
        ::_exit(0);
    }
    // This first wait collects the child's SIGSTOP. TRACESYSGOOD marks system-call stops as
    // SIGTRAP|0x80 so they differ from a real SIGTRAP, and EXITKILL ends the child if the tracer
    // dies.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    // Counts entry and exit stops alike: with n = 3, the kill comes at the entry of the child's
    // second system call.
    int stops = 0;
    // A signal caught at a stop, passed on when the child is next resumed.
    int deliver = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(intptr_t(deliver)));
        // Cleared once handed over, so each signal reaches the child only once.
        deliver = 0;
        // The child ended, or could not be waited for, before its n-th stop, so no kill took
        // place.
        if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status))
            return false;
        // Any stop other than a system-call stop is a signal stop: it is passed on and not
        // counted.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);   // a signal for the child: it gets it
            continue;
        }
        if (++stops == n) {
            ::kill(pid, SIGKILL);
            // Waits until the child is really gone, so the file is in its final state and no
            // zombie remains.
            while (::waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {}
            return true;
        }
    }
}

// A process id that names no live process: a child's, after it ended and was reaped.
pid_t goneProcess()
{
    // The child exits at once and is reaped, so its id names no live process when it is used for a
    // stale lock.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

}  // namespace

// All tests share dir_. Tests that need a folder of their own, to list every entry in it, make
// their own QTemporaryDir.
class TestAppSettings : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run: values.ini is saved over by every row of valuesRoundTrip.
    QTemporaryDir dir_;

private slots:
    // Points QStandardPaths at test-only folders, so defaultFileInUserConfig never touches the
    // user's real configuration.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void persistsAcrossInstances()
    {
        // None of these folders exist yet, so the first save must create them.
        const QString file = dir_.filePath("nested/folder/settings.ini");
        {
            AppSettings a(file);
            a.save("tavixim", "Options", "Name", "Alice");
            a.save("tavixim", "Options", "Sound", "1");
            a.save("cfgferry", "Options", "Name", "Bob");
            a.save("tavixim", "Window", "Name", "frmMain");
            // The second save to the same program, section and key wins. The same key under
            // another program or section stays apart.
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
        // A missing key gives the default passed in, or an empty string when none is given.
        QCOMPARE(b.get("nobody", "Options", "Name"), QString());
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        // The read passes "DEFAULT", so an empty value must come back as itself, not as a missing
        // key.
        QTest::newRow("empty is a value, not the default") << QString("");
        QTest::newRow("comma") << QString("a, b,c");
        // Must stay text, not be read back as a stored QVariant. "true" and "007" likewise stay
        // strings.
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
        // Raw bytes with the program as the group and section\key as the key, as the other files
        // here lay them out. The comma is unquoted, which INI list syntax would split.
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
        // The empty row saves under a key the file lacks, so even an empty value adds a line and
        // must rewrite the file.
        const QString key = value.isEmpty() ? QString("Unset") : QString("Path");
        AppSettings(file).save("DRELMO", "Tavix IM", key, value);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        f.close();
        // Compares exact bytes: an unchanged file keeps the hand-written comment line, which a
        // rewrite need not keep.
        QCOMPARE(after != before, rewritten);
        QCOMPARE(AppSettings(file).get("DRELMO", "Tavix IM", key, "DEFAULT"), value);
        // The neighbouring key survives in every row, whether the file was rewritten or not.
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
            // Caps writes at the file's present size. The new content adds a Path line, so it
            // cannot fit. The limit ends with the block, before the retry.
            filelimits::FileSizeLimit limit(rlim_t(before.size()));
            QVERIFY(limit.ok());
            saved = AppSettings(file).save("DRELMO", "Tavix IM", "Path", "/opt/tavix/tavixim.exe");
        }
        QVERIFY(!saved);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), before);
        read.close();
        // No temporary or partial copy named after the file is left beside it.
        QCOMPARE(QDir(dir_.path()).entryList({"full*"}, QDir::Files | QDir::Hidden), QStringList{"full.ini"});

        // Once there is room again, the same save succeeds and keeps the keys already there.
        QVERIFY(AppSettings(file).save("DRELMO", "Tavix IM", "Path", "/opt/tavix/tavixim.exe"));
        const AppSettings after(file);
        QCOMPARE(after.get("DRELMO", "Tavix IM", "Path"), QString("/opt/tavix/tavixim.exe"));
        QCOMPARE(after.get("DRELMO", "Tavix IM", "HomePageAddress"), QString("http://intranet.example/tavix"));
    }

    // A rewrite keeps what the user made of the file: its permissions, and a link stays a link
    // whose target takes the new content.
    void rewriteKeepsModeAndLink()
    {
        QTemporaryDir root;
        const QString file = root.filePath("appsettings.ini");
        put(file, "[DRELMO]\nTavix%20IM\\Path=/old\n");
        const auto privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(file, privateMode));
        QVERIFY(AppSettings(file).save("DRELMO", "Tavix IM", "Path", "/new"));
        // 0x7077 keeps the owner, group and other bits and drops Qt's "user" bits, which depend on
        // who runs the test.
        QCOMPARE(QFileInfo(file).permissions() & 0x7077, privateMode);   // owner, group, others
        QCOMPARE(AppSettings(file).get("DRELMO", "Tavix IM", "Path"), QString("/new"));

        const QString dotfiles = root.filePath("dotfiles");
        QVERIFY(QDir().mkpath(dotfiles));
        const QString linked = root.filePath("linked.ini");
        put(dotfiles + "/tavix.ini", "[DRELMO]\nTavix%20IM\\Path=/old\n");
        QVERIFY(QFile::link(dotfiles + "/tavix.ini", linked));
        QVERIFY(AppSettings(linked).save("DRELMO", "Tavix IM", "Path", "/new"));
        QVERIFY(QFileInfo(linked).isSymLink());
        QCOMPARE(AppSettings(dotfiles + "/tavix.ini").get("DRELMO", "Tavix IM", "Path"), QString("/new"));
        // No temporary or backup file is left beside either file.
        QCOMPARE(entries(root.path()), QStringList({"appsettings.ini", "dotfiles", "linked.ini"}));
    }

    // The client killed at every step of a save (before and after each system call): the file is
    // whole, old or new, and the next start's save leaves nothing else beside it or in the
    // temporary folder.
    void killedSaveLeavesNothing()
    {
        QTemporaryDir root;
        const QString config = root.filePath("config/tavix");
        const QString temp = root.filePath("tmp");
        QVERIFY(QDir().mkpath(config));
        QVERIFY(QDir().mkpath(temp));
        const QString file = config + "/appsettings.ini";
        const QByteArray old = "[DRELMO]\nTavix%20IM\\HomePageAddress=http://intranet.example/tavix\n"
                               "Tavix%20IM\\Path=/opt/old/tavixim\n";
        const QString path = "/opt/tavix/tavixim";
        const QByteArray savedTemp = qgetenv("TMPDIR");
        // Redirected so the scratch folders a save makes land in `temp`, where the loop can check
        // that they are gone.
        qputenv("TMPDIR", QFile::encodeName(temp));
        auto save = [&] { return AppSettings(file).save("DRELMO", "Tavix IM", "Path", path); };

        put(file, old);
        // One complete save gives the new bytes, which must differ from the old for the
        // whole-or-not check to mean anything.
        QVERIFY(save());
        const QByteArray renewed = bytesOf(file);
        QVERIFY(renewed != old);
        int n = 1;
        // Each pass kills at one later stop. The loop ends when a save finishes before stop n,
        // that is after every stop of one save was tried.
        for (; n < 100000; ++n) {
            // Reset each time, so every kill interrupts a real rewrite from the old content.
            put(file, old);
            if (!killAtStop(n, [&] { save(); }))
                break;
            const QByteArray after = bytesOf(file);
            // Whole means exactly old or exactly new, never a mix or a truncated file.
            QVERIFY2(after == old || after == renewed, qPrintable(QString("killed at stop %1: %2").arg(n).arg(QString::fromLatin1(after))));
            // This save plays the next start: it must succeed and clear what the killed one left.
            QVERIFY2(save(), qPrintable(QString("killed at stop %1").arg(n)));
            QCOMPARE(bytesOf(file), renewed);
            QVERIFY2(entries(config) == QStringList{"appsettings.ini"},
                     qPrintable(QString("killed at stop %1: %2").arg(n).arg(entries(config).join(' '))));
            QVERIFY2(entries(temp).isEmpty(), qPrintable(QString("killed at stop %1: %2").arg(n).arg(entries(temp).join(' '))));
        }
        qputenv("TMPDIR", savedTemp);
        // More than 20 kill points, so the loop did not end almost at once and test very little.
        QVERIFY2(n > 20, qPrintable(QString::number(n)));
    }

    // Scratch folders that earlier saves left in the temporary folder: a save removes this
    // program's own, from a save that is over, and nothing else.
    void earlierScratchFolders_data()
    {
        // Replaced with QCoreApplication::applicationName() when the folder is made.
        QTest::addColumn<QString>("name");       // %1 stands for the program's name
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("lock");       // new.ini.lock: "", "stale" or "live"
        QTest::addColumn<int>("owner");          // -1: this user
        QTest::addColumn<bool>("removed");
        const QStringList all = {"new.ini", "check.ini"};
        // Rows are removed only for this program's name, a six-character suffix, this user's
        // folder, no held lock and only the save's own files, including check.ini.* copies.
        QTest::newRow("crashed save") << "%1-a1B2c3" << all << "stale" << -1 << true;
        QTest::newRow("crashed save, no lock") << "%1-a1B2c3" << QStringList{"new.ini"} << "" << -1 << true;
        QTest::newRow("crashed save, temporary copy") << "%1-a1B2c3" << QStringList{"new.ini", "check.ini.Xy12Zq"} << "" << -1 << true;
        QTest::newRow("empty") << "%1-a1B2c3" << QStringList{} << "" << -1 << true;
        QTest::newRow("save under way") << "%1-a1B2c3" << all << "live" << -1 << false;
        QTest::newRow("another user's") << "%1-a1B2c3" << all << "stale" << 4242 << false;
        QTest::newRow("another program's") << "cfgferry-a1B2c3" << all << "stale" << -1 << false;
        QTest::newRow("a file of its own") << "%1-a1B2c3" << QStringList{"new.ini", "notes.txt"} << "" << -1 << false;
        QTest::newRow("longer name") << "%1-a1B2c3d" << all << "" << -1 << false;
    }
    void earlierScratchFolders()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, files);
        QFETCH(QString, lock);
        QFETCH(int, owner);
        QFETCH(bool, removed);
        // Giving a folder to another user takes root, so that row is skipped otherwise.
        if (owner >= 0 && ::geteuid() != 0)
            QSKIP("Only root can give a folder to another user");
        QTemporaryDir root;
        const QString temp = root.filePath("tmp");
        const QString scratch = temp + "/" + QString(name).replace("%1", QCoreApplication::applicationName());
        QVERIFY(QDir().mkpath(scratch));
        for (const QString &f : files)
            put(scratch + "/" + f, "x");
        std::optional<QLockFile> held;
        if (lock == "stale") {
            // QLockFile's layout of process id, application name and host, with a dead process, so
            // the lock reads as stale.
            put(scratch + "/new.ini.lock", QByteArray::number(goneProcess()) + "\n" +
                                               QCoreApplication::applicationName().toUtf8() + "\n" +
                                               QSysInfo::machineHostName().toUtf8() + "\n");
        } else if (lock == "live") {
            // Held by this process until the test ends, so the lock belongs to a live save.
            held.emplace(scratch + "/new.ini.lock");
            QVERIFY(held->tryLock(0));
        }
        if (owner >= 0)
            QCOMPARE(::chown(QFile::encodeName(scratch).constData(), uid_t(owner), gid_t(owner)), 0);
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        // A fresh config path: the save must succeed whatever it finds in the temporary folder.
        const bool saved = AppSettings(root.filePath("config/appsettings.ini")).save("DRELMO", "Tavix IM", "Path", "/opt/tavix");
        qputenv("TMPDIR", savedTemp);
        QVERIFY(saved);
        QCOMPARE(!QFileInfo::exists(scratch), removed);
    }

    void defaultFileInUserConfig()
    {
        // With no path, the file lies under the test-mode generic config folder.
        const AppSettings a;
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(a.file().startsWith(config + "/"));
        // An empty path also selects the default file, the one a default-built instance then
        // reads.
        AppSettings(QString()).save("app", "sec", "key", "v");
        QCOMPARE(AppSettings().get("app", "sec", "key"), QString("v"));
        // Removes the file and then its folder. rmdir only succeeds on an empty folder, so nothing
        // else is deleted.
        QFile::remove(a.file());
        QDir().rmdir(QFileInfo(a.file()).absolutePath());
    }

    void clipboardText()
    {
        Clipboard real;
        real.setText(QStringLiteral("copied \u20AC"));
        QCOMPARE(real.text(), QStringLiteral("copied \u20AC"));
        // A memory double. Setting it must leave the real clipboard's text as it was.
        MemoryClipboard mem;
        mem.setText("m");
        QCOMPARE(mem.text(), QString("m"));
        QCOMPARE(real.text(), QStringLiteral("copied \u20AC"));  // the double stays apart from the real one
    }
};

// QTEST_MAIN, unlike the guiless form in the network tests, builds a GUI-capable application
// object for the real clipboard test.
QTEST_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
