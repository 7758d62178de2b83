// The two datagrams on the wire, byte for byte, and how a receiver collects and merges them:
// its own broadcast, empty fields, cut-short datagrams, large groups files, repeated sends and
// several senders.
#include "testferry.h"

#include "platform/udpsocket.h"
#include "transfer/configtransfer.h"

#include <QPushButton>
#include <QTest>

namespace {

// Expected PART1 text: the kind tag, the start marker, the name, the buttons as TAB-separated
// fields, the end marker, then PART1!END. For example, name "Ann" with buttons {"a","b"} gives
// "PART1\t1500TAVIXBUTTONFILESTART:\tAnn\ta\tb\tTAVIXBUTTONFILEEND  :\tPART1!END".
QString expectedPart1(const QString &name, const QStringList &buttons)
{
    return "PART1\t1500TAVIXBUTTONFILESTART:\t" + name + "\t" + buttons.join('\t') + "\tTAVIXBUTTONFILEEND  :\tPART1!END";
}

// A socket of another host on the segment that speaks to the receivers.
std::unique_ptr<platform::UdpSocket> senderSocket(std::unique_ptr<platform::Network> &net)
{
    // Same ports and broadcast target that sendIsByteExact checks on a ferry's own datagrams (4119
    // out to 4120), so these datagrams reach a receiver the way a real sender's would.
    auto s = net->createUdpSocket();
    s->localPort = 4119;
    s->remoteHost = "255.255.255.255";
    s->remotePort = 4120;
    s->bind();
    return s;
}

}  // namespace

