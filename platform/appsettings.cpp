#include "platform/appsettings.h"

#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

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

}  // namespace

AppSettings::AppSettings(const QString &file) : file_(file.isEmpty() ? defaultFile() : file) {}

bool AppSettings::save(const QString &app, const QString &section, const QString &key, const QString &value)
{
    // The file is rewritten only for a new value: a rewrite drops the comments the user put in it.
    if (QFileInfo::exists(file_) && get(app, section, key, QString()) == value
        && QSettings(file_, QSettings::IniFormat).contains(keyPath(app, section, key)))
        return true;
    auto fail = [&](const QString &why) {
        qWarning("AppSettings: cannot write %s: %s", qPrintable(file_), qPrintable(why));
        return false;
    };
    // QSettings saves through a buffered file whose failed last write still replaces the old file
    // (a full disk would leave it cut). So QSettings writes a scratch copy; the copy is read back
    // by a second reader (QSettings would answer from its cache), checked against the old keys
    // and the new value, and only then replaces the file through the whole-file writer.
    QTemporaryDir scratch;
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
    QDir().mkpath(QFileInfo(file_).absolutePath());
    if (!textfile::writeBytes(file_, *bytes, &error))
        return fail(error);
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
