#pragma once
// A private network for tests: host namespaces joined by one bridge that lives in a "switch"
// namespace of its own, plus optionally a namespace with loopback only ("no network"). Nothing is
// created in the machine's own network namespace. Everything is torn down by the destructor, and
// namespaces left behind by a run that crashed are removed when the next lab starts.
//
// Namespaces are named tvx-<pid>-<serial>-<role>, so that labs of tests running at the same time
// never meet, and a namespace whose pid is dead is known to be stale.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class NetLab {
public:
    // hosts: namespaces on the bridge, each with an address 10.77.<run>.<i+1>/24 and a default
    // route through its link. isolatedHost: one more namespace with loopback only.
    explicit NetLab(int hosts, bool isolatedHost = false);
    ~NetLab();
    NetLab(const NetLab &) = delete;
    NetLab &operator=(const NetLab &) = delete;

    // False when namespaces cannot be made here (not root, no `ip`, no veth/bridge support);
    // skipReason() says why.
    bool ready() const { return reason_.isEmpty(); }
    QString skipReason() const { return reason_; }

    int hostCount() const { return int(hosts_.size()); }
    QString host(int i) const { return hosts_.at(size_t(i)); }
    QString address(int i) const;
    QString isolated() const { return isolated_; }
    QString switchNamespace() const { return switch_; }
    QStringList namespaces() const;

    struct Result {
        bool finished = false;  // false: could not start, or killed at the time limit
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    // Runs a program in a namespace and waits for it (killed after timeoutMs).
    Result run(const QString &ns, const QString &program, const QStringList &args = {},
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
               int timeoutMs = 60000) const;
    // Starts a program in a namespace; the lab owns the process and ends it at teardown (first
    // by closing its standard input, then by killing it).
    QProcess *start(const QString &ns, const QString &program, const QStringList &args = {},
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

    // tvx-* namespaces that currently exist.
    static QStringList existingNamespaces();
    // Deletes the tvx-<pid>-* namespaces whose pid is no longer running; returns how many.
    static int removeStale();

private:
    bool ip(const QStringList &args, QString *error = nullptr) const;
    bool setUp(int hosts, bool isolatedHost);
    bool waitUntilLinksAreUp();
    void tearDown();

    QString ipProgram_;
    QString base_;  // tvx-<pid>-<serial>
    int run_ = 0;   // the third byte of the addresses
    QString switch_;
    std::vector<QString> hosts_;
    QString isolated_;
    QStringList created_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    QString reason_;
};

// Skips the current test with the reason when the lab cannot be made; with the environment
// variable TAVIX_REQUIRE_NETNS set (CI running as root), fails instead.
#define NETLAB_REQUIRE(lab)                                                                    \
    do {                                                                                       \
        if (!(lab).ready()) {                                                                  \
            if (qEnvironmentVariableIsSet("TAVIX_REQUIRE_NETNS"))                              \
                QFAIL(qPrintable((lab).skipReason()));                                         \
            QSKIP(qPrintable((lab).skipReason()));                                             \
        }                                                                                      \
    } while (false)

// The socket peer program (tavix_netpeer) running in a namespace, driven by one command line at
// a time; each command answers with one line (takeall with several, ending in "end N").
class NetPeer {
public:
    NetPeer(NetLab &lab, const QString &ns);
    // Any program that speaks one command a line, e.g. the client driver.
    NetPeer(NetLab &lab, const QString &ns, const QString &program, const QStringList &args,
            const QProcessEnvironment &env);
    bool running() const;
    qint64 processId() const;   // 0 when not running
    // Sends a command and returns its answer line ("" when the peer did not answer in time).
    QString call(const QString &command, int timeoutMs = 30000);
    // Sends a command and returns every line up to and including the one starting with `last`.
    QStringList callLines(const QString &command, const QString &last, int timeoutMs = 60000);
    QString errorOutput() const;

    // The texts (Windows-1252) that the peer's socket `id` received: collected until `expected`
    // are in, then until `quietRounds` short waits in a row bring nothing more (at most limitMs).
    // `keep` leaves out the texts it refuses (they do not count).
    QStringList receiveTexts(const QString &id, int expected = 0, int quietRounds = 3, int limitMs = 20000,
                             const std::function<bool(const QString &)> &keep = {});

    // Texts travel as hex of their bytes, "-" for none.
    static QString hex(const QByteArray &bytes);
    static QByteArray unhex(const QString &text);
    // Where the peer program is: beside the test executable.
    static QString program();

private:
    QString readLine(int timeoutMs);
    QProcess *process_ = nullptr;
};

// The client driver of this folder (tests/net/driver) running in a namespace as user `user` on
// computer `computer`, with its own program folder (a new temporary one, or `folder` when given).
class ClientDriver {
public:
    ClientDriver(NetLab &lab, const QString &ns, const QString &computer, const QString &user,
                 const QString &folder = QString());
    ~ClientDriver();
    bool running() const { return peer_ && peer_->running(); }
    qint64 processId() const { return peer_ ? peer_->processId() : 0; }
    QString errorOutput() const { return peer_ ? peer_->errorOutput() : QString(); }
    QString folder() const;
    // A command and its one-line answer.
    QString call(const QString &command, int timeoutMs = 30000);
    // A dump command's lines (log, popups, history, users, status), decoded.
    QStringList dump(const QString &command);
    // The message texts (the last field) of the shown message windows.
    QStringList shownTexts();
    // A command's lines up to its "end N" line, as they come.
    QStringList rawLines(const QString &command);
    // Texts travel as hex of their UTF-8 bytes.
    static QString hex(const QString &text);
    // Where tavix_driver is; by default beside the running executable.
    static void setProgramFolder(const QString &folder);

private:
    std::unique_ptr<QTemporaryDir> temporary_;
    QString folder_;
    std::unique_ptr<NetPeer> peer_;
};

// The settings file of a client that ran before as `name`: the header, the name, the ports 4111
// and 4112, STARTWITHWINDOWS and "End"; no first-run prompt.
QStringList settingsLines(const QString &name = QStringLiteral("ALICE"), bool startWithWindows = false);
// A file's bytes; empty when it cannot be read.
QByteArray bytesOf(const QString &path);

// A bystander on the wire: `wire`'s socket "l" made and bound to the clients' port 4111. The
// peer's answers, in order ("ok", "ok 4111" when it listens).
QStringList listenOnClientPort(NetPeer &wire);
// The messages the socket "l" of `wire` heard, presence datagrams (*** and **-) left out:
// collected until `expected` are in, then until three short waits in a row bring nothing more.
QStringList messagesHeard(NetPeer &wire, int expected = 0);
// Starts each driver's client as the user named beside it, then lets each run up to 20 s for its
// presence to go round. Every answer, the starts first ("ok" each).
QStringList startClients(const QList<std::pair<ClientDriver *, QString>> &clients);

// A process's resident memory in KiB (VmRSS), -1 when it cannot be read.
qint64 residentKiB(qint64 pid);
// The same in MiB.
qint64 residentMiB(qint64 pid);
// The newest process running `program` (its path), -1 when none does.
qint64 newestPid(const QString &program);

// The chat program as installed: tavixchat copied from TAVIX_BIN_DIR into `dir` with a settings
// file holding `settings`, started on desktop `ns`. Null when it could not be installed or started.
QProcess *startInstalledChat(NetLab &lab, const QString &ns, const QTemporaryDir &dir, const QByteArray &settings);

// A program folder holding a copy of the programs of `bin` and a settings file (no first-run
// prompt), and a private home; tavixim runs from there as user alice on PC1, offscreen.
class InstalledClient {
public:
    explicit InstalledClient(const QString &bin = qEnvironmentVariable("TAVIX_BIN_DIR"));
    QString app() const { return dir_.filePath(QStringLiteral("app")); }
    QString program() const { return app() + QStringLiteral("/tavixim"); }
    QString home() const { return dir_.filePath(QStringLiteral("home")); }
    QProcessEnvironment env() const;
    QString runningLog() const;

private:
    QTemporaryDir dir_;
};
