/*
 * Builds a private test network from Linux network namespaces and runs programs inside it. NetLab
 * makes one switch namespace holding bridge br0 and one host namespace per host, each joined to
 * the bridge by a veth pair, plus an optional isolated namespace; every command goes through the
 * `ip` program, and tearDown deletes the namespaces in reverse order of creation. Programs started
 * with NetLab::start stay owned by the lab until tearDown ends them. NetPeer and ClientDriver wrap
 * such a process in a line protocol: one command line in, one answer line or a block ending in
 * "end" out. The free helpers prepare settings files, read memory use and pids from /proc and
 * install chat clients into temporary folders.
 */
#include "netlab.h"

#include "platform/codec.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

// Every lab namespace is named "tvx-PID-SERIAL…" (for example "tvx-4321-0-h2"), so removeStale can
// read the owner's pid back from the name.
const QString kPrefix = QStringLiteral("tvx-");
// Both folders are listed; a name found in both is counted once by existingNamespaces.
const QStringList kNetnsFolders = {QStringLiteral("/run/netns"), QStringLiteral("/var/run/netns")};
constexpr int kIpTimeoutMs = 30000;
constexpr int kLinkUpTimeoutMs = 20000;

// Counts labs made in this process so each gets its own base name; fetchAndAdd gives a distinct
// serial even when labs are made on different threads.
QAtomicInt labSerial;

// Searches PATH first, then the usual system folders; an empty result becomes the constructor's
// skip reason.
QString findIp()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("ip"),
                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return found;
}

// A pid counts as alive while /proc/PID exists; a namespace whose owner has no such entry is
// stale.
bool pidAlive(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

}  // namespace

// Stale namespaces from earlier runs are removed before anything else. On any failure reason_ is
// left set, and whatever was already created is deleted again.
NetLab::NetLab(int hosts, bool isolatedHost)
{
    removeStale();
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("network-namespace tests need root (ip netns); not root here");
        return;
    }
    ipProgram_ = findIp();
    if (ipProgram_.isEmpty()) {
        reason_ = QStringLiteral("network-namespace tests need iproute2's `ip`; not found");
        return;
    }
    const int serial = labSerial.fetchAndAddRelaxed(1);
    base_ = QStringLiteral("%1%2-%3").arg(kPrefix).arg(QCoreApplication::applicationPid()).arg(serial);
    // The addresses never leave the lab's own bridge; a varying third byte only makes captures
    // and logs of different labs easier to tell apart.
    run_ = int((QCoreApplication::applicationPid() + serial) % 250) + 1;
    // processes_ is still empty here, so tearDown only deletes the namespaces recorded in
    // created_.
    if (!setUp(hosts, isolatedHost))
        tearDown();
}

NetLab::~NetLab()
{
    tearDown();
}

// Host i gets the final byte i + 1: host 0 is 10.77.run_.1. All hosts share one /24 subnet.
QString NetLab::address(int i) const
{
    return QStringLiteral("10.77.%1.%2").arg(run_).arg(i + 1);
}

// Returns the names in creation order: the switch first, then the hosts, then the isolated
// namespace.
QStringList NetLab::namespaces() const
{
    return created_;
}

// Succeeds only if `ip` finished within the timeout, exited normally and returned 0. The error
// text comes from stderr, or from QProcess's own error string when stderr is empty (for example
// when `ip` could not start). error may be null.
bool NetLab::ip(const QStringList &args, QString *error) const
{
    QProcess p;
    p.start(ipProgram_, args);
    const bool ok = p.waitForFinished(kIpTimeoutMs) && p.exitStatus() == QProcess::NormalExit
                    && p.exitCode() == 0;
    if (!ok && error) {
        QString why = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (why.isEmpty())
            why = p.errorString();
        *error = QStringLiteral("`ip %1` failed: %2").arg(args.join(' '), why);
    }
    // After a timeout `ip` is still running, so it is killed and reaped here rather than outliving
    // the call.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    return ok;
}

