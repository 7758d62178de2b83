/*
 * Drives one client through fuzz inputs and builds those inputs. The generators make inputs of two
 * shapes: datagram records, or settings and users file text. mutate reshapes an input while
 * keeping its first byte and its record framing. Harness runs one client on an in-memory segment.
 * Its run resets the shared client state, then either sends the records from a static peer socket
 * or writes the file and loads and saves it twice. Next it calls check, which tests that the
 * client is intact, that files are CR LF, that nothing appeared outside the program folder and
 * that memory stays bounded. Last, run restores the start state for the next input. Every Harness
 * shares the one temporary folder from root(), and a QApplication must exist first, since
 * keepWindowsOffScreen installs its filter on qApp.
 */
#include "fuzzharness.h"

#include "../core/testclient.h"
#include "core/menuform.h"
#include "core/stepfailure.h"
#include "platform/codec.h"
#include "platform/udpsocket.h"
#include "windows/historyform.h"
#include "windows/logform.h"
#include "windows/settingsform.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <unistd.h>

namespace fuzz {

namespace {

// The client's own address, also drawn from Addresses. The list mixes well-formed addresses with
// an empty one, a lowercase variant, a lone backslash and one without its closing bracket.
const QByteArray Own = "[PC1\\ALICE]";
const QList<QByteArray> Addresses = {Own, "[PC2\\BOB]", "[PC3\\CAROL]", "[ALL]", "[---]", "[]", "[PC2\\bob]",
                                     "[\\]", "[PC9\\ZED"};
// Holds separators of the formats built below ('=' and '>'), an empty name, blanks and bytes above
// 127.
const QList<QByteArray> Names = {"ALICE", "BOB", "Carol", "", "A=B", "x> y", "\xb5\xdf\xff", "  "};

// Uniform choice; the list must not be empty.
QByteArray pick(QRandomGenerator &rng, const QList<QByteArray> &list)
{
    return list.at(rng.bounded(int(list.size())));
}

// Each of the `size` bytes is uniform over 0..255; a size of 0 gives an empty array.
QByteArray randomBytes(QRandomGenerator &rng, int size)
{
    QByteArray b(size, '\0');
    for (char &c : b)
        c = char(rng.bounded(256));
    return b;
}

// Joins zero to five pieces, since bounded(6) yields 0..5. Each piece has a one-in-three chance of
// being up to 11 random bytes; otherwise it is one of the protocol fragments below.
QByteArray randomText(QRandomGenerator &rng)
{
    static const QList<QByteArray> pieces = {"hello", "\r\n", "\n", "\r", "> ", ":RE: ", "[", "]", "=",
                                             "(To All) ", "-- Msg auto fwded by BOB --\r\n", "%s", "\t",
                                             "(Auto Resp) ", "To All (from BOB):\r\n"};
    QByteArray t;
    for (int i = rng.bounded(6); i > 0; --i)
        t += rng.bounded(3) == 0 ? randomBytes(rng, rng.bounded(12)) : pick(rng, pieces);
    return t;
}

// Little-endian, low byte first; for example, 300 gives 0x2C then 0x01. Bits above 16 are dropped,
// which never happens for a length capped at MaxDatagram.
void put16(QByteArray &out, int n)
{
    out.append(char(n & 0xFF));
    out.append(char((n >> 8) & 0xFF));
}

// A missing or unreadable file reads as empty, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden and system entries are included so that any stray file shows up. A missing folder lists
// nothing.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

}  // namespace

// A missing file reads as empty and so passes.
QString crlfFault(const QString &path)
{
    return crlfFault(readAll(path), path);
}

// An empty file passes. Otherwise the text must end in CR LF, and the scan then reports the first
// lone break with its offset. For example, "a\nb\r\n" fails with "LF without CR at 1", and
// "a\r\nb\n" fails the end test first.
QString crlfFault(const QByteArray &b, const QString &what)
{
    if (b.isEmpty())
        return QString();
    if (!b.endsWith("\r\n"))
        return what + QStringLiteral(": does not end with CR LF");
    // The end test already covers the last two bytes, so only breaks inside the text can fail
    // here.
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] == '\r' && (i + 1 >= b.size() || b[i + 1] != '\n'))
            return what + QStringLiteral(": CR without LF at %1").arg(i);
        if (b[i] == '\n' && (i == 0 || b[i - 1] != '\r'))
            return what + QStringLiteral(": LF without CR at %1").arg(i);
    }
    return QString();
}

