#include "targets.h"

#include "fuzzharness.h"

#include "../chat/testchat.h"
#include "../core/testclient.h"
#include "chat/chatprotocol.h"
#include "common/settingskey.h"
#include "core/menuform.h"
#include "core/stepfailure.h"
#include "logviewer/logfiles.h"
#include "logviewer/richtextbox.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "platform/udpsocket.h"
#include "transfer/configtransfer.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/logform.h"
#include "windows/settingsform.h"

#include <QCoreApplication>
#include <QFile>

namespace fuzz {

namespace {

const QStringList BaseSettings{QStringLiteral("Tavix Instant Messaging v1.5.3"), QStringLiteral("Settings file"),
                               QStringLiteral("[MY NAME             ]=ALICE"),
                               QStringLiteral("[AUTORESPONSEALLOW   ]=1"), QStringLiteral("End")};

// The programs the targets read with, made once: a client on its own segment, a second client on
// another segment (the arrival filter's reference) and a chat program.
struct Programs {
    platform::MemorySegment segment, referenceSegment, chatSegment, chatReferenceSegment;
    TestClient client{segment};
    TestClient reference{referenceSegment};
    TestChat chat{chatSegment};
    TestChat chatReference{chatReferenceSegment};
    std::unique_ptr<platform::Network> peerHost = segment.host(QStringLiteral("10.0.0.2"));
    std::unique_ptr<platform::UdpSocket> peer = peerHost->createUdpSocket();
    std::unique_ptr<platform::Network> chatPeerHost = chatSegment.host(QStringLiteral("10.0.0.2"));
    std::unique_ptr<platform::UdpSocket> chatPeer = chatPeerHost->createUdpSocket();
    QStringList clientSettings;   // the client's preferences after its start, as settings.txt lines

