/*
 * Exercises SettingsFile, which reads a line-based settings file and looks values up by their
 * bracketed key field. read takes a folder and an optional file name, which defaults to
 * settings.txt. It reports the result as Read, Missing or Unreadable, and isRead is true only for
 * Read. Two fixtures in the folder named by TAVIX_TEST_DATA hold the same content with CR LF and
 * LF ends, and every check runs on both, so line ends must not change any result. The other slots
 * write small files into temporary folders. Pick chooses among duplicate keys: First, Last, or
 * LastNonEmpty.
 */
#include "common/settingsfile.h"
#include "optionaltext.h"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

using namespace common;
using Pick = SettingsFile::Pick;

// QTest columns and QFETCH need these metatypes to carry Pick and optional values.
Q_DECLARE_METATYPE(SettingsFile::Pick)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QString dataFolder()
{
    return qEnvironmentVariable("TAVIX_TEST_DATA");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write also counts as failure, not only a failed open.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// settings_crlf.txt and settings_lf.txt hold the same 18 lines, with CR LF and with LF ends.
const char *const Fixtures[] = {"settings_crlf.txt", "settings_lf.txt"};

}  // namespace

class TstSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void readsFixture_data();
    void readsFixture();
    void lookUp_data();
    void lookUp();
    void missingFile();
    void folderInPlaceIsUnreadable();
    void emptyFile();
    void otherFileNameAndLastLineWithoutBreak();
};

void TstSettingsFile::readsFixture_data()
{
    QTest::addColumn<QString>("fileName");
    for (const char *f : Fixtures)
        QTest::newRow(f) << QString::fromLatin1(f);
}

void TstSettingsFile::readsFixture()
{
    QFETCH(QString, fileName);
    const SettingsFile file = SettingsFile::read(dataFolder(), fileName);
    QCOMPARE(file.status(), SettingsFile::Status::Read);
    QVERIFY(file.isRead());
    // path is the folder and the file name joined, even for the fixture.
    QCOMPARE(file.path(), QDir(dataFolder()).filePath(fileName));
    QCOMPARE(file.headerLine(), QStringLiteral("Tavix Instant Messaging v1.5.3"));
    // Both fixtures must give 18 lines, so a CR LF end splits exactly like an LF end.
    QCOMPARE(file.lines().size(), 18);
    QCOMPARE(file.lines().at(1), QStringLiteral("Settings file"));
    // A blank line stays a line, so line indexes match the file.
    QCOMPARE(file.lines().at(16), QString());  // a blank line is kept as a line
    QCOMPARE(file.lines().last(), QStringLiteral("End"));
    for (const QString &line : file.lines())
        QVERIFY2(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), qPrintable(line));
    // values lists every duplicate in file order.
    QCOMPARE(file.values(u"MY NAME"), QStringList({"JOHN SMITH, JR", "RENAMED"}));
    // Empty values are listed too.
    QCOMPARE(file.values(u"AUTORESPONSEMSG1"), QStringList({"", "Back soon", ""}));
    QVERIFY(file.contains(u"SENDINGPORT"));
    QVERIFY(!file.contains(u"RESETPORTS"));
    // The default comes back only when the key is absent, not when its value differs.
    QCOMPARE(file.value(u"RESETPORTS", QStringLiteral("0")), QStringLiteral("0"));
    QCOMPARE(file.value(u"SENDINGPORT", QStringLiteral("0")), QStringLiteral("4112"));
}

void TstSettingsFile::lookUp_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("key");
    QTest::addColumn<SettingsFile::Pick>("pick");
    QTest::addColumn<std::optional<QString>>("expected");

    struct Case {
        const char *name;
        const char *key;
        Pick pick;
        std::optional<QString> expected;
    };
    // Every case is checked against both fixtures. Missing keys, including a line too short to
    // hold a whole key field, must give nullopt, never an empty string.
    const Case cases[] = {
        {"later duplicate wins", "MY NAME", Pick::Last, QStringLiteral("RENAMED")},
        {"first duplicate", "MY NAME", Pick::First, QStringLiteral("JOHN SMITH, JR")},
        {"later port wins", "LISTENINGPORT", Pick::Last, QStringLiteral("5000")},
        {"single key", "SENDINGPORT", Pick::Last, QStringLiteral("4112")},
        {"value untrimmed with comma quote equals", "AUTORESPONSEMSG", Pick::Last,
         QStringLiteral("Out to lunch, back at 2 \"sharp\" = soon ")},
        {"Windows-1252 byte", "WAVEFILE", Pick::Last,
         QStringLiteral("C:\\Program Files\\Tavix\\Caf") + QChar(0xE9) + QStringLiteral(".wav")},
        {"later empty value wins", "AUTORESPONSEMSG1", Pick::Last, QString()},
        {"first empty value", "AUTORESPONSEMSG1", Pick::First, QString()},
        {"empty values skipped", "AUTORESPONSEMSG1", Pick::LastNonEmpty, QStringLiteral("Back soon")},
        {"missing key", "RESETPORTS", Pick::Last, std::nullopt},
        {"missing key, non-empty pick", "RESETPORTS", Pick::LastNonEmpty, std::nullopt},
        {"lower-case key is a key of its own", "my name", Pick::Last, QStringLiteral("lower case key")},
        {"truncated line", "SHORT", Pick::Last, std::nullopt},
    };
    // Row names join the fixture and the case, for example "settings_crlf.txt: later duplicate
    // wins".
    for (const char *f : Fixtures) {
        for (const Case &c : cases) {
            QTest::addRow("%s: %s", f, c.name)
                << QString::fromLatin1(f) << QString::fromLatin1(c.key) << c.pick << c.expected;
        }
    }
}