// Runs once per process through the static initializer, and leaves TMPDIR as it is when /dev/shm
// is missing or not writable. The Harness constructor later points TMPDIR at root/tmp, so this
// setting only decides where root()'s own QTemporaryDir is made.
void useFastTempFolder()
{
    static const bool done = [] {
        const QString shm = QStringLiteral("/dev/shm");
        if (QFileInfo(shm).isDir() && QFileInfo(shm).isWritable())
            qputenv("TMPDIR", QFile::encodeName(shm));
        return true;
    }();
    Q_UNUSED(done);
}

namespace {
// An application-wide filter. When a top-level window is polished, it marks the window as never
// shown on screen if it is not yet visible, and turns off its updates. It returns false so that
// every event still reaches its target.
class OffScreen : public QObject {
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Polish && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isWindow()) {
                // A window that is already visible keeps showing; the attribute only applies
                // before it is first shown.
                if (!w->isVisible())
                    w->setAttribute(Qt::WA_DontShowOnScreen);
                w->setUpdatesEnabled(false);
            }
        }
        return false;
    }
};
}  // namespace

// The filter is installed once and never deleted, so it lasts until exit. Windows that exist now
// were polished before the filter was installed, so only their updates are turned off here.
void keepWindowsOffScreen()
{
    static OffScreen *filter = [] {
        auto *f = new OffScreen;
        qApp->installEventFilter(f);
        return f;
    }();
    Q_UNUSED(filter);
    for (QWidget *w : QApplication::topLevelWidgets())
        w->setUpdatesEnabled(false);
}

// Uses its own generator with a fixed seed, shared by every call, so its results depend on the
// order of calls in the process. Input of size 0 comes back unchanged. The three cases are equally
// likely.
size_t randomMutation(uint8_t *data, size_t size, size_t maxSize)
{
    static QRandomGenerator rng(7);
    if (size == 0)
        return 0;
    switch (rng.bounded(3)) {
    case 0:   // flip some bytes
        // One to seven writes, since bounded(1, 8) excludes 8. They may hit the same byte more
        // than once.
        for (int i = rng.bounded(1, 8); i > 0; --i)
            data[rng.bounded(int(size))] = uint8_t(rng.bounded(256));
        return size;
    case 1:   // cut
        // The new length is anywhere from 0 to size, inclusive.
        return size_t(rng.bounded(int(size) + 1));
    default:   // repeat the start
        // Copies as much of the start as fits after the end. With size 10 and maxSize 15, five
        // bytes are copied and 15 is returned; with size equal to maxSize nothing changes.
        if (size < maxSize) {
            const size_t extra = std::min(size, maxSize - size);
            std::memmove(data + size, data, extra);
            return size + extra;
        }
        return size;
    }
}

// Byte 0, the kind, is skipped. Reading stops when fewer than two bytes remain, so a lone trailing
// byte is dropped, and a zero length gives an empty record. A record takes at most MaxDatagram
// bytes, but `at` still moves by the full length. Trace for bytes 00 03 00 'a' 'b' 'c' 05 00 'd'
// 'e': the first record is "abc", the second claims 5 bytes and gets "de", and then `at` is 13,
// which ends the loop.
QList<QByteArray> records(const QByteArray &input)
{
    QList<QByteArray> out;
    qsizetype at = 1;
    while (at + 2 <= input.size()) {
        const int length = quint8(input[at]) | (quint8(input[at + 1]) << 8);
        at += 2;
        out << input.mid(at, qMin<qsizetype>(length, MaxDatagram));
        at += length;
    }
    return out;
}

