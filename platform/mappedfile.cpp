/*
 * Maps a regular file read-only and private for the object's lifetime; an empty regular file
 * counts as open with no data, and anything else leaves the object closed.
 */
#include "platform/mappedfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

MappedFile::MappedFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // mmap refuses a zero length, so an empty file is marked open here without a mapping.
        if (st.st_size == 0) {
            open_ = true;
        } else {
            void *map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED) {
                data_ = static_cast<const char *>(map);
                size_ = qsizetype(st.st_size);
                open_ = true;
            }
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile()
{
    if (data_)
        ::munmap(const_cast<char *>(data_), size_t(size_));
}

}  // namespace platform
