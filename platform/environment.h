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
    // The text with every %NAME% reference replaced by the variable's value (the four names above
    // with their fall-backs). An unset or empty name ("%%") stays as written with its percent
    // signs; a "%" without a partner stays as it is.
    QString expand(const QString &text) const;

    void set(const QString &name, const QString &value) { overrides_[name] = value; }

private:
    QMap<QString, QString> overrides_;
};

}  // namespace platform
