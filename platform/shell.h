#pragma once
// Opening addresses, files and folders with the desktop's programs, and starting companion programs.
#include <QString>
#include <QStringList>

namespace platform {

// How a started program shows its window. The started program learns it once, at its start, from
// startedMinimized(); the request reaches it in its environment, not on its command line.
enum class ShowState { Normal, Minimized };

// True when this program was started to show its window minimised. Reads the request and removes it
// from the environment, so that programs this one starts do not inherit it.
bool startedMinimized();

// True for an address openUrl hands on to the web browser: http or https with a host (an address
// without its scheme, such as "www.example.com/page", is taken as http).
bool isWebAddress(const QString &address);

class Shell {
public:
    virtual ~Shell() = default;
    virtual bool openUrl(const QString &url);        // the web browser
    virtual bool openFile(const QString &path);      // the user's text editor (or the file's program)
    virtual bool openFolder(const QString &path);    // the file manager
    // Starts a program detached, never waiting; false when it could not start.
    virtual bool startProgram(const QString &path, const QStringList &args = {},
                              ShowState show = ShowState::Normal);
};

// Test double: records every request and reports `result`.
class RecordingShell : public Shell {
public:
    // "url:<address>", "file:<path>", "folder:<path>", "start:<path>[ <args>][ (minimised)]"
    QStringList calls;
    bool result = true;
    bool openUrl(const QString &url) override { calls << "url:" + url; return result; }
    bool openFile(const QString &p) override { calls << "file:" + p; return result; }
    bool openFolder(const QString &p) override { calls << "folder:" + p; return result; }
    bool startProgram(const QString &p, const QStringList &a = {},
                      ShowState show = ShowState::Normal) override {
        calls << "start:" + p + (a.isEmpty() ? QString() : " " + a.join(' '))
                     + (show == ShowState::Minimized ? " (minimised)" : "");
        return result;
    }
};

}  // namespace platform
