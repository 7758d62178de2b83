#pragma once
// One running copy per user and program name.
#include <QString>

namespace platform {

// The lock is the kernel's lock on a file in the runtime folder, held through an open descriptor:
// it goes with the process however that ends, so nothing a crash leaves behind (an empty file, a
// file of an earlier version) keeps a later copy from starting.
class SingleInstance {
public:
    // lockFolder empty: the user's runtime folder. Tests pass their own folder.
    explicit SingleInstance(const QString &programName, const QString &lockFolder = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;
    // True when no other live copy holds the lock; the lock is then held until this object goes.
    bool tryLock();
    bool isLocked() const;

private:
    QString path_;
    int fd_ = -1;   // open and locked while held
};

}  // namespace platform
