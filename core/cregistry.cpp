/*
 * Implements a registry helper over a platform::RegistryStore. The instance keeps a current root,
 * section, value name, value type and default, set by the properties or by ValueEx, and Value()
 * reads or writes through that state. Reads fall back to the default on any store failure and
 * convert the stored bytes by type. Writes choose the stored type from valueType_ and raise
 * RegistryError on failure. The association helpers write a file type's class and shell verbs
 * under HKEY_CLASSES_ROOT and under HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
 */
#include "core/cregistry.h"

#include "platform/codec.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtEndian>

#include <stdexcept>

namespace reg = platform::reg;

// ---- RegistryValue ------------------------------------------------------------------------------

QString RegistryValue::toText() const
{
    // Bytes are read as single-byte cp1252 text, one character per byte.
    switch (kind()) {
    case Empty: return QString();
    case Text: return std::get<QString>(v_);
    case Integer: return QString::number(std::get<qint16>(v_));
    case Long: return QString::number(std::get<qint32>(v_));
    case Bytes: return platform::cp1252::decode(std::get<QByteArray>(v_));
    }
    return QString();
}

qint32 RegistryValue::toNumber() const
{
    // Only the two number kinds give a number: text such as "12" gives 0.
    if (kind() == Integer)
        return std::get<qint16>(v_);
    if (kind() == Long)
        return std::get<qint32>(v_);
    return 0;
}

QByteArray RegistryValue::toBytes() const
{
    return kind() == Bytes ? std::get<QByteArray>(v_) : QByteArray();
}

// ---- RegistryError, TextArray ---------------------------------------------------------------------

RegistryError::RegistryError(quint32 number, QString source, QString text)
    : number_(number), source_(std::move(source)), text_(std::move(text))
{
    // what() must return a byte string that lasts, so the UTF-8 form is kept in the object. An
    // empty text gives the generic message with the number.
    what_ = (text_.isEmpty() ? QStringLiteral("Registry error %1").arg(number_) : text_).toUtf8();
}

const QString &TextArray::operator[](int i) const
{
    // Indexes are 1-based: 1..count() map to items 0..count()-1, and 0 or anything past count()
    // throws.
    if (i < 1 || i > count())
        throw std::out_of_range("TextArray index out of range");
    return items_.at(i - 1);
}

// ---- cRegistry ----------------------------------------------------------------------------------

