#pragma once
// A file's bytes mapped read-only into memory, for scanning many or big files without copying
// them. The mapping lasts as long as the object; the file is not held open.
#include <QString>
#include <QtGlobal>

namespace platform {

class MappedFile {
public:
    explicit MappedFile(const QString &path);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // False when the path is no regular file that could be opened and mapped.
    bool isOpen() const { return open_; }
    // The bytes (nullptr for an empty file) and their number.
    const char *data() const { return data_; }
    qsizetype size() const { return size_; }

private:
    const char *data_ = nullptr;
    qsizetype size_ = 0;
    bool open_ = false;
};

}  // namespace platform
