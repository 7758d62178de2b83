#pragma once
// A per-user store of keys and typed values under predefined roots, standing in for the system
// registry. Values of the current user's Run key are mirrored to XDG autostart entries, so a
// start-with-login value really starts the program at login.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

namespace reg {
enum Root : quint32 {
    ClassesRoot = 0x80000000u, CurrentUser = 0x80000001u, LocalMachine = 0x80000002u,
    Users = 0x80000003u, PerformanceData = 0x80000004u, CurrentConfig = 0x80000005u, DynData = 0x80000006u,
};
enum Type : quint32 { None = 0, Sz = 1, ExpandSz = 2, Binary = 3, Dword = 4, DwordBigEndian = 5,
                      Link = 6, MultiSz = 7 };
// Result codes, as the registry functions give them.
enum Status : long { Success = 0, FileNotFound = 2, AccessDenied = 5, InvalidParameter = 87,
                     MoreData = 234, NoMoreItems = 259, BadNetPath = 53 };
inline const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}  // namespace reg

struct RegValue {
    quint32 type = reg::None;
    QByteArray data;   // raw bytes as stored (texts: Windows-1252 characters and a final NUL)
};

class RegistryStore {
public:
    virtual ~RegistryStore() = default;
    // Key paths use "\" between parts and compare ignoring letter case. A path under a root that is
    // not predefined gives InvalidParameter.
    virtual long openKey(quint32 root, const QString &path) const = 0;       // Success or FileNotFound
    virtual long createKey(quint32 root, const QString &path) = 0;           // creates parents too
    virtual long deleteKey(quint32 root, const QString &path) = 0;           // fails while it has sub-keys
    virtual long queryValue(quint32 root, const QString &path, const QString &name, RegValue *out) const = 0;
    virtual long setValue(quint32 root, const QString &path, const QString &name, const RegValue &v) = 0;
    virtual long deleteValue(quint32 root, const QString &path, const QString &name) = 0;
    // Names in the order they were created.
    virtual long valueNames(quint32 root, const QString &path, QStringList *out) const = 0;
    virtual long subKeyNames(quint32 root, const QString &path, QStringList *out) const = 0;
    // Another computer's registry: never reachable here (BadNetPath).
    virtual long connect(const QString &machine, quint32 root) const { (void)machine; (void)root; return reg::BadNetPath; }
};

// The real store: one file per user (folder given, else the user's configuration folder), saved
// atomically on every change; plus the autostart mirror.
class FileRegistryStore : public RegistryStore {
public:
    // file: the store's file. autostartFolder: where Run values become .desktop entries
    // (empty: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart).
    explicit FileRegistryStore(const QString &file = QString(), const QString &autostartFolder = QString());
    // setValue needs an existing key (FileNotFound otherwise), as a value is written through an open
    // key. deleteKey of a key with sub-keys, or of a root, gives AccessDenied. When the file, or the
    // autostart entry of a Run value, cannot be written the change is undone and AccessDenied given. A file that cannot be parsed is moved aside
    // to <file>.bad and the store starts empty.
    long openKey(quint32 root, const QString &path) const override;
    long createKey(quint32 root, const QString &path) override;
    long deleteKey(quint32 root, const QString &path) override;
    long queryValue(quint32 root, const QString &path, const QString &name, RegValue *out) const override;
    long setValue(quint32 root, const QString &path, const QString &name, const RegValue &v) override;
    long deleteValue(quint32 root, const QString &path, const QString &name) override;
    long valueNames(quint32 root, const QString &path, QStringList *out) const override;
    long subKeyNames(quint32 root, const QString &path, QStringList *out) const override;

    QString file() const { return file_; }
    QString autostartFolder() const { return autostart_; }
    // The .desktop file that mirrors the Run value `name`.
    QString autostartEntryPath(const QString &name) const;
    // The Exec line for a command text in Windows command-line form ("path" /m), quoted per the
    // Desktop Entry rules.
    static QString execLine(const QString &commandText);

private:
    // The names of the values, or of the sub-keys, of a key, in creation order.
    long names(quint32 root, const QString &path, QStringList *out, bool subKeys) const;
    struct Impl;
    QString file_, autostart_;
    std::shared_ptr<Impl> d_;   // the key trees; copies of a store share them

    void refresh() const;       // rereads the file when it changed since this instance last saw it
    void load() const;          // builds the key trees from the bytes refresh() read
    bool save();
    // Brings the autostart entry of one Run value in line with the trees; false when it could not.
    bool mirror(quint32 root, const QString &path, const QString &name);
    // Makes a change already made to the trees lasting: first the autostart entries of the Run
    // values it touched, then the store's file. When either cannot be written, `undo` puts the
    // trees back, the entries follow them, and AccessDenied comes back.
    long commit(quint32 root, const QString &path, const QStringList &mirrored, const std::function<void()> &undo);
};

}  // namespace platform
