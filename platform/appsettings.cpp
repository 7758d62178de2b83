#include "platform/appsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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

void AppSettings::save(const QString &app, const QString &section, const QString &key, const QString &value)
{
    // The file is rewritten only for a new value: a rewrite drops the comments the user put in it.
    if (QFileInfo::exists(file_) && get(app, section, key, QString()) == value
        && QSettings(file_, QSettings::IniFormat).contains(keyPath(app, section, key)))
        return;
    QDir().mkpath(QFileInfo(file_).absolutePath());
    QSettings s(file_, QSettings::IniFormat);
    s.setValue(keyPath(app, section, key), value);
    s.sync();
    if (s.status() != QSettings::NoError)
        qWarning("AppSettings: cannot write %s", qPrintable(file_));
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
