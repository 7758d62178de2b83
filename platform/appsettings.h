#pragma once
// Per-user application settings (application, section, key) -> text.
#include <QString>

namespace platform {

class AppSettings {
public:
    // file empty: the user's configuration folder. Tests pass their own file.
    explicit AppSettings(const QString &file = QString());
    // False when the file could not be written; it then holds what it held.
    bool save(const QString &app, const QString &section, const QString &key, const QString &value);
    QString get(const QString &app, const QString &section, const QString &key,
                const QString &defaultValue = QString()) const;
    QString file() const { return file_; }

private:
    QString file_;
};

}  // namespace platform
