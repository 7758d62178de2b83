/*
 * Tests FileRegistryStore, which keeps registry keys and typed values for several roots in one
 * file and mirrors values of the current user's Run key as desktop entry files in an autostart
 * folder. init gives each test its own store file and autostart folder under one temporary folder.
 * Most tests write through one instance and then read through a fresh one built on the same paths,
 * so they check what reached the disk and not what an instance holds in memory. The failure tests
 * use a file size limit, a small tmpfs and a permissions bind from the test support headers to
 * make writes or reads fail, then compare the file and folder contents with their earlier state.
 */
#include "platform/codec.h"
#include "platform/registrystore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/filelimits.h"
#include "tests/support/smalldisk.h"

#include <unistd.h>

using namespace platform;

namespace {

// Builds a string value the way the store keeps one: the text encoded by cp1252::encode plus one
// terminating NUL byte. For example, "x" gives the two bytes x and 0. The type defaults to
// reg::Sz.
RegValue text(const QString &s, quint32 type = reg::Sz)
{
    return RegValue{type, cp1252::encode(s) + QByteArray(1, '\0')};
}

// Hidden files are listed too, so a leftover temporary file whose name starts with a dot also
// shows up in the comparisons.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// A file that cannot be opened reads as the marker "<missing>". Comparing before and after
// therefore also catches a file that appears or vanishes, not only changed bytes.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An empty string when the file cannot be opened.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class TestRegistryStore : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString file_, autostart_;

private slots:
    // The counter n gives every call its own folder, t1, t2 and so on. Nothing is created here:
    // the store or the test makes the t<n> folder when needed, so a test can also put a plain file
    // in its place.
    void init()
    {
        QVERIFY(tmp_.isValid());
        // A fresh file and autostart folder for every test; the user's own folders stay untouched.
        static int n = 0;
        ++n;
        file_ = tmp_.filePath(QStringLiteral("t%1/registry.json").arg(n));
        autostart_ = tmp_.filePath(QStringLiteral("t%1/autostart").arg(n));
    }

