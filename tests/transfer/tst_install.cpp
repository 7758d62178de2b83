// Installing received configuration: what is written where (byte for byte), the backups, the
// questions and their answers, the checks that refuse data before anything is written, waiting
// for the client to close and starting it again.
#include "testferry.h"
#include "tests/common/uppercases.h"

#include "platform/codec.h"
#include "platform/udpsocket.h"

#include "tests/support/filelimits.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The message shown by every refusal in refused_data except the two version checks, and also by
// the too-few-items case.
const QString ReceptionError = QStringLiteral("Data reception error. Please try again.");
const QString SenderAddress = QStringLiteral("10.0.0.1");

QStringList buttonsLines(int n = 24)
{
    QStringList b;
    for (int i = 1; i <= n; ++i)
        b << QStringLiteral("\"B%1\",\"Text, %1\",%2").arg(i).arg(i % 2);
    return b;
}

// The 21 transferred keys in the order the installer expects. Tests address them by index: 0 and 1
// are the ports, 14 is MESSAGEFONTSIZE and 20 is WAVEFILE. The WAVEFILE path names no file on this
// machine, so an install keeps the receiver's own.
QStringList settingsLines()
{
    return {keyLine("LISTENINGPORT", "4211"), keyLine("SENDINGPORT", "4212"), keyLine("PLAYSOUND", "0"),
            keyLine("REPLYTOALL", "1"), keyLine("SHOWOWN", "1"), keyLine("AUTORESPONSEMSG", "Away, \"back\" = soon"),
            keyLine("AUTORESPONSEMSG1", "One"), keyLine("AUTORESPONSEMSG2", ""), keyLine("AUTORESPONSEMSG3", "Forward to: CAROL"),
            keyLine("AUTORESPONSEALLOW", "1"), keyLine("SHOWMEINLIST", "0"), keyLine("STARTWITHWINDOWS", "2"),
            keyLine("MINIMIZEONSTART", "1"), keyLine("KEEPINFRONT", "0"), keyLine("MESSAGEFONTSIZE", "12"),
            keyLine("USERLISTFONT", "1"), keyLine("STARTCLEARUSERCACHE", "0"), keyLine("RESETPORTS", "1"),
            keyLine("ENTERSEND", "1"), keyLine("HIDEENTERSENDTIP", "1"), keyLine("WAVEFILE", "C:\\Tavix\\tavix.wav")};
}

// A group name that holds a comma, an empty group name, and a member line.
QStringList groupsLines()
{
    return {"[Group01name  ]=SALES, EAST", "[Group02name  ]=", "[Group01member]=[PC2\\BOB]"};
}

// The merged list a receiver holds once a sender's two datagrams are in.
QStringList receivedItems(const QStringList &buttons = buttonsLines(), const QStringList &settings = settingsLines(),
                          const QStringList &groups = groupsLines(), const QString &name = "BOB JONES")
{
    // Item 0 is the header and 1 the sender's name. Items 2–25 are the buttons, 26 and 27 markers,
    // 28–48 the settings, and 49 and 50 markers. The groups and the end marker follow, making 55
    // items with the default three groups lines.
    return QStringList{"1500TAVIXBUTTONFILESTART:", name} + buttons
           + QStringList{"TAVIXBUTTONFILEEND  :", "TAVIXSETTINGSSTART  :"} + settings
           + QStringList{"TAVIXSETTINGSEND    :", "TAVIXGROUPSSTART    :"} + groups + QStringList{"TAVIXGROUPSEND      :"};
}

QByteArray crlfJoined(const QStringList &lines)
{
    // Each line gets CR LF, the last one too: {"a", "b"} gives the six bytes a CR LF b CR LF, and
    // an empty list gives no bytes.
    QByteArray b;
    for (const QString &l : lines)
        b += l.toLatin1() + "\r\n";
    return b;
}