// Steps run in order: switch and bridge, each host with its link, the isolated namespace, then the
// wait for links. The first failure stops setup and sets reason_.
bool NetLab::setUp(int hosts, bool isolatedHost)
{
    QString error;
    auto addNamespace = [&](const QString &name) {
        if (!ip({"netns", "add", name}, &error)) {
            reason_ = QStringLiteral("cannot create network namespaces here: ") + error;
            return false;
        }
        // The name is recorded right after `netns add`, before lo is brought up, so tearDown
        // deletes it even if a later step fails.
        created_ << name;
        return ip({"-n", name, "link", "set", "lo", "up"}, &error);
    };

    switch_ = base_ + QStringLiteral("-sw");
    if (!addNamespace(switch_))
        return false;
    // With STP off and a forward delay of 0, new bridge ports can reach forwarding without the
    // usual listening and learning delay.
    if (!ip({"-n", switch_, "link", "add", "br0", "type", "bridge", "forward_delay", "0",
             "stp_state", "0"}, &error)
        || !ip({"-n", switch_, "link", "set", "br0", "up"}, &error)) {
        reason_ = QStringLiteral("no bridge support here: ") + error;
        return false;
    }

    for (int i = 0; i < hosts; ++i) {
        const QString name = base_ + QStringLiteral("-h%1").arg(i);
        const QString port = QStringLiteral("p%1").arg(i);
        if (!addNamespace(name))
            return false;
        hosts_.push_back(name);
        // The link is made inside the host namespace and its peer end is moved straight into
        // the switch namespace, so neither end ever exists in the machine's own namespace.
        if (!ip({"-n", name, "link", "add", "eth0", "type", "veth", "peer", "name", port, "netns",
                 switch_}, &error)) {
            reason_ = QStringLiteral("no veth support here: ") + error;
            return false;
        }
        // The chain stops at the first failing command, leaving that command's message in error.
        // The default route has no gateway, so every destination is sent straight out of eth0.
        const bool ok = ip({"-n", switch_, "link", "set", port, "master", "br0"}, &error)
                        && ip({"-n", switch_, "link", "set", port, "up"}, &error)
                        && ip({"-n", name, "addr", "add", address(i) + "/24", "dev", "eth0"}, &error)
                        && ip({"-n", name, "link", "set", "eth0", "up"}, &error)
                        && ip({"-n", name, "route", "add", "default", "dev", "eth0"}, &error);
        if (!ok) {
            reason_ = QStringLiteral("cannot set up the lab network: ") + error;
            return false;
        }
    }

    // The isolated namespace gets only its loopback and no link to the bridge.
    if (isolatedHost) {
        isolated_ = base_ + QStringLiteral("-iso");
        if (!addNamespace(isolated_))
            return false;
    }
    if (!waitUntilLinksAreUp()) {
        reason_ = QStringLiteral("the lab's links did not come up within %1 s")
                      .arg(kLinkUpTimeoutMs / 1000);
        return false;
    }
    return true;
}

// Polls every 20 ms until each host's eth0 reports "state UP" and its bridge port reports
// forwarding. A failed `ip` yields no matching text and counts as not up, so only the deadline
// ends the loop in that case.
bool NetLab::waitUntilLinksAreUp()
{
    auto output = [&](const QStringList &args) {
        QProcess p;
        p.start(ipProgram_, args);
        p.waitForFinished(kIpTimeoutMs);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    const QDeadlineTimer deadline(kLinkUpTimeoutMs);
    for (;;) {
        bool up = true;
        for (int i = 0; up && i < hostCount(); ++i) {
            up = output({"-n", host(i), "-o", "link", "show", "dev", "eth0"}).contains("state UP")
                 && output({"-n", switch_, "-d", "-o", "link", "show", "dev", QStringLiteral("p%1").arg(i)})
                        .contains("bridge_slave state forwarding");
        }
        if (up)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

// Each stage applies `how` to every running process, then waits for all of them under one shared
// deadline. Calling tearDown again does nothing, because both lists are cleared.
void NetLab::tearDown()
{
    // Programs are asked to end by the end of their input, then by SIGTERM, then killed.
    auto endAll = [this](int waitMs, auto &&how) {
        for (auto &p : processes_)
            if (p->state() != QProcess::NotRunning)
                how(*p);
        const QDeadlineTimer deadline(waitMs);
        for (auto &p : processes_)
            if (p->state() != QProcess::NotRunning)
                p->waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())));
    };
    endAll(1000, [](QProcess &p) { p.closeWriteChannel(); });
    endAll(3000, [](QProcess &p) { p.terminate(); });
    endAll(10000, [](QProcess &p) { p.kill(); });
    processes_.clear();
    // Deleting a namespace takes its links and the bridge with it.
    for (auto it = created_.crbegin(); it != created_.crend(); ++it)
        ip({"netns", "delete", *it});
    created_.clear();
}

