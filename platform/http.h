#pragma once
// Blocking HTTP download: the caller's thread (and its event loop) waits until the transfer ends
// or times out.
#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

class Http {
public:
    virtual ~Http() = default;
    // The body of a successful (2xx) answer; nullopt and *error on failure or time-out. Only http
    // and https addresses (redirects followed within those); timeoutMs limits the whole transfer,
    // 0 or less means no limit.
    virtual std::optional<QByteArray> get(const QString &url, int timeoutMs = 30000, QString *error = nullptr);
    // Writes the body to `path` (atomically); false and *error on failure.
    bool downloadToFile(const QString &url, const QString &path, int timeoutMs = 30000, QString *error = nullptr);

    // A longer answer fails rather than filling the memory (the pages fetched are small texts).
    qint64 maxBodyBytes = qint64(64) << 20;
};

}  // namespace platform
