/*
 * Checks where saved messages are kept and when that folder comes into being.
 * savedMessagesFolderFor maps a profile path to the folder, and savedMessagesFolder reads that
 * path from the USERPROFILE entry of a platform::Environment. makeSavedMessagesFolder also creates
 * the folder on disk. Each slot that touches the disk works in its own QTemporaryDir, so folders
 * made by one case never exist in another.
 */
#include "common/savedmessages.h"

#include "platform/environment.h"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

using namespace common;

class TstSavedMessages : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void createdOnFirstUseAndKept();
    void fallsBackToHome();
    void cannotBeMade();
};

void TstSavedMessages::rule_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("folder");

    // The rows fix the rule. A profile with "users", in any case, starting after its first
    // character gets "Documents". Any other profile gets "My Documents". The match may even fall
    // inside a longer name.
    QTest::newRow("Linux home: no users") << "/home/ann" << "/home/ann/My Documents/tavixmessages";
    QTest::newRow("Users after the first character") << "/Users/ann" << "/Users/ann/Documents/tavixmessages";
    QTest::newRow("users deeper in the path") << "/srv/users/ann" << "/srv/users/ann/Documents/tavixmessages";
    QTest::newRow("users inside a name") << "/home/myusersx" << "/home/myusersx/Documents/tavixmessages";
    QTest::newRow("upper case USERS") << "/data/USERS/bob" << "/data/USERS/bob/Documents/tavixmessages";
    // A match at index 0 does not count, so this falls back to "My Documents".
    QTest::newRow("users at the first character") << "users/ann" << "users/ann/My Documents/tavixmessages";
    // The second "users" starts at index 6, so this profile gets "Documents" even though the first
    // one at index 0 is ignored.
    QTest::newRow("users at first and later") << "users/users" << "users/users/Documents/tavixmessages";
    QTest::newRow("user without s") << "/home/user" << "/home/user/My Documents/tavixmessages";
    // The trailing slash is not doubled when the folder path is joined on.
    QTest::newRow("trailing slash") << "/home/ann/" << "/home/ann/My Documents/tavixmessages";
    QTest::newRow("root") << "/" << "/My Documents/tavixmessages";
    // An empty profile gives an empty folder rather than a path under the root.
    QTest::newRow("no profile") << "" << "";
}

void TstSavedMessages::rule()
{
    QFETCH(QString, profile);
    QFETCH(QString, folder);
    QCOMPARE(savedMessagesFolderFor(profile), folder);
    // The environment check is skipped for the empty profile, because an empty USERPROFILE falls
    // back to HOME, as fallsBackToHome shows.
    if (!profile.isEmpty())
        QCOMPARE(savedMessagesFolder(platform::Environment({{"USERPROFILE", profile}})), folder);
}

// The folder and its missing parents are made on first use; later uses find it and keep its files.
void TstSavedMessages::createdOnFirstUseAndKept()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const struct {
        QString profile;
        QString folder;
    } cases[] = {
        {tmp.filePath("ann"), tmp.filePath("ann/My Documents/tavixmessages")},
        {tmp.filePath("Users/bob"), tmp.filePath("Users/bob/Documents/tavixmessages")},
    };
    for (const auto &c : cases) {
        QVERIFY(QDir().mkpath(c.profile));
        const platform::Environment env({{"USERPROFILE", c.profile}});
        QVERIFY(!QFileInfo::exists(c.folder));
        QCOMPARE(savedMessagesFolder(env), c.folder);
        // A lookup alone must not create anything; only makeSavedMessagesFolder writes to disk.
        QVERIFY(!QFileInfo::exists(c.folder));  // only looked up, not made

        QCOMPARE(makeSavedMessagesFolder(env), c.folder);
        QVERIFY(QFileInfo(c.folder).isDir());

        // A file is put in the new folder so the second make can be checked against it: it must
        // find the folder and leave the file in place.
        QFile saved(c.folder + "/tavix-090307000503-bob.txt");
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write("kept\r\n");
        saved.close();
        QCOMPARE(makeSavedMessagesFolder(env), c.folder);
        QVERIFY(saved.exists());
        // The listing proves the second call neither emptied the folder nor added files to it.
        QCOMPARE(QDir(c.folder).entryList(QDir::Files), QStringList({"tavix-090307000503-bob.txt"}));
    }
}

void TstSavedMessages::fallsBackToHome()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // An empty override hides any USERPROFILE of the process.
    const platform::Environment env({{"USERPROFILE", ""}, {"HOME", tmp.path()}});
    const QString folder = makeSavedMessagesFolder(env);
    // The expected path comes from the same rule applied to the temp path. This holds whichever of
    // the two folder names that path leads to.
    QCOMPARE(folder, savedMessagesFolderFor(tmp.path()));
    QVERIFY(folder.startsWith(tmp.path() + "/"));
    QVERIFY(QFileInfo(folder).isDir());
}

void TstSavedMessages::cannotBeMade()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());

    // A file where the folder should be.
    const QString profile = tmp.filePath("ann");
    QVERIFY(QDir().mkpath(profile + "/My Documents"));
    QFile blocker(profile + "/My Documents/tavixmessages");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // An empty string is the failure result when a plain file occupies the folder's own place.
    QCOMPARE(makeSavedMessagesFolder(platform::Environment({{"USERPROFILE", profile}})), QString());
    // The blocking file must survive the failed attempt.
    QVERIFY(QFileInfo(blocker.fileName()).isFile());

    // A file where a parent should be.
    const QString fileProfile = tmp.filePath("plainfile");
    QFile asFile(fileProfile);
    QVERIFY(asFile.open(QIODevice::WriteOnly));
    asFile.close();
    // Here the profile itself is a plain file, so no child folder can be made beneath it.
    QCOMPARE(makeSavedMessagesFolder(platform::Environment({{"USERPROFILE", fileProfile}})), QString());
}

QTEST_GUILESS_MAIN(TstSavedMessages)
#include "tst_savedmessages.moc"