// The inverse of records, except that any record longer than MaxDatagram is cut to it. Byte 0 is
// always Datagrams; callers that keep the away flag overwrite it.
QByteArray datagramsInput(const QList<QByteArray> &list)
{
    QByteArray out(1, char(Datagrams));
    for (const QByteArray &r : list) {
        const QByteArray d = r.left(MaxDatagram);
        put16(out, int(d.size()));
        out += d;
    }
    return out;
}

// The twelve cases are equally likely. Sender, recipient and name are drawn independently, so the
// sender can be the own address and the recipient can be malformed.
QByteArray randomDatagram(QRandomGenerator &rng)
{
    const QByteArray from = pick(rng, Addresses), to = pick(rng, Addresses), name = pick(rng, Names);
    QByteArray d;
    switch (rng.bounded(12)) {
    case 0: d = "***" + from + "=" + name; break;                          // presence query
    case 1: d = "**-" + from + "=" + name; break;                          // presence reply
    case 2: d = "-**" + from + "=" + name; break;                          // sign-off
    case 3: d = from + to + name + "> " + randomText(rng); break;          // user message
    case 4: d = from + "[ALL]" + name + "> (To All) " + randomText(rng); break;
    case 5: d = from + Own + randomText(rng); break;                       // group message
    case 6: d = from + Own + ":RE: " + randomText(rng) + "\r\n" + name + "> (Auto Resp) x"; break;
    case 7: d = from + to + "-- Msg auto fwded by " + name + " --\r\n" + randomText(rng); break;
    case 8: d = " "; break;                                                // network probe
    case 9: d = randomBytes(rng, rng.bounded(64)); break;
    case 10: d = QByteArray(); break;
    default: d = from + Own + "To All (from " + name + "):\r\n" + randomText(rng); break;
    }
    // One time in sixteen the datagram is padded with random bytes to exactly MaxDatagram. The
    // final left() keeps every result within that size.
    if (rng.bounded(16) == 0)   // now and then as long as a datagram can be
        d += randomBytes(rng, MaxDatagram - int(d.size()));
    return d.left(MaxDatagram);
}

// Datagram inputs carry 1 to 11 datagrams.
QByteArray randomInput(QRandomGenerator &rng)
{
    const int kind = rng.bounded(3);
    if (kind == Datagrams) {
        QList<QByteArray> list;
        for (int i = rng.bounded(1, 12); i > 0; --i)
            list << randomDatagram(rng);
        QByteArray in = datagramsInput(list);
        // Both 0 and 3 leave the kind at Datagrams, since each is 0 mod 3. Harness::run reads
        // (byte / 3) % 2 as the away flag, so 3 turns away mode on.
        in[0] = char(Datagrams + 3 * rng.bounded(2));   // with and without away mode
        return in;
    }
    static const QList<QByteArray> keys = {
        "MY NAME", "LISTENINGPORT", "SENDINGPORT", "PLAYSOUND", "AUTORESPONSEMSG3", "AUTORESPONSEALLOW",
        "MESSAGEFONTSIZE", "USERLISTFONT", "WINPOSX", "WINPOSY", "WAVEFILE", "KEEPINFRONT",
        "STARTCLEARUSERCACHE", "STARTWITHWINDOWS", "AUTORESPONSEMSG", "ENTERSEND"};
    // File inputs have 0 to 19 lines.
    QByteArray file(1, char(kind));
    for (int i = rng.bounded(20); i > 0; --i) {
        QByteArray line;
        // Three lines in four follow the file's format: the key padded to 20 columns inside
        // brackets, or an address and a name. The rest are random bytes.
        if (kind == SettingsFile && rng.bounded(4) != 0) {
            line = "[" + pick(rng, keys).leftJustified(20, ' ') + "]=" + randomText(rng);
        } else if (kind == UsersFile && rng.bounded(4) != 0) {
            line = pick(rng, Addresses) + "=" + pick(rng, Names);
        } else {
            line = randomBytes(rng, rng.bounded(40));
        }
        // CR and LF inside a line become spaces, so line breaks come only from the terminator. One
        // terminator in eight is a bare LF, which leaves some files not in pure CR LF form.
        line.replace('\r', ' ').replace('\n', ' ');
        file += line + (rng.bounded(8) == 0 ? "\n" : "\r\n");
    }
    return file;
}