// A receiver whose own files are the fixtures, with MY NAME "ROBERT" and a sound file of its own.
struct Receiver : TestFerry {
    // Only buttons and groups come from the fixtures. settings.txt is written here and names an
    // own.wav that exists, so a test can see whether WAVEFILE was kept or replaced.
    explicit Receiver(platform::MemorySegment &s, const QString &myName = QStringLiteral("robert"))
        : TestFerry(s, QStringLiteral("10.0.0.2"))
    {
        install({"buttons.txt", "groups.txt"});
        QFile(path("own.wav")).open(QIODevice::WriteOnly);
        writeLines("settings.txt", {"Tavix Instant Messaging v1.5.3", "Settings file", keyLine("MY NAME", myName),
                                    keyLine("WAVEFILE", path("own.wav")), "End"});
        // Taken right after writing and before start(); tests compare against it to show that
        // settings.txt was left alone.
        originalSettings = readBytes("settings.txt");
        start();
    }
    // Hands the list to the installer as the wait cycle does.
    void installItems(const QStringList &items, const QString &from = SenderAddress)
    {
        // Receive mode is entered first, then the list and the sender are set. The single tick
        // that follows runs the install on them, and the boxes it opens take the queued answers.
        form().recsend_Click(0);
        form().ReceivedConfigList = items;
        form().receivedFrom = from;
        tick();
    }
    void answer(std::initializer_list<int> buttons)
    {
        // Queued in order: each box that opens takes the next answer.
        for (int b : buttons)
            dialogs->pushButton(b);
    }
    QByteArray originalSettings;
};

}  // namespace

