#pragma once
// Opening addresses, files and folders with the desktop's programs, and starting companion programs.
#include <QString>
#include <QStringList>

namespace platform {

class Shell {
public:
    virtual ~Shell() = default;
    virtual bool openUrl(const QString &url);        // the web browser
    virtual bool openFile(const QString &path);      // the user's text editor (or the file's program)
    virtual bool openFolder(const QString &path);    // the file manager
    // Starts a program detached, without arguments, never waiting; false when it could not start.
    virtual bool startProgram(const QString &path, const QStringList &args = {});
};

// Test double: records every request and reports `result`.
class RecordingShell : public Shell {
public:
    QStringList calls;   // "url:<address>", "file:<path>", "folder:<path>", "start:<path>"
    bool result = true;
    bool openUrl(const QString &url) override { calls << "url:" + url; return result; }
    bool openFile(const QString &p) override { calls << "file:" + p; return result; }
    bool openFolder(const QString &p) override { calls << "folder:" + p; return result; }
    bool startProgram(const QString &p, const QStringList &a = {}) override {
        calls << "start:" + p + (a.isEmpty() ? QString() : " " + a.join(' '));
        return result;
    }
};

}  // namespace platform
