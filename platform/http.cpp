#include "platform/http.h"

#include "platform/textfile.h"

#include <QUrl>

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace platform {

namespace {

// The transfer library is loaded when the first transfer starts, not with the program: it brings
// some thirty libraries of its own, whose loading would come before everything at every start.
struct CurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    QString error;   // why it could not be loaded; empty when it was
};

template <typename F>
bool resolve(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

const CurlApi &curlApi()
{
    static const CurlApi api = [] {
        CurlApi a;
        void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            a.error = QStringLiteral("Cannot load the HTTP library: %1").arg(QString::fromLocal8Bit(dlerror()));
            return a;
        }
        if (!(resolve(library, "curl_global_init", a.global_init) && resolve(library, "curl_easy_init", a.easy_init)
              && resolve(library, "curl_easy_cleanup", a.easy_cleanup)
              && resolve(library, "curl_easy_setopt", a.easy_setopt)
              && resolve(library, "curl_easy_perform", a.easy_perform)
              && resolve(library, "curl_easy_getinfo", a.easy_getinfo)
              && resolve(library, "curl_easy_strerror", a.easy_strerror)
              && resolve(library, "curl_slist_append", a.slist_append)
              && resolve(library, "curl_slist_free_all", a.slist_free_all))) {
            a.error = QStringLiteral("The HTTP library lacks a function it should have");
            return a;
        }
        a.global_init(CURL_GLOBAL_DEFAULT);
        return a;
    }();
    return api;
}

struct Body {
    QByteArray bytes;
    qint64 limit = 0;
    bool tooLarge = false;
};

size_t appendBody(char *data, size_t size, size_t count, void *userData)
{
    auto *body = static_cast<Body *>(userData);
    const qint64 n = qint64(size * count);
    if (body->bytes.size() + n > body->limit) {
        body->tooLarge = true;
        return 0;   // makes curl stop with a write error
    }
    body->bytes.append(data, qsizetype(n));
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL *c) const { curlApi().easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist *l) const { curlApi().slist_free_all(l); }
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

}  // namespace

std::optional<QByteArray> Http::get(const QString &url, int timeoutMs, QString *error)
{
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || parsed.host().isEmpty()) {
        setError(error, QStringLiteral("Not an http or https address: %1").arg(url));
        return std::nullopt;
    }

    const CurlApi &api = curlApi();
    if (!api.error.isEmpty()) {
        setError(error, api.error);
        return std::nullopt;
    }
    std::unique_ptr<CURL, EasyDeleter> curl(api.easy_init());
    if (!curl) {
        setError(error, QStringLiteral("Cannot start an HTTP transfer"));
        return std::nullopt;
    }
    CURL *c = curl.get();

    // Every cache on the way is asked for a fresh copy, as the page may have changed since the
    // last check.
    std::unique_ptr<curl_slist, ListDeleter> headers(
        api.slist_append(nullptr, "Cache-Control: no-cache"));
    if (headers)
        api.slist_append(headers.get(), "Pragma: no-cache");

    Body body;
    body.limit = maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray encoded = parsed.toEncoded();

    api.easy_setopt(c, CURLOPT_URL, encoded.constData());
    // Redirects are followed, but never to another scheme than http or https.
    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // No signals: the time-outs must not raise SIGALRM in a threaded program.
    api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (timeoutMs > 0) {
        api.easy_setopt(c, CURLOPT_TIMEOUT_MS, long(timeoutMs));
        api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    }
    api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    api.easy_setopt(c, CURLOPT_USERAGENT, "Tavix");
    api.easy_setopt(c, CURLOPT_WRITEFUNCTION, &appendBody);
    api.easy_setopt(c, CURLOPT_WRITEDATA, &body);
    api.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBodyBytes));   // a declared length
    api.easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    // Blocks this thread until the transfer ends; the event loop does not run meanwhile.
    const CURLcode rc = api.easy_perform(c);
    if (rc != CURLE_OK) {
        if (body.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            setError(error, QStringLiteral("The answer is larger than %1 bytes").arg(maxBodyBytes));
            return std::nullopt;
        }
        const QString text = errorText[0] ? QString::fromLocal8Bit(errorText)
                                          : QString::fromLatin1(api.easy_strerror(rc));
        setError(error, text);
        return std::nullopt;
    }
    long status = 0;
    api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        setError(error, QStringLiteral("HTTP status %1").arg(status));
        return std::nullopt;
    }
    return body.bytes;
}

bool Http::downloadToFile(const QString &url, const QString &path, int timeoutMs, QString *error)
{
    const std::optional<QByteArray> body = get(url, timeoutMs, error);
    if (!body)
        return false;
    // The file is replaced only once the whole body is written, so a failure keeps the old one.
    return textfile::writeBytes(path, *body, error);
}

}  // namespace platform