// An empty input, or one time in eight any input, is replaced by a fresh random one, whose kind
// may differ.
QByteArray mutate(const QByteArray &input, QRandomGenerator &rng, ByteMutator mutateBytes)
{
    if (input.isEmpty() || rng.bounded(8) == 0)
        return randomInput(rng);
    if (input[0] % 3 != Datagrams) {
        QByteArray b = input;
        // Makes room for the byte mutator to grow the input: twice the size plus 64, at most
        // 70000. The mutator returns the new length, which the second resize applies.
        b.resize(qMin<qsizetype>(b.size() * 2 + 64, 70000));
        b.resize(qsizetype(mutateBytes(reinterpret_cast<uint8_t *>(b.data()), size_t(input.size()), size_t(b.size()))));
        if (b.isEmpty())
            b = QByteArray(1, input[0]);
        // The mutator may change byte 0, so it is put back to keep the kind and the away flag. An
        // empty result keeps only that byte.
        b[0] = input[0];
        return b;
    }
    QList<QByteArray> list = records(input);
    // With no records, the switch below is forced to case 0, which inserts at index 0.
    const int at = list.isEmpty() ? 0 : rng.bounded(int(list.size()));
    switch (list.isEmpty() ? 0 : rng.bounded(5)) {
    case 0: list.insert(at, randomDatagram(rng)); break;
    case 1: list[at] = randomDatagram(rng); break;
    case 2: list.removeAt(at); break;
    // Pads the chosen record with random bytes to exactly MaxDatagram. The size stays
    // non-negative, since records caps each record at that length.
    case 3: list[at] += randomBytes(rng, MaxDatagram - int(list[at].size())); break;
    default: {
        QByteArray &d = list[at];
        const qsizetype size = d.size();
        // Room to grow: twice the size plus 32, capped at MaxDatagram. A record that is already
        // full can only be flipped or cut.
        d.resize(qMin<qsizetype>(size * 2 + 32, MaxDatagram));
        d.resize(qsizetype(mutateBytes(reinterpret_cast<uint8_t *>(d.data()), size_t(size), size_t(d.size()))));
        break;
    }
    }
    // Keeps at most the first 40 records.
    if (list.size() > 40)
        list = list.mid(0, 40);
    QByteArray out = datagramsInput(list);
    // Restores the original byte 0, so the away flag carries over.
    out[0] = input[0];
    return out;
}

// ---- the harness

namespace {
// The one temporary folder of the process, created on the first call and shared by every Harness.
// The call before the static makes it land on /dev/shm when that folder is usable.
QTemporaryDir *root()
{
    // Every file the client writes belongs in its program folder, itself in root/tmp; root/cwd
    // is the working folder. Anything else appearing in root is a file written outside.
    useFastTempFolder();
    static QTemporaryDir dir;
    return &dir;
}
}  // namespace

// The client is created only after TMPDIR points at root/tmp, so the program folder the client
// writes into lies inside root/tmp.
Harness::Harness(bool ownWorkingFolder) : ownWorkingFolder_(ownWorkingFolder)
{
    QDir(root()->path()).mkpath(QStringLiteral("tmp"));
    QDir(root()->path()).mkpath(QStringLiteral("cwd"));
    qputenv("TMPDIR", QFile::encodeName(root()->filePath(QStringLiteral("tmp"))));
    // Entering the folder is fatal when it fails, because check() would then test the wrong
    // working folder.
    if (ownWorkingFolder && ::chdir(QFile::encodeName(root()->filePath(QStringLiteral("cwd"))).constData()) != 0)
        qFatal("cannot enter the working folder");
    // The client takes the segment by reference. client_ is declared after segment_, so it is
    // destroyed first and the segment outlives it.
    segment_ = std::make_unique<platform::MemorySegment>();
    client_ = std::make_unique<TestClient>(*segment_);
    // The start settings are written before Form_Load runs: the own name ALICE, with auto response
    // allowed and forwarded. run() later compares against this file and restores it.
    client_->writeLines(QStringLiteral("settings.txt"),
                        {QStringLiteral("Tavix Instant Messaging v1.5.3"), QStringLiteral("Settings file"),
                         QStringLiteral("[MY NAME             ]=ALICE"), QStringLiteral("[AUTORESPONSEALLOW   ]=1"),
                         QStringLiteral("[AUTORESPONSEFORWARD ]=1"), QStringLiteral("End")});
    client_->client->menuform->Form_Load();
    client_->main().Timer1.stop();
    keepWindowsOffScreen();
    // A snapshot of root and root/tmp, taken after the client exists and so including its program
    // folder. check() requires the same listing after every input.
    outsideBefore_ = entries(root()->path()) + entries(root()->filePath(QStringLiteral("tmp")));
}

