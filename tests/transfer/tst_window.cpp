// The window's start-up (one copy, the two ports, the local files and their header) and the
// Receive wait with its countdown, time-out and Cancel.
#include "testferry.h"

#include "platform/udpsocket.h"

#include "tests/support/crashedlock.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Message box text expected when the first line of settings.txt is not accepted; the CR LF pairs
// are part of the compared text.
const QString InvalidHeader = QStringLiteral(
    "No valid TVX version 1.5 files found\r\nThis utility is for TVX version 1.5 +\r\n  Please upgrade.");

// The idle state the window returns to after start-up, a time-out or Cancel: no option chosen,
// Send enabled, both action buttons hidden, no wait running, the countdown back at the full five
// minutes and the bar at zero.
void verifyIdle(const Form1 &f)
{
    QCOMPARE(f.selectedOption(), -1);
    QVERIFY(f.recsend[1]->isEnabled());
    QVERIFY(f.sendbtn->isHidden());
    QVERIFY(f.cancelbtn->isHidden());
    QVERIFY(!f.waiting());
    QCOMPARE(f.text1->text(), "5:00  ");
    QCOMPARE(f.ProgressBar1->value(), 0);
}

}  // namespace

// Drives the transfer window through TestFerry on an in-memory network segment, so ports, lock
// files and message boxes are checked without real sockets or dialogs.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void startUpReadsTheLocalFiles()
    {
        platform::MemorySegment segment;
        TestFerry f(segment, "10.0.0.1");
        f.install();
        f.start();
        // Installed files with a valid header raise no message box at all.
        QVERIFY(f.dialogs->texts().isEmpty());
        QVERIFY(f.form().isVisible());
        QCOMPARE(f.form().windowTitle(), "Settings Transfer Utility");
        const transfer::TransferSettings &s = f.form().settings;
        QCOMPARE(s.myname, "Alice Smith");
        QCOMPARE(s.udpport, "5111");
        QCOMPARE(s.udpport1, "5112");
        QCOMPARE(s.PLAYSOUND, 0);
        QCOMPARE(s.REPLYTOALL, 1);
        // The comma after "Out" stays inside the value, so the value is taken whole after the key
        // and not split on commas.
        QCOMPARE(s.AUTORESPONSEMSG, "Out, back at 2");   // a comma is part of the value
        QCOMPARE(s.AUTORESPONSEMSG2, "");
        QCOMPARE(s.AUTORESPONSEMSG3, "Forward to: BOB");
        QCOMPARE(s.STARTWITHWINDOWS, 0);
        QCOMPARE(s.KEEPINFRONT, 1);
        QCOMPARE(s.msgfontsize, "12");
        QCOMPARE(s.entersend, 1);
        QCOMPARE(s.wavefile, "/usr/share/sounds/none.wav");
        QCOMPARE(f.form().List2, fixtureLines("buttons.txt"));
        QCOMPARE(f.form().List5, fixtureLines("groups.txt"));
        QVERIFY(f.form().recsend[0]->isEnabled());
        QVERIFY(f.form().Label3->isHidden());
        verifyIdle(f.form());
        // The ports bound here are not the udpport and udpport1 values read above. The two sockets
        // are crossed: SckUDP sends to the port SckUDP1 listens on, and the other way round, with
        // SckUDP1 aimed at the broadcast address.
        QCOMPARE(f.form().SckUDP->localPort, 4119);
        QCOMPARE(f.form().SckUDP->remotePort, 4120);
        QCOMPARE(f.form().SckUDP1->localPort, 4120);
        QCOMPARE(f.form().SckUDP1->remotePort, 4119);
        QCOMPARE(f.form().SckUDP1->remoteHost, "255.255.255.255");
    }

    // No install call: none of the three files exist, so start-up must fall back to built-in
    // values without showing any box.
    void missingFilesKeepTheDefaults()
    {
        platform::MemorySegment segment;
        TestFerry f(segment, "10.0.0.1");
        f.start();
        QVERIFY(f.dialogs->texts().isEmpty());
        const transfer::TransferSettings &s = f.form().settings;
        QCOMPARE(s.myname, "");
        QCOMPARE(s.udpport, "");
        QCOMPARE(s.PLAYSOUND, 1);
        QCOMPARE(s.STARTWITHWINDOWS, 1);
        QCOMPARE(s.msgfontsize, "10");
        // The default sound file sits in the test's data folder, not in a fixed system path.
        QCOMPARE(s.wavefile, f.path("tavix.wav"));
        QVERIFY(f.form().List2.isEmpty());
        QVERIFY(f.form().recsend[0]->isEnabled());
    }

    void header_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("valid");
        QTest::newRow("client 1.5.3") << "Tavix Instant Messaging v1.5.3" << true;
        QTest::newRow("any case") << "TAVIX INSTANT MESSAGING V1.5.0 beta" << true;
        QTest::newRow("older product name") << "Halverin Messenger v1.5.2" << true;
        QTest::newRow("client 1.4") << "Tavix Instant Messaging v1.4.9" << false;
        // "v1.50" is refused, so the check does not just look for "v1.5" at the start of the
        // version.
        QTest::newRow("1.50 is no 1.5 header") << "Tavix Instant Messaging v1.50" << false;
        // A leading blank is not trimmed before the header is checked.
        QTest::newRow("leading blank") << " Tavix Instant Messaging v1.5.3" << false;
        QTest::newRow("empty first line") << "" << false;
    }
    void header()
    {
        QFETCH(QString, header);
        QFETCH(bool, valid);
        platform::MemorySegment segment;
        TestFerry f(segment, "10.0.0.1");
        f.install();
        QStringList lines = fixtureLines("settings.txt");
        lines[0] = header;
        f.writeLines("settings.txt", lines);
        f.start();
        // A refused header shows one box, disables Receive and keeps the default settings, yet the
        // program keeps running.
        QCOMPARE(f.dialogs->texts(), valid ? QStringList() : QStringList{InvalidHeader});
        QCOMPARE(f.form().recsend[0]->isEnabled(), valid);
        QCOMPARE(f.form().settings.myname, valid ? "Alice Smith" : "");
        QCOMPARE(f.form().settings.PLAYSOUND, valid ? 0 : 1);
        // The fixtures hold 24 button lines and 12 group lines.
        QCOMPARE(f.form().List2.size(), 24);   // buttons and groups are read either way
        QCOMPARE(f.form().List5.size(), 12);
        QVERIFY(!f.ferry->ended);
    }

    void keyLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("sound");
        QTest::addColumn<QString>("port");
        // keyLine pads the bracketed key field correctly. The cases below show that only exactly
        // padded, upper-case keys are recognised, and that for repeated keys the last non-empty
        // value wins.
        QTest::newRow("the later line wins") << QStringList{keyLine("MESSAGEFONTSIZE", "8"), keyLine("MESSAGEFONTSIZE", "14"),
                                                             keyLine("PLAYSOUND", "1"), keyLine("PLAYSOUND", "0")}
                                             << "14" << 0 << "";
        QTest::newRow("an empty value keeps the default") << QStringList{keyLine("MESSAGEFONTSIZE", ""), keyLine("PLAYSOUND", "")}
                                                          << "10" << 1 << "";
        QTest::newRow("an empty value after a set one") << QStringList{keyLine("MESSAGEFONTSIZE", "9"), keyLine("MESSAGEFONTSIZE", "")}
                                                        << "9" << 1 << "";
        QTest::newRow("key fields padded wrongly or in lower case")
            << QStringList{"[MESSAGEFONTSIZE    ]=8", "[messagefontsize     ]=8", "[MESSAGEFONTSIZE      ]=8"} << "10" << 1 << "";
        // "4113abc" keeps its leading digits, and "abc" becomes "0" rather than staying empty.
        QTest::newRow("a port is its leading number") << QStringList{keyLine("LISTENINGPORT", "4113abc")} << "10" << 1 << "4113";
        QTest::newRow("a port without a number") << QStringList{keyLine("LISTENINGPORT", "abc")} << "10" << 1 << "0";
        // PLAYSOUND is stored as read, not clamped to 0 or 1.
        QTest::newRow("flag 2 is kept") << QStringList{keyLine("PLAYSOUND", "2")} << "10" << 2 << "";
    }
    void keyLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, font);
        QFETCH(int, sound);
        QFETCH(QString, port);
        platform::MemorySegment segment;
        TestFerry f(segment, "10.0.0.1");
        // A valid header line and one more line come before the key lines under test.
        f.writeLines("settings.txt", QStringList{"Tavix Instant Messaging v1.5.3", "Settings file"} + lines);
        f.start();
        QVERIFY(f.dialogs->texts().isEmpty());
        QCOMPARE(f.form().settings.msgfontsize, font);
        QCOMPARE(f.form().settings.PLAYSOUND, sound);
        QCOMPARE(f.form().settings.udpport, port);
    }

    void unreadableFilesEndTheProgram_data()
    {
        QTest::addColumn<QString>("folder");   // a folder standing in a file's place
        QTest::addColumn<QString>("flag");     // a PLAYSOUND value
        // Rows with an empty folder keep every file readable; a PLAYSOUND value that is not a
        // whole number still ends the program with the same "config files" message.
        QTest::newRow("a flag that is no number") << "" << "yes";
        QTest::newRow("a flag with text after the number") << "" << "1x";
        QTest::newRow("settings.txt cannot be read") << "settings.txt" << "1";
        QTest::newRow("buttons.txt cannot be read") << "buttons.txt" << "1";
        QTest::newRow("groups.txt cannot be read") << "groups.txt" << "1";
    }
    void unreadableFilesEndTheProgram()
    {
        QFETCH(QString, folder);
        QFETCH(QString, flag);
        platform::MemorySegment segment;
        TestFerry f(segment, "10.0.0.1");
        // When settings.txt itself is the folder under test, no file is written first, so mkdir
        // can put a folder in its place.
        if (folder != "settings.txt")
            f.writeLines("settings.txt", {"Tavix Instant Messaging v1.5.3", keyLine("PLAYSOUND", flag)});
        if (!folder.isEmpty())
            QDir(f.dir.path()).mkdir(folder);
        f.start();
        QCOMPARE(f.dialogs->texts(), QStringList{"Error opening config files"});
        QVERIFY(f.ferry->ended);
    }

    // The first copy starts at once also over what a killed copy left of its lock; the second ends.
    void secondCopyEnds_data()
    {
        QTest::addColumn<QString>("leftover");   // what a killed copy left in the lock folder
        QTest::newRow("clean folder") << QString();
        for (const QString &leftover : crashedlock::leftovers())
            QTest::newRow(qPrintable(leftover)) << leftover;
    }
    void secondCopyEnds()
    {
        QFETCH(QString, leftover);
        platform::MemorySegment segment;
        TestFerry first(segment, "10.0.0.1"), second(segment, "10.0.0.2");
        // Both copies share one lock folder, which is how the second finds the first.
        second.plat->lockFolder = first.plat->lockFolder;
        // The first copy must start even over whatever a killed copy left in the lock folder.
        QVERIFY(crashedlock::leave(Ferry::exeFileName(), first.plat->lockFolder, leftover));
        first.start();
        QCOMPARE(first.dialogs->texts(), QStringList());
        second.start();
        QCOMPARE(second.dialogs->texts(), QStringList{"Tavix IM Button Utility 1.5.1\r\n     is already running."});
        QCOMPARE(second.dialogs->shown.first().title, "Send Config");
        QVERIFY(second.ferry->ended);
        // The refused copy stops before creating any socket.
        QVERIFY(!second.form().SckUDP);   // it bound nothing
        QVERIFY(!first.ferry->ended);
        QVERIFY(first.form().isVisible());
    }

    void portInUse_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("sending port") << 4119 << "Port 4119 is in use. (0)";
        QTest::newRow("receiving port") << 4120 << "Port 4120 is in use. (1)";
    }
    void portInUse()
    {
        QFETCH(int, port);
        QFETCH(QString, message);
        platform::MemorySegment segment;
        // A socket on the same host address takes the port first, so the window's own bind fails.
        // The number in brackets tells which of the two sockets failed.
        auto other = segment.host("10.0.0.1");
        auto squatter = other->createUdpSocket();
        squatter->localPort = port;
        squatter->bind();
        TestFerry f(segment, "10.0.0.1");
        f.start();
        QCOMPARE(f.dialogs->texts(), QStringList{message});
        QVERIFY(f.ferry->ended);
        // The window shown behind the box offers neither Send nor Cancel.
        QVERIFY(f.form().sendbtn->isHidden());
        QVERIFY(f.form().cancelbtn->isHidden());
    }

    void receiveWaitsWithACountdown()
    {
        platform::MemorySegment segment;
        TestFerry f(segment, "10.0.0.1");
        f.start();
        Form1 &w = f.form();
        // Option 0 is Receive. Choosing it starts the wait at once and locks both options until
        // the wait ends.
        w.recsend_Click(0);
        QCOMPARE(w.selectedOption(), 0);
        QVERIFY(!w.recsend[0]->isEnabled());
        QVERIFY(!w.recsend[1]->isEnabled());
        QVERIFY(w.cancelbtn->isVisible());
        QVERIFY(w.sendbtn->isHidden());
        QVERIFY(w.Label3->isVisible());
        QCOMPARE(w.Label3->text(), "Waiting for configuration data");
        // The bar's maximum is 300, counting whole seconds of the five-minute wait.
        QCOMPARE(w.ProgressBar1->maximum(), 300);
        QVERIFY(w.waiting());
        QCOMPARE(w.text1->text(), "5:00  ");
        f.tick();
        QCOMPARE(w.text1->text(), "4:59  ");
        // 1 tick plus 487 more makes 488 ticks of 125 ms, which is 61 s: the countdown shows 300 -
        // 61 = 239 s as "3:59" and the bar stands at 61.
        for (int i = 1; i < 8 * 61; ++i)
            f.tick();
        QCOMPARE(w.text1->text(), "3:59  ");
        QCOMPARE(w.ProgressBar1->value(), 61);
    }

    // The wait ticks every 125 ms, over and over (the other tests tick it by hand).
    void waitTicksEvery125Milliseconds()
    {
        // A real Platform here, because only the timer's setup is checked and nothing is started.
        platform::Platform plat;
        Ferry ferry(plat);
        QCOMPARE(ferry.form1->Timer1.interval(), 125);
        QVERIFY(!ferry.form1->Timer1.isSingleShot());
    }

    // The remaining 300 - elapsed seconds is cut down to whole seconds: 300 - 1.125 = 298.875
    // gives "4:58", and 300 - 250.5 = 49.5 gives "0:49".
    void countdown_data()
    {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "5:00  ";
        QTest::newRow("0.125") << 0.125 << "4:59  ";
        QTest::newRow("1") << 1.0 << "4:59  ";
        QTest::newRow("1.125") << 1.125 << "4:58  ";
        QTest::newRow("60") << 60.0 << "4:00  ";
        QTest::newRow("250.5") << 250.5 << "0:49  ";
        QTest::newRow("299.875") << 299.875 << "0:00  ";
    }
    void countdown()
    {
        QFETCH(double, elapsed);
        QFETCH(QString, text);
        platform::MemorySegment segment;
        TestFerry f(segment, "10.0.0.1");
        // setCount1 takes elapsed seconds directly, so no wait needs to be running.
        f.form().setCount1(elapsed);
        QCOMPARE(f.form().text1->text(), text);
    }

    void timesOutAfter300Seconds()
    {
        platform::MemorySegment segment;
        TestFerry f(segment, "10.0.0.1");
        f.start();
        Form1 &w = f.form();
        w.recsend_Click(0);
        // 2399 ticks are 299.875 s: still waiting, showing "0:00". The 2400th tick reaches 300 s
        // and ends the wait.
        for (int i = 0; i < 2399; ++i)
            f.tick();
        QVERIFY(w.waiting());
        QCOMPARE(w.text1->text(), "0:00  ");
        f.tick();
        // Unlike Cancel, a time-out leaves Label3 visible with its message, while the rest of the
        // window is idle and no box is shown.
        QCOMPARE(w.Label3->text(), "Time Out waiting.");
        QVERIFY(w.Label3->isVisible());
        QVERIFY(w.recsend[0]->isEnabled());
        verifyIdle(w);
        QVERIFY(f.dialogs->texts().isEmpty());
    }

    void cancelEndsTheWait()
    {
        platform::MemorySegment segment;
        TestFerry f(segment, "10.0.0.1");
        f.start();
        Form1 &w = f.form();
        w.recsend_Click(0);
        for (int i = 0; i < 100; ++i)
            f.tick();
        // After 100 ticks (12.5 s), Cancel hides Label3 and returns the window to idle.
        QTest::mouseClick(w.cancelbtn, Qt::LeftButton);
        QVERIFY(w.Label3->isHidden());
        verifyIdle(w);
        QVERIFY(w.recsend[0]->isEnabled());
    }

    void sendModeAndBack()
    {
        platform::MemorySegment segment;
        TestFerry f(segment, "10.0.0.1");
        f.start();
        Form1 &w = f.form();
        // The click lands 8 pixels from the left edge at mid-height, on the radio button's
        // indicator, so a real mouse click selects it.
        QTest::mouseClick(w.recsend[1], Qt::LeftButton, {}, QPoint(8, w.recsend[1]->height() / 2));
        QCOMPARE(w.selectedOption(), 1);
        QVERIFY(w.sendbtn->isVisible());
        QVERIFY(w.cancelbtn->isHidden());
        QVERIFY(!w.waiting());
        // Going back to Receive from Send starts a wait straight away.
        QTest::mouseClick(w.recsend[0], Qt::LeftButton, {}, QPoint(8, w.recsend[0]->height() / 2));
        QCOMPARE(w.selectedOption(), 0);
        QVERIFY(w.sendbtn->isHidden());
        QVERIFY(w.waiting());
    }
};

// Creates the application object and runs every private slot, each _data function feeding the slot
// of the same name.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
