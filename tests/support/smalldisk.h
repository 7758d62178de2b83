#pragma once
// A small disk for tests: a tmpfs mounted on a folder (root only), that a test fills up to leave
// exactly the room it wants.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace filelimits {

// The bytes free to an unprivileged writer on the disk that holds `folder`; -1 when unknown.
inline qint64 freeBytes(const QString &folder)
{
    struct statvfs st {};
    return ::statvfs(QFile::encodeName(folder).constData(), &st) == 0 ? qint64(st.f_bavail) * qint64(st.f_bsize) : -1;
}

// A tmpfs of `size` (as mount takes it: "64k") mounted on `folder`, which must exist; unmounted
// (lazily, should a process still hold it) on destruction.
class SmallDisk {
public:
    SmallDisk(const QString &folder, const QString &size) : mountPoint_(QDir(folder).absolutePath())
    {
        const QByteArray options = "size=" + size.toLatin1() + ",mode=0755";
        mounted_ = ::mount("tavixtest", QFile::encodeName(mountPoint_).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return mounted_; }
    QString mountPoint() const { return mountPoint_; }

    // Takes every free byte with a filler file; true when the disk then refused a write.
    bool fill() const
    {
        const int fd = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray chunk(512, 'f');
        bool full = false;
        for (int i = 0; i < 100000 && !full; ++i)
            full = ::write(fd, chunk.constData(), size_t(chunk.size())) < 0 && errno == ENOSPC;
        // The partly filled last page is taken by single bytes.
        while (full && ::write(fd, "f", 1) == 1) {}
        ::close(fd);
        return full;
    }
    // Gives `bytes` of the filler back (whole pages of the disk: a tmpfs counts in pages).
    bool release(qint64 bytes) const
    {
        QFile f(filler());
        return f.size() >= bytes && f.resize(f.size() - bytes);
    }

private:
    QString filler() const { return mountPoint_ + QStringLiteral("/filler"); }
    QString mountPoint_;
    bool mounted_ = false;
};

// The folder made read-only by binding it onto itself and remounting the bind read-only (root
// only): root passes permission bits, not a read-only mount. Undone on destruction.
class ReadOnlyBind {
public:
    explicit ReadOnlyBind(const QString &folder) : folder_(QDir(folder).absolutePath())
    {
        const QByteArray f = QFile::encodeName(folder_);
        bound_ = ::mount(f.constData(), f.constData(), nullptr, MS_BIND, nullptr) == 0;
        ok_ = bound_ && ::mount(nullptr, f.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyBind()
    {
        if (bound_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    ReadOnlyBind(const ReadOnlyBind &) = delete;
    ReadOnlyBind &operator=(const ReadOnlyBind &) = delete;
    bool ok() const { return ok_; }

private:
    QString folder_;
    bool bound_ = false;
    bool ok_ = false;
};

}  // namespace filelimits
