// chatsettings.txt (created, read, repaired, rewritten) and the settings dialog: name and port
// changes, the refused port answers, closing after a change and the queue's pause while it is open.
#include "testchat.h"

#include "chat/form2.h"

#include "tests/support/filelimits.h"

#include <QTimer>
#include <QtTest>

#include <optional>

namespace {
// The test fixture's clock in the chat notice form: the time, a blank, then the date. The sign-off
// checked in changingAPortWritesItAndCloseEnds carries it in brackets.
const QString Stamp = QStringLiteral("1:05 pm 3/4/26");   // the test clock
// A read shows this box when both ports in the file are equal, and the ports then go back to 4113
// and 4114.
const QString Conflict = QStringLiteral("Port Number conflict.\r\n\r\nPorts set to defaults");
// Lines come out in the file's own form, with the key padded inside brackets, then = and the
// value, as the bytes in aMissingFileIsCreatedWithItsDefaults show.
QString key(const char *k, const QString &v) { return keyLine(QString::fromLatin1(k), v); }
// A check box as the file writes it: 0, 1, or 2 for greyed.
int value(const QCheckBox *box)
{
    return box->checkState() == Qt::Unchecked ? 0 : box->checkState() == Qt::Checked ? 1 : 2;
}
}  // namespace

// Each test function builds TestChat fixtures over the one shared segment. It then drives the chat
// form or its settings dialog and checks the boxes, fields, sockets and the settings file's lines.
class TestSettings : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    // segment outlives each test function, so what the last one sent is cleared here. sentTexts
    // and the isEmpty check then see only the current function's traffic.
    void init() { segment.sent.clear(); }

    // The ports are kept or dropped as a pair, so one bad port brings back both 4113 and 4114.
    void reading_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QString>("name");         // after start-up ("ALICE": asked, default taken)
        QTest::addColumn<int>("sound");
        QTest::addColumn<int>("popup");
        QTest::addColumn<int>("listening");
        QTest::addColumn<int>("sending");
        QTest::addColumn<QStringList>("boxes");    // message boxes (input boxes give their prompt)

        const QString ask = QStringLiteral("No username found\r\n\r\nPlease enter your name:");
        // An empty value counts as no name, so the only box is the name prompt.
        QTest::newRow("empty name counts as missing")
            << QStringList{key("MYNAME", "")} << "ALICE" << 1 << 1 << 4113 << 4114 << QStringList{ask};
        // The name box's rule: a name it would refuse counts as missing, and the last line counts.
        QTest::newRow("refused name counts as missing")
            << QStringList{key("MYNAME", "jo>hn")} << "ALICE" << 1 << 1 << 4113 << 4114 << QStringList{ask};
        // The refused last line overrides the good ANN before it, so the prompt still comes.
        QTest::newRow("refused name after a good one")
            << QStringList{key("MYNAME", "ANN"), key("MYNAME", "A}NN")} << "ALICE" << 1 << 1 << 4113 << 4114
            << QStringList{ask};
        // Names are upper-cased on reading, and the comma stays part of the name.
        QTest::newRow("comma stays in the name")
            << QStringList{key("MYNAME", "John, Jr")} << "JOHN, JR" << 1 << 1 << 4113 << 4114 << QStringList{};
        // Unlike a refused name, an empty line does not override. BEA, the last non-empty value,
        // is kept and nobody is asked.
        QTest::newRow("later line wins, empty one skipped")
            << QStringList{key("MYNAME", "ANN"), key("MYNAME", "BEA"), key("MYNAME", "")} << "BEA" << 1 << 1
            << 4113 << 4114 << QStringList{};
        QTest::newRow("boxes off and own ports")
            << QStringList{key("SOUNDON", "0"), key("AUTOPOPUP", "0"), key("MYNAME", "ANN"),
                           key("CHATLISTENINGPORT", "5001"), key("CHATSENDINGPORT", "5002")}
            << "ANN" << 0 << 0 << 5001 << 5002 << QStringList{};
        // A port read from the file keeps only its leading digits, so 5001abc gives 5001 with no
        // box, and the rewrite stores plain 5001.
        QTest::newRow("leading number of a port")
            << QStringList{key("MYNAME", "ANN"), key("CHATLISTENINGPORT", "5001abc"), key("CHATSENDINGPORT", "5002")}
            << "ANN" << 1 << 1 << 5001 << 5002 << QStringList{};
        QTest::newRow("equal ports")
            << QStringList{key("MYNAME", "ANN"), key("CHATLISTENINGPORT", "4120"), key("CHATSENDINGPORT", "4120")}
            << "ANN" << 1 << 1 << 4113 << 4114 << QStringList{Conflict};
        // The listening port alone is not taken. Both stay at the defaults and no box is shown.
        QTest::newRow("one port only")
            << QStringList{key("MYNAME", "ANN"), key("CHATLISTENINGPORT", "5000")} << "ANN" << 1 << 1 << 4113 << 4114
            << QStringList{};
        // 70000 is out of range and also drops the good 5002, silently, unlike the equal ports.
        QTest::newRow("port beyond 65535")
            << QStringList{key("MYNAME", "ANN"), key("CHATLISTENINGPORT", "70000"), key("CHATSENDINGPORT", "5002")}
            << "ANN" << 1 << 1 << 4113 << 4114 << QStringList{};
        // The bad SOUNDON shows a box and keeps its default of 1. Reading goes on, though: the
        // AUTOPOPUP 0 after it still takes effect.
        QTest::newRow("check value not a number")
            << QStringList{key("SOUNDON", "yes"), key("AUTOPOPUP", "0"), key("MYNAME", "ANN")} << "ANN" << 1 << 0
            << 4113 << 4114 << QStringList{"Error :Type mismatch\r\nError #13"};
        // A number outside 0 to 2 gets a different box from a non-number, and it also keeps the
        // default.
        QTest::newRow("check value out of range")
            << QStringList{key("SOUNDON", "7"), key("MYNAME", "ANN")} << "ANN" << 1 << 1 << 4113 << 4114
            << QStringList{"Error :Invalid property value\r\nError #380"};
        QTest::newRow("greyed check value")
            << QStringList{key("SOUNDON", "2"), key("MYNAME", "ANN")} << "ANN" << 2 << 1 << 4113 << 4114
            << QStringList{};
        // Upper case within the code page: the micro sign and the sharp s have none there.
        QTest::newRow("letters without an upper case in the code page")
            << QStringList{key("MYNAME", QStringLiteral("\u00b5rs stra\u00dfe \u00ff"))}
            << QStringLiteral("\u00b5RS STRA\u00dfE \u0178") << 1 << 1 << 4113 << 4114 << QStringList{};
        // The header, a key field one blank short and a lower-case key are all skipped, so neither
        // NO becomes the name.
        QTest::newRow("key field off by a blank, lower case, header")
            << QStringList{"Tavix Instant Messaging v1.5.3", "[MYNAME             ]=NO", "[myname              ]=NO",
                           key("MYNAME", "ANN")}
            << "ANN" << 1 << 1 << 4113 << 4114 << QStringList{};
    }
    void reading()
    {
        QFETCH(QStringList, file);
        QFETCH(QString, name);
        QFETCH(int, sound);
        QFETCH(int, popup);
        QFETCH(int, listening);
        QFETCH(int, sending);
        QFETCH(QStringList, boxes);
        TestChat t(segment);
        t.writeLines("chatsettings.txt", file);
        t.load();
        Form1 &f = t.f();
        QCOMPARE(t.dialogs->texts(), boxes);
        QCOMPARE(f.myname, name);
        QCOMPARE(value(f.Check1), sound);
        QCOMPARE(value(f.Check2), popup);
        // The listening port feeds DiscoveryPort and ResponsePort1, and the sending port feeds
        // DiscoveryPort1 and ResponsePort.
        QCOMPARE(f.DiscoveryPort, listening);
        QCOMPARE(f.ResponsePort1, listening);
        QCOMPARE(f.DiscoveryPort1, sending);
        QCOMPARE(f.ResponsePort, sending);
        QCOMPARE(f.SckUDP->localPort, listening);
        QCOMPARE(f.SckUDP1->localPort, sending);
        // The file now holds the seven lines as written.
        const QStringList written = t.readLines("chatsettings.txt");
        // Start-up rewrites the file whatever it held: seven keys in this order with the values in
        // effect. Headers, duplicates and refused values are gone, and TOP and LEFT come from the
        // window.
        QCOMPARE(written, QStringList({key("SOUNDON", QString::number(sound)), key("AUTOPOPUP", QString::number(popup)),
                                       key("TOP", QString::number(f.Top())), key("LEFT", QString::number(f.Left())),
                                       key("MYNAME", name), key("CHATLISTENINGPORT", QString::number(listening)),
                                       key("CHATSENDINGPORT", QString::number(sending))}));
    }

    // With no file, the defaults are written at once, before the name is asked, so they are on
    // disk even when start-up goes no further.
    void aMissingFileIsCreatedWithItsDefaults()
    {
        TestChat t(segment);
        t.dialogs->pushText("");   // the name box: the program ends before the file is rewritten
        t.load();
        QFile file(t.path("chatsettings.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Four CRLF lines, each key padded to twenty characters; there is no TOP, LEFT or MYNAME
        // line yet.
        QCOMPARE(file.readAll(), QByteArray("[SOUNDON             ]=1\r\n[AUTOPOPUP           ]=1\r\n"
                                            "[CHATLISTENINGPORT   ]=4113\r\n[CHATSENDINGPORT     ]=4114\r\n"));
    }

    // TOP and LEFT place the window as stored, even a negative LEFT.
    void savedPositionIsUsed()
    {
        TestChat t(segment);
        t.writeLines("chatsettings.txt", {key("TOP", "1500"), key("LEFT", "-300"), key("MYNAME", "ANN")});
        t.load();
        QCOMPARE(t.f().Top(), 1500);
        QCOMPARE(t.f().Left(), -300);
    }

    void changingAPortWritesItAndCloseEnds_data()
    {
        QTest::addColumn<bool>("listeningButton");   // "Change Sending Port" changes the listening port
        QTest::addColumn<int>("listening");
        QTest::addColumn<int>("sending");
        QTest::newRow("Change Sending Port") << true << 5000 << 4114;
        QTest::newRow("Change Listening Port") << false << 4113 << 5000;
    }
    // A port change is written and announced at once but only takes effect through a restart,
    // which closing the dialog forces.
    void changingAPortWritesItAndCloseEnds()
    {
        QFETCH(bool, listeningButton);
        QFETCH(int, listening);
        QFETCH(int, sending);
        TestChat t(segment);
        t.start("ANN");
        segment.sent.clear();
        Form2 &d = t.chat->form2();
        QCOMPARE(d.Text2->text(), "4113");
        QCOMPARE(d.Text3->text(), "4114");
        t.dialogs->pushText("5000");
        listeningButton ? d.changeport1_Click() : d.changeport2_Click();
        const auto &box = t.dialogs->shown.last();
        QCOMPARE(box.text, QString(listeningButton ? "Change Sending Port" : "Change Listening Port") +
                               "\r\n\r\nThis will require Tavix Chat to be Re-started\r\n\r\nPlease enter New Port#:");
        QCOMPARE(box.title, "Tavix Chat");
        QCOMPARE(box.defaultText, listeningButton ? "4113" : "4114");
        // Changing a port signs the user off at once.
        QCOMPARE(sentTexts(segment), QStringList({"ALL}ANN>  Signed Off (" + Stamp + ")"}));
        // mid(5) skips SOUNDON, AUTOPOPUP, TOP, LEFT and MYNAME, which leaves the two port lines.
        QCOMPARE(t.readLines("chatsettings.txt").mid(5),
                 QStringList({key("CHATLISTENINGPORT", QString::number(listening)),
                              key("CHATSENDINGPORT", QString::number(sending))}));
        QCOMPARE(d.Text2->text(), QString::number(listening));
        QCOMPARE(d.Text3->text(), QString::number(sending));
        QCOMPARE(d.port1changed, 1);
        // The sockets keep their ports until the next start.
        QCOMPARE(t.f().SckUDP->localPort, 4113);
        QCOMPARE(t.f().SckUDP1->localPort, 4114);

        // With port1changed set, closing the dialog ends the program: the restart box, the
        // listening socket closed and the new port kept in the file.
        d.GlyphButton1_Click();
        QVERIFY(t.chat->ended);
        QCOMPARE(t.dialogs->texts().last(), "Tavix Chat will now Close.\r\n\r\nPlease restart Tavix Chat");
        QCOMPARE(t.f().SckUDP->state(), int(platform::sock::Closed));
        QCOMPARE(t.readLines("chatsettings.txt").at(5), key("CHATLISTENINGPORT", QString::number(listening)));
    }

    // These answers are not plain whole numbers from 1 to 65535. Unlike a port read from the file,
    // 5000x is refused rather than taken as 5000.
    void portAnswersThatAreNoPortAreRefused_data()
    {
        QTest::addColumn<QString>("answer");
        for (const char *a : {"0", "65536", "-1", "abc", "50 00", "4113.5", "5000x"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }
    // A refused answer shows the range box and leaves everything as it was: no sign-off, no flag,
    // the old port and the same file.
    void portAnswersThatAreNoPortAreRefused()
    {
        QFETCH(QString, answer);
        TestChat t(segment);
        t.start("ANN");
        segment.sent.clear();
        const QStringList before = t.readLines("chatsettings.txt");
        Form2 &d = t.chat->form2();
        t.dialogs->pushText(answer);
        d.changeport1_Click();
        QCOMPARE(t.dialogs->texts().last(), "Please enter a port number from 1 to 65535.");
        QVERIFY(segment.sent.isEmpty());
        QCOMPARE(d.port1changed, 0);
        QCOMPARE(t.f().DiscoveryPort, 4113);
        QCOMPARE(t.readLines("chatsettings.txt"), before);
        // An empty answer (Cancel) changes nothing and says nothing.
        const int boxes = t.dialogs->shown.size();
        t.dialogs->pushText("");
        d.changeport2_Click();
        QCOMPARE(t.dialogs->shown.size(), boxes + 1);
        QCOMPARE(d.port1changed, 0);
    }

    // A name change works without a restart. The old name signs off at once, and closing the
    // dialog signs the new one on without ending the program.
    void changingTheNameSignsOffAtOnceAndOnAtClose()
    {
        TestChat a(segment, "10.0.0.1"), b(segment, "10.0.0.2");
        a.start("ANN");
        b.start("BOB");
        TestChat::settle(segment, {&a, &b});
        QCOMPARE(a.f().users(), QStringList({"BOB"}));

        Form2 &d = b.chat->form2();
        QCOMPARE(d.Text1->text(), "BOB");
        // The answer is upper-cased, and user follows it with its "> " suffix.
        b.dialogs->pushText("jane");
        d.changename_Click();
        QCOMPARE(b.dialogs->shown.last().defaultText, "BOB");
        QCOMPARE(b.f().myname, "JANE");
        QCOMPARE(b.f().user, "JANE> ");
        QCOMPARE(d.Text1->text(), "JANE");
        QCOMPARE(d.changed, 1);
        // Index 4 is the MYNAME line.
        QCOMPARE(b.readLines("chatsettings.txt").at(4), key("MYNAME", "JANE"));
        TestChat::settle(segment, {&a, &b});
        QVERIFY(a.f().users().isEmpty());   // the old name went at once

        // With changed set, closing the dialog means a sign-on rather than an end. The flag is
        // cleared, and after settling each side lists the other under its current name.
        d.GlyphButton1_Click();
        QVERIFY(!b.chat->ended);
        QCOMPARE(d.changed, 0);
        TestChat::settle(segment, {&a, &b});
        QCOMPARE(a.f().users(), QStringList({"JANE"}));
        QCOMPARE(b.f().users(), QStringList({"ANN"}));
    }

    // While the dialog is open, Check4 is 1, Timer3 is stopped and arrivals wait in que. Closing
    // the dialog clears Check4 and restarts Timer3, and then the waiting line reaches the
    // transcript.
    void theQueueWaitsWhileTheDialogIsOpen()
    {
        TestChat t(segment);
        t.start("ANN");
        // Flushing and draining first keeps start-up traffic out of que, so the size checked is
        // just the one message.
        segment.flush();
        t.drain();
        int pausedWith = -1;
        // setup_Click does not return until the dialog closes, so this zero timer runs while the
        // dialog is open and has to close it itself.
        QTimer::singleShot(0, [&] {
            Form1 &f = t.f();
            f.que << "ANN}JOHN> while open";
            f.SckUDP_DataArrival(0);
            // The size is recorded only while the pause is in effect; otherwise it is -1, which
            // fails the check below.
            pausedWith = f.Check4 == 1 && !f.Timer3.isActive() ? int(f.que.size()) : -1;
            t.chat->form2().GlyphButton1_Click();
        });
        t.f().setup_Click();
        QCOMPARE(pausedWith, 1);
        QCOMPARE(t.f().Check4, 0);
        QVERIFY(t.f().Timer3.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(t.transcript().last(), QStringLiteral("JOHN> while open"), 10000);
        // Shown again as it was left.
        QVERIFY(!t.chat->form2().isVisible());
        QCOMPARE(t.chat->form2().Text1->text(), "ANN");
    }

    // A file the program cannot read (mode 0200) or cannot rewrite (a full disk) stays byte for
    // byte through a start and an end, and every refused or failed save is told; ended by a
    // signal, the program shows no box (nobody is there to answer it) and still keeps the file.
    void aDamagedFileIsKept_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("bySignal");
        QTest::addColumn<QString>("firstBox");
        QTest::addColumn<QString>("laterBoxes");
        const QString unreadable = "Error :Path/File access error\r\nError #75";
        const QString held = "Error :%1 could not be read, so it was not overwritten\r\nError #75";
        const QString full = "Error :File too large\r\nError #75";
        // An unreadable file gives the access error at start. Each later save is refused to keep
        // the file, and each refusal shows the path box.
        QTest::newRow("unreadable, closed") << "unreadable" << false << unreadable << held;
        QTest::newRow("unreadable, signal") << "unreadable" << true << unreadable << held;
        QTest::newRow("disk full, closed") << "full" << false << full << full;
        QTest::newRow("disk full, signal") << "full" << true << full << full;
    }
    void aDamagedFileIsKept()
    {
        QFETCH(QString, damage);
        QFETCH(bool, bySignal);
        QFETCH(QString, firstBox);
        QFETCH(QString, laterBoxes);
        TestChat t(segment);
        const QString path = t.path("chatsettings.txt");
        t.writeLines("chatsettings.txt", {key("SOUNDON", "0"), key("AUTOPOPUP", "1"), key("TOP", "1200"),
                                          key("LEFT", "900"), key("MYNAME", "ANN"), key("CHATLISTENINGPORT", "5013"),
                                          key("CHATSENDINGPORT", "5014")});
        // The client's settings give the name when the own file cannot be read.
        t.writeLines("settings.txt", {"Tavix Instant Messaging v1.5.3", key("MY NAME", "ANN")});
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Only the limit for this row is made, and it lives until the function returns, so the
        // damage lasts through both the start and the end.
        std::optional<filelimits::PermissionsBind> bind;
        std::optional<filelimits::FileSizeLimit> fullDisk;
        if (damage == QLatin1String("unreadable")) {
            bind.emplace();
            if (!bind->ok())
                QSKIP("Root's file permission capabilities cannot be lowered here, so no file is unreadable");
            // Write-only for the owner, so the file can be opened for writing but not read.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else {
            fullDisk.emplace(128);   // room for the single-instance lock, not for the file
            QVERIFY(fullDisk->ok());
        }
        // Other boxes, such as the question closebtn_Click asks, are left out.
        auto errorBoxes = [&] { return t.dialogs->texts().filter(QRegularExpression("^Error :")); };

        t.load();
        // Start-up survives the damage and takes the name from settings.txt.
        QVERIFY(!t.chat->ended);
        QCOMPARE(t.f().myname, "ANN");
        QCOMPARE(filelimits::peek(path), before);
        const qsizetype atStart = errorBoxes().size();
        // sessionEnd stands for the end by signal, and closebtn_Click answered Yes for the end by
        // the user.
        if (bySignal) {
            t.f().sessionEnd();
        } else {
            t.dialogs->pushButton(platform::Yes);
            t.f().closebtn_Click();
        }
        QVERIFY(t.chat->ended);
        QCOMPARE(filelimits::peek(path), before);

        QStringList errors = errorBoxes();
        // Closing adds one error box, and the signal adds none.
        QCOMPARE(errors.size(), atStart + (bySignal ? 0 : 1));
        QVERIFY2(!errors.isEmpty(), "no error box");
        // The first error box is the one from start-up. Any after it must be the row's later text
        // with the real path put in.
        QCOMPARE(errors.takeFirst(), firstBox);
        for (const QString &e : std::as_const(errors))
            QCOMPARE(e, QString(laterBoxes).replace(QLatin1String("%1"), path));
    }

    // A directory under the file's name makes the save fail. The failure is shown as an error box,
    // and the program keeps running.
    void aFileThatCannotBeWrittenIsReported()
    {
        TestChat t(segment);
        t.start("ANN");
        QFile::remove(t.path("chatsettings.txt"));
        QDir(t.dir.path()).mkdir("chatsettings.txt");   // a folder stands in the file's place
        t.f().SAVELOCALSETTINGS_Click();
        QVERIFY(t.dialogs->texts().last().startsWith("Error :"));
        QVERIFY(!t.chat->ended);
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
