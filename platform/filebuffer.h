#pragma once
// Whole files read one after another into one buffer that is kept and reused, for scanning many
// files at the pace of the page cache: no mapping per file (unmapping costs every CPU of a
// threaded process a TLB flush), and no allocation per file once the buffer has grown.
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace platform {

class FileBuffer {
public:
    FileBuffer() = default;
    FileBuffer(const FileBuffer &) = delete;
    FileBuffer &operator=(const FileBuffer &) = delete;

    // Reads the whole file, replacing the bytes of the file read before. False, with no bytes,
    // when the path is no regular file or cannot be read.
    bool read(const QString &path);
    // The bytes of the last file read; valid until the next read.
    QByteArrayView bytes() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    qsizetype capacity_ = 0;
    qsizetype size_ = 0;
};

}  // namespace platform
