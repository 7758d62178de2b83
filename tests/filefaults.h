#pragma once
// File-system faults for tests: a full disk (the file size limit gives EFBIG exactly where a full
// device gives ENOSPC) and a file that its program cannot read (mode 0200 for an unprivileged user).
#include <QDirIterator>
#include <QFile>
#include <QString>

#include "tests/support/filelimits.h"

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filefaults {

// A full disk: writing past a given size fails (see filelimits.h).
using FileSizeLimit = filelimits::FileSizeLimit;

// While alive, this thread touches files as an unprivileged user, so that a file of mode 0200
// really cannot be read (root reads any file). As root the folder is handed to "nobody" and the
// thread's file-system user switched to it, which also drops root's file capabilities; as any
// other user nothing needs to change.
class UnprivilegedFiles {
public:
    static constexpr uid_t Nobody = 65534;

    explicit UnprivilegedFiles(const QString &folder)
    {
        if (::geteuid() != 0)
            return;
        bool owned = ::chown(QFile::encodeName(folder).constData(), Nobody, Nobody) == 0;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            owned = ::lchown(QFile::encodeName(it.next()).constData(), Nobody, Nobody) == 0 && owned;
        ::setfsgid(Nobody);
        ::setfsuid(Nobody);
        switched_ = true;
        ok_ = owned && ::setfsuid(uid_t(-1)) == Nobody;
    }
    ~UnprivilegedFiles()
    {
        if (switched_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    UnprivilegedFiles(const UnprivilegedFiles &) = delete;
    UnprivilegedFiles &operator=(const UnprivilegedFiles &) = delete;
    bool ok() const { return ok_; }

    // Write-only for its owner: the file exists, and its program cannot read it.
    static bool denyReading(const QString &path)
    {
        return ::chmod(QFile::encodeName(path).constData(), 0200) == 0;
    }

private:
    bool switched_ = false;
    bool ok_ = true;
};

}  // namespace filefaults
