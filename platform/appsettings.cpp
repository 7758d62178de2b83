#include "platform/appsettings.h"

#include "platform/textfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// One store for every program of the suite, as they read each other's settings.
QString defaultFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder + QStringLiteral("/tavix/appsettings.ini");
}

QString keyPath(const QString &app, const QString &section, const QString &key)
{
    return app + u'/' + section + u'/' + key;
}

// An exclusive lock on a folder, held while this object lives. The system lets it go when the
// process ends in any way, a kill included, so a crashed save never leaves it taken (a lock file
// cut off before its owner was written in it would, until it counted as stale).
class FolderLock {
public:
    explicit FolderLock(const QString &folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    // False when the folder cannot be opened, or another holder keeps it past the time given.
    bool tryLock(int milliseconds)
    {
        if (fd_ < 0)
            return false;
        const QDeadlineTimer deadline(milliseconds);
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return true;
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
    }
    bool opened() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A save's scratch folder lies beside the file (the same user's folder, the same disk, so that the
// finished copy replaces the file by a rename) under a name only these saves use.
QString scratchPrefix(const QString &file)
{
    return QFileInfo(file).fileName() + QStringLiteral(".save-");
}

// Removes the scratch folders that saves cut off by a crash left beside the file. Called only while
// the save lock is held, so no save under way owns one of them.
void removeLeftovers(const QString &file)
{
    const QFileInfo info(file);
    QDir folder(info.absolutePath());
    const QStringList names =
        folder.entryList({scratchPrefix(file) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        QDir(folder.filePath(name)).removeRecursively();
}

// Earlier saves worked in a scratch folder "<program>-XXXXXX" of the temporary folder, which a
// crash left there. One is removed only when it is this user's and holds nothing but what such a
// save made there (its copies, QSettings' lock, QSaveFile's temporaries), and its lock, if any, is
// no live process's: another user's folder or another program's is never touched.
void removeEarlierLeftovers()
{
    const QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        return;
    QDir temp(QDir::tempPath());
    static const QRegularExpression scratchName(QStringLiteral("^%1-[A-Za-z0-9]{6}$"));
    static const QRegularExpression content(QStringLiteral("^(new|check)\\.ini(\\.lock|\\.[A-Za-z0-9]{6})?$"));
    const QRegularExpression nameOf(scratchName.pattern().arg(QRegularExpression::escape(program)));
    for (const QFileInfo &entry : temp.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!nameOf.match(entry.fileName()).hasMatch() || entry.isSymLink() || entry.ownerId() != ::geteuid())
            continue;
        QDir dir(entry.filePath());
        const QFileInfoList files = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        bool ours = true;
        for (const QFileInfo &f : files)
            ours = ours && f.isFile() && !f.isSymLink() && content.match(f.fileName()).hasMatch();
        if (!ours)
            continue;
        if (dir.exists(QStringLiteral("new.ini.lock"))) {
            // A lock of a live save cannot be taken; a stale one is taken over (and released).
            QLockFile lock(dir.filePath(QStringLiteral("new.ini.lock")));
            if (!lock.tryLock(0))
                continue;
        }
        dir.removeRecursively();
    }
}

}  // namespace

AppSettings::AppSettings(const QString &file) : file_(file.isEmpty() ? defaultFile() : file) {}

bool AppSettings::save(const QString &app, const QString &section, const QString &key, const QString &value)
{
    auto fail = [&](const QString &why) {
        qWarning("AppSettings: cannot write %s: %s", qPrintable(file_), qPrintable(why));
        return false;
    };
    // Saves of the file take turns by a lock on its folder; the one that holds it first removes
    // what saves cut off by a crash left behind.
    const QString folder = QFileInfo(file_).absolutePath();
    QDir().mkpath(folder);
    FolderLock lock(folder);
    const bool locked = lock.tryLock(10000);
    if (locked) {
        removeLeftovers(file_);
        removeEarlierLeftovers();
    }

    // The file is rewritten only for a new value: a rewrite drops the comments the user put in it.
    if (QFileInfo::exists(file_) && get(app, section, key, QString()) == value
        && QSettings(file_, QSettings::IniFormat).contains(keyPath(app, section, key)))
        return true;
    if (!locked)
        return fail(lock.opened() ? QStringLiteral("another save of it is under way")
                                  : QStringLiteral("its folder cannot be opened"));
    // QSettings saves through a buffered file whose failed last write still replaces the old file
    // (a full disk would leave it cut). So QSettings writes a scratch copy; the copy is read back
    // by a second reader (QSettings would answer from its cache), checked against the old keys
    // and the new value, and only then renamed over the file.
    QTemporaryDir scratch(file_ + QStringLiteral(".save-XXXXXX"));
    if (!scratch.isValid())
        return fail(scratch.errorString());
    const QString copy = scratch.filePath(QStringLiteral("new.ini"));
    const QString check = scratch.filePath(QStringLiteral("check.ini"));
    QString error;
    QMap<QString, QVariant> expected;
    if (QFileInfo::exists(file_)) {
        const std::optional<QByteArray> old = textfile::readBytes(file_);
        if (!old)
            return fail(QStringLiteral("it cannot be read"));
        if (!textfile::writeBytes(copy, *old, &error))
            return fail(error);
        const QSettings before(file_, QSettings::IniFormat);
        for (const QString &k : before.allKeys())
            expected.insert(k, before.value(k));
    }
    expected.insert(keyPath(app, section, key), value);
    {
        QSettings s(copy, QSettings::IniFormat);
        s.setValue(keyPath(app, section, key), value);
        s.sync();
        if (s.status() != QSettings::NoError)
            return fail(QStringLiteral("the new settings cannot be written"));
    }
    const std::optional<QByteArray> bytes = textfile::readBytes(copy);
    if (!bytes || !textfile::writeBytes(check, *bytes, &error))
        return fail(bytes ? error : QStringLiteral("the new settings cannot be read back"));
    const QSettings written(check, QSettings::IniFormat);
    QMap<QString, QVariant> found;
    for (const QString &k : written.allKeys())
        found.insert(k, written.value(k));
    if (found != expected)
        return fail(QStringLiteral("the new settings were not written whole"));
    // The checked copy, written and synced whole, takes the file's place in one step, with the
    // file's permissions. A file that is a link is replaced where it points, by the whole-file
    // writer (its temporary file then lies beside the link's target).
    const QFileInfo target(file_);
    if (target.isSymLink()) {
        if (!textfile::writeBytes(file_, *bytes, &error))
            return fail(error);
        return true;
    }
    if (target.exists())
        QFile::setPermissions(check, target.permissions());
    if (::rename(QFile::encodeName(check).constData(), QFile::encodeName(file_).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

QString AppSettings::get(const QString &app, const QString &section, const QString &key,
                         const QString &defaultValue) const
{
    QSettings s(file_, QSettings::IniFormat);
    const QVariant v = s.value(keyPath(app, section, key));
    if (!v.isValid())
        return defaultValue;
    // A hand-edited value with an unquoted comma reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u", ");
    return v.toString();
}

}  // namespace platform