class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void yesToAllWithTheClientClosed()
    {
        platform::MemorySegment segment;
        Receiver r(segment);
        r.answer({platform::Yes, platform::Yes, platform::Yes});
        r.installItems(receivedItems());

        // The sender's name arrives as BOB JONES and is shown as Bob Jones, followed by the
        // sender's address.
        QCOMPARE(r.dialogs->texts(), QStringList({
            "Configuration data received from Bob Jones (10.0.0.1)\r\n\r\nDo you want to overwrite your Button Configuration?",
            "Do you want to overwrite your Settings Configuration?",
            "Do you want to overwrite your Groups Configuration?",
            "Button configuration, Settings and Group configuration\r\nsaved.\r\n\r\nNew Settings will take effect when\r\nTavix IM is started.",
        }));
        QCOMPARE(r.dialogs->shown.first().buttons, platform::YesNo);
        QCOMPARE(r.dialogs->shown.first().title, "Send Config");

        // Buttons and groups are written as received, with CR LF after each line.
        QCOMPARE(r.readBytes("buttons.txt"), crlfJoined(buttonsLines()));
        QCOMPARE(r.readBytes("groups.txt"), crlfJoined(groupsLines()));
        // The own name in upper case, the sender's 21 settings but the sound file, which names no
        // file here; an empty last line; no End, no window position.
        QStringList settings{"Tavix Instant Messaging v1.5.0", "Settings file", keyLine("MY NAME", "ROBERT")};
        // Indices 0–19 of the sender's settings are written; index 20, WAVEFILE, is replaced by
        // the receiver's own path.
        settings << settingsLines().mid(0, 20) << keyLine("WAVEFILE", r.path("own.wav")) << "";
        QCOMPARE(r.readBytes("settings.txt"), crlfJoined(settings));
        QVERIFY(r.readBytes("settings.txt").endsWith("\r\n\r\n"));

        // Each backup holds the file as it was before the install, byte for byte.
        QCOMPARE(r.readBytes("buttons_copy.txt"), fixtureBytes("buttons.txt"));
        QCOMPARE(r.readBytes("groups_copy.txt"), fixtureBytes("groups.txt"));
        QCOMPARE(r.readBytes("settings_copy.txt"), r.originalSettings);

        // The process table is empty, so no client is waited for or started, and the utility stays
        // open.
        QVERIFY(r.shell->calls.isEmpty());
        QVERIFY(!r.ferry->ended);
        // The window is idle again: nothing selected, Receive enabled, no Send, Cancel or wait
        // label, and no wait running.
        QCOMPARE(r.form().selectedOption(), -1);
        QVERIFY(r.form().recsend[0]->isEnabled());
        QVERIFY(r.form().sendbtn->isHidden());
        QVERIFY(r.form().cancelbtn->isHidden());
        QVERIFY(r.form().Label3->isHidden());
        QVERIFY(!r.form().waiting());
    }

    // The own name is written back in the code page's upper case, byte for byte: ß and µ stay,
    // ÿ becomes Ÿ (0x9F).
    void ownNameKeepsItsLetters_data() { uppercases::addColumnsAndRows(); }
    void ownNameKeepsItsLetters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, upper);
        platform::MemorySegment segment;
        Receiver r(segment, typed);
        // Only Settings is answered Yes, so settings.txt is the one file rewritten.
        r.answer({platform::No, platform::Yes, platform::No});
        r.installItems(receivedItems());
        const QByteArray written = r.readBytes("settings.txt");
        // keyLine with an empty value gives the padded key and "="; the name follows as code page
        // 1252 bytes, so its letters are compared as written to disk.
        const QByteArray line = keyLine("MY NAME", QString()).toLatin1() + platform::cp1252::encode(upper) + "\r\n";
        // The leading CR LF ties the match to the start of a line; on failure the first 120 bytes
        // are printed in hex.
        QVERIFY2(written.contains("\r\n" + line), written.left(120).toHex().constData());
    }

    void answers_data()
    {
        // 1 stands for Yes and 0 for No, in the order the questions come.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("settings");
        QTest::addColumn<int>("groups");
        QTest::addColumn<QString>("summary");   // empty: none shown
        QTest::newRow("no no no") << 0 << 0 << 0 << QString();
        QTest::newRow("no yes no") << 0 << 1 << 0 << "Settings";
        QTest::newRow("yes no no") << 1 << 0 << 0 << "Button configuration";
        QTest::newRow("no no yes") << 0 << 0 << 1 << "Group configuration";
        QTest::newRow("yes yes no") << 1 << 1 << 0 << "Button configuration and Settings";
        QTest::newRow("yes no yes") << 1 << 0 << 1 << "Button and Group configuration";
        // The row with all three answered Yes is covered by yesToAllWithTheClientClosed.
        QTest::newRow("no yes yes") << 0 << 1 << 1 << "Settings and Group configuration";
    }
    void answers()
    {
        QFETCH(int, buttons);
        QFETCH(int, settings);
        QFETCH(int, groups);
        QFETCH(QString, summary);
        platform::MemorySegment segment;
        Receiver r(segment);
        const auto yn = [](int a) { return a ? platform::Yes : platform::No; };
        r.answer({yn(buttons), yn(settings), yn(groups)});
        r.installItems(receivedItems());

        // Every row gets the three questions, plus the summary when anything was saved.
        QCOMPARE(r.dialogs->texts().size(), summary.isEmpty() ? 3 : 4);
        if (!summary.isEmpty())
            QCOMPARE(r.dialogs->texts().last(),
                     summary + "\r\nsaved.\r\n\r\nNew Settings will take effect when\r\nTavix IM is started.");
        // A file changes exactly when its question got Yes, and its _copy backup exists exactly
        // then.
        QCOMPARE(r.readBytes("buttons.txt") == fixtureBytes("buttons.txt"), !buttons);
        QCOMPARE(r.readBytes("settings.txt") == r.originalSettings, !settings);
        QCOMPARE(r.readBytes("groups.txt") == fixtureBytes("groups.txt"), !groups);
        QCOMPARE(QFile::exists(r.path("buttons_copy.txt")), bool(buttons));
        QCOMPARE(QFile::exists(r.path("settings_copy.txt")), bool(settings));
        QCOMPARE(QFile::exists(r.path("groups_copy.txt")), bool(groups));
        QCOMPARE(r.form().selectedOption(), -1);
        QVERIFY(r.form().cancelbtn->isHidden());
        // With nothing saved, the progress bar ends at 0.
        if (summary.isEmpty())
            QCOMPARE(r.form().ProgressBar1->value(), 0);
    }

    void runningClientIsWaitedForAndRestarted()
    {
        platform::MemorySegment segment;
        Receiver r(segment);
        // An empty tavixim file in the program folder is what the restart starts; without it, as
        // in the next test, nothing is started.
        QFile(r.path("tavixim")).open(QIODevice::WriteOnly);
        r.processes->table = {{100, "bash"}, {4242, "tavixim"}};
        // The buttons question is answered Yes, and the scan that follows finds the client.
        r.answer({platform::Yes});
        // The running message is answered OK twice: first while the client still runs, then
        // after the user closed it.
        r.answer({platform::OK});
        // This reply's onOpen drops the client from the table while the second running box is
        // open, so the scan after it finds none.
        platform::ScriptedDialogs::Reply closeIt;
        closeIt.button = platform::OK;
        closeIt.onOpen = [&] { r.processes->table.removeLast(); };
        r.dialogs->push(closeIt);
        // Settings and groups are declined, so the summary names only the buttons.
        r.answer({platform::No, platform::No});
        r.installItems(receivedItems());

        // The running box comes right after the first Yes and again after it is answered OK, each
        // time with OK and Cancel.
        QCOMPARE(r.dialogs->texts().mid(1, 2), QStringList(2, "Tavix IM is running. please close it before continuing ..."));
        QCOMPARE(r.dialogs->shown[1].buttons, platform::OKCancel);
        QCOMPARE(r.readBytes("buttons.txt"), crlfJoined(buttonsLines()));
        QCOMPARE(r.dialogs->texts().last(), "Button configuration saved.\r\n\r\nTavix IM will now be restarted.");
        // The client program is started once, by its path, through the shell, and the utility then
        // ends.
        QCOMPARE(r.shell->calls, QStringList({"start:" + r.path("tavixim")}));
        QVERIFY(r.ferry->ended);
        QVERIFY(r.processes->terminated.isEmpty());   // the scan ends nothing
    }

    void restartWithoutTheClientProgramGoesIdle()
    {
        platform::MemorySegment segment;
        Receiver r(segment);
        // The client is running, but there is no tavixim file in the program folder.
        r.processes->table = {{4242, "tavixim"}};
        r.answer({platform::No, platform::Yes});
        platform::ScriptedDialogs::Reply closeIt;
        // Its onOpen empties the table, so the client has closed by the time the running box
        // shuts.
        closeIt.onOpen = [&] { r.processes->table.clear(); };
        r.dialogs->push(closeIt);
        r.answer({platform::No});
        r.installItems(receivedItems());

        QCOMPARE(r.dialogs->texts().last(), "Settings saved.\r\n\r\nTavix IM will now be restarted.");
        // With no program to start, nothing goes to the shell, the utility does not end and the
        // window goes idle, although the summary speaks of a restart.
        QVERIFY(r.shell->calls.isEmpty());
        QVERIFY(!r.ferry->ended);
        QCOMPARE(r.form().selectedOption(), -1);
    }

    void cancelAtTheRunningMessageKeepsWhatWasWritten()
    {
        platform::MemorySegment segment;
        Receiver r(segment);
        r.answer({platform::Yes});
        // The client starts while the second question is open.
        platform::ScriptedDialogs::Reply startsClient;
        startsClient.button = platform::Yes;
        startsClient.onOpen = [&] { r.processes->table = {{4242, "TAVIXIM.EXE"}}; };
        r.dialogs->push(startsClient);
        r.answer({platform::Cancel});
        r.installItems(receivedItems());

        // The two questions and the running box; the groups question never opens.
        QCOMPARE(r.dialogs->texts().size(), 3);
        QCOMPARE(r.readBytes("buttons.txt"), crlfJoined(buttonsLines()));
        QCOMPARE(r.readBytes("settings.txt"), r.originalSettings);
        QVERIFY(!QFile::exists(r.path("settings_copy.txt")));
        QVERIFY(r.form().ReceivedConfigList.isEmpty());
        QCOMPARE(r.form().wasopen, 1);
        QCOMPARE(r.form().selectedOption(), -1);
        QVERIFY(r.form().cancelbtn->isHidden());
        QVERIFY(r.shell->calls.isEmpty());
    }

    void clientScan_data()
    {
        QTest::addColumn<QString>("exeName");
        QTest::addColumn<int>("found");
        QTest::newRow("the client") << "tavixim" << 1;
        QTest::newRow("upper case with .exe") << "TAVIXIM.EXE" << 1;
        QTest::newRow("a longer name ending so") << "mytavixim" << 1;
        QTest::newRow("name continues") << "tavixims" << 0;
        QTest::newRow("the utility itself") << "cfgferry" << 0;
    }
    void clientScan()
    {
        QFETCH(QString, exeName);
        QFETCH(int, found);
        platform::MemorySegment segment;
        // A bare TestFerry, neither installed nor started, because the scan needs only the process
        // table.
        TestFerry f(segment, "10.0.0.2");
        f.processes->table = {{100, "bash"}, {200, exeName}};
        // Case and a .exe ending do not matter, and a longer name ending in tavixim matches, but a
        // name that continues past it does not.
        f.form().KillProcess("tavixim.exe");
        QCOMPARE(f.form().tavixopen, found);
        // An empty name never matches and resets tavixopen to 0.
        f.form().KillProcess("");
        QCOMPARE(f.form().tavixopen, 0);
        // No entry is removed: both processes are still in the table.
        QCOMPARE(f.processes->table.size(), 2);
    }

    // Data that must not be written is refused before the first question.
    void refused_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("message");
        // The message for settings in an older layout; format 1.4 has a message of its own.
        const QString oldVersion = "Data reception error.\r\nThis utility is for TVX version 1.5 +\r\n  Please upgrade.";
        QStringList s = settingsLines();

        // Any count of buttons lines other than 24 is a reception error.
        QTest::newRow("23 buttons lines") << receivedItems(buttonsLines(23)) << ReceptionError;
        QTest::newRow("25 buttons lines") << receivedItems(buttonsLines(25)) << ReceptionError;
        QStringList v = receivedItems();
        // Only the version number in the first item differs: 1400 instead of 1500.
        v[0] = "1400TAVIXBUTTONFILESTART:";
        QTest::newRow("format 1.4") << v << "Not a valid TVX version 1.5 file\r\nThis utility is for TVX version 1.5 +\r\n  Please upgrade.";
        // A sender whose settings section is six lines short puts a groups line at item 48.
        QStringList shortSettings = s.mid(0, 15);
        QStringList groups;
        for (int i = 1; i <= 10; ++i)
            groups << QStringLiteral("[Group%1name  ]=").arg(i, 2, 10, QLatin1Char('0'));
        // 15 settings and then 10 group names: items 28–42 are settings and 43 and 44 markers, so
        // item 48, where a 21-line section has WAVEFILE, is [Group04name  ]=.
        QTest::newRow("older settings section") << receivedItems(buttonsLines(), shortSettings, groups) << oldVersion;
        QStringList cr = receivedItems();
        cr[5] += "\r[MY NAME             ]=EVE";
        // Item 5 is the fourth buttons line; a CR inside it, here followed by a MY NAME line, is
        // refused.
        QTest::newRow("CR in a buttons line") << cr << ReceptionError;
        // An LF in a setting value or in a groups line, and a NUL in the sender's name, are
        // refused like the CR.
        QTest::newRow("LF in a setting") << receivedItems(buttonsLines(), QStringList(s).replaceInStrings("One", "One\nTwo")) << ReceptionError;
        QTest::newRow("NUL in the name") << receivedItems(buttonsLines(), s, groupsLines(), QString("BOB") + QChar(0)) << ReceptionError;
        QTest::newRow("LF in a groups line") << receivedItems(buttonsLines(), s, {"[Group01name  ]=A\nB"}) << ReceptionError;

        // Returns the default items with setting i replaced by line; each row below changes one
        // setting.
        const auto withSetting = [&](int i, const QString &line) { QStringList t = s; t[i] = line; return receivedItems(buttonsLines(), t); };
        // Ports must be digits only, from 1 to 65535; accepted_data holds the limits and the empty
        // port.
        QTest::newRow("port 0") << withSetting(0, keyLine("LISTENINGPORT", "0")) << ReceptionError;
        QTest::newRow("port 65536") << withSetting(1, keyLine("SENDINGPORT", "65536")) << ReceptionError;
        QTest::newRow("port with text") << withSetting(0, keyLine("LISTENINGPORT", "4111x")) << ReceptionError;
        QTest::newRow("port with a blank") << withSetting(0, keyLine("LISTENINGPORT", " 4111")) << ReceptionError;
        // A flag of 3, a word or nothing is refused, while STARTWITHWINDOWS 2 in settingsLines is
        // accepted.
        QTest::newRow("flag 3") << withSetting(2, keyLine("PLAYSOUND", "3")) << ReceptionError;
        QTest::newRow("flag text") << withSetting(9, keyLine("AUTORESPONSEALLOW", "yes")) << ReceptionError;
        QTest::newRow("flag empty") << withSetting(19, keyLine("HIDEENTERSENDTIP", "")) << ReceptionError;
        // Each key must sit at its index. MY NAME is not among the transferred keys, WINPOSX is
        // not either, and swapping indices 6 and 7 is refused.
        QTest::newRow("MY NAME among the settings") << withSetting(5, keyLine("MY NAME", "EVE")) << ReceptionError;
        QTest::newRow("a key not transferred") << withSetting(17, keyLine("WINPOSX", "0")) << ReceptionError;
        QStringList swapped = s;
        swapped.swapItemsAt(6, 7);
        QTest::newRow("keys out of order") << receivedItems(buttonsLines(), swapped) << ReceptionError;
        // The key must be padded to 20 characters between the brackets.
        QTest::newRow("key padded wrongly") << withSetting(3, "[REPLYTOALL]=1") << ReceptionError;
        // Groups lines are refused without a Group tag, with number 11 or 00, or with the tag in
        // lower case.
        QTest::newRow("groups line without tag") << receivedItems(buttonsLines(), s, {"[Group01name  ]=A", "HELLO"}) << ReceptionError;
        QTest::newRow("group 11") << receivedItems(buttonsLines(), s, {"[Group11name  ]=A"}) << ReceptionError;
        QTest::newRow("group 00") << receivedItems(buttonsLines(), s, {"[Group00member]=[PC\\X]"}) << ReceptionError;
        QTest::newRow("groups tag in lower case") << receivedItems(buttonsLines(), s, {"[group01name  ]=A"}) << ReceptionError;
        // Font sizes must be digits from 1 to 72. Zero, 73, an overflowing value, a unit, a sign
        // and an empty value are all refused.
        QTest::newRow("font size 0") << withSetting(14, keyLine("MESSAGEFONTSIZE", "0")) << ReceptionError;
        QTest::newRow("font size 73") << withSetting(14, keyLine("MESSAGEFONTSIZE", "73")) << ReceptionError;
        QTest::newRow("font size huge") << withSetting(14, keyLine("MESSAGEFONTSIZE", "99999999999")) << ReceptionError;
        QTest::newRow("font size with text") << withSetting(14, keyLine("MESSAGEFONTSIZE", "12pt")) << ReceptionError;
        QTest::newRow("font size negative") << withSetting(14, keyLine("MESSAGEFONTSIZE", "-10")) << ReceptionError;
        QTest::newRow("font size empty") << withSetting(14, keyLine("MESSAGEFONTSIZE", "")) << ReceptionError;
    }
    void refused()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, message);
        platform::MemorySegment segment;
        Receiver r(segment);
        r.installItems(items);
        // The refusal is the only box: no question is asked.
        QCOMPARE(r.dialogs->texts(), QStringList{message});
        QCOMPARE(r.readBytes("buttons.txt"), fixtureBytes("buttons.txt"));
        QCOMPARE(r.readBytes("settings.txt"), r.originalSettings);
        QCOMPARE(r.readBytes("groups.txt"), fixtureBytes("groups.txt"));
        // No _copy backup is made either.
        QVERIFY(QDir(r.dir.path()).entryList({"*_copy.txt"}).isEmpty());
        QVERIFY(r.form().cancelbtn->isHidden());
        QCOMPARE(r.form().selectedOption(), -1);
    }

    void accepted_data()
    {
        QTest::addColumn<QStringList>("items");
        QStringList s = settingsLines();
        s[0] = keyLine("LISTENINGPORT", "");
        s[1] = keyLine("SENDINGPORT", "");
        // An empty port is accepted, though 0 is not.
        QTest::newRow("empty ports (a sender without a readable settings file)") << receivedItems(buttonsLines(), s);
        // s is reset before each variant, since the rows above changed it.
        s = settingsLines();
        s[0] = keyLine("LISTENINGPORT", "1");
        s[1] = keyLine("SENDINGPORT", "65535");
        QTest::newRow("ports at the limits") << receivedItems(buttonsLines(), s);
        QTest::newRow("no groups lines") << receivedItems(buttonsLines(), settingsLines(), {});
        QStringList b = buttonsLines();
        b[3] = "\"Tab\",\"= , \"\"x\",1";
        QTest::newRow("odd characters in a button") << receivedItems(b);
        QTest::newRow("group 10 member") << receivedItems(buttonsLines(), settingsLines(), {"[Group10member]=[PC9\\Z]"});
        // Font sizes 1 and 72 are the limits, and 8 lies between them.
        for (const char *size : {"1", "8", "72"}) {
            s = settingsLines();
            s[14] = keyLine("MESSAGEFONTSIZE", size);
            QTest::newRow(qPrintable(QStringLiteral("font size %1").arg(size))) << receivedItems(buttonsLines(), s);
        }
    }
    void accepted()
    {
        QFETCH(QStringList, items);
        platform::MemorySegment segment;
        Receiver r(segment);
        r.answer({platform::Yes, platform::Yes, platform::Yes});
        r.installItems(items);
        // Three Yes answers give the three questions and the summary.
        QCOMPARE(r.dialogs->texts().size(), 4);
        QVERIFY(r.dialogs->texts().last().startsWith("Button configuration, Settings and Group configuration"));
        QCOMPARE(r.readLines("settings.txt").mid(3, 20), items.mid(28, 20));
        // Items from 51 up to the end marker, size - 52 lines: 3 with the default groups and 0
        // when there are none.
        QCOMPARE(r.readLines("groups.txt"), items.mid(51, items.size() - 52));
    }

    // Complete data far too short to hold a configuration ends the wait with the reception error.
    void tooFewItemsAreRefused_data()
    {
        QTest::addColumn<QStringList>("items");
        // Items 0–42 with the last replaced by the groups end marker: the data ends as complete
        // data does, but the settings stop after 14 of 21 and the groups section is missing.
        QStringList items = receivedItems().mid(0, 43);
        items.last() = "TAVIXGROUPSEND      :";
        QTest::newRow("43 items") << items;
        // The two end markers with nothing before or between them.
        QTest::newRow("the two end markers") << QStringList{"TAVIXBUTTONFILEEND  :", "TAVIXGROUPSEND      :"};
    }
    void tooFewItemsAreRefused()
    {
        QFETCH(QStringList, items);
        platform::MemorySegment segment;
        Receiver r(segment);
        r.installItems(items);
        QCOMPARE(r.dialogs->texts(), QStringList{ReceptionError});
        // The wait ends after this single tick.
        QVERIFY(!r.form().waiting());
        // The window is idle again: nothing selected, no Cancel, an empty progress bar.
        QCOMPARE(r.form().selectedOption(), -1);
        QVERIFY(r.form().recsend[0]->isEnabled());
        QVERIFY(r.form().cancelbtn->isHidden());
        QCOMPARE(r.form().ProgressBar1->value(), 0);
        QVERIFY(QDir(r.dir.path()).entryList({"*_copy.txt"}).isEmpty());
    }

    void soundFile_data()
    {
        QTest::addColumn<QString>("received");   // relative to the receiver's folder when it starts with "@"
        QTest::addColumn<bool>("kept");
        // Only an absolute path to a file that exists here is kept. The folder itself, a relative
        // name, an empty value and a missing file are all replaced by the receiver's own.
        QTest::newRow("an existing file here") << "@there.wav" << true;
        QTest::newRow("a Windows path") << "C:\\Program Files\\Tavix\\tavix.wav" << false;
        QTest::newRow("a missing file") << "@missing.wav" << false;
        QTest::newRow("a folder") << "@" << false;
        QTest::newRow("a relative name") << "there.wav" << false;
        QTest::newRow("empty") << "" << false;
    }
    void soundFile()
    {
        QFETCH(QString, received);
        QFETCH(bool, kept);
        platform::MemorySegment segment;
        Receiver r(segment);
        // there.wav exists in the receiver's folder and is used by the first row and the
        // relative-name row.
        QFile(r.path("there.wav")).open(QIODevice::WriteOnly);
        // "@" alone becomes the folder path with a trailing slash.
        if (received.startsWith('@'))
            received = r.dir.path() + "/" + received.mid(1);
        QStringList s = settingsLines();
        s[20] = keyLine("WAVEFILE", received);
        r.answer({platform::No, platform::Yes, platform::No});
        r.installItems(receivedItems(buttonsLines(), s));
        QCOMPARE(r.readLines("settings.txt").value(23), keyLine("WAVEFILE", kept ? received : r.path("own.wav")));
    }

    void failingBackupOrWriteIsReportedAndNotSaved()
    {
        platform::MemorySegment segment;
        Receiver r(segment);
        QDir(r.dir.path()).mkdir("buttons_copy.txt");   // the backup cannot be written
        QFile::remove(r.path("groups.txt"));             // nothing to back up
        // Yes, then OK for the backup failure, then Yes to settings and groups.
        r.answer({platform::Yes, platform::OK, platform::Yes, platform::Yes});
        r.installItems(receivedItems());

        const QStringList texts = r.dialogs->texts();
        // The three questions, the failure and the summary.
        QCOMPARE(texts.size(), 5);
        QVERIFY2(texts[1].startsWith("Cannot write the backup buttons_copy.txt") && texts[1].endsWith("buttons.txt was not changed."),
                 qPrintable(texts[1]));
        // A failed backup leaves buttons.txt untouched, although its question got Yes.
        QCOMPARE(r.readBytes("buttons.txt"), fixtureBytes("buttons.txt"));
        // groups.txt is written with no backup, as there was no file to copy.
        QCOMPARE(r.readBytes("groups.txt"), crlfJoined(groupsLines()));
        QVERIFY(!QFile::exists(r.path("groups_copy.txt")));
        // The summary names only what was saved.
        QCOMPARE(texts.last(), "Settings and Group configuration\r\nsaved.\r\n\r\nNew Settings will take effect when\r\nTavix IM is started.");
    }

    // On a full disk neither a backup nor a file is cut: each file stays as it was, each failure
    // is told, and no summary claims a save.
    void fullDiskChangesNoFile()
    {
        platform::MemorySegment segment;
        Receiver r(segment);
        const QByteArray buttons = r.readBytes("buttons.txt");
        const QByteArray groups = r.readBytes("groups.txt");
        // Each Yes is followed by an OK for the failure box it brings.
        r.answer({platform::Yes, platform::OK, platform::Yes, platform::OK, platform::Yes, platform::OK});
        {
            // Any write beyond 64 bytes fails; the limit is lifted at the end of the block, before
            // the checks.
            filelimits::FileSizeLimit full(64);
            QVERIFY(full.ok());
            r.installItems(receivedItems());
        }
        QCOMPARE(r.readBytes("buttons.txt"), buttons);
        QCOMPARE(r.readBytes("settings.txt"), r.originalSettings);
        QCOMPARE(r.readBytes("groups.txt"), groups);
        const QStringList texts = r.dialogs->texts();
        // There is one failure box per file, and no box speaks of a save.
        QVERIFY2(texts.filter("Cannot write").size() == 3, qPrintable(texts.join(" | ")));
        QVERIFY2(texts.filter("saved").isEmpty(), qPrintable(texts.join(" | ")));
    }

    void unwritableFolderSavesNothing()
    {
        platform::MemorySegment segment;
        Receiver r(segment);
        // Yes to buttons, OK for its failure and No to the rest: four boxes and no summary.
        r.answer({platform::Yes, platform::OK, platform::No, platform::No});
        r.form().recsend_Click(0);
        r.form().ReceivedConfigList = receivedItems();
        r.form().receivedFrom = SenderAddress;
        // The whole program folder is removed after the list is set, so only the install finds it
        // missing.
        QVERIFY(QDir(r.dir.path()).removeRecursively());
        r.tick();
        const QStringList texts = r.dialogs->texts();
        QCOMPARE(texts.size(), 4);
        // The box starts with the file's name; what follows it is not checked.
        QVERIFY2(texts[1].startsWith("Cannot write buttons.txt: "), qPrintable(texts[1]));
        // The window still returns to idle.
        QCOMPARE(r.form().selectedOption(), -1);
    }

    // The install works on the data as it stood when it began.
    void datagramsUnderTheBoxesDoNotChangeTheInstall()
    {
        platform::MemorySegment segment;
        Receiver r(segment);
        // A third host on the same segment, whose socket broadcasts while the first question is
        // open.
        auto other = segment.host("10.0.0.9");
        auto sock = other->createUdpSocket();
        sock->localPort = 4119;
        sock->remoteHost = "255.255.255.255";
        sock->remotePort = 4120;
        sock->bind();
        platform::ScriptedDialogs::Reply yes;
        yes.button = platform::Yes;
        // Opening the first question sends a full two-part configuration from EVE, with the
        // buttons renamed E1 to E24.
        yes.onOpen = [&] {
            sock->sendData("PART1\t1500TAVIXBUTTONFILESTART:\tEVE\t" + buttonsLines().replaceInStrings("B", "E").join('\t')
                           + "\tTAVIXBUTTONFILEEND  :\tPART1!END");
            sock->sendData("PART2\tTAVIXSETTINGSSTART  :\t" + settingsLines().join('\t')
                           + "\tTAVIXSETTINGSEND    :\tTAVIXGROUPSSTART    :\tTAVIXGROUPSEND      :\tTAVIXFILEEND        :\t");
        };
        // The box stays open until the window has taken in those datagrams and recorded their
        // sender.
        yes.until = [&] { return r.form().receivedFrom == "10.0.0.9"; };
        r.dialogs->push(yes);
        // No to settings and groups, so only the buttons are written.
        r.answer({platform::No, platform::No});
        r.installItems(receivedItems());
        // The newer reception was recorded, yet buttons.txt holds the B lines of the install that
        // had already begun.
        QCOMPARE(r.form().receivedFrom, "10.0.0.9");
        QCOMPARE(r.readBytes("buttons.txt"), crlfJoined(buttonsLines()));
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
