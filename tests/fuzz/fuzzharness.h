#pragma once
// One complete client on the in-memory segment, fed with inputs of three kinds: datagrams for the
// dispatcher, a settings.txt, a users.txt. After each input the client must be sound.
//
// Input layout: byte 0 picks the kind (value % 3: 0 datagrams, 1 settings file, 2 users file).
// Datagrams: records of a two-byte little-endian length and that many bytes (a length past the
// end takes what is left); files: the rest is the file's bytes.
#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <memory>

class TestClient;
namespace platform { class MemorySegment; }

namespace fuzz {

enum Kind { Datagrams = 0, SettingsFile = 1, UsersFile = 2 };

// Largest datagram a UDP socket carries over IPv4.
constexpr int MaxDatagram = 65507;

// Splits a datagrams input into its records, and joins records into one.
QList<QByteArray> records(const QByteArray &input);
QByteArray datagramsInput(const QList<QByteArray> &records);

// A datagram of a random kind: every presence and message kind of the protocol (to the own
// client, to others, to all), the probe, and random bytes; now and then 64 KiB long.
QByteArray randomDatagram(QRandomGenerator &rng);
// A whole input of a random kind.
QByteArray randomInput(QRandomGenerator &rng);
// Mutates an input in place, keeping its structure: replaces, inserts, drops or widens a
// datagram, or changes its bytes with `mutateBytes` (libFuzzer's own mutator, or a random one).
using ByteMutator = size_t (*)(uint8_t *data, size_t size, size_t maxSize);
QByteArray mutate(const QByteArray &input, QRandomGenerator &rng, ByteMutator mutateBytes);
// A byte mutator for runs without libFuzzer: flips bytes, cuts or repeats the start (fixed seed).
size_t randomMutation(uint8_t *data, size_t size, size_t maxSize);

// Whole CR LF text: empty, or lines each ended by CR LF and no other line break. Empty when the
// file is so, else what is wrong.
QString crlfFault(const QString &path);
// The same for a file's bytes; `what` names the file in the text.
QString crlfFault(const QByteArray &bytes, const QString &what);

// Puts the temporary folders (TMPDIR) on /dev/shm when it is there: every input writes files, and
// a disk folder's synced renames would cost more than the code under test.
void useFastTempFolder();

// Windows are not painted: those that exist now and those shown later, which are also shown off
// screen (they count as visible but are never exposed). Painting would otherwise take most of an
// input's time on the offscreen platform.
void keepWindowsOffScreen();

class Harness {
public:
    // With ownWorkingFolder the process moves into an empty folder of its own, which must stay
    // empty; otherwise the working folder is left as it is and not checked.
    explicit Harness(bool ownWorkingFolder = true);
    ~Harness();
    // Runs one input; an empty text when every check holds, else what failed.
    QString run(const QByteArray &input);
    // Resident memory of this process in MiB.
    static qint64 residentMiB();
    // The address sanitizer keeps freed memory in quarantine and adds its own bookkeeping.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr qint64 ResidentLimitMiB = 2048;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr qint64 ResidentLimitMiB = 2048;
#else
    static constexpr qint64 ResidentLimitMiB = 1024;
#endif
#else
    static constexpr qint64 ResidentLimitMiB = 1024;
#endif

private:
    QString check(bool fromPeers);
    std::unique_ptr<platform::MemorySegment> segment_;
    std::unique_ptr<TestClient> client_;
    QStringList outsideBefore_;
    bool ownWorkingFolder_;
};

}  // namespace fuzz
