/*
 * Tests cRegistry, which keeps a registry position (root, section path, value name, value type,
 * default value and machine) and reads, writes, deletes and lists values through a
 * FileRegistryStore kept in a temporary directory. init() gives every test function and data row a
 * fresh store in its own subdirectory, a fresh instance and an existing Section key under the
 * current-user root. Each test sets the position through the property setters, then calls Value,
 * DeleteKey, EnumerateValues or an association call, and checks both the RegistryValue returned
 * and the raw type and bytes the store holds. Failures surface as RegistryError and are compared
 * by number, text and source; TestStore adds switches that make the store refuse writes or throw
 * while listing. The association tests expect the same keys under the classes root and under the
 * machine root's SOFTWARE\Classes path.
 */
#include "core/cregistry.h"
#include "platform/codec.h"
#include "platform/registrystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>
#include <stdexcept>

using platform::RegValue;
using platform::FileRegistryStore;
namespace reg = platform::reg;

// Registering RegistryValue lets it serve as a QTest data column and QFETCH type; toString below
// lets QCOMPARE print both sides when they differ.
Q_DECLARE_METATYPE(RegistryValue)

char *toString(const RegistryValue &v)
{
    // The word printed for each kind comes from its position in this array, since the array is
    // indexed directly by v.kind().
    static const char *kinds[] = {"empty", "text", "int16", "int32", "bytes"};
    QByteArray s = kinds[v.kind()];
    // Bytes print as space-separated hex, so the bytes 00 ff 01 show as "bytes 00 ff 01"; any
    // other non-empty kind prints its text form in quotes, and an empty value prints only "empty".
    if (v.isBytes())
        s += ' ' + v.toBytes().toHex(' ');
    else if (!v.isEmpty())
        s += " \"" + v.toText().toUtf8() + '"';
    // QTest frees the string returned by toString with delete[], which is why the text is copied
    // with qstrdup rather than handing out the QByteArray's buffer.
    return qstrdup(s.constData());
}

namespace {

// The key every test position starts from; init creates it under the current-user root. readByType
// addresses it as "SOFTWARE\\TAVIX" and still finds it, so section paths match whatever their
// case.
const QString Section = QStringLiteral("Software\\Tavix");

// The file store, with switches that make the store refuse a write or fail in the middle of a
// listing, for the error paths the file store never takes by itself.
class TestStore : public FileRegistryStore {
public:
    using FileRegistryStore::FileRegistryStore;
    // When set, every setValue returns AccessDenied and the file is never written;
    // refusedWriteRaises uses it to reach the refusal error.
    bool refuseSet = false;
    // When set, subKeyNames throws instead of listing; enumerateSectionsRaisesRunTimeFailure
    // expects the exception's message to come back as the RegistryError text.
    bool throwOnList = false;
    long setValue(quint32 root, const QString &path, const QString &name, const RegValue &v) override
    {
        return refuseSet ? long(reg::AccessDenied) : FileRegistryStore::setValue(root, path, name, v);
    }
    // The override is const like the base call, so a listing made through a const store reference
    // fails in the same way.
    long subKeyNames(quint32 root, const QString &path, QStringList *out) const override
    {
        if (throwOnList)
            throw std::runtime_error("listing broke");
        return FileRegistryStore::subKeyNames(root, path, out);
    }
};

// Builds a string value as the store holds it: Windows-1252 bytes plus one terminating NUL, so
// "kept" becomes 5 bytes of type Sz unless another type is passed.
RegValue textValue(const QString &s, quint32 type = reg::Sz)
{
    return RegValue{type, platform::cp1252::encode(s) + QByteArray(1, '\0')};
}

// What the store holds for one value; type None with no data when it is missing.
RegValue stored(const FileRegistryStore &s, quint32 root, const QString &path, const QString &name)
{
    RegValue v;
    // A failed query gives type 0xFFFFFFFF with data "missing", so a test comparing the type or
    // the bytes fails with a visible mismatch instead of matching an empty value.
    if (s.queryValue(root, path, name, &v) != reg::Success)
        return RegValue{0xFFFFFFFFu, QByteArray("missing")};
    return v;
}

// Reads a whole file as UTF-8 and gives an empty string when it cannot be opened; errors() uses it
// to prove the backing file is byte-for-byte unchanged, and clientAutostartValue uses it to
// inspect the autostart entry.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Selects which cRegistry call errors() makes for a data row; the value travels through the int
// "op" column.
enum Op { OpDeleteValue, OpDeleteKey, OpCreateKey, OpSetValue, OpAdditional, OpEnumerateSections };

}  // namespace

// The instance and store are rebuilt by init() before each test function and each data row, so no
// state carries over between rows.
class TestCRegistry : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    // cRegistry is built from *store_, and store_ is declared before reg_, so when the test object
    // is destroyed reg_ goes first.
    std::unique_ptr<TestStore> store_;
    std::unique_ptr<cRegistry> reg_;
    // The autostart directory handed to the store; clientAutostartValue checks the entry files the
    // store writes there.
    QString autostart_;

    // Shorthand for the current instance; only valid after init() has run.
    cRegistry &r() { return *reg_; }

    // Runs f and gives the error it raised; fails the test when it raised none.
    static std::optional<RegistryError> errorOf(const std::function<void()> &f)
    {
        // Exceptions of any type other than RegistryError are not caught here and reach QtTest
        // directly.
        try {
            f();
        } catch (const RegistryError &e) {
            return e;
        }
        // Without an error the result is nullopt; each caller checks has_value() itself to fail
        // the test.
        return std::nullopt;
    }

