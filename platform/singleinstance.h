#pragma once
// One running copy per user and program name.
#include <QString>
#include <memory>

class QLockFile;

namespace platform {

class SingleInstance {
public:
    // lockFolder empty: the user's runtime folder. Tests pass their own folder.
    explicit SingleInstance(const QString &programName, const QString &lockFolder = QString());
    ~SingleInstance();
    // True when no other live copy holds the lock (a stale lock of a dead process is taken over);
    // the lock is then held until this object goes.
    bool tryLock();
    bool isLocked() const;

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace platform