    // The rows include NUL and high bytes, empty data and a type number the store has no name for.
    // Each must come back with the same type and the same bytes after a reload.
    void valuesPersistByteExact_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("string") << quint32(reg::Sz) << text(QStringLiteral("caf\u00e9 \u20ac")).data;
        QTest::newRow("expandable") << quint32(reg::ExpandSz) << text(QStringLiteral("%TEMP%\\x")).data;
        QTest::newRow("binary with NUL and high bytes") << quint32(reg::Binary) << QByteArray("\x00\xff\x80\x01", 4);
        QTest::newRow("dword") << quint32(reg::Dword) << QByteArray("\x05\x00\x00\x00", 4);
        QTest::newRow("multi string") << quint32(reg::MultiSz) << QByteArray("a\0bc\0\0", 6);
        QTest::newRow("no data") << quint32(reg::None) << QByteArray();
        QTest::newRow("unknown type") << quint32(0xDEADBEEF) << QByteArray("xyz");
    }
    void valuesPersistByteExact()
    {
        QFETCH(quint32, type);
        QFETCH(QByteArray, data);
        {
            // The inner scope ends this instance before the reload, so the read below sees only
            // what was written to the file.
            FileRegistryStore s(file_, autostart_);
            QCOMPARE(s.createKey(reg::CurrentUser, QStringLiteral("Software\\Tavix")), long(reg::Success));
            QCOMPARE(s.setValue(reg::CurrentUser, QStringLiteral("Software\\Tavix"), QStringLiteral("v"),
                                RegValue{type, data}),
                     long(reg::Success));
        }
        FileRegistryStore again(file_, autostart_);
        RegValue out;
        QCOMPARE(again.queryValue(reg::CurrentUser, QStringLiteral("Software\\Tavix"), QStringLiteral("v"), &out),
                 long(reg::Success));
        QCOMPARE(out.type, type);
        QCOMPARE(out.data, data);
    }

    // Sub-key and value names come back in creation order, not sorted: Zeta before Alpha, and
    // Second, first and the empty default name in the order they were written.
    void treePersistsWithOrderAndCase()
    {
        {
            FileRegistryStore s(file_, autostart_);
            QCOMPARE(s.createKey(reg::CurrentUser, QStringLiteral("Software\\Zeta\\Deep\\Deeper")), long(reg::Success));
            QCOMPARE(s.createKey(reg::CurrentUser, QStringLiteral("Software\\Alpha")), long(reg::Success));
            QCOMPARE(s.createKey(reg::LocalMachine, QStringLiteral("Software\\Alpha")), long(reg::Success));
            for (const char *name : {"Second", "first", ""})
                s.setValue(reg::CurrentUser, QStringLiteral("Software\\Alpha"), QString::fromLatin1(name),
                           text(QStringLiteral("x")));
            // Overwriting in another letter case keeps the name and place of the first write.
            s.setValue(reg::CurrentUser, QStringLiteral("SOFTWARE\\ALPHA"), QStringLiteral("SECOND"), text(QStringLiteral("y")));
        }
        FileRegistryStore s(file_, autostart_);
        QStringList names;
        // The parent is given in lower case and is still found.
        QCOMPARE(s.subKeyNames(reg::CurrentUser, QStringLiteral("software"), &names), long(reg::Success));
        QCOMPARE(names, (QStringList{QStringLiteral("Zeta"), QStringLiteral("Alpha")}));
        QCOMPARE(s.valueNames(reg::CurrentUser, QStringLiteral("Software\\Alpha"), &names), long(reg::Success));
        QCOMPARE(names, (QStringList{QStringLiteral("Second"), QStringLiteral("first"), QString()}));
        RegValue v;
        QCOMPARE(s.queryValue(reg::CurrentUser, QStringLiteral("software\\alpha"), QStringLiteral("second"), &v),
                 long(reg::Success));
        // This is the value y from the overwrite in another case, read back through yet another
        // spelling of the path and name.
        QCOMPARE(v.data, text(QStringLiteral("y")).data);
        // Roots are separate trees.
        QCOMPARE(s.openKey(reg::LocalMachine, QStringLiteral("Software\\Alpha")), long(reg::Success));
        QCOMPARE(s.openKey(reg::LocalMachine, QStringLiteral("Software\\Zeta")), long(reg::FileNotFound));
        QCOMPARE(s.openKey(reg::ClassesRoot, QStringLiteral("Software")), long(reg::FileNotFound));
    }

    // Leading, trailing and doubled backslashes are ignored along with letter case, so every row
    // names the same key.
    void pathsIgnoreCaseAndStraySeparators_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("same") << QStringLiteral("Software\\Tavix\\Sub");
        QTest::newRow("upper") << QStringLiteral("SOFTWARE\\TAVIX\\SUB");
        QTest::newRow("mixed") << QStringLiteral("sOfTwArE\\tavix\\sub");
        QTest::newRow("stray separators") << QStringLiteral("\\Software\\\\Tavix\\Sub\\");
    }
    void pathsIgnoreCaseAndStraySeparators()
    {
        QFETCH(QString, path);
        FileRegistryStore s(file_, autostart_);
        QCOMPARE(s.createKey(reg::CurrentUser, QStringLiteral("Software\\Tavix\\Sub")), long(reg::Success));
        QCOMPARE(s.openKey(reg::CurrentUser, path), long(reg::Success));
        // Creating it again in another spelling adds nothing.
        QCOMPARE(s.createKey(reg::CurrentUser, path), long(reg::Success));
        QStringList names;
        s.subKeyNames(reg::CurrentUser, QStringLiteral("software\\tavix"), &names);
        // After the second createKey there is still only one sub-key, in the spelling of its first
        // creation.
        QCOMPARE(names, QStringList{QStringLiteral("Sub")});
        QCOMPARE(s.setValue(reg::CurrentUser, path, QStringLiteral("v"), text(QStringLiteral("1"))), long(reg::Success));
        // A null out pointer only asks whether the value exists. The value name matches in another
        // case.
        QCOMPARE(s.queryValue(reg::CurrentUser, QStringLiteral("Software\\Tavix\\Sub"), QStringLiteral("V"), nullptr),
                 long(reg::Success));
    }

    void statusCodes()
    {
        FileRegistryStore s(file_, autostart_);
        const QString k = QStringLiteral("Software\\Tavix");
        // 0 and the two other numbers are not roots the store accepts. They give InvalidParameter
        // rather than a lookup result.
        QCOMPARE(s.openKey(0, k), long(reg::InvalidParameter));
        QCOMPARE(s.createKey(0x80000007u, k), long(reg::InvalidParameter));
        QCOMPARE(s.setValue(0x12345678u, k, QStringLiteral("v"), text(QStringLiteral("1"))), long(reg::InvalidParameter));
        QCOMPARE(s.openKey(reg::CurrentUser, k), long(reg::FileNotFound));
        // A value is written through an existing key only.
        QCOMPARE(s.setValue(reg::CurrentUser, k, QStringLiteral("v"), text(QStringLiteral("1"))), long(reg::FileNotFound));
        // Creating the child also creates the absent parent k, so from here k exists but holds no
        // values.
        QCOMPARE(s.createKey(reg::CurrentUser, k + QStringLiteral("\\Child")), long(reg::Success));
        QCOMPARE(s.queryValue(reg::CurrentUser, k, QStringLiteral("v"), nullptr), long(reg::FileNotFound));
        QCOMPARE(s.deleteValue(reg::CurrentUser, k, QStringLiteral("v")), long(reg::FileNotFound));
        QCOMPARE(s.deleteValue(reg::CurrentUser, k + QStringLiteral("\\Nope"), QStringLiteral("v")), long(reg::FileNotFound));
        QStringList names{QStringLiteral("stale")};
        QCOMPARE(s.valueNames(reg::CurrentUser, QStringLiteral("Nope"), &names), long(reg::FileNotFound));

        // A key with sub-keys cannot be deleted, nor can a root; a childless key can.
        QCOMPARE(s.deleteKey(reg::CurrentUser, k), long(reg::AccessDenied));
        // An empty path names the root itself.
        QCOMPARE(s.deleteKey(reg::CurrentUser, QString()), long(reg::AccessDenied));
        QCOMPARE(s.deleteKey(reg::CurrentUser, k + QStringLiteral("\\Nope")), long(reg::FileNotFound));
        // The sub-key name matches in another case, and once it is gone k has no sub-keys and can
        // be deleted.
        QCOMPARE(s.deleteKey(reg::CurrentUser, k + QStringLiteral("\\CHILD")), long(reg::Success));
        QCOMPARE(s.deleteKey(reg::CurrentUser, k), long(reg::Success));
        QCOMPARE(s.openKey(reg::CurrentUser, k), long(reg::FileNotFound));
        // Deleting k keeps its parent Software. The live instance and a fresh one agree on that.
        QCOMPARE(s.openKey(reg::CurrentUser, QStringLiteral("Software")), long(reg::Success));
        QCOMPARE(FileRegistryStore(file_, autostart_).openKey(reg::CurrentUser, QStringLiteral("Software")),
                 long(reg::Success));
        QCOMPARE(FileRegistryStore(file_, autostart_).openKey(reg::CurrentUser, k), long(reg::FileNotFound));
    }

    // Two instances share one file, and a change by one is seen by the other at its next call. So
    // each call works on the file's current content, not on a copy taken at construction.
    void liveInstancesSeeEachOthersChanges()
    {
        FileRegistryStore a(file_, autostart_), b(file_, autostart_);
        QCOMPARE(a.createKey(reg::CurrentUser, QStringLiteral("K")), long(reg::Success));
        QCOMPARE(b.openKey(reg::CurrentUser, QStringLiteral("K")), long(reg::Success));
        QCOMPARE(b.setValue(reg::CurrentUser, QStringLiteral("K"), QStringLiteral("v"), text(QStringLiteral("b"))),
                 long(reg::Success));
        RegValue v;
        QCOMPARE(a.queryValue(reg::CurrentUser, QStringLiteral("K"), QStringLiteral("v"), &v), long(reg::Success));
        QCOMPARE(v.data, text(QStringLiteral("b")).data);
        // a's next change builds on b's, so neither write is lost.
        QCOMPARE(a.setValue(reg::CurrentUser, QStringLiteral("K"), QStringLiteral("w"), text(QStringLiteral("a"))),
                 long(reg::Success));
        QStringList names;
        FileRegistryStore(file_, autostart_).valueNames(reg::CurrentUser, QStringLiteral("K"), &names);
        QCOMPARE(names, (QStringList{QStringLiteral("v"), QStringLiteral("w")}));
    }

    // A file that cannot be parsed is kept aside in registry.json.bad with its bytes unchanged.
    // The store then starts empty, and the next change writes a new, readable file.
    void damagedFileIsKeptAside()
    {
        QDir().mkpath(QFileInfo(file_).absolutePath());
        {
            QFile f(file_);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{ not json");
        }
        FileRegistryStore s(file_, autostart_);
        QCOMPARE(s.openKey(reg::CurrentUser, QStringLiteral("Software")), long(reg::FileNotFound));
        QCOMPARE(readAll(file_ + QStringLiteral(".bad")), QStringLiteral("{ not json"));
        QCOMPARE(s.createKey(reg::CurrentUser, QStringLiteral("Software")), long(reg::Success));
        QCOMPARE(FileRegistryStore(file_, autostart_).openKey(reg::CurrentUser, QStringLiteral("Software")),
                 long(reg::Success));
    }

    void unwritableFileFailsAndUndoes()
    {
        // The store's folder is a plain file, so the store can never be written (also as root).
        const QString blocker = QFileInfo(file_).absolutePath();
        QDir().mkpath(QFileInfo(blocker).absolutePath());
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The write fails with AccessDenied and the key made in memory is dropped again, so
        // openKey finds nothing afterwards.
        FileRegistryStore s(blocker + QStringLiteral("/registry.json"), autostart_);
        QCOMPARE(s.createKey(reg::CurrentUser, QStringLiteral("Software\\Tavix")), long(reg::AccessDenied));
        QCOMPARE(s.openKey(reg::CurrentUser, QStringLiteral("Software")), long(reg::FileNotFound));
    }

    // A change that the disk has no room for (the file size limit here, as a full disk) leaves the
    // store's file as it was, leaves no temporary file and is reported and undone.
    void fullDiskKeepsTheFileAndFails()
    {
        const QString key = QStringLiteral("Software\\Tavix");
        FileRegistryStore s(file_, autostart_);
        QCOMPARE(s.createKey(reg::CurrentUser, key), long(reg::Success));
        const QByteArray before = bytesOf(file_);
        {
            // The size limit equals the current file's length, so the content holding the
            // 2000-character value is larger and cannot be written in full. The limit ends with
            // this scope.
            filelimits::FileSizeLimit limit(rlim_t(before.size()));
            QVERIFY(limit.ok());
            QCOMPARE(s.setValue(reg::CurrentUser, key, QStringLiteral("Big"), text(QString(2000, u'b'))),
                     long(reg::AccessDenied));
        }
        QCOMPARE(bytesOf(file_), before);
        // Only registry.json remains, so no temporary file was left beside it.
        QCOMPARE(filesIn(QFileInfo(file_).absolutePath()), QStringList{QStringLiteral("registry.json")});
        RegValue v;
        // The live instance and a fresh one both miss the value, so the failed change was undone
        // in memory too.
        QCOMPARE(s.queryValue(reg::CurrentUser, key, QStringLiteral("Big"), &v), long(reg::FileNotFound));
        QCOMPARE(FileRegistryStore(file_, autostart_).queryValue(reg::CurrentUser, key, QStringLiteral("Big"), &v),
                 long(reg::FileNotFound));
    }

    // The autostart folder's disk is full: the entry stays as it was (or absent), and the change of
    // the Run value fails and is undone, so that the value and its entry still agree and a later
    // try writes both.
    void autostartEntryWithoutRoomUndoesTheValue_data()
    {
        QTest::addColumn<bool>("hadEntry");
        QTest::newRow("entry replaced") << true;
        QTest::newRow("new entry") << false;
    }
    void autostartEntryWithoutRoomUndoesTheValue()
    {
        QFETCH(bool, hadEntry);
        if (::geteuid() != 0)
            QSKIP("Only root can mount the small disk this test fills");
        QVERIFY(QDir().mkpath(autostart_));
        // A 16k tmpfs is mounted over the autostart folder only. The store file lies in another
        // folder and can still be written, so it is the entry write that fails, and the value
        // already changed has to be undone.
        filelimits::SmallDisk disk(autostart_, QStringLiteral("16k"));
        QVERIFY2(disk.mounted(), "cannot mount a tmpfs");
        FileRegistryStore s(file_, autostart_);
        const QString name = QStringLiteral("Tavix IM AutoStart");
        const QString entry = s.autostartEntryPath(name);
        QCOMPARE(s.createKey(reg::CurrentUser, reg::RunKey), long(reg::Success));
        if (hadEntry)
            QCOMPARE(s.setValue(reg::CurrentUser, reg::RunKey, name, text(QStringLiteral("/opt/tavixim /m"))), long(reg::Success));
        const QByteArray entryBefore = bytesOf(entry);
        const QByteArray storeBefore = bytesOf(file_);
        // fill leaves a file named filler taking up the remaining room.
        QVERIFY2(disk.fill(), "the tmpfs did not fill up");

        const RegValue moved = text(QStringLiteral("\"/opt/new place/tavixim\" /m"));
        QCOMPARE(s.setValue(reg::CurrentUser, reg::RunKey, name, moved), long(reg::AccessDenied));
        QCOMPARE(bytesOf(entry), entryBefore);
        QCOMPARE(bytesOf(file_), storeBefore);
        // Only filler is expected, plus the earlier entry in the hadEntry row, so no temporary
        // file is left in the folder.
        QStringList expected{QStringLiteral("filler")};
        if (hadEntry)
            expected << QStringLiteral("tavix-im-autostart.desktop");
        QCOMPARE(filesIn(autostart_), expected);
        RegValue v;
        // A fresh instance shows that the store file still holds the old value, or no value at
        // all.
        const long found = FileRegistryStore(file_, autostart_).queryValue(reg::CurrentUser, reg::RunKey, name, &v);
        QCOMPARE(found, long(hadEntry ? reg::Success : reg::FileNotFound));
        if (hadEntry)
            QCOMPARE(v.data, text(QStringLiteral("/opt/tavixim /m")).data);

        // Freeing the room lets the same change go through and write both the value and its entry.
        // The quoted path with a blank keeps its quotes in Exec.
        QVERIFY(QFile::remove(autostart_ + QStringLiteral("/filler")));
        QCOMPARE(s.setValue(reg::CurrentUser, reg::RunKey, name, moved), long(reg::Success));
        QVERIFY(readAll(entry).contains(QStringLiteral("\nExec=\"/opt/new place/tavixim\" /m\n")));
    }

    // A store file that exists but cannot be read holds values this store does not know: no change
    // is written over it (each is refused), and once it can be read again it is the store.
    void unreadableFileIsNotOverwritten()
    {
        {
            FileRegistryStore before(file_, autostart_);
            QCOMPARE(before.createKey(reg::CurrentUser, QStringLiteral("Software\\Other")), long(reg::Success));
            QCOMPARE(before.setValue(reg::CurrentUser, QStringLiteral("Software\\Other"), QStringLiteral("Kept"), text(QStringLiteral("yes"))),
                     long(reg::Success));
        }
        const QByteArray stored = bytesOf(file_);
        // The owner may write the file but not read it.
        QVERIFY(QFile::setPermissions(file_, QFileDevice::WriteOwner));
        // PermissionsBind lowers the capabilities that let root read any file. Where it cannot,
        // root would still read the file and the test would prove nothing.
        filelimits::PermissionsBind bind;
        if (!bind.ok())
            QSKIP("Root's file permission capabilities cannot be lowered here, so no file is unreadable");
        FileRegistryStore s(file_, autostart_);
        const QString name = QStringLiteral("Tavix IM AutoStart");
        // The refused change would otherwise write a tree that lacks Software\Other over the
        // unread file.
        QCOMPARE(s.createKey(reg::CurrentUser, reg::RunKey), long(reg::AccessDenied));
        // Reads see an empty tree while the file is unreadable.
        QCOMPARE(s.queryValue(reg::CurrentUser, reg::RunKey, name, nullptr), long(reg::FileNotFound));
        // Permissions are restored so that bytesOf can compare the file with its earlier bytes.
        QVERIFY(QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(bytesOf(file_), stored);
        // The refused change made no autostart entry either.
        QVERIFY(!QFile::exists(s.autostartEntryPath(name)));

        // Once the file is readable, the same changes succeed and build on the loaded tree, so
        // Kept survives them.
        QCOMPARE(s.createKey(reg::CurrentUser, reg::RunKey), long(reg::Success));
        QCOMPARE(s.setValue(reg::CurrentUser, reg::RunKey, name, text(QStringLiteral("/opt/tavixim /m"))), long(reg::Success));
        RegValue kept;
        QCOMPARE(FileRegistryStore(file_, autostart_).queryValue(reg::CurrentUser, QStringLiteral("Software\\Other"),
                                                                 QStringLiteral("Kept"), &kept),
                 long(reg::Success));
        QCOMPARE(kept.data, text(QStringLiteral("yes")).data);
    }

    // With an absolute XDG_CONFIG_HOME, the file goes to <xdg>/tavix/registry.json and the entries
    // go to <xdg>/autostart. A relative value is ignored and $HOME/.config is used instead.
    void defaultLocationsFollowXdgConfigHome()
    {
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME"), oldHome = qgetenv("HOME");
        const QString home = tmp_.filePath(QStringLiteral("home"));
        qputenv("HOME", home.toLocal8Bit());   // so that nothing here reads the real user's files
        qputenv("XDG_CONFIG_HOME", tmp_.filePath(QStringLiteral("xdg")).toLocal8Bit());
        FileRegistryStore s;
        QCOMPARE(s.file(), tmp_.filePath(QStringLiteral("xdg/tavix/registry.json")));
        QCOMPARE(s.autostartFolder(), tmp_.filePath(QStringLiteral("xdg/autostart")));
        qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
        FileRegistryStore r;
        QCOMPARE(r.file(), home + QStringLiteral("/.config/tavix/registry.json"));
        QCOMPARE(r.autostartFolder(), home + QStringLiteral("/.config/autostart"));
        // Restores the caller's environment, and unsets XDG_CONFIG_HOME again if it was unset
        // before.
        oldXdg.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldXdg);
        qputenv("HOME", oldHome);
    }

    // A command line becomes a desktop-entry Exec value. Double quotes group words, each word is
    // quoted only if it holds a blank or a reserved character, % is doubled, and then key-file
    // escaping is applied. For example, "/opt/tavix/tavixim" /m needs no quotes, so they are
    // dropped. "/opt/ta vix/100%/tavixim" keeps them for its blank and becomes 100%%.
    void execLine_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("exec");
        QTest::newRow("quoted program, switch") << QStringLiteral("\"/opt/tavix/tavixim\" /m")
                                                << QStringLiteral("/opt/tavix/tavixim /m");
        QTest::newRow("blank and percent") << QStringLiteral("\"/opt/ta vix/100%/tavixim\" /m")
                                           << QStringLiteral("\"/opt/ta vix/100%%/tavixim\" /m");
        QTest::newRow("percent without quoting") << QStringLiteral("/opt/x %u")
                                                 << QStringLiteral("/opt/x %%u");
        // Quoted: \ " ` $ get a backslash; then the key-file rule doubles every backslash.
        QTest::newRow("backslash") << QStringLiteral("\"/opt/a b\\c\"")
                                   << QStringLiteral("\"/opt/a b\\\\\\\\c\"");
        // $HOME is quoted because $ is reserved. Inside the quotes, $ gets a backslash, which the
        // key-file rule then doubles, giving "\\$HOME". The backticks of `id` are treated the same
        // way.
        QTest::newRow("dollar and backtick") << QStringLiteral("x $HOME `id`")
                                             << QStringLiteral("x \"\\\\$HOME\" \"\\\\`id\\\\`\"");
        // Each word that holds ; | & ' ~ or * is put in double quotes, while plain words such as x
        // stay bare.
        QTest::newRow("reserved shell characters") << QStringLiteral("x a;b a|b a&b 'q' ~ *")
                                                   << QStringLiteral("x \"a;b\" \"a|b\" \"a&b\" \"'q'\" \"~\" \"*\"");
        // Quotes inside a word only group: a"b c"d is the single word ab cd, which is quoted again
        // for its blank.
        QTest::newRow("quotes group inside a word") << QStringLiteral("x a\"b c\"d")
                                                    << QStringLiteral("x \"ab cd\"");
        QTest::newRow("empty argument") << QStringLiteral("x \"\" y") << QStringLiteral("x \"\" y");
        // Runs of blanks and tabs only separate words and are not kept.
        QTest::newRow("extra blanks and tabs") << QStringLiteral("  x \t y  ") << QStringLiteral("x y");
        // An unclosed quote takes the rest of the line as one word, which is then closed at the
        // end.
        QTest::newRow("unclosed quote runs to the end") << QStringLiteral("\"/opt/a b /m")
                                                        << QStringLiteral("\"/opt/a b /m\"");
        // A newline inside a quoted word is written as a backslash and n, so the Exec value stays
        // on one line.
        QTest::newRow("newline kept as key-file escape") << QStringLiteral("x \"a\nb\"")
                                                         << QStringLiteral("x \"a\\nb\"");
        QTest::newRow("empty") << QString() << QString();
    }
    void execLine()
    {
        QFETCH(QString, command);
        QFETCH(QString, exec);
        QCOMPARE(FileRegistryStore::execLine(command), exec);
    }

    // Entry names are lower-cased, each run of characters other than ASCII letters and digits
    // becomes one dash, leading and trailing dashes are dropped, and an empty result falls back to
    // autostart. So ../../etc/x gives etc-x, and no part of the name can point outside the folder.
    void entryFileNameStaysInFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("client value") << QStringLiteral("Tavix IM AutoStart") << QStringLiteral("tavix-im-autostart.desktop");
        QTest::newRow("path separators") << QStringLiteral("../../etc/x") << QStringLiteral("etc-x.desktop");
        QTest::newRow("backslashes and dots") << QStringLiteral("..\\..") << QStringLiteral("autostart.desktop");
        QTest::newRow("default value") << QString() << QStringLiteral("autostart.desktop");
        QTest::newRow("non-ASCII") << QStringLiteral("T\u00e4vix 2") << QStringLiteral("t-vix-2.desktop");
    }
    void entryFileNameStaysInFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        FileRegistryStore s(file_, autostart_);
        QCOMPARE(s.autostartEntryPath(name), autostart_ + QLatin1Char('/') + file);
    }

    // A string value set under the Run key, named in any letter case, writes an entry whose Exec
    // holds execLine of the command. Changing the value rewrites the entry, deleting the value
    // removes it, and deleting the key removes all of its entries.
    void runValueMirrorsAutostartEntry()
    {
        FileRegistryStore s(file_, autostart_);
        const QString run = QStringLiteral("software\\microsoft\\windows\\currentversion\\RUN");   // any letter case
        const QString name = QStringLiteral("Tavix IM AutoStart");
        const QString entry = autostart_ + QStringLiteral("/tavix-im-autostart.desktop");
        QCOMPARE(s.autostartEntryPath(name), entry);

        QCOMPARE(s.createKey(reg::CurrentUser, run), long(reg::Success));
        QCOMPARE(s.setValue(reg::CurrentUser, run, name, text(QStringLiteral("\"/opt/ta vix/100%/tavixim\" /m"))),
                 long(reg::Success));
        QVERIFY(QFileInfo::exists(entry));
        const QStringList lines = readAll(entry).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY(lines.contains(QStringLiteral("Name=Tavix IM AutoStart")));
        QVERIFY(lines.contains(QStringLiteral("Exec=\"/opt/ta vix/100%%/tavixim\" /m")));
        QVERIFY(lines.contains(QStringLiteral("X-GNOME-Autostart-enabled=true")));
        QVERIFY(lines.contains(QStringLiteral("NoDisplay=false")));

        // A new command replaces the entry's Exec line.
        s.setValue(reg::CurrentUser, reg::RunKey, QStringLiteral("tavix im autostart"), text(QStringLiteral("\"/usr/bin/tavixim\" /m")));
        QVERIFY(readAll(entry).contains(QStringLiteral("\nExec=/usr/bin/tavixim /m\n")));

        QCOMPARE(s.deleteValue(reg::CurrentUser, reg::RunKey, name), long(reg::Success));
        QVERIFY(!QFileInfo::exists(entry));

        // Deleting the whole Run key removes its entries too.
        s.setValue(reg::CurrentUser, run, name, text(QStringLiteral("/opt/tavixim /m")));
        s.setValue(reg::CurrentUser, run, QStringLiteral("Other"), text(QStringLiteral("/opt/other")));
        // Two values in Run give two entry files.
        QCOMPARE(filesIn(autostart_).size(), 2);
        QCOMPARE(s.deleteKey(reg::CurrentUser, run), long(reg::Success));
        QCOMPARE(filesIn(autostart_), QStringList());
    }

    void runValueOfOtherTypeRemovesEntry()
    {
        FileRegistryStore s(file_, autostart_);
        const QString name = QStringLiteral("Tavix IM AutoStart");
        s.createKey(reg::CurrentUser, reg::RunKey);
        s.setValue(reg::CurrentUser, reg::RunKey, name, text(QStringLiteral("/opt/tavixim /m")));
        QVERIFY(QFileInfo::exists(s.autostartEntryPath(name)));
        // A Run value that is not a string, here a Dword, removes the entry it had.
        s.setValue(reg::CurrentUser, reg::RunKey, name, RegValue{reg::Dword, QByteArray(4, '\0')});
        QVERIFY(!QFileInfo::exists(s.autostartEntryPath(name)));
        // An empty command makes no entry either.
        s.setValue(reg::CurrentUser, reg::RunKey, name, text(QString()));
        QCOMPARE(filesIn(autostart_), QStringList());
    }

    // For ExpandSz commands, %NAME% is replaced from the environment. An unset name stays as
    // written and then has each % doubled like any other, giving %%TAVIX_REGTEST_UNSET%%. The
    // quotes around /srv/tavix/tavixim are dropped because it has no blank.
    void expandableRunValueIsExpanded()
    {
        qputenv("TAVIX_REGTEST_DIR", "/srv/tavix");
        FileRegistryStore s(file_, autostart_);
        const QString name = QStringLiteral("X");
        s.createKey(reg::CurrentUser, reg::RunKey);
        s.setValue(reg::CurrentUser, reg::RunKey, name,
                   text(QStringLiteral("\"%TAVIX_REGTEST_DIR%/tavixim\" %TAVIX_REGTEST_UNSET%"), reg::ExpandSz));
        QVERIFY(readAll(s.autostartEntryPath(name)).contains(
                QStringLiteral("\nExec=/srv/tavix/tavixim %%TAVIX_REGTEST_UNSET%%\n")));
        qunsetenv("TAVIX_REGTEST_DIR");
    }

    // Only values placed directly in the current user's Run key make entries. Other keys, sub-keys
    // or parents of Run, and Run under other roots make none.
    void valuesElsewhereMakeNoEntry_data()
    {
        QTest::addColumn<quint32>("root");
        QTest::addColumn<QString>("path");
        QTest::newRow("other key") << quint32(reg::CurrentUser) << QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
        QTest::newRow("sub-key of Run") << quint32(reg::CurrentUser) << reg::RunKey + QStringLiteral("\\Sub");
        QTest::newRow("parent of Run") << quint32(reg::CurrentUser) << QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion");
        QTest::newRow("machine root") << quint32(reg::LocalMachine) << reg::RunKey;
        QTest::newRow("users root") << quint32(reg::Users) << reg::RunKey;
    }
    void valuesElsewhereMakeNoEntry()
    {
        QFETCH(quint32, root);
        QFETCH(QString, path);
        FileRegistryStore s(file_, autostart_);
        QCOMPARE(s.createKey(root, path), long(reg::Success));
        QCOMPARE(s.setValue(root, path, QStringLiteral("Tavix IM AutoStart"), text(QStringLiteral("/opt/tavixim /m"))),
                 long(reg::Success));
        // Not even the autostart folder is created.
        QVERIFY(!QFileInfo::exists(autostart_));
    }
};

QTEST_GUILESS_MAIN(TestRegistryStore)
#include "tst_registrystore.moc"