// Each slot builds its own MemorySegment, so no state passes between tests. A send is recorded in
// segment.sent at once, but receivers only see datagrams after segment.flush(), which is why every
// check on a receiver follows a flush.
class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    void sendIsByteExact()
    {
        platform::MemorySegment segment;
        TestFerry a(segment, "10.0.0.1");
        // The fixtures are written before start(), as in every slot here that edits files.
        a.install();
        a.start();
        // Option 1 is Send; choosing it must show the send button before sendbtn_Click can be
        // used.
        a.form().recsend_Click(1);
        QVERIFY(a.form().sendbtn->isVisible());
        a.form().sendbtn_Click();

        QCOMPARE(segment.sent.size(), 2);
        for (const auto &d : segment.sent) {
            QCOMPARE(d.fromPort, 4119);
            QCOMPARE(d.to, "255.255.255.255");
            QCOMPARE(d.toPort, 4120);
        }
        QCOMPARE(segment.sent[0].text, expectedPart1("Alice Smith", fixtureLines("buttons.txt")));
        // The 21 settings go out in a fixed order, with keys padded to the same width. An empty
        // value such as AUTORESPONSEMSG2 is still sent, as its key with nothing after "=".
        const QString settings =
            "[LISTENINGPORT       ]=5111\t[SENDINGPORT         ]=5112\t[PLAYSOUND           ]=0\t"
            "[REPLYTOALL          ]=1\t[SHOWOWN             ]=0\t[AUTORESPONSEMSG     ]=Out, back at 2\t"
            "[AUTORESPONSEMSG1    ]=In a meeting\t[AUTORESPONSEMSG2    ]=\t[AUTORESPONSEMSG3    ]=Forward to: BOB\t"
            "[AUTORESPONSEALLOW   ]=1\t[SHOWMEINLIST        ]=1\t[STARTWITHWINDOWS    ]=0\t[MINIMIZEONSTART     ]=0\t"
            "[KEEPINFRONT         ]=1\t[MESSAGEFONTSIZE     ]=12\t[USERLISTFONT        ]=1\t[STARTCLEARUSERCACHE ]=0\t"
            "[RESETPORTS          ]=0\t[ENTERSEND           ]=1\t[HIDEENTERSENDTIP    ]=0\t"
            "[WAVEFILE            ]=/usr/share/sounds/none.wav";
        // PART2 closes the groups section, then adds TAVIXFILEEND and a trailing TAB, so its last
        // field is empty.
        QCOMPARE(segment.sent[1].text, "PART2\tTAVIXSETTINGSSTART  :\t" + settings + "\tTAVIXSETTINGSEND    :\tTAVIXGROUPSSTART    :\t"
                                           + fixtureLines("groups.txt").join('\t')
                                           + "\tTAVIXGROUPSEND      :\tTAVIXFILEEND        :\t");

        QCOMPARE(a.dialogs->texts(), QStringList{"PTavix IM Settings, Button and Group configuration data sent."});
        // After a send the choice resets to -1 and the send button hides again.
        QCOMPARE(a.form().selectedOption(), -1);
        QVERIFY(a.form().sendbtn->isHidden());
        // The sender hears its own broadcast and keeps nothing of it.
        segment.flush();
        QVERIFY(a.form().received.isEmpty());
        QVERIFY(a.form().ReceivedConfigList.isEmpty());
    }

    // A settings file of another version: the defaults travel with the local buttons and groups.
    void invalidHeaderSendsTheDefaults()
    {
        platform::MemorySegment segment;
        TestFerry a(segment, "10.0.0.1");
        a.install();
        QStringList settings = fixtureLines("settings.txt");
        settings[0] = "Tavix Instant Messaging v1.4.2";
        a.writeLines("settings.txt", settings);
        // The login name is lower case here; the datagram carries it with its first letter
        // capitalised.
        a.plat->env.set("USERNAME", "carol");
        a.start();
        a.form().recsend_Click(1);
        a.form().sendbtn_Click();
        QCOMPARE(segment.sent.size(), 2);
        // No name read: the login name stands in, so that no field goes missing.
        QCOMPARE(segment.sent[0].text, expectedPart1("Carol", fixtureLines("buttons.txt")));
        // Field 0 is "PART2" and field 1 the settings start marker, so the 21 settings sit at 2 to
        // 22. The end and groups-start markers take 23 and 24, so the 12 groups lines start at 25.
        const QStringList fields = segment.sent[1].text.split('\t');
        QCOMPARE(fields.mid(2, 21), QStringList({
            "[LISTENINGPORT       ]=", "[SENDINGPORT         ]=", "[PLAYSOUND           ]=1", "[REPLYTOALL          ]=0",
            "[SHOWOWN             ]=0", "[AUTORESPONSEMSG     ]=", "[AUTORESPONSEMSG1    ]=", "[AUTORESPONSEMSG2    ]=",
            "[AUTORESPONSEMSG3    ]=", "[AUTORESPONSEALLOW   ]=0", "[SHOWMEINLIST        ]=0", "[STARTWITHWINDOWS    ]=1",
            "[MINIMIZEONSTART     ]=0", "[KEEPINFRONT         ]=0", "[MESSAGEFONTSIZE     ]=10", "[USERLISTFONT        ]=0",
            "[STARTCLEARUSERCACHE ]=0", "[RESETPORTS          ]=0", "[ENTERSEND           ]=0", "[HIDEENTERSENDTIP    ]=0",
            "[WAVEFILE            ]=" + a.path("tavix.wav")}));
        QCOMPARE(fields.mid(25, 12), fixtureLines("groups.txt"));
    }

    // A sender whose settings file gives no name still sends data that a receiver installs.
    void senderWithoutANameSendsInstallableData_data()
    {
        QTest::addColumn<int>("line");       // the settings fixture's line to change, -1 none
        QTest::addColumn<QString>("text");   // its new text; an empty text with line -1: no file
        QTest::newRow("no settings file") << -1 << "";
        QTest::newRow("another version") << 0 << "Tavix Instant Messaging v1.4.2";
        QTest::newRow("no MY NAME line") << 2 << "Settings file";
        QTest::newRow("empty MY NAME") << 2 << "[MY NAME             ]=";
    }
    void senderWithoutANameSendsInstallableData()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        platform::MemorySegment segment;
        TestFerry a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
        // settings.txt is left out here, so the row with line -1 runs with no settings file; every
        // other row writes an edited copy of the fixture.
        a.install({"buttons.txt", "groups.txt"});
        if (line >= 0) {
            QStringList settings = fixtureLines("settings.txt");
            settings[line] = text;
            a.writeLines("settings.txt", settings);
        }
        a.plat->env.set("USERNAME", "carol");
        a.start();
        b.start();
        // The receiver must be waiting (option 0) before the sender broadcasts, so that the tick
        // can raise its questions.
        b.form().recsend_Click(0);
        a.form().recsend_Click(1);
        a.form().sendbtn_Click();
        segment.flush();
        // Index 1, just after the start marker, holds the sender's name.
        QCOMPARE(b.form().ReceivedConfigList.value(1), "Carol");
        b.dialogs->pushButton(platform::No);
        b.dialogs->pushButton(platform::No);
        b.dialogs->pushButton(platform::No);
        b.tick();
        // Only the first question is checked; it names the sender by the received name and by its
        // address.
        QCOMPARE(b.dialogs->texts().value(0),
                 "Configuration data received from Carol (10.0.0.1)\r\n\r\nDo you want to overwrite your Button Configuration?");
    }

    // Two datagrams that make a complete but tiny list end the wait with the reception error.
    void tinyCompletePairIsAReceptionError()
    {
        platform::MemorySegment segment;
        TestFerry b(segment, "10.0.0.2");
        b.start();
        b.form().recsend_Click(0);
        auto net = segment.host("10.0.0.9");
        auto eve = senderSocket(net);
        // Neither datagram has PART1!END or TAVIXFILEEND, so each keeps its one field up to the
        // end. The merged list is just the two end markers, with no buttons, settings or groups.
        eve->sendData("PART1\tTAVIXBUTTONFILEEND  :");
        eve->sendData("PART2\tTAVIXGROUPSEND      :");
        segment.flush();
        QCOMPARE(b.form().ReceivedConfigList.size(), 2);
        // The wait's check on the tick refuses the list; the receiver then leaves the wait and
        // clears the choice and the cancel button.
        b.tick();
        QCOMPARE(b.dialogs->texts(), QStringList{"Data reception error. Please try again."});
        QVERIFY(!b.form().waiting());
        QCOMPARE(b.form().selectedOption(), -1);
        QVERIFY(b.form().cancelbtn->isHidden());
    }

    void sendFailureIsReported()
    {
        platform::MemorySegment segment;
        TestFerry a(segment, "10.0.0.1");
        a.start();
        // While the host is offline, sendData fails; the error goes into a message box, and the
        // program keeps running (ended stays false).
        segment.setOffline("10.0.0.1", true);
        a.form().recsend_Click(1);
        a.form().sendbtn_Click();
        QCOMPARE(a.dialogs->texts(), QStringList{"Error :No route to host.\r\nError #10065"});
        QVERIFY(!a.ferry->ended);
    }

    void transferBetweenTwoDesktops()
    {
        platform::MemorySegment segment;
        TestFerry a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
        a.install();
        // A buttons file with an empty last line: the empty field is dropped.
        a.writeLines("buttons.txt", fixtureLines("buttons.txt") << "");
        a.start();
        b.start();
        b.form().recsend_Click(0);
        a.form().recsend_Click(0);   // the sender's own copy waits too, and ignores itself
        a.form().cancelbtn_Click();
        a.form().recsend_Click(1);
        a.form().sendbtn_Click();
        segment.flush();

        const QStringList &list = b.form().ReceivedConfigList;
        // 52 is the fixed frame for 24 buttons. The buttons part has the start marker, name, 24
        // lines and end marker (27, indexes 0 to 26). The settings part has its start marker, 21
        // lines and end marker (23, indexes 27 to 49). The groups section adds its two markers,
        // and the 12 groups lines come on top. The kind tags, PART1!END and TAVIXFILEEND never
        // enter the list, and the empty last button line is dropped.
        QCOMPARE(list.size(), 52 + 12);
        QCOMPARE(list[0], "1500TAVIXBUTTONFILESTART:");
        QCOMPARE(list[1], "Alice Smith");
        QCOMPARE(list.mid(2, 24), fixtureLines("buttons.txt"));
        QCOMPARE(list[26], "TAVIXBUTTONFILEEND  :");
        QCOMPARE(list[27], "TAVIXSETTINGSSTART  :");
        QCOMPARE(list[28], "[LISTENINGPORT       ]=5111");
        QCOMPARE(list[48], "[WAVEFILE            ]=/usr/share/sounds/none.wav");
        QCOMPARE(list[49], "TAVIXSETTINGSEND    :");
        QCOMPARE(list[50], "TAVIXGROUPSSTART    :");
        QCOMPARE(list.mid(51, 12), fixtureLines("groups.txt"));
        QCOMPARE(list.last(), "TAVIXGROUPSEND      :");
        QCOMPARE(b.form().receivedFrom, "10.0.0.1");
        // The sender waited earlier yet kept nothing from its own broadcast.
        QVERIFY(a.form().ReceivedConfigList.isEmpty());
        QVERIFY(a.form().received.isEmpty());
    }

    void collect_data()
    {
        QTest::addColumn<QString>("datagram");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("fields");
        // The single empty field after the tag is dropped, leaving no fields.
        QTest::newRow("PART1 and a TAB only") << "PART1\t" << int(transfer::Collected::Part1) << QStringList();
        // Empty fields are skipped, and collection stops at PART1!END, so "c" after it is lost.
        QTest::newRow("stops at PART1!END") << "PART1\ta\t\tb\tPART1!END\tc" << int(transfer::Collected::Part1) << QStringList{"a", "b"};
        // In PART2, PART1!END is an ordinary field; only TAVIXFILEEND stops it.
        QTest::newRow("PART1!END does not stop PART2") << "PART2\ta\tPART1!END\tTAVIXFILEEND        :\tz"
                                                       << int(transfer::Collected::Part2) << QStringList{"a", "PART1!END"};
        QTest::newRow("no end marker: up to the last field") << "PART2\ta\tb\tc" << int(transfer::Collected::Part2) << QStringList{"a", "b", "c"};
        // Only the first five characters decide the kind; the fields still begin after the first
        // TAB.
        QTest::newRow("kind is the first five characters") << "PART1X\ta" << int(transfer::Collected::Part1) << QStringList{"a"};
        // An unknown kind, or a tag in lower case, yields Other with no fields at all.
        QTest::newRow("another kind") << "PART3\ta\tb" << int(transfer::Collected::Other) << QStringList();
        QTest::newRow("lower-case kind") << "part1\ta" << int(transfer::Collected::Other) << QStringList();
        QStringList many;
        for (int i = 0; i < 300; ++i)
            many << QString::number(i);
        // All 300 fields come back, so there is no limit at 100.
        QTest::newRow("every field, beyond 100") << "PART2\t" + many.join('\t') << int(transfer::Collected::Part2) << many;
    }
    void collect()
    {
        QFETCH(QString, datagram);
        QFETCH(int, kind);
        QFETCH(QStringList, fields);
        const transfer::Collected c = transfer::collect(datagram);
        QCOMPARE(int(c.kind), kind);
        QCOMPARE(c.fields, fields);
    }

    void partsInEitherOrderAndLargeGroups()
    {
        platform::MemorySegment segment;
        TestFerry a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
        // groups.txt is not installed from the fixtures; 150 generated lines replace it, larger
        // than the 12-line fixture.
        a.install({"settings.txt", "buttons.txt"});
        QStringList groups;
        for (int i = 0; i < 150; ++i)
            groups << QStringLiteral("[Group01member]=[PC%1\\U]").arg(i);
        a.writeLines("groups.txt", groups);
        a.start();
        b.start();
        b.form().recsend_Click(0);
        // Both halves are built directly from the sender's loaded name, buttons and groups, so
        // they can be sent separately and in reverse order.
        const QString p1 = transfer::buttonsDatagram(a.form().settings.myname, a.form().List2);
        const QString p2 = transfer::settingsGroupsDatagram(a.form().settings, a.form().List5);
        a.form().SckUDP->sendData(p2);
        segment.flush();
        // A lone PART2 fills nothing; the list appears only once both halves from the same sender
        // are in.
        QVERIFY(b.form().ReceivedConfigList.isEmpty());
        a.form().SckUDP->sendData(p1);
        segment.flush();
        // 52 frame fields plus 150 groups lines; the groups fill indexes 51 to 200 unchanged.
        QCOMPARE(b.form().ReceivedConfigList.size(), 52 + 150);
        QCOMPARE(b.form().ReceivedConfigList.mid(51, 150), groups);
    }

    // A repeated send, a second sender and stray datagrams leave a sound list behind.
    void repeatedSendsAndSeveralSenders()
    {
        platform::MemorySegment segment;
        TestFerry b(segment, "10.0.0.2");
        b.start();
        b.form().recsend_Click(0);
        auto netA = segment.host("10.0.0.1");
        auto netC = segment.host("10.0.0.3");
        auto a = senderSocket(netA);
        auto c = senderSocket(netC);
        QStringList buttons;
        for (int i = 0; i < 24; ++i)
            buttons << QString::number(i);
        transfer::TransferSettings s;
        const QString aPart1 = transfer::buttonsDatagram("Ann", buttons);
        const QString cPart1 = transfer::buttonsDatagram("Cid", buttons);
        // Default settings with one groups line, so a complete pair makes 52 + 1 = 53 fields.
        const QString part2 = transfer::settingsGroupsDatagram(s, {"[Group01name  ]=X"});

        a->sendData(aPart1);
        a->sendData(aPart1);              // sent twice
        c->sendData(cPart1);              // another sender begins
        a->sendData(part2);
        segment.flush();
        // Ann's PART1 counts once even though it was sent twice. Cid's PART1 alone completes
        // nothing, so Ann's pair, completed by a's PART2, fills the list.
        QCOMPARE(b.form().ReceivedConfigList.size(), 53);
        QCOMPARE(b.form().ReceivedConfigList[1], "Ann");
        QCOMPARE(b.form().receivedFrom, "10.0.0.1");

        c->sendData("PART9\tx");          // a datagram of another kind changes nothing
        c->sendData("no tab at all");
        segment.flush();
        QCOMPARE(b.form().ReceivedConfigList[1], "Ann");

        c->sendData(part2);               // the other sender completes: its data is the newest
        a->sendData(aPart1);              // the first repeats its first half
        segment.flush();
        // Cid completed first, but a's repeated PART1 then made Ann's pair the newest again, so
        // the list still holds Ann's 53 fields. The end marker at 26 shows all 24 buttons
        // survived.
        QCOMPARE(b.form().ReceivedConfigList.size(), 53);
        QCOMPARE(b.form().ReceivedConfigList[1], "Ann");
        QCOMPARE(b.form().ReceivedConfigList[26], "TAVIXBUTTONFILEEND  :");

        // A sender whose newest half is cut short withdraws its data.
        a->sendData("PART1\t1500TAVIXBUTTONFILESTART:\tAnn\t0");
        segment.flush();
        // Cid's earlier complete pair does not take its place; the list is left empty.
        QVERIFY(b.form().ReceivedConfigList.isEmpty());

        // Choosing Receive again forgets everything heard.
        b.form().cancelbtn_Click();
        b.form().recsend_Click(0);
        QVERIFY(b.form().received.isEmpty());
        c->sendData(part2);
        segment.flush();
        // Cid's PART1 was forgotten with everything else, so this PART2 alone completes nothing.
        QVERIFY(b.form().ReceivedConfigList.isEmpty());
    }

    // Data arrives in every state, but only the wait installs it.
    void receivedWhileIdleIsNotInstalled()
    {
        platform::MemorySegment segment;
        TestFerry b(segment, "10.0.0.2");
        b.start();
        auto net = segment.host("10.0.0.1");
        auto a = senderSocket(net);
        a->sendData(transfer::buttonsDatagram("Ann", QStringList(24, "x")));
        // Default settings and no groups: 27 + 23 + 2 = 52 fields.
        a->sendData(transfer::settingsGroupsDatagram({}, {}));
        segment.flush();
        QCOMPARE(b.form().ReceivedConfigList.size(), 52);
        QVERIFY(b.dialogs->texts().isEmpty());
        // The list fills even while idle, but with no wait, the tick asks nothing.
        QVERIFY(!b.form().waiting());
    }

    // A TAB in an auto-response text splits it: the settings section shifts and is refused.
    void tabInAValueIsAReceptionError()
    {
        platform::MemorySegment segment;
        TestFerry a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
        a.install();
        QStringList settings = fixtureLines("settings.txt");
        // This fixture line is the first auto-response text; the TAB inside it becomes a field
        // separator on the wire.
        settings[8] = "[AUTORESPONSEMSG     ]=Out\tback at 2";
        a.writeLines("settings.txt", settings);
        a.start();
        b.start();
        b.form().recsend_Click(0);
        a.form().recsend_Click(1);
        a.form().sendbtn_Click();
        segment.flush();
        // One extra field from the split value pushes the settings section out of its fixed
        // layout.
        QCOMPARE(b.form().ReceivedConfigList.size(), 53 + 12);
        b.tick();
        QCOMPARE(b.dialogs->texts(), QStringList{"Data reception error. Please try again."});
        // The receiver had no settings file, and the refused data does not create one.
        QVERIFY(!QFile::exists(b.path("settings.txt")));
    }
};

QTEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
