#include "platform/filebuffer.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool FileBuffer::read(const QString &path)
{
    size_ = 0;
    // Not blocking on open, so that a pipe given a log's name is refused rather than waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Room for one byte more than the file holds, so that the end shows without growing; a file
    // that grows while it is read grows the buffer.
    qsizetype want = ok ? qsizetype(st.st_size) + 1 : 0;
    while (ok) {
        if (want > capacity_) {
            const qsizetype grown = std::max({want, capacity_ + capacity_ / 2, qsizetype(64 * 1024)});
            auto bigger = std::make_unique_for_overwrite<char[]>(size_t(grown));
            if (size_ > 0)
                std::memcpy(bigger.get(), data_.get(), size_t(size_));
            data_ = std::move(bigger);
            capacity_ = grown;
        }
        const ssize_t n = ::read(fd, data_.get() + size_, size_t(capacity_ - size_));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        size_ += n;
        if (size_ == capacity_)
            want = capacity_ + 1;
    }
    ::close(fd);
    if (!ok)
        size_ = 0;
    return ok;
}

}  // namespace platform
