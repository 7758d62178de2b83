#pragma once
// The client's registry class: an instance holds a current position (root key, key path, value
// name, value type, default value and, optionally, another computer) set through its properties,
// and its operations act on that position. It works over the platform's registry store.
#include "platform/environment.h"
#include "platform/registrystore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <variant>

// A value as the class reads and writes it: empty, a text, a 16-bit or 32-bit whole number, or an
// array of bytes. A plain int converts to the 32-bit kind, a short to the 16-bit kind.
class RegistryValue {
public:
    enum Kind { Empty, Text, Integer, Long, Bytes };   // Integer: 16 bits, Long: 32 bits

    RegistryValue() = default;
    RegistryValue(const QString &s) : v_(s) {}
    RegistryValue(const char *s) : v_(QString::fromUtf8(s)) {}
    RegistryValue(qint16 n) : v_(n) {}
    RegistryValue(qint32 n) : v_(n) {}
    RegistryValue(const QByteArray &b) : v_(b) {}

    Kind kind() const { return Kind(v_.index()); }
    bool isEmpty() const { return kind() == Empty; }
    bool isText() const { return kind() == Text; }
    bool isNumber() const { return kind() == Integer || kind() == Long; }
    bool isBytes() const { return kind() == Bytes; }

    // The value as text: empty "", a number in decimal, bytes one Windows-1252 character each.
    QString toText() const;
    // A number as a 32-bit whole number (16 bits sign-extended); 0 for the other kinds.
    qint32 toNumber() const;
    // The bytes of a byte array; empty for the other kinds.
    QByteArray toBytes() const;

    bool operator==(const RegistryValue &o) const = default;

private:
    std::variant<std::monostate, QString, qint16, qint32, QByteArray> v_;
};

// An error raised by cRegistry: its number (as the unsigned 32-bit pattern, 0x800469A9 and so on),
// its source ("<program>.cRegistry", or empty) and its text.
class RegistryError : public std::exception {
public:
    RegistryError(quint32 number, QString source, QString text);
    quint32 number() const { return number_; }
    QString source() const { return source_; }
    QString text() const { return text_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    quint32 number_;
    QString source_, text_;
    QByteArray what_;
};

// Texts numbered from 1 to their count, as the enumerations hand them over.
class TextArray {
public:
    int count() const { return int(items_.size()); }
    int LBound() const { return 1; }
    int UBound() const { return count(); }
    // Item i, 1 <= i <= count(); throws std::out_of_range outside.
    const QString &operator[](int i) const;
    const QStringList &toList() const { return items_; }
    void clear() { items_.clear(); }
    void append(const QString &s) { items_.append(s); }

private:
    QStringList items_;
};

class cRegistry {
public:
    // Root keys by their predefined handle values.
    static constexpr quint32 HKEY_CLASSES_ROOT = platform::reg::ClassesRoot;
    static constexpr quint32 HKEY_CURRENT_USER = platform::reg::CurrentUser;
    static constexpr quint32 HKEY_LOCAL_MACHINE = platform::reg::LocalMachine;

    // Error numbers: 26001, and the object-error base 0x80040000 + 1048 + 26001/26002/26004/26005.
    static constexpr quint32 ErrFailed = 26001;
    static constexpr quint32 ErrSetRefused = 0x80040000u + 1048 + 26001;        // 0x800469A9
    static constexpr quint32 ErrEnumerate = 0x80040000u + 1048 + 26002;         // 0x800469AA
    static constexpr quint32 ErrParameterList = 0x80040000u + 1048 + 26004;     // 0x800469AC
    static constexpr quint32 ErrClassMissing = 0x80040000u + 1048 + 26005;      // 0x800469AD

    // programName: the program's executable name (a final ".exe" is dropped); empty = this
    // process's executable. env: where %NAME% references are looked up.
    explicit cRegistry(platform::RegistryStore &store, const QString &programName = QString(),
                       platform::Environment env = platform::Environment());

    // Another computer whose registry Value reads and writes; empty = this computer. A name gets a
    // leading "\\" when it lacks one; a name shorter than three characters stores an empty text.
    QString Machine() const { return machine_; }
    void Machine(const QString &sMachine);

    bool KeyExists() const;   // SectionKey under ClassKey can be opened
    bool CreateKey();         // true; raises on failure
    bool DeleteKey();         // true; raises on failure
    bool DeleteValue();       // true; raises on failure

    // Reads ValueKey; gives Default when the computer, key or value cannot be read, otherwise sets
    // ValueType to the type found.
    RegistryValue Value();
    // Writes ValueKey by ValueType; raises on failure.
    void Value(const RegistryValue &vValue);

    // Names of SectionKey's values / sub-keys, numbered from 1. Always true; an unreadable key
    // gives a count of 0.
    bool EnumerateValues(TextArray &sKeyNames, qint32 &iKeyCount);
    bool EnumerateSections(TextArray &sSect, qint32 &iSectCount);

    // Registers the file extension sAssociation with the class sClassName and its shell commands,
    // under both HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
    void CreateEXEAssociation(const QString &sExePath, const QString &sClassName, const QString &sClassDescription,
                              const QString &sAssociation, const QString &sOpenMenuText = QString(),
                              bool bSupportPrint = false, const QString &sPrintMenuText = QString(),
                              bool bSupportNew = false, const QString &sNewMenuText = QString(),
                              bool bSupportInstall = false, const QString &sInstallMenuText = QString(),
                              qint32 lDefaultIconIndex = -1);
    // vItems: triples of name, menu text, command.
    void CreateAdditionalEXEAssociations(const QString &sClassName, const QStringList &vItems);

    quint32 ValueType() const { return valueType_; }
    void ValueType(quint32 eValueType) { valueType_ = eValueType; }
    quint32 ClassKey() const { return classKey_; }
    void ClassKey(quint32 eKey) { classKey_ = eKey; }
    QString SectionKey() const { return sectionKey_; }
    void SectionKey(const QString &sSectionKey) { sectionKey_ = sSectionKey; }
    QString ValueKey() const { return valueKey_; }
    void ValueKey(const QString &sValueKey) { valueKey_ = sValueKey; }
    RegistryValue Default() const { return default_; }
    void Default(const RegistryValue &vDefault) { default_ = vDefault; }

    // Sets the five properties, then reads Value.
    RegistryValue ValueEx(quint32 ClassKey, const QString &SectionKey, const QString &ValueKey, quint32 ValueType,
                          const RegistryValue &Default);
    // Sets the five properties, then writes NewValue; for a string type and an empty NewValue the
    // Default is written instead.
    void ValueEx(quint32 ClassKey, const QString &SectionKey, const QString &ValueKey, quint32 ValueType,
                 const RegistryValue &Default, const RegistryValue &NewValue);

    // "<program>.cRegistry", the source of the errors raised.
    QString source() const { return source_; }

private:
    platform::RegistryStore &store_;
    platform::Environment env_;
    QString source_;

    QString machine_;
    quint32 classKey_ = 0;
    QString sectionKey_;
    QString valueKey_;
    quint32 valueType_ = 0;
    RegistryValue default_;

    void WriteClassesValue(const QString &v);
    static qint32 ReverseLongBytes(qint32 n);
    QString ExpandEnvironmentText(const QString &text) const;

    [[noreturn]] void raise(quint32 number, const QString &text) const;
    QString rootText() const;
    QString setValueText(const RegistryValue &v) const;
};