Harness::~Harness() = default;

// The second field of statm is the resident page count. Multiplied by the page size and divided
// down to whole MiB, 25600 pages of 4096 bytes give 100. An unreadable file gives 0.
qint64 Harness::residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// An empty input returns no fault and leaves the client untouched.
QString Harness::run(const QByteArray &input)
{
    if (input.isEmpty())
        return QString();
    TestClient &t = *client_;
    FrmMain &m = t.main();
    const QString settings = t.path(QStringLiteral("settings.txt"));
    // Kept so that the settings can be put back after the input.
    const QByteArray settingsBefore = readAll(settings);

    // Each input starts from the same state.
    m.userlist.clear();
    // The user lists and away mode are reset first, because the previous input may have filled or
    // changed them.
    m.allusers->clear();
    m.setAway(0);

    // The kind is read from the byte as unsigned. For datagrams, (byte / 3) % 2 is the away flag:
    // byte 3 sets away mode, while bytes 0 and 6 do not.
    const int kind = quint8(input[0]) % 3;
    if (kind == Datagrams) {
        if ((quint8(input[0]) / 3) % 2 == 1) {
            // The auto response names BOB, one of the generated senders.
            t.client->settings->autorespond = QStringLiteral("Forward to: BOB");
            m.setAway(1);
        }
        // Both statics are made on the first datagram input and then serve every later call and
        // every Harness. They stay bound to the segment that was current at that first call.
        static const std::unique_ptr<platform::Network> peerHost = segment_->host(QStringLiteral("10.0.0.2"));
        static const std::unique_ptr<platform::UdpSocket> peer = [] {
            auto s = peerHost->createUdpSocket();
            s->remoteHost = QStringLiteral("255.255.255.255");
            s->remotePort = 4111;
            return s;
        }();
        // Each record is decoded as cp1252 text before it is sent, so arbitrary bytes pass through
        // the codec.
        for (const QByteArray &d : records(input))
            peer->sendData(platform::cp1252::decode(d));
        // Also straight to the sending port, which keeps nothing.
        peer->remotePort = 4112;
        // A fixed presence query to the sending port. check() later requires that socket to hold
        // no pending datagram.
        peer->sendData(QStringLiteral("***[PC2\\BOB]=BOB"));
        peer->remotePort = 4111;
        // Each flush delivers what is queued on the segment, and dispatchAll then lets the client
        // handle it.
        segment_->flush();
        t.dispatchAll();
        segment_->flush();
        t.dispatchAll();   // the client's own answers come back to it
    } else {
        // The bytes after the kind byte go unchanged into the chosen file. The inner scope closes
        // the file before it is read.
        const QString file = t.path(kind == SettingsFile ? QStringLiteral("settings.txt") : QStringLiteral("users.txt"));
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly))
                return QStringLiteral("cannot write ") + file;
            f.write(input.mid(1));
        }
        // A failure while loading is ignored; only what the client then holds is tested.
        tryStep([&] { m.loadusers_Click(); });
        if (m.ListenPort == m.SendPort)
            return QStringLiteral("equal ports after reading");
        // Saving must succeed. What it writes must then survive a second load and save byte for
        // byte, and the settings must end with the End line.
        if (const auto failure = tryStep([&] { m.saveusers_Click(); }))
            return QStringLiteral("saving failed: ") + failure->text;
        // What was written reads back to the same files.
        const QByteArray written = readAll(settings), users = readAll(t.path(QStringLiteral("users.txt")));
        tryStep([&] { m.loadusers_Click(); });
        tryStep([&] { m.saveusers_Click(); });
        if (readAll(settings) != written)
            return QStringLiteral("settings file changes when read and written again");
        if (readAll(t.path(QStringLiteral("users.txt"))) != users)
            return QStringLiteral("users file changes when read and written again");
        if (!written.endsWith("End\r\n"))
            return QStringLiteral("settings file not ended by End");
    }

    // Runs before the cleanup, so it sees this input's users file and logs.
    QString fault = check(kind == Datagrams);
    // Back to the start state: the settings file, no users, no open message windows, no closed logs.
    // The settings are read again only when this input read others: reading costs more than
    // all the rest of a datagrams input.
    QFile::remove(t.path(QStringLiteral("users.txt")));
    // For a datagram input whose settings file is unchanged, the rewrite and reload are skipped.
    if (kind != Datagrams || readAll(settings) != settingsBefore) {
        QFile f(settings);
        if (f.open(QIODevice::WriteOnly))
            f.write(settingsBefore);
        f.close();
        tryStep([&] { m.loadusers_Click(); });
    }
    // Every piece of per-input state is cleared: message windows, history, the log in memory and
    // on disk, shown dialogs and sent datagrams. Without this, state would pile up across inputs,
    // and the memory and file checks would mix several inputs together.
    tryStep([&] { m.dissmissall_Click(); });
    t.client->historyfrm->ListView1->clear();
    // The running log starts empty too, so that each check reads only what this input wrote.
    t.client->log->clear();
    m.forgetRunningLogFile();
    for (const QString &log : entries(t.path(QStringLiteral("logs"))))
        QFile::remove(t.path(QStringLiteral("logs/") + log));
    t.dialogs->shown.clear();
    segment_->sent.clear();
    return fault;
}