// Runs the program to the end inside namespace ns. Its stdin is closed at once, so it sees end of
// input. On timeout it is killed and finished stays as constructed. If `ip` cannot start, the
// result is returned untouched.
NetLab::Result NetLab::run(const QString &ns, const QString &program, const QStringList &args,
                           const QProcessEnvironment &env, int timeoutMs) const
{
    Result result;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(ipProgram_, QStringList{"netns", "exec", ns, program} + args);
    if (!p.waitForStarted(kIpTimeoutMs))
        return result;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    } else {
        result.finished = p.exitStatus() == QProcess::NormalExit;
        result.exitCode = p.exitCode();
    }
    result.out = p.readAllStandardOutput();
    result.err = p.readAllStandardError();
    return result;
}

// The lab keeps ownership, so the returned pointer is valid until tearDown. Whether the start
// succeeded is left for the caller to check.
QProcess *NetLab::start(const QString &ns, const QString &program, const QStringList &args,
                        const QProcessEnvironment &env)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(ipProgram_, QStringList{"netns", "exec", ns, program} + args);
    p->waitForStarted(kIpTimeoutMs);
    processes_.push_back(std::move(p));
    return processes_.back().get();
}

// Only names starting with kPrefix are collected. A name appearing in both folders is added once.
QStringList NetLab::existingNamespaces()
{
    QStringList names;
    for (const QString &folder : kNetnsFolders) {
        const QStringList entries =
            QDir(folder).entryList({kPrefix + "*"}, QDir::Files | QDir::System | QDir::Hidden);
        for (const QString &e : entries)
            if (!names.contains(e))
                names << e;
    }
    return names;
}

// Deletes every "tvx-PID-…" namespace whose PID has no /proc entry and returns how many deletions
// succeeded. Names of live labs and names without the pattern are kept. Without root or `ip`,
// nothing is done.
int NetLab::removeStale()
{
    if (::geteuid() != 0)
        return 0;
    const QString ipProgram = findIp();
    if (ipProgram.isEmpty())
        return 0;
    static const QRegularExpression owned(QStringLiteral("^tvx-(\\d+)-"));
    int removed = 0;
    for (const QString &name : existingNamespaces()) {
        const auto m = owned.match(name);
        if (!m.hasMatch() || pidAlive(m.captured(1).toLongLong()))
            continue;
        QProcess p;
        p.start(ipProgram, {"netns", "delete", name});
        // Another lab may be removing the same namespace at the same time; either succeeds.
        if (p.waitForFinished(kIpTimeoutMs) && p.exitCode() == 0)
            ++removed;
    }
    return removed;
}

// ---- NetPeer

NetPeer::NetPeer(NetLab &lab, const QString &ns)
{
    process_ = lab.start(ns, program());
}

NetPeer::NetPeer(NetLab &lab, const QString &ns, const QString &program, const QStringList &args,
                 const QProcessEnvironment &env)
{
    process_ = lab.start(ns, program, args, env);
}

// The peer helper is expected next to the running test binary.
QString NetPeer::program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tavix_netpeer");
}

bool NetPeer::running() const
{
    return process_ && process_->state() == QProcess::Running;
}

qint64 NetPeer::processId() const
{
    return process_ ? process_->processId() : 0;
}

QString NetPeer::errorOutput() const
{
    return process_ ? QString::fromLocal8Bit(process_->readAllStandardError()) : QString();
}

// Returns a null QString when the deadline passes or the process has ended with nothing buffered,
// so callers can tell a failure from an empty answer line. chopped(1) drops the newline.
QString NetPeer::readLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!process_->canReadLine()) {
        if (process_->state() != QProcess::Running && process_->bytesAvailable() == 0)
            return QString();
        if (deadline.hasExpired())
            return QString();
        process_->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromUtf8(process_->readLine()).chopped(1);
}

// Sends one command line and reads one answer line; when the process is not running, returns a
// null QString without writing.
QString NetPeer::call(const QString &command, int timeoutMs)
{
    if (!running())
        return QString();
    process_->write(command.toUtf8() + '\n');
    process_->waitForBytesWritten(timeoutMs);
    return readLine(timeoutMs);
}

// Collects answer lines up to and including the first that starts with `last`, all under one
// deadline. On timeout or when the process ends, the lines read so far are returned.
QStringList NetPeer::callLines(const QString &command, const QString &last, int timeoutMs)
{
    QStringList lines;
    if (!running())
        return lines;
    process_->write(command.toUtf8() + '\n');
    process_->waitForBytesWritten(timeoutMs);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QString line = readLine(int(qMax<qint64>(1, deadline.remainingTime())));
        if (line.isNull())
            return lines;
        lines << line;
        if (line.startsWith(last))
            return lines;
    }
}