private slots:
    void init()
    {
        QVERIFY(tmp_.isValid());
        // The counter lives across all test functions and data rows, so each run gets its own t1,
        // t2, ... subdirectory of the shared temporary directory and never sees an earlier run's
        // registry.json or autostart files.
        static int n = 0;
        ++n;
        autostart_ = tmp_.filePath(QStringLiteral("t%1/autostart").arg(n));
        store_ = std::make_unique<TestStore>(tmp_.filePath(QStringLiteral("t%1/registry.json").arg(n)), autostart_);
        // The name "tavixim.exe" becomes the error source "tavixim.cRegistry", and the environment
        // maps TAVIXDIR to /opt/tavix, which is what expandable reads substitute.
        reg_ = std::make_unique<cRegistry>(*store_, QStringLiteral("tavixim.exe"),
                                           platform::Environment({{QStringLiteral("TAVIXDIR"), QStringLiteral("/opt/tavix")}}));
        // The key is created through the store directly, so every test starts with Section present
        // without depending on cRegistry's own key creation.
        QCOMPARE(store_->createKey(reg::CurrentUser, Section), long(reg::Success));
    }

    void freshInstance()
    {
        // A new instance has no root, section, value name or type, and an empty default and
        // machine.
        QCOMPARE(r().ClassKey(), 0u);
        QCOMPARE(r().SectionKey(), QString());
        QCOMPARE(r().ValueKey(), QString());
        QCOMPARE(r().ValueType(), 0u);
        QVERIFY(r().Default().isEmpty());
        QCOMPARE(r().Machine(), QString());
        // The source drops the ".exe" extension of the given name and adds ".cRegistry".
        QCOMPARE(r().source(), QStringLiteral("tavixim.cRegistry"));
        // Without a name the source is this executable's name.
        cRegistry own(*store_);
        // With no name passed, the source comes from the running executable, here
        // core_tst_cregistry.
        QCOMPARE(own.source(), QStringLiteral("core_tst_cregistry.cRegistry"));
    }

    // Each row stores a raw type and byte string and gives the RegistryValue a read must return.
    void readByType_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<RegistryValue>("expected");
        QTest::newRow("string") << quint32(reg::Sz) << QByteArray("abc\0", 4) << RegistryValue("abc");
        QTest::newRow("string of size 0") << quint32(reg::Sz) << QByteArray() << RegistryValue(QString());
        // The reader drops one trailing NUL only when it is there; "abc" with no NUL still reads
        // as "abc", not "ab".
        QTest::newRow("string without final NUL keeps its last character") << quint32(reg::Sz) << QByteArray("abc")
                                                                           << RegistryValue("abc");
        // String bytes are decoded as Windows-1252, as the expected text shows for the last two
        // characters.
        QTest::newRow("Windows-1252 string") << quint32(reg::Sz) << QByteArray("caf\xe9 \x80\0", 7)
                                             << RegistryValue(QStringLiteral("caf\u00e9 \u20ac"));
        // For a list of strings only the final NUL is dropped: "a\0b\0\0" reads back as the four
        // characters a, NUL, b, NUL.
        QTest::newRow("list of strings keeps inner NULs") << quint32(reg::MultiSz) << QByteArray("a\0b\0\0", 5)
                                                          << RegistryValue(QString::fromLatin1("a\0b\0", 4));
        // Expandable strings replace %NAME% with the instance's environment, so %TAVIXDIR%/tavixim
        // reads as /opt/tavix/tavixim.
        QTest::newRow("expandable") << quint32(reg::ExpandSz) << QByteArray("%TAVIXDIR%/tavixim\0", 19)
                                    << RegistryValue("/opt/tavix/tavixim");
        // Variable names are looked up without regard to case.
        QTest::newRow("expandable, case of name ignored") << quint32(reg::ExpandSz) << QByteArray("%tavixdir%\0", 11)
                                                          << RegistryValue("/opt/tavix");
        // An unknown name keeps its percent signs, and "%%" and a trailing lone "%" stay as
        // written.
        QTest::newRow("expandable, unknown names and lone percents stay")
                << quint32(reg::ExpandSz) << QByteArray("%TAVIX_UNSET_VAR%/%%/50%\0", 25)
                << RegistryValue("%TAVIX_UNSET_VAR%/%%/50%");
        // After an unknown %NAME% the closing percent is not reused as the opening of the next
        // name, so the trailing "TAVIXDIR%" has no opening percent and the whole text stays
        // unchanged.
        QTest::newRow("expandable, unknown name then known") << quint32(reg::ExpandSz)
                                                             << QByteArray("%TAVIX_UNSET_VAR%TAVIXDIR%\0", 27)
                                                             << RegistryValue("%TAVIX_UNSET_VAR%TAVIXDIR%");
        // Dwords are read little-endian: 05 00 00 00 gives 5.
        QTest::newRow("dword") << quint32(reg::Dword) << QByteArray("\x05\0\0\0", 4) << RegistryValue(5);
        // Four ff bytes are read as the signed number -1, not 4294967295.
        QTest::newRow("dword negative") << quint32(reg::Dword) << QByteArray("\xff\xff\xff\xff", 4) << RegistryValue(-1);
        // Short dword data is read with the missing high bytes taken as zero: 01 02 gives 0x0201.
        QTest::newRow("dword short data") << quint32(reg::Dword) << QByteArray("\x01\x02", 2) << RegistryValue(0x0201);
        // The big-endian type reads the first byte as the highest, so 12 34 56 78 gives
        // 0x12345678.
        QTest::newRow("big-endian dword") << quint32(reg::DwordBigEndian) << QByteArray("\0\0\0\x05", 4) << RegistryValue(5);
        QTest::newRow("big-endian dword, all bytes") << quint32(reg::DwordBigEndian) << QByteArray("\x12\x34\x56\x78", 4)
                                                     << RegistryValue(0x12345678);
        // Binary, none, link and any type not read as text or number come back as the stored
        // bytes, unchanged.
        QTest::newRow("binary") << quint32(reg::Binary) << QByteArray("\0\xff\x01", 3) << RegistryValue(QByteArray("\0\xff\x01", 3));
        QTest::newRow("none") << quint32(reg::None) << QByteArray("ab") << RegistryValue(QByteArray("ab"));
        QTest::newRow("link") << quint32(reg::Link) << QByteArray("l\0", 2) << RegistryValue(QByteArray("l\0", 2));
        QTest::newRow("type 11") << quint32(11) << QByteArray(8, '\x01') << RegistryValue(QByteArray(8, '\x01'));
    }
    // The position is given in a different case and with type Sz and a default; a successful read
    // returns the stored content and ignores both.
    void readByType()
    {
        QFETCH(quint32, type);
        QFETCH(QByteArray, data);
        QFETCH(RegistryValue, expected);
        // The value is written as raw type and bytes through the store, so the reader sees exactly
        // the row's data.
        QCOMPARE(store_->setValue(reg::CurrentUser, Section, QStringLiteral("v"), RegValue{type, data}), long(reg::Success));
        r().ClassKey(reg::CurrentUser);
        r().SectionKey(QStringLiteral("SOFTWARE\\TAVIX"));
        r().ValueKey(QStringLiteral("V"));
        r().ValueType(reg::Sz);
        r().Default(RegistryValue("unused"));
        QCOMPARE(r().Value(), expected);
        // A successful read replaces ValueType with the type found in the store, whatever type the
        // caller set.
        QCOMPARE(r().ValueType(), type);
    }

    // Each row changes one part of the position so that the value "v", which exists under the
    // current-user Section, cannot be read.
    void unreadableGivesDefault_data()
    {
        QTest::addColumn<quint32>("root");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("machine");
        QTest::newRow("missing value") << quint32(reg::CurrentUser) << Section << QStringLiteral("nope") << QString();
        QTest::newRow("missing key") << quint32(reg::CurrentUser) << QStringLiteral("Software\\Nope") << QStringLiteral("v") << QString();
        QTest::newRow("other root") << quint32(reg::LocalMachine) << Section << QStringLiteral("v") << QString();
        // Root 0 is no root at all.
        QTest::newRow("no root set") << 0u << Section << QStringLiteral("v") << QString();
        // A machine name turns the read to another computer, which this store never reaches.
        QTest::newRow("another computer") << quint32(reg::CurrentUser) << Section << QStringLiteral("v") << QStringLiteral("server");
    }
    void unreadableGivesDefault()
    {
        QFETCH(quint32, root);
        QFETCH(QString, section);
        QFETCH(QString, name);
        QFETCH(QString, machine);
        store_->setValue(reg::CurrentUser, Section, QStringLiteral("v"), textValue(QStringLiteral("there")));
        r().ClassKey(root);
        r().SectionKey(section);
        r().ValueKey(name);
        r().Machine(machine);
        r().ValueType(reg::DwordBigEndian);
        // Before any Default call, an unreadable value reads as an empty RegistryValue.
        QVERIFY(r().Value().isEmpty());   // Default at creation: empty
        r().Default(RegistryValue(qint16(7)));
        QCOMPARE(r().Value(), RegistryValue(qint16(7)));
        // A failed read leaves ValueType as the caller set it, unlike a successful one.
        QCOMPARE(r().ValueType(), quint32(reg::DwordBigEndian));
    }

    // Each row writes a value with a requested type and gives the type and bytes the store must
    // end up with.
    void writeByType_data()
    {
        QTest::addColumn<quint32>("valueType");
        QTest::addColumn<RegistryValue>("value");
        QTest::addColumn<quint32>("storedType");
        QTest::addColumn<QByteArray>("storedData");
        // A Sz text becomes ExpandSz when some percent sign is followed, after at least one
        // character, by another: "%a%" and "%%%" qualify, "a%%b" and "abc%" do not.
        QTest::newRow("reference pair makes it expandable") << quint32(reg::Sz) << RegistryValue("%TAVIXDIR%\\tavixim")
                                                            << quint32(reg::ExpandSz) << QByteArray("%TAVIXDIR%\\tavixim\0", 19);
        QTest::newRow("only percent last stays a string") << quint32(reg::Sz) << RegistryValue("abc%")
                                                          << quint32(reg::Sz) << QByteArray("abc%\0", 5);
        QTest::newRow("adjacent percents are no pair") << quint32(reg::Sz) << RegistryValue("a%%b")
                                                       << quint32(reg::Sz) << QByteArray("a%%b\0", 5);
        QTest::newRow("pair after adjacent percents") << quint32(reg::Sz) << RegistryValue("%%%")
                                                      << quint32(reg::ExpandSz) << QByteArray("%%%\0", 4);
        QTest::newRow("one character between") << quint32(reg::Sz) << RegistryValue("%a%")
                                               << quint32(reg::ExpandSz) << QByteArray("%a%\0", 4);
        // The stored type follows the content both ways: an expandable request without a percent
        // pair is stored as a plain string.
        QTest::newRow("expandable asked, no pair") << quint32(reg::ExpandSz) << RegistryValue("plain")
                                                   << quint32(reg::Sz) << QByteArray("plain\0", 6);
        // An empty text and an empty value both store a single NUL.
        QTest::newRow("empty text") << quint32(reg::Sz) << RegistryValue(QString()) << quint32(reg::Sz) << QByteArray(1, '\0');
        QTest::newRow("empty value as text") << quint32(reg::Sz) << RegistryValue() << quint32(reg::Sz) << QByteArray(1, '\0');
        // A number written as a string is stored as its decimal text with a NUL: -42 becomes the
        // four bytes "-42\0".
        QTest::newRow("number as text") << quint32(reg::Sz) << RegistryValue(-42) << quint32(reg::Sz) << QByteArray("-42\0", 4);
        // Text is encoded in Windows-1252 on write, the reverse of the read rows above.
        QTest::newRow("Windows-1252 text") << quint32(reg::Sz) << RegistryValue(QStringLiteral("caf\u00e9 \u20ac"))
                                           << quint32(reg::Sz) << QByteArray("caf\xe9 \x80\0", 7);
        QTest::newRow("dword") << quint32(reg::Dword) << RegistryValue(5) << quint32(reg::Dword) << QByteArray("\x05\0\0\0", 4);
        // A big-endian request is stored as a little-endian Dword: 5 becomes 05 00 00 00.
        QTest::newRow("big-endian asked, stored as dword") << quint32(reg::DwordBigEndian) << RegistryValue(5)
                                                           << quint32(reg::Dword) << QByteArray("\x05\0\0\0", 4);
        // A 16-bit number is sign-extended to 32 bits, so -1 becomes ff ff ff ff.
        QTest::newRow("16-bit number sign-extended") << quint32(reg::Dword) << RegistryValue(qint16(-1))
                                                     << quint32(reg::Dword) << QByteArray("\xff\xff\xff\xff", 4);
        QTest::newRow("binary") << quint32(reg::Binary) << RegistryValue(QByteArray("\0\x80\xff", 3))
                                << quint32(reg::Binary) << QByteArray("\0\x80\xff", 3);
    }
    void writeByType()
    {
        QFETCH(quint32, valueType);
        QFETCH(RegistryValue, value);
        QFETCH(quint32, storedType);
        QFETCH(QByteArray, storedData);
        r().ClassKey(reg::CurrentUser);
        // The section lies two levels below Section, neither of which exists yet.
        r().SectionKey(QStringLiteral("Software\\Tavix\\New\\Deeper"));   // created on the way
        r().ValueKey(QStringLiteral("v"));
        r().ValueType(valueType);
        r().Value(value);
        // The stored type and bytes are read straight from the store, not through cRegistry, so no
        // read-side decoding hides what was written.
        const RegValue v = stored(*store_, reg::CurrentUser, QStringLiteral("Software\\Tavix\\New\\Deeper"), QStringLiteral("v"));
        QCOMPARE(v.type, storedType);
        QCOMPARE(v.data, storedData);
        QCOMPARE(r().ValueType(), valueType);   // a write leaves the type chosen by the caller
    }

    // A Sz write of a text with a percent pair is stored expandable, so reading it back both
    // expands the name and reports ExpandSz.
    void expandablePathReadsExpanded()
    {
        r().ClassKey(reg::CurrentUser);
        r().SectionKey(Section);
        r().ValueKey(QStringLiteral("path"));
        r().ValueType(reg::Sz);
        r().Value(RegistryValue("%TAVIXDIR%/tavixim"));
        QCOMPARE(r().Value(), RegistryValue("/opt/tavix/tavixim"));
        QCOMPARE(r().ValueType(), quint32(reg::ExpandSz));
    }

    // Rows whose value has no number form for a number type: the write quietly stores nothing, and
    // text "5" is not converted to 5.
    void writesThatWriteNothing_data()
    {
        QTest::addColumn<quint32>("valueType");
        QTest::addColumn<RegistryValue>("value");
        QTest::newRow("text as dword") << quint32(reg::Dword) << RegistryValue("5");
        QTest::newRow("empty as dword") << quint32(reg::Dword) << RegistryValue();
        QTest::newRow("bytes as big-endian dword") << quint32(reg::DwordBigEndian) << RegistryValue(QByteArray("\x05"));
    }
    void writesThatWriteNothing()
    {
        QFETCH(quint32, valueType);
        QFETCH(RegistryValue, value);
        r().ClassKey(reg::CurrentUser);
        r().SectionKey(Section);
        r().ValueKey(QStringLiteral("v"));
        r().ValueType(valueType);
        r().Value(value);   // raises nothing
        // A null output pointer only asks whether the value is there; FileNotFound shows the key
        // holds no value "v".
        QCOMPARE(store_->queryValue(reg::CurrentUser, Section, QStringLiteral("v"), nullptr), long(reg::FileNotFound));
    }

    // Each row names an operation, a position and the exact error expected; the root appears in
    // messages as a signed decimal, so root 0x1234 shows as '4660'.
    void errors_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<quint32>("root");
        QTest::addColumn<QString>("section");
        QTest::addColumn<quint32>("valueType");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasSource");
        const quint32 cu = reg::CurrentUser;
        QTest::newRow("DeleteValue, missing value")
                << int(OpDeleteValue) << cu << Section << 1u << 26001u
                << QStringLiteral("Failed to delete registry Key: '-2147483647',Section: 'Software\\Tavix',Key: 'Name") << true;
        QTest::newRow("DeleteValue, missing key")
                << int(OpDeleteValue) << cu << QStringLiteral("Software\\Nope") << 1u << 26001u
                << QStringLiteral("Failed to open key '-2147483647',Section: 'Software\\Nope' for delete access") << true;
        // "Software" holds the Tavix key, so deleting it refuses with the key's sub-keys in place.
        QTest::newRow("DeleteKey with sub-keys")
                << int(OpDeleteKey) << cu << QStringLiteral("Software") << 1u << 26001u
                << QStringLiteral("Failed to delete registry Key: '-2147483647',Section: 'Software") << true;
        // Section exists only under the current-user root, so the delete under the machine root
        // finds nothing.
        QTest::newRow("DeleteKey, missing key")
                << int(OpDeleteKey) << quint32(reg::LocalMachine) << Section << 1u << 26001u
                << QStringLiteral("Failed to delete registry Key: '-2147483646',Section: 'Software\\Tavix") << true;
        QTest::newRow("CreateKey, no root")
                << int(OpCreateKey) << 0u << Section << 1u << 26001u
                << QStringLiteral("Failed to create registry Key: 'Software\\Tavix") << true;
        // 0x1234 is not a root the store knows, so creating the section on the way fails and the
        // set is reported with its value text.
        QTest::newRow("Value set, key cannot be created")
                << int(OpSetValue) << 0x1234u << Section << 1u << 26001u
                << QStringLiteral("Failed to set registry value Key: '4660',Section: 'Software\\Tavix',Key: 'Name' to value: 'the text'")
                << true;
        // Per the row name a binary type given text raises 26001 with no text and no source,
        // unlike every other row here.
        QTest::newRow("Value set, binary given a text") << int(OpSetValue) << cu << Section << 3u << 26001u << QString() << false;
        // Types 7 and 0 are refused before any write, with a different error number from the
        // failed-write rows.
        QTest::newRow("Value set, list-of-strings type refused")
                << int(OpSetValue) << cu << Section << 7u << 0x800469A9u
                << QStringLiteral("Failed to set registry value Key: '-2147483647',Section: 'Software\\Tavix',Key: 'Name' to value: 'the text'")
                << true;
        QTest::newRow("Value set, type 0 refused") << int(OpSetValue) << quint32(reg::ClassesRoot) << Section << 0u << 0x800469A9u
                << QStringLiteral("Failed to set registry value Key: '-2147483648',Section: 'Software\\Tavix',Key: 'Name' to value: 'the text'")
                << true;
        // Items must come in Name/Text/Command triples; four items is not a multiple of three.
        QTest::newRow("CreateAdditionalEXEAssociations, four items") << int(OpAdditional) << cu << Section << 1u << 0x800469ACu
                << QStringLiteral("Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command")
                << true;
    }
    void errors()
    {
        QFETCH(int, op);
        QFETCH(quint32, root);
        QFETCH(QString, section);
        QFETCH(quint32, valueType);
        QFETCH(quint32, number);
        QFETCH(QString, text);
        QFETCH(bool, hasSource);
        // A sub-key and a second value give the deletes something they must leave alone, so the
        // file snapshot below shows any change.
        store_->createKey(reg::CurrentUser, Section + QStringLiteral("\\Child"));
        store_->setValue(reg::CurrentUser, Section, QStringLiteral("Other"), textValue(QStringLiteral("kept")));
        const QByteArray before = readAll(store_->file()).toUtf8();
        r().ClassKey(root);
        r().SectionKey(section);
        r().ValueKey(QStringLiteral("Name"));
        r().ValueType(valueType);
        const auto e = errorOf([&] {
            switch (op) {
            case OpDeleteValue: r().DeleteValue(); break;
            case OpDeleteKey: r().DeleteKey(); break;
            case OpCreateKey: r().CreateKey(); break;
            case OpSetValue: r().Value(RegistryValue("the text")); break;
            case OpAdditional:
                r().CreateAdditionalEXEAssociations(QStringLiteral("Tavix.Doc"),
                                                    {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
                break;
            }
        });
        QVERIFY(e.has_value());
        QCOMPARE(e->number(), number);
        QCOMPARE(e->text(), text);
        QCOMPARE(e->source(), hasSource ? QStringLiteral("tavixim.cRegistry") : QString());
        if (op == OpAdditional) {
            // Raised before the registry is touched: the position is still the caller's.
            QCOMPARE(r().ClassKey(), root);
            QCOMPARE(r().SectionKey(), section);
        }
        // Every operation other than a set must leave the backing file byte-for-byte as it was;
        // set rows are left out of this check.
        if (op != OpSetValue)
            QCOMPARE(readAll(store_->file()).toUtf8(), before);
    }

    void refusedWriteRaises()
    {
        // With the store refusing, the number written reaches the message as its decimal text
        // '12'.
        store_->refuseSet = true;
        r().ClassKey(reg::CurrentUser);
        r().SectionKey(Section);
        r().ValueKey(QStringLiteral("n"));
        r().ValueType(reg::Dword);
        const auto e = errorOf([&] { r().Value(RegistryValue(12)); });
        QVERIFY(e.has_value());
        // A refused write raises ErrSetRefused, not the generic failure number used for an
        // unreachable computer.
        QCOMPARE(e->number(), cRegistry::ErrSetRefused);
        QCOMPARE(e->text(), QStringLiteral("Failed to set registry value Key: '-2147483647',Section: 'Software\\Tavix',Key: 'n' to value: '12'"));
    }

    // A name shorter than three characters clears the machine; a longer one gets a "\\\\" prefix
    // unless it already starts with two backslashes, so "\\xy" with one backslash becomes three
    // backslashes then xy.
    void machine_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("two characters") << QStringLiteral("ab") << QString();
        QTest::newRow("just the prefix") << QStringLiteral("\\\\") << QString();
        QTest::newRow("three characters") << QStringLiteral("abc") << QStringLiteral("\\\\abc");
        QTest::newRow("prefix and one character") << QStringLiteral("\\\\a") << QStringLiteral("\\\\a");
        QTest::newRow("prefixed name") << QStringLiteral("\\\\server") << QStringLiteral("\\\\server");
        QTest::newRow("one backslash") << QStringLiteral("\\xy") << QStringLiteral("\\\\\\xy");
    }
    void machine()
    {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        // Setting a previous name first shows that the rows expecting an empty result clear the
        // machine, rather than leaving the empty value of a new instance.
        r().Machine(QStringLiteral("\\\\previous"));
        r().Machine(given);
        QCOMPARE(r().Machine(), kept);
    }

    void machineWriteFailsOnce()
    {
        // Another computer is never reachable: the write ends with an error, nothing is written.
        r().Machine(QStringLiteral("server"));
        r().ClassKey(reg::CurrentUser);
        r().SectionKey(QStringLiteral("Software\\Remote"));
        r().ValueKey(QStringLiteral("v"));
        r().ValueType(reg::Sz);
        const auto e = errorOf([&] { r().Value(RegistryValue("x")); });
        QVERIFY(e.has_value());
        QCOMPARE(e->number(), cRegistry::ErrFailed);
        QCOMPARE(e->text(), QStringLiteral("Failed to set registry value Key: '-2147483647',Section: 'Software\\Remote',Key: 'v' to value: 'x'"));
        // The failed remote write created no key on this computer either.
        QCOMPARE(store_->openKey(reg::CurrentUser, QStringLiteral("Software\\Remote")), long(reg::FileNotFound));
        // Back to this computer, the same write succeeds.
        r().Machine(QString());
        r().Value(RegistryValue("x"));
        QCOMPARE(stored(*store_, reg::CurrentUser, QStringLiteral("Software\\Remote"), QStringLiteral("v")).data,
                 QByteArray("x\0", 2));
    }

    void keyOperations()
    {
        r().ClassKey(reg::CurrentUser);
        r().SectionKey(QStringLiteral("Software\\Tavix\\A\\B"));
        QVERIFY(!r().KeyExists());
        // CreateKey reports success both when it creates the key and, below, when the key already
        // exists.
        QVERIFY(r().CreateKey());
        QVERIFY(r().KeyExists());
        QVERIFY(r().CreateKey());   // an existing key is opened
        // KeyExists matches section paths without regard to case.
        r().SectionKey(QStringLiteral("software\\tavix\\a"));
        QVERIFY(r().KeyExists());
        QVERIFY(errorOf([&] { r().DeleteKey(); }).has_value());   // it has a sub-key
        r().SectionKey(QStringLiteral("Software\\Tavix\\A\\B"));
        // A key without sub-keys is deleted and reported as gone.
        QVERIFY(r().DeleteKey());
        QVERIFY(!r().KeyExists());
        r().ClassKey(reg::LocalMachine);
        r().SectionKey(Section);
        // The same section under the machine root does not exist, since keys are kept per root.
        QVERIFY(!r().KeyExists());
    }

    void deleteValue()
    {
        store_->setValue(reg::CurrentUser, Section, QStringLiteral("Gone"), textValue(QStringLiteral("x")));
        store_->setValue(reg::CurrentUser, Section, QStringLiteral("Kept"), textValue(QStringLiteral("y")));
        r().ClassKey(reg::CurrentUser);
        r().SectionKey(Section);
        r().ValueKey(QStringLiteral("GONE"));
        // The value name matches without regard to case; the other value in the key stays.
        QVERIFY(r().DeleteValue());
        QStringList names;
        store_->valueNames(reg::CurrentUser, Section, &names);
        QCOMPARE(names, QStringList{QStringLiteral("Kept")});
    }

    void enumerationsAreOneBased()
    {
        // Values and sub-keys are created out of alphabetical order to show that listings keep the
        // store's order, not a sorted one.
        for (const char *n : {"b", "A", "c"})
            store_->setValue(reg::CurrentUser, Section, QString::fromLatin1(n), textValue(QStringLiteral("x")));
        for (const char *k : {"Zed", "alpha"})
            store_->createKey(reg::CurrentUser, Section + QLatin1Char('\\') + QString::fromLatin1(k));
        r().ClassKey(reg::CurrentUser);
        r().SectionKey(Section);

        TextArray names;
        qint32 count = -1;
        // EnumerateValues fills a TextArray indexed from 1 to count; indexes outside that range
        // throw std::out_of_range.
        QVERIFY(r().EnumerateValues(names, count));
        QCOMPARE(count, 3);
        QCOMPARE(names.LBound(), 1);
        QCOMPARE(names.UBound(), 3);
        QCOMPARE(names[1], QStringLiteral("b"));
        QCOMPARE(names[2], QStringLiteral("A"));
        QCOMPARE(names[3], QStringLiteral("c"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, names[0]);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, names[4]);

        TextArray sections;
        QVERIFY(r().EnumerateSections(sections, count));
        QCOMPARE(count, 2);
        // Sub-keys come back in creation order, "Zed" before "alpha".
        QCOMPARE(sections.toList(), (QStringList{QStringLiteral("Zed"), QStringLiteral("alpha")}));

        // An unreadable key empties what the caller passed in.
        r().SectionKey(QStringLiteral("Software\\Nope"));
        QVERIFY(r().EnumerateValues(names, count));
        QCOMPARE(count, 0);
        QCOMPARE(names.count(), 0);
        QVERIFY(r().EnumerateSections(sections, count));
        QCOMPARE(count, 0);
        QCOMPARE(sections.count(), 0);
        // With root 0 the listing still succeeds and overwrites the count, here 5, with 0.
        r().ClassKey(0);
        count = 5;
        QVERIFY(r().EnumerateValues(names, count));
        QCOMPARE(count, 0);
    }

    void enumerateSectionsRaisesRunTimeFailure()
    {
        // The exception from the store's listing is turned into a RegistryError with ErrEnumerate,
        // the exception's message as text and the instance's source.
        store_->throwOnList = true;
        r().ClassKey(reg::CurrentUser);
        r().SectionKey(Section);
        TextArray sections;
        qint32 count = 0;
        const auto e = errorOf([&] { r().EnumerateSections(sections, count); });
        QVERIFY(e.has_value());
        QCOMPARE(e->number(), cRegistry::ErrEnumerate);
        QCOMPARE(e->text(), QStringLiteral("listing broke"));
        QCOMPARE(e->source(), QStringLiteral("tavixim.cRegistry"));
    }

    void valueEx()
    {
        store_->setValue(reg::CurrentUser, Section, QStringLiteral("n"), RegValue{reg::Dword, QByteArray("\x07\0\0\0", 4)});
        // ValueEx sets the whole position and the default in one call and then reads; the stored
        // Dword 7 is returned although Sz was asked.
        QCOMPARE(r().ValueEx(reg::CurrentUser, Section, QStringLiteral("n"), reg::Sz, RegistryValue("d")), RegistryValue(7));
        QCOMPARE(r().ClassKey(), quint32(reg::CurrentUser));
        QCOMPARE(r().SectionKey(), Section);
        QCOMPARE(r().ValueKey(), QStringLiteral("n"));
        // The position stays on what ValueEx set, with ValueType updated to the type found in the
        // store.
        QCOMPARE(r().ValueType(), quint32(reg::Dword));
        QCOMPARE(r().Default(), RegistryValue("d"));
        // A missing value returns the default passed in.
        QCOMPARE(r().ValueEx(reg::CurrentUser, Section, QStringLiteral("missing"), reg::Sz, RegistryValue("d")),
                 RegistryValue("d"));

        // A string write of an empty value writes the default instead.
        r().ValueEx(reg::CurrentUser, Section, QStringLiteral("s"), reg::Sz, RegistryValue("fallback"), RegistryValue(QString()));
        // With a sixth argument ValueEx writes; an empty text written as Sz stores the default
        // "fallback" instead.
        QCOMPARE(stored(*store_, reg::CurrentUser, Section, QStringLiteral("s")).data, QByteArray("fallback\0", 9));
        r().ValueEx(reg::CurrentUser, Section, QStringLiteral("s"), reg::Sz, RegistryValue("fallback"), RegistryValue(0));
        // The number 0 is not an empty value, so it is written as the text "0".
        QCOMPARE(stored(*store_, reg::CurrentUser, Section, QStringLiteral("s")).data, QByteArray("0\0", 2));
        // Only for the string type: an expandable write of an empty text stays empty.
        r().ValueEx(reg::CurrentUser, Section, QStringLiteral("e"), reg::ExpandSz, RegistryValue("fallback"), RegistryValue());
        QCOMPARE(stored(*store_, reg::CurrentUser, Section, QStringLiteral("e")).data, QByteArray(1, '\0'));
    }

    void exeAssociationWritesBothRoots()
    {
        // The executable path is trimmed of spaces and a stray quote, then quoted: "
        // /opt/tavix/tavixim\"  " becomes "\"/opt/tavix/tavixim\"" in every command.
        r().CreateEXEAssociation(QStringLiteral("  /opt/tavix/tavixim\"  "), QStringLiteral("Tavix.Doc"),
                                 QStringLiteral("Tavix document"), QStringLiteral("tvx"), QString(), true, QString(), true,
                                 QStringLiteral("Make &new"), true, QString(), 0);
        const QString exe = QStringLiteral("\"/opt/tavix/tavixim\"");
        // Each key's default value (empty name) is expected under both roots: open, print with /p,
        // add with /a and a caption built from the extension, new with /n and the given caption,
        // and an icon entry ending in ",0".
        const QList<QPair<QString, QString>> expected = {
            {QStringLiteral(".tvx"), QStringLiteral("Tavix.Doc")},
            {QStringLiteral("Tavix.Doc"), QStringLiteral("Tavix document")},
            {QStringLiteral("Tavix.Doc\\shell\\open"), QStringLiteral("&Open")},
            {QStringLiteral("Tavix.Doc\\shell\\open\\command"), exe + QStringLiteral(" \"%1\"")},
            {QStringLiteral("Tavix.Doc\\shell\\print"), QStringLiteral("&Print")},
            {QStringLiteral("Tavix.Doc\\shell\\print\\command"), exe + QStringLiteral(" /p \"%1\"")},
            {QStringLiteral("Tavix.Doc\\shell\\add"), QStringLiteral("&Install tvx")},
            {QStringLiteral("Tavix.Doc\\shell\\add\\command"), exe + QStringLiteral(" /a \"%1\"")},
            {QStringLiteral("Tavix.Doc\\shell\\new"), QStringLiteral("Make &new")},
            {QStringLiteral("Tavix.Doc\\shell\\new\\command"), exe + QStringLiteral(" /n \"%1\"")},
            {QStringLiteral("Tavix.Doc\\DefaultIcon"), exe + QStringLiteral(",0")},
        };
        for (const auto &[path, text] : expected) {
            for (const auto &[root, prefix] : {qMakePair(quint32(reg::ClassesRoot), QString()),
                                               qMakePair(quint32(reg::LocalMachine), QStringLiteral("SOFTWARE\\Classes\\"))}) {
                const RegValue v = stored(*store_, root, prefix + path, QString());
                QCOMPARE(v.type, quint32(reg::Sz));
                // Every entry is stored as a Sz in Windows-1252 with one NUL, whichever root holds
                // it.
                QCOMPARE(v.data, platform::cp1252::encode(text) + QByteArray(1, '\0'));
            }
        }
        QStringList verbs;
        store_->subKeyNames(reg::ClassesRoot, QStringLiteral("Tavix.Doc\\shell"), &verbs);
        // Verb sub-keys are listed in the order they were written.
        QCOMPARE(verbs, (QStringList{QStringLiteral("open"), QStringLiteral("print"), QStringLiteral("add"), QStringLiteral("new")}));
        // The instance is left on the last key written, under the machine root.
        QCOMPARE(r().ClassKey(), quint32(reg::LocalMachine));
        QCOMPARE(r().SectionKey(), QStringLiteral("Tavix.Doc\\DefaultIcon"));
        QCOMPARE(r().ValueKey(), QString());
        QCOMPARE(r().ValueType(), quint32(reg::Sz));
    }

    void exeAssociationOptionalPartsOff()
    {
        // With only the required arguments plus a caption, only shell\open is created, and "&View"
        // replaces the "&Open" caption.
        r().CreateEXEAssociation(QStringLiteral("\"/opt/tavix/tavixim\""), QStringLiteral("Tavix.Doc"), QStringLiteral("Doc"),
                                 QStringLiteral("tvx"), QStringLiteral("&View"));
        for (const auto &[root, prefix] : {qMakePair(quint32(reg::ClassesRoot), QString()),
                                           qMakePair(quint32(reg::LocalMachine), QStringLiteral("SOFTWARE\\Classes\\"))}) {
            QStringList keys;
            store_->subKeyNames(root, prefix + QStringLiteral("Tavix.Doc"), &keys);
            // No icon or other sub-key is written when the optional parts are off.
            QCOMPARE(keys, QStringList{QStringLiteral("shell")});
            store_->subKeyNames(root, prefix + QStringLiteral("Tavix.Doc\\shell"), &keys);
            QCOMPARE(keys, QStringList{QStringLiteral("open")});
            QCOMPARE(stored(*store_, root, prefix + QStringLiteral("Tavix.Doc\\shell\\open"), QString()).data,
                     QByteArray("&View\0", 6));
            // A path already in quotes is kept as it is, then followed by a space and "%1" in
            // quotes: 26 bytes with the NUL.
            QCOMPARE(stored(*store_, root, prefix + QStringLiteral("Tavix.Doc\\shell\\open\\command"), QString()).data,
                     QByteArray("\"/opt/tavix/tavixim\" \"%1\"\0", 26));
        }
    }

    void additionalAssociations()
    {
        // Items are read in Name/Text/Command triples, here the verbs edit and view.
        const QStringList items = {QStringLiteral("edit"), QStringLiteral("&Edit"), QStringLiteral("ed \"%1\""),
                                   QStringLiteral("view"), QStringLiteral("&View"), QStringLiteral("vw %1")};
        // Before the class exists.
        const auto e = errorOf([&] { r().CreateAdditionalEXEAssociations(QStringLiteral("Tavix.Doc"), items); });
        QVERIFY(e.has_value());
        QCOMPARE(e->number(), cRegistry::ErrClassMissing);
        QCOMPARE(e->text(), QStringLiteral("Error - attempt to create additional associations before class defined."));
        // The failed call created no class key either.
        QCOMPARE(store_->openKey(reg::ClassesRoot, QStringLiteral("Tavix.Doc")), long(reg::FileNotFound));

        // After CreateEXEAssociation, which leaves the instance on the machine root.
        r().CreateEXEAssociation(QStringLiteral("/opt/tavix/tavixim"), QStringLiteral("Tavix.Doc"), QStringLiteral("Doc"),
                                 QStringLiteral("tvx"));
        // The class name matches without regard to case, and the call succeeds although the
        // previous call left the instance on the machine root.
        r().CreateAdditionalEXEAssociations(QStringLiteral("tavix.doc"), items);
        for (const auto &[root, prefix] : {qMakePair(quint32(reg::ClassesRoot), QString()),
                                           qMakePair(quint32(reg::LocalMachine), QStringLiteral("SOFTWARE\\Classes\\"))}) {
            QStringList verbs;
            store_->subKeyNames(root, prefix + QStringLiteral("Tavix.Doc\\shell"), &verbs);
            // New verbs are added after open under both roots.
            QCOMPARE(verbs, (QStringList{QStringLiteral("open"), QStringLiteral("edit"), QStringLiteral("view")}));
            QCOMPARE(stored(*store_, root, prefix + QStringLiteral("Tavix.Doc\\shell\\edit"), QString()).data, QByteArray("&Edit\0", 6));
            QCOMPARE(stored(*store_, root, prefix + QStringLiteral("Tavix.Doc\\shell\\edit\\command"), QString()).data,
                     QByteArray("ed \"%1\"\0", 8));
            // Commands are stored as given, with no executable path added.
            QCOMPARE(stored(*store_, root, prefix + QStringLiteral("Tavix.Doc\\shell\\view\\command"), QString()).data,
                     QByteArray("vw %1\0", 6));
        }
        // No items: nothing to do, no error.
        r().CreateAdditionalEXEAssociations(QStringLiteral("Tavix.Doc"), {});
    }

    void clientAutostartValue()
    {
        // The client's upkeep of its start-with-login value, with the store's autostart mirror.
        const QString name = QStringLiteral("Tavix IM AutoStart");
        // The desktop entry the store keeps in the autostart directory for this one value name.
        const QString entry = autostart_ + QStringLiteral("/tavix-im-autostart.desktop");
        // Sets the position the client uses, with the root and type as the raw numbers the client
        // passes.
        const auto position = [&] {
            r().ClassKey(0x80000001u);
            r().SectionKey(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
            r().ValueType(1);
            r().ValueKey(name);
        };
        position();
        QCOMPARE(r().Value().toText(), QString());   // absent: empty, no error
        QVERIFY(!QFileInfo::exists(entry));

        // Writing the value also writes the desktop entry, with an Exec line holding the value
        // text unchanged, quotes and inner space included.
        r().Value(RegistryValue(QStringLiteral("\"/opt/ta vix/tavixim\" /m")));
        QVERIFY(QFileInfo::exists(entry));
        QVERIFY(readAll(entry).contains(QStringLiteral("\nExec=\"/opt/ta vix/tavixim\" /m\n")));

        // A second instance on the same store reads back the value and its type, so the value is
        // kept in the store and not only in the entry file.
        cRegistry again(*store_, QStringLiteral("tavixim"));
        again.ClassKey(0x80000001u);
        again.SectionKey(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
        again.ValueType(1);
        again.ValueKey(name);
        QCOMPARE(again.Value(), RegistryValue(QStringLiteral("\"/opt/ta vix/tavixim\" /m")));
        QCOMPARE(again.ValueType(), 1u);

        position();
        // Deleting the value removes the entry file, and no other file is left in the autostart
        // directory.
        QVERIFY(r().DeleteValue());
        QVERIFY(!QFileInfo::exists(entry));
        QCOMPARE(r().Value().toText(), QString());
        QCOMPARE(QDir(autostart_).entryList(QDir::Files), QStringList());
    }
};

// The tests need no GUI, so the test runs under a QCoreApplication.
QTEST_GUILESS_MAIN(TestCRegistry)
#include "tst_cregistry.moc"