// The checks run in order, and the first one that fails is reported.
QString Harness::check(bool fromPeers)
{
    TestClient &t = *client_;
    FrmMain &m = t.main();
    if (t.client->menuform->ended)
        return QStringLiteral("the client ended");
    if (!m.cue.isEmpty())
        return QStringLiteral("queue not drained: %1 left").arg(m.cue.size());
    if (m.boxopen != 0)
        return QStringLiteral("modal guard left set");
    // SckUDP1 must have no datagram pending, including the probe sent straight to the sending
    // port.
    if (m.SckUDP1->pendingCount() != 0)
        return QStringLiteral("the sending socket keeps datagrams");
    QStringList files{t.path(QStringLiteral("users.txt"))};
    for (const QString &log : entries(t.path(QStringLiteral("logs"))))
        files << t.path(QStringLiteral("logs/") + log);
    for (const QString &file : files)
        if (const QString fault = crlfFault(file); !fault.isEmpty())
            return fault;
    // Only after datagram inputs must every non-empty line of the users file have the form
    // "[...]=...". File inputs may legitimately carry other lines there.
    if (fromPeers)
        for (const QString &line : platform::cp1252::decode(readAll(t.path(QStringLiteral("users.txt")))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1Char('[')) || !line.contains(QStringLiteral("]=")))
                return QStringLiteral("users file line that is no entry: ") + line.left(80);
    // The listing must equal the snapshot from the constructor, and cwd must stay empty. When the
    // harness owns the working folder, the process must still be in it; the canonical path is
    // compared because the current path may differ from root's path through a symlink.
    const QStringList outside = entries(root()->path()) + entries(root()->filePath(QStringLiteral("tmp")));
    if (outside != outsideBefore_ || !entries(root()->filePath(QStringLiteral("cwd"))).isEmpty() ||
        (ownWorkingFolder_ && QDir::currentPath() != QDir(root()->filePath(QStringLiteral("cwd"))).canonicalPath()))
        return QStringLiteral("a file was written outside the program folder: ") + outside.join(QLatin1Char(' '));
    // The limit is 1024 MiB, or 2048 MiB under the address sanitizer.
    if (const qint64 rss = residentMiB(); rss > ResidentLimitMiB)
        return QStringLiteral("resident memory %1 MiB").arg(rss);
    return QString();
}

}  // namespace fuzz