// Works in rounds of reset, wait and takeall, keeping the third field of every "data" line,
// decoded from hex and then from cp1252, when `keep` accepts it. A round counts as quiet once at
// least `expected` texts are held and it added none. Quiet rounds are never reset, so the loop
// ends after quietRounds such rounds or at limitMs. Example: expected 2 and quietRounds 3 needs
// three quiet rounds after the second text arrives.
QStringList NetPeer::receiveTexts(const QString &id, int expected, int quietRounds, int limitMs,
                                  const std::function<bool(const QString &)> &keep)
{
    QStringList out;
    const QDeadlineTimer deadline(limitMs);
    for (int quiet = 0; quiet < quietRounds && !deadline.hasExpired();) {
        const qsizetype before = out.size();
        call(QStringLiteral("reset ") + id);
        call(QStringLiteral("wait %1 1 500").arg(id));
        for (const QString &line : callLines(QStringLiteral("takeall ") + id, QStringLiteral("end"))) {
            if (!line.startsWith(QLatin1String("data")))
                continue;
            const QString text = platform::cp1252::decode(unhex(line.section(QLatin1Char(' '), 2, 2)));
            if (!keep || keep(text))
                out << text;
        }
        if (out.size() >= expected && out.size() == before)
            ++quiet;
    }
    return out;
}

// "-" stands for empty because commands are split at spaces, and an empty argument would otherwise
// vanish.
QString NetPeer::hex(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(bytes.toHex());
}

QByteArray NetPeer::unhex(const QString &text)
{
    return text == QLatin1String("-") ? QByteArray() : QByteArray::fromHex(text.toLatin1());
}

namespace {
// Set by setProgramFolder; only ClientDriver objects made afterwards use it.
QString driverFolder;
}

void ClientDriver::setProgramFolder(const QString &folder) { driverFolder = folder; }

// With no folder given, the driver owns a fresh temporary directory, which is removed when the
// driver is destroyed. The child sees the given computer and user names through COMPUTERNAME and
// USERNAME and gets the folder as its only argument.
ClientDriver::ClientDriver(NetLab &lab, const QString &ns, const QString &computer, const QString &user,
                           const QString &folder)
{
    if (folder.isEmpty()) {
        temporary_ = std::make_unique<QTemporaryDir>();
        folder_ = temporary_->path();
    } else {
        folder_ = folder;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("COMPUTERNAME"), computer);
    env.insert(QStringLiteral("USERNAME"), user);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString dir = driverFolder.isEmpty() ? QCoreApplication::applicationDirPath() : driverFolder;
    peer_ = std::make_unique<NetPeer>(lab, ns, dir + QStringLiteral("/tavix_driver"),
                                      QStringList{folder_}, env);
}

ClientDriver::~ClientDriver() = default;

QString ClientDriver::folder() const { return folder_; }

QString ClientDriver::call(const QString &command, int timeoutMs) { return peer_->call(command, timeoutMs); }

// Drops the final line, which is the "end N" terminator when the reply came complete.
QStringList ClientDriver::rawLines(const QString &command)
{
    QStringList lines = peer_->callLines(command, QStringLiteral("end"));
    if (!lines.isEmpty())
        lines.removeLast();
    return lines;
}

// Undoes the driver's hex encoding: "-" becomes an empty string, any other line becomes UTF-8
// text.
QStringList ClientDriver::dump(const QString &command)
{
    QStringList lines = rawLines(command);
    for (QString &l : lines)
        l = l == QLatin1String("-") ? QString() : QString::fromUtf8(QByteArray::fromHex(l.toLatin1()));
    return lines;
}

// section(…, 4) runs from the fifth field to the end, so a popup text that itself contains '|' is
// kept whole.
QStringList ClientDriver::shownTexts()
{
    QStringList out;
    for (const QString &p : dump(QStringLiteral("popups")))
        out << p.section(QLatin1Char('|'), 4);
    return out;
}

QString ClientDriver::hex(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(text.toUtf8().toHex());
}

// arg(key, -20) left-aligns the key in 20 characters, so "MY NAME" becomes "[MY NAME
// ]=…".
QStringList settingsLines(const QString &name, bool startWithWindows)
{
    const auto keyLine = [](const QString &key, const QString &value) {
        return QStringLiteral("[%1]=%2").arg(key, -20).arg(value);
    };
    return {QStringLiteral("Tavix Instant Messaging v1.5.3"), QStringLiteral("Settings file"),
            keyLine(QStringLiteral("MY NAME"), name), keyLine(QStringLiteral("LISTENINGPORT"), QStringLiteral("4111")),
            keyLine(QStringLiteral("SENDINGPORT"), QStringLiteral("4112")),
            keyLine(QStringLiteral("STARTWITHWINDOWS"), startWithWindows ? QStringLiteral("1") : QStringLiteral("0")),
            QStringLiteral("End")};
}