    Programs()
    {
        for (TestClient *t : {&client, &reference}) {
            t->writeLines(QStringLiteral("settings.txt"), BaseSettings);
            t->client->menuform->Form_Load();
            t->main().Timer1.stop();
        }
        clientSettings = client.main().settingsLines();
        chat.startQuiet(chatSegment, QStringLiteral("ALICE"));
        chatReference.startQuiet(chatReferenceSegment, QStringLiteral("ALICE"));
        peer->remoteHost = QStringLiteral("255.255.255.255");
        peer->remotePort = 4111;
        chatPeer->remoteHost = QStringLiteral("255.255.255.255");
        chatPeer->remotePort = 4113;
    }
};

// Not destroyed at exit: libFuzzer leaves by exit(), when the application object may be gone.
Programs *&programsHeld()
{
    static Programs *p = nullptr;
    return p;
}

Programs &programs()
{
    Programs *&p = programsHeld();
    if (!p) {
        useFastTempFolder();
        keepWindowsOffScreen();
        p = new Programs;
        keepWindowsOffScreen();
    }
    return *p;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Reads the input as a file's bytes with `read`, makes the file's lines with `write` and reads
// those again. What the second reading holds (`state`) must be what the first held, the two
// written files must be the same, and whole CR LF text unless `crlf` is false (a format whose
// quoted fields keep a message's own line breaks). Files are not touched: the readers and writers
// run on the bytes and lines the programs' file steps would read and write.
template <typename Read, typename Write, typename State>
QString roundTrip(const QString &file, const QByteArray &input, Read read, Write write, State state, bool crlf = true)
{
    tryStep([&] { read(input); });
    const QStringList first = state();
    QByteArray written;
    if (const auto failure = tryStep([&] { written = platform::textfile::joinLines(write()); }))
        return QStringLiteral("writing failed: ") + failure->text;
    tryStep([&] { read(written); });
    if (const QStringList again = state(); again != first)
        return QStringLiteral("%1 reads otherwise once written: %2\n---\n%3")
            .arg(file, first.join(QLatin1Char('|')), again.join(QLatin1Char('|')));
    QByteArray again;
    tryStep([&] { again = platform::textfile::joinLines(write()); });
    if (again != written)
        return QStringLiteral("%1 changes when read and written again:\n%2\n---\n%3")
            .arg(file, QString::fromLatin1(written.toPercentEncoding(" =[]")),
                 QString::fromLatin1(again.toPercentEncoding(" =[]")));
    return crlf ? crlfFault(written, file) : QString();
}

// ---- the client's files

QString settingsTarget(const QByteArray &input)
{
    Programs &p = programs();
    FrmMain &m = p.client.main();
    // Every input starts from the same preferences: the reader keeps what a file does not set.
    tryStep([&] { m.readSettingsLines(p.clientSettings); });
    if (QString fault = roundTrip(QStringLiteral("settings.txt"), input,
                                  [&](const QByteArray &b) { m.readSettingsLines(platform::textfile::splitLines(b)); },
                                  [&] { return m.settingsLines(); },
                                  [&] { return QStringList{m.friendlyname->text(), QString::number(m.ListenPort),
                                                           QString::number(m.SendPort)}; });
        !fault.isEmpty())
        return fault;
    if (!m.settingsLines().endsWith(QStringLiteral("End")))
        return QStringLiteral("settings file not ended by End");
    // Every reader splits lines the same way: lines written with CR LF come back as they were.
    const QStringList lines = platform::textfile::splitLines(input);
    if (platform::textfile::splitLines(platform::textfile::joinLines(lines)) != lines)
        return QStringLiteral("lines change when written with CR LF and split again");
    return QString();
}

QString usersTarget(const QByteArray &input)
{
    FrmMain &m = programs().client.main();
    // The client reads users.txt into an empty list, at start-up.
    auto read = [&](const QByteArray &b) {
        m.userlist.clear();
        m.readUsersLines(platform::textfile::splitLines(b));
    };
    return roundTrip(QStringLiteral("users.txt"), input, read, [&] { return m.usersLines(); }, [&] {
        // An entry of the address [ALL] is listed but never saved.
        QStringList state;
        for (const QString &entry : std::as_const(m.userlist))
            if (!entry.startsWith(QLatin1String("[ALL]")))
                state << entry;
        return state;
    });
}

QString groupsTarget(const QByteArray &input)
{
    GroupsForm &g = *programs().client.client->groups;
    return roundTrip(QStringLiteral("groups.txt"), input,
                     [&](const QByteArray &b) { g.readGroupLines(platform::textfile::splitLines(b)); },
                     [&] { return g.groupLines(); }, [&] {
                         QStringList state = itemTexts(g.List1);
                         // Members of a slot without a group name belong to no group.
                         for (int k = 0; k < 10; ++k)
                             if (g.usedgroups.value(k) == QLatin1String("1"))
                                 state << QString::number(k) << g.group[k].names();
                         // Names are saved in upper case.
                         for (QString &item : state)
                             item = platform::cp1252::toUpper(item);
                         return state;
                     });
}

QString historyTarget(const QByteArray &input)
{
    HistoryForm &h = *programs().client.client->historyfrm;
    return roundTrip(QStringLiteral("hist.dat"), input,
                     [&](const QByteArray &b) {
                         int read = 0;
                         h.readHistoryText(platform::cp1252::decode(b), read);
                     },
                     [&] { return h.historyLines(); }, [&] {
                         QStringList state{QStringLiteral("%1,%2,%3").arg(h.ontop).arg(h.minmain).arg(h.anchor)};
                         for (int i = 0; i < h.rowCount(); ++i)
                             state << h.row(i);
                         return state;
                     },
                     false);
}

// The running log of a run that did not end normally comes back behind a marker entry; the first
// flush writes it out again. No entry may be lost or changed on the way.
QString runningLogTarget(const QByteArray &input)
{
    TestClient &t = programs().client;
    FrmMain &m = t.main();
    const QString temp = t.path(QStringLiteral("logs/logtemp.txt"));
    t.client->log->clear();
    m.forgetRunningLogFile();
    writeBytes(temp, input);
    const std::optional<QStringList> lines = platform::textfile::readLines(temp);
    if (!lines)
        return QStringLiteral("running log unreadable");
    m.addLog(QStringLiteral("marker"));
    for (const QString &line : *lines)
        m.addLog(line);
    const QStringList entries = t.client->log->entries();
    if (entries != QStringList{QStringLiteral("marker")} + *lines)
        return QStringLiteral("the log window does not hold the entries carried over");
    if (const auto failure = tryStep([&] { m.cleanlog_Click(); }))
        return QStringLiteral("flush failed: ") + failure->text;
    QString fault;
    if (QFile::exists(temp)) {
        if (platform::textfile::readLines(temp) != entries)
            fault = QStringLiteral("the running log does not hold its entries after the flush");
        else
            fault = crlfFault(temp);
    } else {
        // Past 301 entries they move into a closed log.
        const QStringList closed = QDir(t.path(QStringLiteral("logs"))).entryList({QStringLiteral("log*.txt")});
        if (closed.size() != 1 || platform::textfile::readLines(t.path(QStringLiteral("logs/")) + closed[0]) != entries)
            fault = QStringLiteral("the closed log does not hold the entries");
        for (const QString &name : closed)
            QFile::remove(t.path(QStringLiteral("logs/")) + name);
    }
    return fault;
}

// buttons.txt: what the reader makes of a file, written back as the Save button writes it, reads
// back to the same buttons.
QString buttonsTarget(const QByteArray &input)
{
    using namespace buttonsfile;
    auto save = [](const QList<Record> &records) {
        QString text;
        for (const Record &r : records)
            text += savedLine(QString(r.label).replace(QLatin1Char('"'), QLatin1Char('\'')),
                              QString(r.text).replace(QLatin1Char('"'), QLatin1Char('\'')), flagValue(r.flag)) +
                    QStringLiteral("\r\n");
        return text;
    };
    const QList<Record> first = parse(platform::cp1252::decode(input));
    if (first.size() != Count)
        return QStringLiteral("%1 buttons read").arg(first.size());
    const QString written = save(first);
    const QList<Record> second = parse(written);
    for (int i = 0; i < Count; ++i) {
        const Record &a = first[i], &b = second[i];
        if (b.label != QString(a.label).replace(QLatin1Char('"'), QLatin1Char('\'')) ||
            b.text != QString(a.text).replace(QLatin1Char('"'), QLatin1Char('\'')) || flagValue(b.flag) != flagValue(a.flag))
            return QStringLiteral("button %1 changes when written and read again: %2 | %3 | %4")
                .arg(i + 1)
                .arg(a.label, b.label)
                .arg(a.text + QStringLiteral(" -> ") + b.text);
    }
    if (save(second) != written)
        return QStringLiteral("buttons file changes when read and written again");
    return QString();
}

// ---- the chat program's file and protocol

QString chatSettingsTarget(const QByteArray &input)
{
    TestChat &c = programs().chat;
    Form1 &f = c.f();
    c.dialogs->shown.clear();
    // The loader reads into ports of 0 (none yet).
    auto read = [&](const QByteArray &b) {
        f.setListeningPort(0);
        f.setSendingPort(0);
        f.readLocalSettingsLines(platform::textfile::splitLines(b));
    };
    return roundTrip(QStringLiteral("chatsettings.txt"), input, read, [&] { return f.localSettingsLines(); }, [&] {
        return QStringList{f.myname, QString::number(f.DiscoveryPort), QString::number(f.DiscoveryPort1),
                           QString::number(f.Check1->checkState()), QString::number(f.Check2->checkState()),
                           QString::number(f.Top()), QString::number(f.Left())};
    });
}

// What a chat copy ends with: the transcript's lines with their colours, the user list with its
// boxes, and the datagrams it sent.
QStringList chatState(const TestChat &c, const platform::MemorySegment &segment)
{
    QStringList state;
    const QStringList lines = c.transcript();
    for (int i = 0; i < lines.size(); ++i)
        state << QStringLiteral("line %1 %2").arg(c.lineColour(i), 6, 16, QLatin1Char('0')).arg(lines[i]);
    for (int i = 0; i < c.f().ListView1->count(); ++i)
        state << QStringLiteral("user %1 %2").arg(int(c.f().ListView1->item(i)->checkState())).arg(c.f().ListView1->item(i)->text());
    for (const auto &sent : segment.sent)
        if (sent.from == QLatin1String("10.0.0.1"))
            state << QStringLiteral("sent ") + sent.text;
    return state;
}

// Input: records as the whole-client target's datagrams. The datagrams reach one chat copy
// through its arrival filter and another straight into its queue: both must end with the same
// transcript, list and answers. A record shorter than a datagram that is kept lets the filtering
// copy process as many datagrams as its first byte says (modulo 8) before the rest arrives, so
// the filter meets every state of the queue; a record of the two bytes FF and n instead opens
// Setup (n modulo 5 = 0), closes it (1) or takes the name BOB (2) or ALICE (3) while it is open,
// or presses Find Users (4), in both copies. The copy that queues everything processes as far as
// the filtering one has, so that both meet Setup and Find Users at the same place. Both lists
// take a few users only, so that inputs fill them. Every triple of records, read as recipient,
// sender and text, must also be taken apart as such a line is made.
QString chatTarget(const QByteArray &input)
{
    Programs &p = programs();
    TestChat &c = p.chat, &ref = p.chatReference;
    Form1 &f = c.f();
    const QList<QByteArray> list = records(input);
    const int bound = 2 + int(list.size() % 3);
    // Each input starts with an empty transcript and no users (a list grown by every earlier
    // input would be laid out again for each one), under the name and ports of the start: the
    // settings target reads other ones into the same program.
    for (auto [t, segment] : {std::pair{&c, &p.chatSegment}, std::pair{&ref, &p.chatReferenceSegment}}) {
        Form1 &w = t->f();
        w.setupNames.reset();
        w.Check4 = 0;
        w.setName(QStringLiteral("ALICE"));
        w.setListeningPort(Form1::DefaultListeningPort);
        w.setSendingPort(Form1::DefaultSendingPort);
        w.userBound = bound;
        w.color = QStringLiteral("blue");
        w.chattxt->clear();
        w.ListView1->clear();
        segment->sent.clear();
    }
    // The reference plays no sound, so that it processes at once; sounds change nothing compared.
    // The filtering copy's sounds end at its ticks only, and its processor runs at its ticks only,
    // never inside a delivery, so that the reference can follow it.
    ref.f().Check1->setChecked(false);
    c.sound->hold = true;
    auto tick = [&c](Form1 &w) {
        if (w.soundPlaying)
            c.sound->release();
        else
            w.Timer3_Timer();
    };
    // For each item of the filtering copy's queue, how many datagrams of the reference's queue
    // come up to it and with it (its own answers heard back have none); `backlog` those that came
    // after the last one. Once the filtering copy has taken an item, or has taken every one and is
    // idle, the reference processes as far.
    QList<int> upTo;
    int backlog = 0;
    auto stopTimers = [&] {
        f.Timer3.stop();
        ref.f().Timer3.stop();
    };
    auto follow = [&] {
        stopTimers();
        auto process = [&ref](int n) {
            for (; n > 0 && !ref.f().que.isEmpty(); --n)
                ref.f().Timer3_Timer();
        };
        while (upTo.size() > f.que.size())
            process(upTo.takeFirst());
        if (f.que.isEmpty() && !f.soundPlaying && f.Check4 == 0)
            process(std::exchange(backlog, 0));
    };
    auto deliver = [&] {
        p.chatSegment.flush();
        stopTimers();
        while (upTo.size() < f.que.size())
            upTo << 0;
    };
    // The copies' own answers come back to them, through their filters alike.
    auto settle = [&] {
        c.sound->hold = false;
        c.sound->release();
        for (auto [t, segment] : {std::pair{&c, &p.chatSegment}, std::pair{&ref, &p.chatReferenceSegment}}) {
            t->drain();
            segment->flush();
            t->drain();
        }
        c.sound->hold = true;
    };
    // Setup as its dialog opens and closes it (the queue waits meanwhile) and renames the user;
    // Find Users. Both copies settle before Setup opens, so that each answers what came before
    // under the name held then.
    auto setup = [&](int op) {
        if (op == 0 && !f.setupNames) {
            settle();
            upTo.clear();
            backlog = 0;
        }
        follow();
        for (TestChat *t : {&c, &ref}) {
            Form1 &w = t->f();
            if (op == 4) {
                w.GlyphButton1_Click();
            } else if (op == 0 && !w.setupNames) {
                w.Check4 = 1;
                w.setupNames = std::make_shared<QStringList>(QStringList{w.myname});
            } else if (op == 1 && w.setupNames) {
                w.setupNames.reset();
                w.Check4 = 0;
                w.startQueue();
            } else if (op >= 2 && w.setupNames) {
                w.setName(op == 2 ? QStringLiteral("BOB") : QStringLiteral("ALICE"));
            }
        }
        deliver();
        follow();
    };
    // The copy that queues everything keeps, as arrival does, the name each datagram came under.
    auto queueAll = [&ref](const QString &text) {
        Form1 &w = ref.f();
        w.que << text;
        if (w.arrivalNames.isEmpty() || w.arrivalNames.last().name != w.myname ||
            w.arrivalNames.last().setupNames != w.setupNames)
            w.arrivalNames.append({0, w.myname, w.setupNames});
        ++w.arrivalNames.last().count;
    };
    for (const QByteArray &d : list) {
        if (d.size() == 2 && quint8(d[0]) == 0xFF) {
            setup(quint8(d[1]) % 5);
            continue;
        }
        if (d.size() < chatproto::MinDatagramLength) {
            for (int k = d.isEmpty() ? 0 : quint8(d[0]) % 8; k > 0 && (!f.que.isEmpty() || f.soundPlaying); --k) {
                tick(f);
                follow();
            }
            continue;
        }
        deliver();   // the filtering copy's own answers come back first
        p.chatPeer->sendData(platform::cp1252::decode(d));
        p.chatSegment.flush();
        stopTimers();
        queueAll(platform::cp1252::decode(d));
        ++backlog;
        if (upTo.size() < f.que.size())
            upTo << std::exchange(backlog, 0);
        follow();
    }
    setup(1);
    settle();
    for (TestChat *t : {&c, &ref}) {
        if (t->chat->ended)
            return QStringLiteral("the chat program ended");
        if (!t->f().que.isEmpty())
            return QStringLiteral("queue not drained");
    }
    const QStringList filtered = chatState(c, p.chatSegment), all = chatState(ref, p.chatReferenceSegment);
    if (filtered != all)
        return QStringLiteral("the chat's arrival filter drops what the processor acts on:\nfiltered: ") +
               filtered.join(QLatin1Char('|')) + QStringLiteral("\nall:      ") + all.join(QLatin1Char('|'));
    for (qsizetype i = 0; i + 2 < list.size(); i += 3) {
        const QString recipient = platform::cp1252::toUpper(platform::cp1252::decode(list[i]));
        const QString sender = platform::cp1252::toUpper(platform::cp1252::decode(list[i + 1]));
        const QString text = platform::cp1252::decode(list[i + 2]);
        if (!chatproto::nameAllowed(recipient) || !chatproto::nameAllowed(sender) || recipient.isEmpty())
            continue;
        const QString datagram = chatproto::chatLine(recipient, chatproto::prefix(sender), text);
        const std::optional<chatproto::Parts> parts = chatproto::takeApart(datagram);
        if (!parts || parts->recipient != recipient || parts->sender != sender)
            return QStringLiteral("a line from %1 to %2 is taken apart wrongly").arg(sender, recipient);
        if (chatproto::isForMe(*parts, recipient) != (sender != recipient))
            return QStringLiteral("a line to %1 does not reach its recipient").arg(recipient);
    }
    return QString();
}

// ---- the log viewer

// Input: byte 0 gives the length of a search text that follows (0-31), the rest is a log file.
QString logViewerTarget(const QByteArray &input)
{
    if (input.isEmpty())
        return QString();
    const int n = qMin<int>(quint8(input[0]) % 32, int(input.size()) - 1);
    const QString needle = platform::cp1252::decode(input.mid(1, n));
    const QByteArray log = input.mid(1 + n);

    const QString text = logviewer::logText(log);
    if (logviewer::logText(platform::cp1252::encode(text)) != text)
        return QStringLiteral("a log's text changes when saved and shown again");

    const logviewer::CaselessPattern pattern(needle);
    const QString decoded = platform::cp1252::decode(log);
    // A log is searched line by line: a text with a line end occurs nowhere.
    const bool lineEnd = needle.contains(QLatin1Char('\r')) || needle.contains(QLatin1Char('\n'));
    const qsizetype expected = needle.isEmpty() || lineEnd ? -1 : decoded.indexOf(needle, 0, Qt::CaseInsensitive);
    const qsizetype found = pattern.canMatch() ? pattern.indexIn(log) : -1;
    if (found != expected)
        return QStringLiteral("search for \"%1\" finds %2, the decoded text %3").arg(needle).arg(found).arg(expected);

    // The box marks a log exactly when Search All's byte search finds the text in its file, the
    // first mark where a search of the shown text finds it.
    static logviewer::RichTextBox *const box = new logviewer::RichTextBox;   // lives to the end
    box->setLog(log);
    const bool marked = box->mark(needle);
    if (marked != (found >= 0))
        return QStringLiteral("search for \"%1\" finds %2, the box marks %3").arg(needle).arg(found).arg(marked);
    const QString shown = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const qsizetype first = needle.isEmpty() || lineEnd ? -1 : shown.indexOf(needle, 0, Qt::CaseInsensitive);
    const QList<logviewer::Span> marks = box->marks();
    if ((marks.isEmpty() ? -1 : marks.first().pos) != first)
        return QStringLiteral("the first mark of \"%1\" is at %2, the shown text's match at %3")
            .arg(needle).arg(marks.isEmpty() ? -1 : marks.first().pos).arg(first);

    const logviewer::LogRow row = logviewer::logRow(QStringLiteral("/logs"), needle + QStringLiteral(".txt"));
    if (row.date.isEmpty())
        return QStringLiteral("a log row without date: ") + needle;
    return QString();
}

// ---- cfgferry

// Input: two records (as the whole-client target's datagrams), the first and the second datagram
// of a transfer. A list that passes the checks, sent again by the sender's own writers, is the same.
QString ferryTarget(const QByteArray &input)
{
    using namespace transfer;
    const QList<QByteArray> list = records(input);
    if (list.size() < 2)
        return QString();
    const Collected c1 = collect(platform::cp1252::decode(list[0]));
    const Collected c2 = collect(platform::cp1252::decode(list[1]));
    if (c1.kind != Collected::Part1 || c2.kind != Collected::Part2 || !partsComplete(c1.fields, c2.fields))
        return QString();
    // What cfgferry installs: every check passed. Of the first marker only the version counts.
    QStringList items = c1.fields + c2.fields;
    if (check(items) != Verdict::Sound)
        return QString();
    items[0] = ButtonsStart;

    TransferSettings s;
    const QList<TransferKey> &keys = transferKeys();
    for (int i = 0; i < keys.size(); ++i) {
        const QString value = common::settingsKeyValue(items[FirstSettingIndex + i], keys[i].key).value_or(QString());
        if (keys[i].flag)
            s.*(keys[i].flag) = value.toInt();
        else
            s.*(keys[i].text) = value;
    }
    const QStringList buttons = items.mid(FirstButtonIndex, LastButtonIndex - FirstButtonIndex + 1);
    const QStringList groups = items.mid(FirstGroupIndex, items.size() - 1 - FirstGroupIndex);
    const Collected r1 = collect(buttonsDatagram(items[NameIndex], buttons));
    const Collected r2 = collect(settingsGroupsDatagram(s, groups));
    const QStringList again = r1.fields + r2.fields;
    if (again != items) {
        qsizetype i = 0;
        while (i < items.size() && i < again.size() && items[i] == again[i])
            ++i;
        return QStringLiteral("a sound transfer changes when sent again, at item %1: \"%2\" -> \"%3\"")
            .arg(i)
            .arg(items.value(i), again.value(i));
    }
    return QString();
}

// ---- the client's arrival filter

struct Observed {
    QStringList userlist, shown, sent, log;
    QString status;
    QByteArray users;
    bool operator==(const Observed &) const = default;
};

void resetClient(TestClient &t, platform::MemorySegment &segment)
{
    FrmMain &m = t.main();
    // Answers of the last input still on their way are taken in first.
    for (int round = 0; round < 3; ++round) {
        segment.flush();
        t.dispatchAll();
    }
    m.userlist.clear();
    m.allusers->clear();
    m.setAway(0);
    QFile::remove(t.path(QStringLiteral("users.txt")));
    tryStep([&] { m.dissmissall_Click(); });
    t.client->log->clear();
    t.dialogs->shown.clear();
}

Observed observe(TestClient &t, const platform::MemorySegment &segment)
{
    Observed o;
    o.userlist = t.main().userlist;
    o.shown = shownUsers(t.main());
    for (const auto &s : segment.sent)
        if (s.from == QLatin1String("10.0.0.1"))
            o.sent << s.text;
    o.log = t.client->log->entries();
    o.status = t.main().statustext->text();
    o.users = t.readBytes(QStringLiteral("users.txt"));
    return o;
}

// Input: byte 0 and datagram records as the whole-client target's. The datagrams reach one client
// through its arrival filter and another straight into its queue: both must end the same.
QString arrivalTarget(const QByteArray &input)
{
    if (input.isEmpty())
        return QString();
    Programs &p = programs();
    const QList<QByteArray> list = records(input);
    const bool away = (quint8(input[0]) / 3) % 2 == 1;
    for (auto [t, segment] : {std::pair{&p.client, &p.segment}, std::pair{&p.reference, &p.referenceSegment}}) {
        resetClient(*t, *segment);
        if (away) {
            t->client->settings->autorespond = QStringLiteral("Forward to: BOB");
            t->main().setAway(1);
        }
    }
    p.segment.sent.clear();
    p.referenceSegment.sent.clear();

    FrmMain &m = p.client.main();
    m.boxopen = 1;   // everything arrives before the dispatcher runs, as in the reference
    for (const QByteArray &d : list)
        p.peer->sendData(platform::cp1252::decode(d));
    p.segment.flush();
    m.boxopen = 0;
    for (const QByteArray &d : list)
        p.reference.receive(platform::cp1252::decode(d));
    // The clients' own answers come back to them through their filters, alike.
    for (int round = 0; round < 3; ++round) {
        p.client.dispatchAll();
        p.reference.dispatchAll();
        p.segment.flush();
        p.referenceSegment.flush();
    }
    p.client.dispatchAll();
    p.reference.dispatchAll();

    for (TestClient *t : {&p.client, &p.reference}) {
        if (t->client->menuform->ended)
            return QStringLiteral("a client ended");
        if (!t->main().cue.isEmpty() || t->main().boxopen != 0)
            return QStringLiteral("%1: %2 left in the queue, guard %3")
                .arg(t == &p.client ? QStringLiteral("filtering client") : QStringLiteral("reference client"))
                .arg(t->main().cue.size())
                .arg(t->main().boxopen);
    }
    const Observed filtered = observe(p.client, p.segment), all = observe(p.reference, p.referenceSegment);
    if (!(filtered == all)) {
        QString what;
        if (filtered.userlist != all.userlist) what += QStringLiteral(" directory");
        if (filtered.shown != all.shown) what += QStringLiteral(" visible list");
        if (filtered.sent != all.sent) what += QStringLiteral(" datagrams sent");
        if (filtered.log != all.log) what += QStringLiteral(" log");
        if (filtered.status != all.status) what += QStringLiteral(" status line");
        if (filtered.users != all.users) what += QStringLiteral(" users file");
        return QStringLiteral("the arrival filter drops what the dispatcher acts on:") + what +
               QStringLiteral("\nfiltered: ") + filtered.sent.join(QLatin1Char('|')) + filtered.log.join(QLatin1Char('|')) +
               QStringLiteral("\nall:      ") + all.sent.join(QLatin1Char('|')) + all.log.join(QLatin1Char('|'));
    }
    return QString();
}

}  // namespace

const QList<Target> &targets()
{
    static const QList<Target> list{
        {"settings", "the client's settings.txt: read, write, read again", settingsTarget},
        {"users", "the client's users.txt: read, write, read again", usersTarget},
        {"buttons", "buttons.txt: read, write, read again", buttonsTarget},
        {"groups", "groups.txt: read, write, read again", groupsTarget},
        {"history", "hist.dat: read, write, read again", historyTarget},
        {"runninglog", "the running log carried over: no entry lost", runningLogTarget},
        {"chatsettings", "chatsettings.txt: read, write, read again", chatSettingsTarget},
        {"chat", "the chat's arrival filter against queueing everything, and its datagrams' parts", chatTarget},
        {"logviewer", "the log viewer's log text and search", logViewerTarget},
        {"ferry", "cfgferry's received configuration and its checks", ferryTarget},
        {"arrival", "the client's arrival filter against dispatching everything", arrivalTarget},
    };
    return list;
}

void removeTargetFolders()
{
    if (Programs *p = programsHeld()) {
        p->client.dir.remove();
        p->reference.dir.remove();
        p->chat.dir.remove();
        p->chatReference.dir.remove();
    }
}

void closeTargets()
{
    delete programsHeld();
    programsHeld() = nullptr;
}

const Target *findTarget(QStringView name)
{
    for (const Target &t : targets())
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

}  // namespace fuzz
