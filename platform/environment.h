#pragma once
// The environment values the programs read, with their Linux fall-backs.
#include <QMap>
#include <QString>

namespace platform {

class Environment {
public:
    // Values in `overrides` win over the process environment (tests pass their own).
    explicit Environment(QMap<QString, QString> overrides = {});

    QString variable(const QString &name) const;  // empty when unset
    QString computerName() const;                 // COMPUTERNAME, else the host name
    QString userName() const;                     // USERNAME, else USER
    QString userProfile() const;                  // USERPROFILE, else HOME
    QString temp() const;                         // TEMP, else TMPDIR, else /tmp

    void set(const QString &name, const QString &value) { overrides_[name] = value; }

private:
    QMap<QString, QString> overrides_;
};

}  // namespace platform