// An unreadable file and an empty file both give an empty array.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns both answers so the caller can check them; 4111 is the LISTENINGPORT written by
// settingsLines.
QStringList listenOnClientPort(NetPeer &wire)
{
    return {wire.call(QStringLiteral("new l")), wire.call(QStringLiteral("bind l 4111"))};
}

// Texts starting with "***" or "**-" are skipped. Listening ends after 3 quiet rounds or 20 s.
QStringList messagesHeard(NetPeer &wire, int expected)
{
    return wire.receiveTexts(QStringLiteral("l"), expected, 3, 20000, [](const QString &text) {
        return !text.startsWith(QLatin1String("***")) && !text.startsWith(QLatin1String("**-"));
    });
}

// Every client is started before any is asked to idle. The answers hold all the start replies
// first, then all the idle replies, 2 × n in all.
QStringList startClients(const QList<std::pair<ClientDriver *, QString>> &clients)
{
    QStringList answers;
    for (const auto &[driver, user] : clients)
        answers << driver->call(QStringLiteral("start ") + ClientDriver::hex(user));
    for (const auto &[driver, user] : clients)
        answers << driver->call(QStringLiteral("idle 20000"));
    return answers;
}

// Reads a line such as "VmRSS:     12345 kB" as 12345. Returns -1 when the status file cannot be
// opened or has no VmRSS line.
qint64 residentKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 residentMiB(qint64 pid)
{
    const qint64 kib = residentKiB(pid);
    // Integer division rounds down: 1535 KiB gives 1 MiB.
    return kib < 0 ? -1 : kib / 1024;
}

// Returns the largest pid whose /proc/PID/exe resolves exactly to `program`, or -1 when none does.
// An exe link that cannot be read gives an empty target and never matches.
qint64 newestPid(const QString &program)
{
    qint64 found = -1;
    for (const QString &e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (ok && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program)
            found = qMax(found, pid);
    }
    return found;
}

// Copies tavixchat from TAVIX_BIN_DIR into dir, writes chatsettings.txt and starts the copy inside
// ns. HOME and XDG_RUNTIME_DIR point into dir. QFile::copy fails when the target already exists,
// and then nullptr is returned.
QProcess *startInstalledChat(NetLab &lab, const QString &ns, const QTemporaryDir &dir, const QByteArray &settings)
{
    const QString program = dir.filePath(QStringLiteral("tavixchat"));
    if (!QFile::copy(qEnvironmentVariable("TAVIX_BIN_DIR") + QStringLiteral("/tavixchat"), program))
        return nullptr;
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
    QFile f(dir.filePath(QStringLiteral("chatsettings.txt")));
    if (!f.open(QIODevice::WriteOnly) || f.write(settings) != settings.size())
        return nullptr;
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("HOME"), dir.path());
    // The process belongs to the lab even when nullptr is returned, so tearDown still ends it.
    QProcess *chat = lab.start(ns, program, {}, env);
    return chat->waitForStarted(10000) ? chat : nullptr;
}

// ---- InstalledClient

InstalledClient::InstalledClient(const QString &bin)
{
    QDir().mkpath(app() + QStringLiteral("/logs"));
    QDir().mkpath(home() + QStringLiteral("/run"));
    // XDG_RUNTIME_DIR points at this folder in env(), and that folder is expected to be accessible
    // only to its owner, hence mode 0700.
    QFile(home() + QStringLiteral("/run")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString &f : QDir(bin).entryList(QDir::Files))
        QFile::copy(bin + QLatin1Char('/') + f, app() + QLatin1Char('/') + f);
    QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
    QFile f(app() + QStringLiteral("/settings.txt"));
    if (f.open(QIODevice::WriteOnly))
        f.write(settingsLines().join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
}

QProcessEnvironment InstalledClient::env() const
{
    // The user's home, configuration and runtime folders all live under home(), so the client's
    // per-user files stay inside the test's own folders.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("COMPUTERNAME"), QStringLiteral("PC1"));
    e.insert(QStringLiteral("USERNAME"), QStringLiteral("alice"));
    e.insert(QStringLiteral("HOME"), home());
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home() + QStringLiteral("/run"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return e;
}

QString InstalledClient::runningLog() const
{
    // The log is decoded as cp1252; a missing log gives an empty string.
    QFile f(app() + QStringLiteral("/logs/logtemp.txt"));
    return f.open(QIODevice::ReadOnly) ? platform::cp1252::decode(f.readAll()) : QString();
}