namespace {

QString programBaseName(QString name)
{
    // An empty name falls back to the running executable's file name, when an application object
    // exists.
    if (name.isEmpty() && QCoreApplication::instance())
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // ".exe" is cut ignoring case, so "Tool.EXE" gives the source "Tool.cRegistry".
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// A text value's characters: the data without their final NUL. Data that lack the NUL keep every
// character rather than lose their last one.
QString textData(const QByteArray &data)
{
    // Example: the bytes 'a','b',NUL give "ab", and so do 'a','b' alone.
    return platform::cp1252::decode(data.endsWith('\0') ? data.left(data.size() - 1) : data);
}

// The first four bytes as a little-endian number; shorter data are padded with zeros.
qint32 dwordData(const QByteArray &data)
{
    // Example: the two bytes 0x34, 0x12 give 0x1234; any bytes past the fourth are ignored.
    uchar b[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < data.size(); ++i)
        b[i] = uchar(data.at(i));
    return qFromLittleEndian<qint32>(b);
}

}  // namespace

cRegistry::cRegistry(platform::RegistryStore &store, const QString &programName, platform::Environment env)
    : store_(store), env_(std::move(env)), source_(programBaseName(programName) + QStringLiteral(".cRegistry"))
{
}

void cRegistry::raise(quint32 number, const QString &text) const
{
    throw RegistryError(number, source_, text);
}

QString cRegistry::rootText() const
{
    // The cast to qint32 makes roots with the top bit set print as negative numbers in the error
    // texts.
    return QString::number(qint32(classKey_));
}

QString cRegistry::setValueText(const RegistryValue &v) const
{
    return QStringLiteral("Failed to set registry value Key: '") + rootText() + QStringLiteral("',Section: '")
           + sectionKey_ + QStringLiteral("',Key: '") + valueKey_ + QStringLiteral("' to value: '") + v.toText()
           + QStringLiteral("'");
}

void cRegistry::Machine(const QString &sMachine)
{
    // Names shorter than 3 characters mean the local computer; longer ones get the leading double
    // backslash exactly once.
    if (sMachine.size() < 3)
        machine_.clear();
    else if (sMachine.startsWith(QStringLiteral("\\\\")))
        machine_ = sMachine;
    else
        machine_ = QStringLiteral("\\\\") + sMachine;
}

bool cRegistry::KeyExists() const
{
    // Any open result other than Success counts as a missing key.
    return store_.openKey(classKey_, sectionKey_) == reg::Success;
}

bool cRegistry::CreateKey()
{
    if (store_.createKey(classKey_, sectionKey_) != reg::Success)
        raise(ErrFailed, QStringLiteral("Failed to create registry Key: '") + sectionKey_);
    return true;
}

bool cRegistry::DeleteKey()
{
    if (store_.deleteKey(classKey_, sectionKey_) != reg::Success)
        raise(ErrFailed, QStringLiteral("Failed to delete registry Key: '") + rootText() + QStringLiteral("',Section: '")
                                 + sectionKey_);
    return true;
}

bool cRegistry::DeleteValue()
{
    // Opening first gives a missing key its own error before the delete is tried.
    if (store_.openKey(classKey_, sectionKey_) != reg::Success)
        raise(ErrFailed, QStringLiteral("Failed to open key '") + rootText() + QStringLiteral("',Section: '")
                                 + sectionKey_ + QStringLiteral("' for delete access"));
    if (store_.deleteValue(classKey_, sectionKey_, valueKey_) != reg::Success)
        raise(ErrFailed, QStringLiteral("Failed to delete registry Key: '") + rootText() + QStringLiteral("',Section: '")
                                 + sectionKey_ + QStringLiteral("',Key: '") + valueKey_);
    return true;
}

RegistryValue cRegistry::Value()
{
    // Failing to connect, open or query all return default_. valueType_ changes only after a
    // successful query, so a later write uses the type that was read.
    if (!machine_.isEmpty() && store_.connect(machine_, classKey_) != reg::Success)
        return default_;
    if (store_.openKey(classKey_, sectionKey_) != reg::Success)
        return default_;
    platform::RegValue v;
    if (store_.queryValue(classKey_, sectionKey_, valueKey_, &v) != reg::Success)
        return default_;

    valueType_ = v.type;
    switch (v.type) {
    case reg::Sz:
    case reg::MultiSz:   // the NULs between the strings stay
        return textData(v.data);
    case reg::ExpandSz:
        // Expanded through the environment at read time, so the caller gets the expanded text.
        return ExpandEnvironmentText(textData(v.data));
    case reg::Dword:
        return dwordData(v.data);
    case reg::DwordBigEndian:
        // Big-endian data are read as little-endian and then byte-swapped.
        return ReverseLongBytes(dwordData(v.data));
    default:
        // Any other type comes back as its raw bytes.
        return v.data;
    }
}

void cRegistry::Value(const RegistryValue &vValue)
{
    // Another computer's registry is never reachable through the store. The write then ends with
    // the error of a key that cannot be opened, at once and without a retry.
    if (!machine_.isEmpty() && store_.connect(machine_, classKey_) != reg::Success)
        raise(ErrFailed, setValueText(vValue));
    // The section key is created before the write, so writing into a new section does not fail on
    // a missing key.
    if (store_.createKey(classKey_, sectionKey_) != reg::Success)
        raise(ErrFailed, setValueText(vValue));

    platform::RegValue out;
    // The stored type follows valueType_, set by ValueEx or by the last read, not the kind of
    // vValue.
    switch (valueType_) {
    case reg::Sz:
    case reg::ExpandSz: {
        // Expandable when a "%" is followed, from the second character after it on, by another.
        const QString text = vValue.toText();
        const qsizetype first = text.indexOf(QLatin1Char('%'));
        // Example: in "%PATH%" the second "%" is at 5, at or past first + 2 = 2, so the text is
        // stored as ExpandSz; "%%" is stored as Sz.
        const bool expandable = first >= 0 && text.indexOf(QLatin1Char('%'), first + 2) >= 0;
        out.type = expandable ? reg::ExpandSz : reg::Sz;
        // The trailing NUL added here is the one textData strips on reading.
        out.data = platform::cp1252::encode(text) + QByteArray(1, '\0');
        break;
    }
    case reg::Binary:
        if (!vValue.isBytes())
            throw RegistryError(ErrFailed, QString(), QString());   // the one error without text or source
        out.type = reg::Binary;
        out.data = vValue.toBytes();
        break;
    case reg::Dword:
    case reg::DwordBigEndian: {
        if (!vValue.isNumber())
            return;   // nothing written, nothing raised
        out.type = reg::Dword;   // also for the big-endian type: stored in the usual order
        out.data.resize(4);
        // The number goes into 4 bytes, little-endian. A 16-bit Integer is widened by toNumber
        // first.
        qToLittleEndian<qint32>(vValue.toNumber(), out.data.data());
        break;
    }
    default:
        // Types other than text, binary and numbers are refused before anything is written.
        raise(ErrSetRefused, setValueText(vValue));
    }
    if (store_.setValue(classKey_, sectionKey_, valueKey_, out) != reg::Success)
        raise(ErrSetRefused, setValueText(vValue));
}

bool cRegistry::EnumerateValues(TextArray &sKeyNames, qint32 &iKeyCount)
{
    // Both outputs are reset first. True comes back even when the key cannot be listed, and the
    // outputs are then left empty.
    sKeyNames.clear();
    iKeyCount = 0;
    QStringList names;
    if (store_.valueNames(classKey_, sectionKey_, &names) == reg::Success) {
        for (const QString &n : names) {
            sKeyNames.append(n);
            ++iKeyCount;
        }
    }
    return true;
}

bool cRegistry::EnumerateSections(TextArray &sSect, qint32 &iSectCount)
{
    sSect.clear();
    iSectCount = 0;
    // A RegistryError passes through unchanged; any other standard exception from the store
    // becomes ErrEnumerate with its message.
    try {
        QStringList names;
        if (store_.subKeyNames(classKey_, sectionKey_, &names) == reg::Success) {
            for (const QString &n : names) {
                // A name is taken up to its first NUL, as a fixed name buffer would give it.
                const qsizetype nul = n.indexOf(QChar(0));
                sSect.append(nul < 0 ? n : n.left(nul));
                ++iSectCount;
            }
        }
    } catch (const RegistryError &) {
        throw;
    } catch (const std::exception &e) {
        raise(ErrEnumerate, QString::fromLocal8Bit(e.what()));
    }
    return true;
}

void cRegistry::WriteClassesValue(const QString &v)
{
    // The value is written under HKEY_CLASSES_ROOT and then at the same path under
    // HKEY_LOCAL_MACHINE\SOFTWARE\Classes. A raise in the first write leaves the second one
    // undone.
    classKey_ = HKEY_CLASSES_ROOT;
    Value(v);
    const QString section = sectionKey_;
    classKey_ = HKEY_LOCAL_MACHINE;
    sectionKey_ = QStringLiteral("SOFTWARE\\Classes\\") + section;
    Value(v);
    sectionKey_ = section;   // the root stays HKEY_LOCAL_MACHINE
}

void cRegistry::CreateEXEAssociation(const QString &sExePath, const QString &sClassName,
                                     const QString &sClassDescription, const QString &sAssociation,
                                     const QString &sOpenMenuText, bool bSupportPrint, const QString &sPrintMenuText,
                                     bool bSupportNew, const QString &sNewMenuText, bool bSupportInstall,
                                     const QString &sInstallMenuText, qint32 lDefaultIconIndex)
{
    // The path is wrapped in double quotes, adding only the ones missing: app.exe becomes
    // "app.exe".
    QString exe = sExePath.trimmed();
    if (!exe.startsWith(QLatin1Char('"')))
        exe.prepend(QLatin1Char('"'));
    if (!exe.endsWith(QLatin1Char('"')))
        exe.append(QLatin1Char('"'));
    // "%1", quotes included, goes as it is into each command value.
    const QString quotedArg = QStringLiteral("\"%1\"");

    // Each write uses text type and an empty value name, so it sets the key's default value.
    const auto write = [this](const QString &section, const QString &v) {
        valueType_ = reg::Sz;
        valueKey_.clear();
        sectionKey_ = section;
        WriteClassesValue(v);
    };
    const QString shell = sClassName + QStringLiteral("\\shell\\");

    // Example: association "abc" and class "X.File" write ".abc" = "X.File", then "X.File" = the
    // description.
    write(QStringLiteral(".") + sAssociation, sClassName);
    write(sClassName, sClassDescription);
    write(shell + QStringLiteral("open"), sOpenMenuText.isEmpty() ? QStringLiteral("&Open") : sOpenMenuText);
    write(shell + QStringLiteral("open\\command"), exe + QLatin1Char(' ') + quotedArg);
    if (bSupportPrint) {
        write(shell + QStringLiteral("print"), sPrintMenuText.isEmpty() ? QStringLiteral("&Print") : sPrintMenuText);
        write(shell + QStringLiteral("print\\command"), exe + QStringLiteral(" /p ") + quotedArg);
    }
    if (bSupportInstall) {
        write(shell + QStringLiteral("add"),
              sInstallMenuText.isEmpty() ? QStringLiteral("&Install ") + sAssociation : sInstallMenuText);
        write(shell + QStringLiteral("add\\command"), exe + QStringLiteral(" /a ") + quotedArg);
    }
    if (bSupportNew) {
        write(shell + QStringLiteral("new"), sNewMenuText.isEmpty() ? QStringLiteral("&New") : sNewMenuText);
        write(shell + QStringLiteral("new\\command"), exe + QStringLiteral(" /n ") + quotedArg);
    }
    // A negative index writes no DefaultIcon; 0 and up write the quoted path, a comma and the
    // index.
    if (lDefaultIconIndex > -1)
        write(sClassName + QStringLiteral("\\DefaultIcon"), exe + QLatin1Char(',') + QString::number(lDefaultIconIndex));
}

void cRegistry::CreateAdditionalEXEAssociations(const QString &sClassName, const QStringList &vItems)
{
    // Items come in triples of verb, menu text and command. A count not divisible by three is
    // refused before anything is written.
    if (vItems.size() % 3 != 0)
        raise(ErrParameterList,
              QStringLiteral("Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command"));
    // The class is looked for where CreateEXEAssociation defines it, whatever root the instance
    // was left on.
    classKey_ = HKEY_CLASSES_ROOT;
    sectionKey_ = sClassName;
    if (!KeyExists())
        raise(ErrClassMissing, QStringLiteral("Error - attempt to create additional associations before class defined."));
    // The bound i + 2 < size keeps each triple whole.
    for (qsizetype i = 0; i + 2 < vItems.size(); i += 3) {
        const QString key = sClassName + QStringLiteral("\\shell\\") + vItems.at(i);
        valueType_ = reg::Sz;
        valueKey_.clear();
        sectionKey_ = key;
        WriteClassesValue(vItems.at(i + 1));
        sectionKey_ = key + QStringLiteral("\\command");
        WriteClassesValue(vItems.at(i + 2));
    }
}

RegistryValue cRegistry::ValueEx(quint32 eKey, const QString &sSectionKey, const QString &sValueKey,
                                 quint32 eValueType, const RegistryValue &vDefault)
{
    // Every call overwrites the whole current state, which stays set for later Value calls.
    classKey_ = eKey;
    sectionKey_ = sSectionKey;
    valueKey_ = sValueKey;
    valueType_ = eValueType;
    default_ = vDefault;
    return Value();
}

void cRegistry::ValueEx(quint32 eKey, const QString &sSectionKey, const QString &sValueKey, quint32 eValueType,
                        const RegistryValue &vDefault, const RegistryValue &NewValue)
{
    classKey_ = eKey;
    sectionKey_ = sSectionKey;
    valueKey_ = sValueKey;
    valueType_ = eValueType;
    default_ = vDefault;
    // An empty text for a string type writes default_ instead; every other case writes NewValue as
    // given.
    if (valueType_ == reg::Sz && NewValue.toText().isEmpty())
        Value(default_);
    else
        Value(NewValue);
}

qint32 cRegistry::ReverseLongBytes(qint32 n)
{
    // Reverses the four bytes: 0x11223344 becomes 0x44332211.
    return qbswap(n);
}

QString cRegistry::ExpandEnvironmentText(const QString &text) const
{
    return env_.expand(text);
}