void TstSettingsFile::lookUp()
{
    QFETCH(QString, fileName);
    QFETCH(QString, key);
    QFETCH(SettingsFile::Pick, pick);
    QFETCH(std::optional<QString>, expected);
    const SettingsFile file = SettingsFile::read(dataFolder(), fileName);
    QVERIFY(file.isRead());
    // shown gives a present value in double quotes, so an empty value shows up as a quoted empty
    // string in the comparison.
    QCOMPARE(shown(file.value(key, pick)), shown(expected));
}

void TstSettingsFile::missingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Without a file name, read looks for settings.txt.
    const SettingsFile file = SettingsFile::read(dir.path());
    QCOMPARE(file.status(), SettingsFile::Status::Missing);
    QVERIFY(!file.isRead());
    // path is reported even when the file does not exist.
    QCOMPARE(file.path(), dir.filePath("settings.txt"));
    QVERIFY(file.lines().isEmpty());
    QCOMPARE(file.headerLine(), QString());
    QVERIFY(!file.value(u"MY NAME").has_value());
    // A file that was not read still honours the default.
    QCOMPARE(file.value(u"MY NAME", QStringLiteral("Text3")), QStringLiteral("Text3"));
}

void TstSettingsFile::folderInPlaceIsUnreadable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder under the file's name is Unreadable, which is distinct from Missing.
    QVERIFY(QDir(dir.path()).mkdir("settings.txt"));
    const SettingsFile file = SettingsFile::read(dir.path());
    QCOMPARE(file.status(), SettingsFile::Status::Unreadable);
    QVERIFY(!file.isRead());
    QVERIFY(file.lines().isEmpty());
    QVERIFY(!file.value(u"MY NAME").has_value());
}

void TstSettingsFile::emptyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.filePath("settings.txt"), QByteArray()));
    const SettingsFile file = SettingsFile::read(dir.path());
    // A zero-byte file counts as Read, with no lines and an empty header.
    QCOMPARE(file.status(), SettingsFile::Status::Read);
    QVERIFY(file.lines().isEmpty());
    QCOMPARE(file.headerLine(), QString());
    QVERIFY(!file.value(u"MY NAME").has_value());
}

// The chat program's own file has no header; its last line may lack a line break.
void TstSettingsFile::otherFileNameAndLastLineWithoutBreak()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.filePath("chatsettings.txt"),
                       "[SOUNDON             ]=1\r\n[MYNAME              ]=\r\n"
                       "[CHATLISTENINGPORT   ]=4113\r\n[MYNAME              ]=JANE"));
    // The default name is absent here, so only the explicit name finds the file.
    QCOMPARE(SettingsFile::read(dir.path()).status(), SettingsFile::Status::Missing);
    const SettingsFile file = SettingsFile::read(dir.path(), u"chatsettings.txt");
    QVERIFY(file.isRead());
    QCOMPARE(file.lines().size(), 4);
    // headerLine is simply the first line, even when that line is a key line.
    QCOMPARE(file.headerLine(), QStringLiteral("[SOUNDON             ]=1"));
    QCOMPARE(shown(file.value(u"SOUNDON")), QStringLiteral("\"1\""));
    QCOMPARE(shown(file.value(u"MYNAME")), QStringLiteral("\"JANE\""));
    // With Pick::First, the earlier empty value wins over the later JANE.
    QCOMPARE(shown(file.value(u"MYNAME", Pick::First)), QStringLiteral("\"\""));

    // fromLines builds an instance from lines without touching disk, and it counts as read.
    const SettingsFile same = SettingsFile::fromLines(file.lines());
    QVERIFY(same.isRead());
    QCOMPARE(same.values(u"MYNAME"), file.values(u"MYNAME"));
}

QTEST_GUILESS_MAIN(TstSettingsFile)
#include "tst_settingsfile.moc"
