// settings.txt and users.txt: reading, writing, the autostart entry and the watchdog's end.
#include "testclient.h"

#include "common/settingskey.h"
#include "core/loading.h"
#include "core/menuform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"

#include <QFile>
#include <QtTest>

namespace {

// Builds one settings line through common::settingsKeyLine, so every expected line here uses the
// same bracketed, blank-padded key field the client writes. keyFieldsMatchExactly shows that this
// field must match to the blank, and the raw bytes in upperCaseKeepsEveryCharacterOfTheName show
// its padded form.
QString kl(const char *key, const QString &value)
{
    return common::settingsKeyLine(QString::fromLatin1(key), value);
}

// A settings file with every key set to a value that differs from the defaults.
QStringList fullFile()
{
    // Gives 29 lines: the title, "Settings file", 26 keys and "End", the count checked after a
    // save. Values hold commas, quotes, blanks and '=' to show that the reader keeps the whole
    // text after the key field. The caller replaces the WAVEFILE text with the path of a file it
    // creates, because a wave file that does not exist is swapped for the default.
    return {QStringLiteral("Tavix Instant Messaging v1.5.3"), QStringLiteral("Settings file"),
            kl("MY NAME", "BOB, \"THE\" = BUILDER"), kl("LISTENINGPORT", "5111"), kl("SENDINGPORT", "5112"),
            kl("PLAYSOUND", "1"), kl("REPLYTOALL", "1"), kl("SHOWOWN", "1"),
            kl("AUTORESPONSEMSG", "Out, \"back\" at 3=soon"), kl("AUTORESPONSEMSG1", "Lunch, then meeting"),
            kl("AUTORESPONSEMSG2", "a=b"), kl("AUTORESPONSEMSG3", "Forward to: CAROL"),
            kl("AUTORESPONSEFORWARD", "1"), kl("AUTORESPONSEALLOW", "1"), kl("SHOWMEINLIST", "1"),
            kl("STARTWITHWINDOWS", "0"), kl("MINIMIZEONSTART", "1"), kl("KEEPINFRONT", "1"),
            kl("MESSAGEFONTSIZE", "12"), kl("USERLISTFONT", "1"), kl("STARTCLEARUSERCACHE", "0"),
            kl("RESETPORTS", "1"), kl("ENTERSEND", "1"), kl("HIDEENTERSENDTIP", "1"),
            kl("WAVEFILE", "WAVEPATH"), kl("WINPOSX", "1500"), kl("WINPOSY", "900"),
            kl("AUTOCHECKUSERS", "1"), QStringLiteral("End")};
}

}  // namespace

// Each slot builds its own TestClient on the shared segment, so no client outlives its slot.
// roundTripOfEveryKey puts two clients on the segment at once.
class TestSettingsFile : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    void roundTripOfEveryKey()
    {
        TestClient t(segment);
        // The wave file must exist, or the load would swap WAVEFILE for the default path. The
        // blank in its name checks that a path with a blank survives the round trip.
        QFile wave(t.path(QStringLiteral("my sound.wav")));
        QVERIFY(wave.open(QIODevice::WriteOnly));
        wave.close();
        QStringList lines = fullFile();
        lines.replaceInStrings(QStringLiteral("WAVEPATH"), t.path(QStringLiteral("my sound.wav")));
        t.writeLines(QStringLiteral("settings.txt"), lines);

        FrmMain &m = t.main();
        SettingsForm &s = *t.client->settings;
        // One load reads settings.txt and users.txt and spreads the values over the main window,
        // the settings window, the menus and the popups, as the checks below show.
        m.loadusers_Click();
        QCOMPARE(m.friendlyname->text(), QStringLiteral("BOB, \"THE\" = BUILDER"));
        QCOMPARE(m.ListenPort, 5111);
        QCOMPARE(m.SendPort, 5112);
        // PLAYSOUND reaches the main window's Check2 through the settings window's sound box.
        QCOMPARE(m.Check2, 1);
        QCOMPARE(s.ar[0]->text(), QStringLiteral("Out, \"back\" at 3=soon"));
        // The first response text also becomes the active auto-response.
        QCOMPARE(s.autorespond, QStringLiteral("Out, \"back\" at 3=soon"));
        // ar3temp keeps only what follows "Forward to: ", so "Forward to: CAROL" gives "CAROL".
        QCOMPARE(s.ar3temp->text(), QStringLiteral("CAROL"));
        QVERIFY(s.autoreply->isEnabled());
        QCOMPARE(m.entersend, 1);
        QCOMPARE(m.autocheckusers, 1);
        QCOMPARE(m.wavefile, t.path(QStringLiteral("my sound.wav")));
        // WINPOSX and WINPOSY are applied here only because start-up has not ended; see
        // windowPositionOnlyAtStartUp.
        QCOMPARE(m.Left(), 1500);
        QCOMPARE(m.Top(), 900);
        // KEEPINFRONT also sets keepOnTop on the popup windows, checked here on one of them.
        QCOMPARE(t.client->popup[4]->keepOnTop, 1);

        // Saving must give back the input line for line, the header and order included. Without
        // the "End" line the write would not match the file that was read.
        m.saveallsettings_Click();
        const QStringList written = t.readLines(QStringLiteral("settings.txt"));
        // 29 = title, "Settings file", 26 key lines and "End"; a key dropped or written twice
        // changes this count.
        QCOMPARE(written.size(), 29);
        QCOMPARE(written, lines);
        // The file ends with "End" and CRLF and has no blank line after it. The first-run file, by
        // contrast, ends with an empty line.
        QVERIFY(t.readBytes(QStringLiteral("settings.txt")).endsWith("End\r\n"));

        // A second client reading the written file ends with the same file again.
        TestClient u(segment, QStringLiteral("10.0.0.2"));
        QFile::copy(t.path(QStringLiteral("settings.txt")), u.path(QStringLiteral("settings.txt")));
        QFile::copy(t.path(QStringLiteral("my sound.wav")), u.path(QStringLiteral("my sound.wav")));
        u.main().loadusers_Click();
        u.main().saveallsettings_Click();
        QCOMPARE(u.readLines(QStringLiteral("settings.txt")), lines);
    }

    // Every row writes only the lines listed, so the expected name is "" and the expected port
    // 4111 when the reader rejects or misses the key.
    void keyFieldsMatchExactly_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("listen");
        const QString good = kl("MY NAME", "ANN");
        QTest::newRow("exact") << QStringList{good} << "ANN" << 4111;
        // The key field must match to the blank: one blank more or fewer and the line is skipped.
        QTest::newRow("one blank too many") << QStringList{"[MY NAME              ]=ANN"} << "" << 4111;
        QTest::newRow("one blank too few") << QStringList{"[MY NAME            ]=ANN"} << "" << 4111;
        // Keys are compared by case, so a lower-case key is ignored.
        QTest::newRow("lower case key") << QStringList{"[my name             ]=ANN"} << "" << 4111;
        // Keys are not unique in the file. The reader keeps overwriting, so the last line of a key
        // sets its value: BEA and 6000.
        QTest::newRow("later duplicate wins")
            << QStringList{good, kl("MY NAME", "BEA"), kl("LISTENINGPORT", "5000"), kl("LISTENINGPORT", "6000")}
            << "BEA" << 6000;
        // The name is upper-cased but not trimmed, so the blanks around it survive.
        QTest::newRow("value untrimmed") << QStringList{kl("MY NAME", "  spaced  ")} << "  SPACED  " << 4111;
        // Lines shorter than a key field, blank lines and "End" are passed over without ending the
        // read, so the key after them still counts.
        QTest::newRow("short and blank lines") << QStringList{"", "[", "End", good} << "ANN" << 4111;
    }
    void keyFieldsMatchExactly()
    {
        QFETCH(QStringList, file);
        QFETCH(QString, name);
        QFETCH(int, listen);
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), file);
        t.main().loadusers_Click();
        QCOMPARE(t.main().friendlyname->text(), name);
        QCOMPARE(t.main().ListenPort, listen);
    }

    // Upper case never writes a character back as "?": one whose upper case the code page lacks
    // stays as it is, in the name, the own users-file line and the file bytes.
    void upperCaseKeepsEveryCharacterOfTheName()
    {
        TestClient t(segment);
        QFile f(t.path(QStringLiteral("settings.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The bytes are written with QFile so the test chooses the exact code-page bytes on disk.
        // STARTCLEARUSERCACHE 1 makes the load rewrite users.txt with only the client's own line,
        // and the users.txt check below compares against that line.
        f.write("[MY NAME             ]=\xb5\xdf \xff" "ann\r\n[STARTCLEARUSERCACHE ]=1\r\n");
        f.close();
        t.main().loadusers_Click();
        // The plain letters are upper-cased, the first two characters stay as they are, and the
        // last one maps to its upper-case form.
        QCOMPARE(t.main().friendlyname->text(), QString::fromUtf8("\u00b5\u00df \u0178ANN"));
        t.main().saveallsettings_Click();
        // On save the name goes back as single code-page bytes. Only the last non-ASCII byte
        // changes, to its upper-case counterpart, and no byte becomes "?".
        QVERIFY(t.readBytes(QStringLiteral("settings.txt")).contains("[MY NAME             ]=\xb5\xdf \x9f" "ANN\r\n"));
        // The users file holds the client's own key, built from the machine and login names, then
        // the same encoded name.
        QCOMPARE(t.readBytes(QStringLiteral("users.txt")), QByteArray("[PC1\\ALICE]=\xb5\xdf \x9f" "ANN\r\n"));
    }

    void ports_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<int>("listen");
        QTest::addColumn<int>("send");
        // When the listening and sending ports are equal, both fall back to the defaults 4111 and
        // 4112, not only one of them.
        QTest::newRow("equal ports") << QStringList{kl("LISTENINGPORT", "5000"), kl("SENDINGPORT", "5000")} << 4111 << 4112;
        QTest::newRow("no port keys") << QStringList{kl("MY NAME", "X")} << 4111 << 4112;
        // A port value is read up to its first non-digit, so "4113abc" gives 4113.
        QTest::newRow("leading digits") << QStringList{kl("LISTENINGPORT", "4113abc"), kl("SENDINGPORT", "4114")} << 4113 << 4114;
        // 99999999999 does not fit an int, so that line is ignored and the earlier SENDINGPORT
        // 5002 stays. The value is not reset to the default.
        QTest::newRow("too large keeps previous")
            << QStringList{kl("LISTENINGPORT", "5001"), kl("SENDINGPORT", "5002"), kl("SENDINGPORT", "99999999999")}
            << 5001 << 5002;
    }
    void ports()
    {
        QFETCH(QStringList, file);
        QFETCH(int, listen);
        QFETCH(int, send);
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), file);
        t.main().loadusers_Click();
        QCOMPARE(t.main().ListenPort, listen);
        QCOMPARE(t.main().SendPort, send);
    }

    // Each rejected line follows an accepted one, so a kept value and a reset to the default give
    // different results.
    void valuesTheReaderCannotTakeKeepThePreviousValue()
    {
        TestClient t(segment);
        // A check value of "x", "7" or "" is rejected, while KEEPINFRONT "2" is taken. Check
        // values are therefore limited to 0–2, and 2 is the greyed state.
        t.writeLines(QStringLiteral("settings.txt"),
                     {kl("REPLYTOALL", "1"), kl("REPLYTOALL", "x"), kl("SHOWOWN", "1"), kl("SHOWOWN", "7"),
                      kl("RESETPORTS", "1"), kl("RESETPORTS", ""), kl("KEEPINFRONT", "2"),
                      kl("MESSAGEFONTSIZE", "14"), kl("MESSAGEFONTSIZE", "big")});
        t.main().loadusers_Click();
        SettingsForm &s = *t.client->settings;
        // Every value kept differs from the default, so that a reset to it would show.
        QCOMPARE(s.replytoall->value(), 1);
        QCOMPARE(s.myown->value(), 1);
        QCOMPARE(s.resetports->value(), 1);
        // A size that is no number leaves every font at the size before it.
        QCOMPARE(t.main().messagetext->font().pointSize(), 14);
        // The message font size also reaches the popup windows, checked here on popup 3.
        QCOMPARE(t.client->popup[3]->message->font().pointSize(), 14);
        QCOMPARE(t.main().List1->font().pointSize(), 14);
        QCOMPARE(s.ontop->value(), 2);   // the greyed state is a state the box has
        t.main().saveallsettings_Click();
        // The greyed state is written back as 2, not turned into 0 or 1.
        QVERIFY(t.readLines(QStringLiteral("settings.txt")).contains(kl("KEEPINFRONT", "2")));
    }

    void responseTextsAndMenus()
    {
        TestClient t(segment);
        MenuForm &m = *t.client->menuform;
        SettingsForm &s = *t.client->settings;
        t.writeLines(QStringLiteral("settings.txt"),
                     {kl("AUTORESPONSEMSG", "Away"), kl("AUTORESPONSEMSG1", ""), kl("AUTORESPONSEMSG2", "Meeting"),
                      kl("AUTORESPONSEMSG3", "Forward to: BOB"), kl("AUTORESPONSEALLOW", "1")});
        // This item is checked before the load, to show that the load resets the check marks and
        // does not keep earlier menu state.
        m.armenu[2]->setChecked(true);
        t.main().loadusers_Click();
        QCOMPARE(m.armenu[0]->text(), QStringLiteral("Away"));
        QVERIFY(m.armenu[0]->isVisible());
        // An empty AUTORESPONSEMSG1 hides its menu item.
        QVERIFY(!m.armenu[1]->isVisible());
        QVERIFY(m.armenu[3]->isVisible());
        QCOMPARE(m.armenu[3]->text(), QStringLiteral("Forward to: BOB"));
        QCOMPARE(s.ar3temp->text(), QStringLiteral("BOB"));
        // After the load the check sits on item 4, whatever was checked before.
        QVERIFY(m.armenu[4]->isChecked());
        QVERIFY(!m.armenu[2]->isChecked());
        // AUTORESPONSEALLOW 1 sets awayEnabled, enables closeall[2] and shows GlyphButton2; the
        // second file turns all three back.
        QVERIFY(t.main().awayEnabled);
        QVERIFY(m.closeall[2]->isEnabled());
        QVERIFY(!t.main().GlyphButton2->isHidden());

        // A value not beginning "Forw" empties item 3 and hides its menu item.
        t.writeLines(QStringLiteral("settings.txt"), {kl("AUTORESPONSEMSG3", "forward to: BOB"), kl("AUTORESPONSEALLOW", "0")});
        t.main().loadusers_Click();
        // The second load runs on the same client, so emptying item 3 clears the text the first
        // load set.
        QCOMPARE(s.ar[3]->text(), QString());
        QCOMPARE(s.ar3temp->text(), QString());
        QVERIFY(!m.armenu[3]->isVisible());
        QVERIFY(!s.autoreply->isEnabled());
        QVERIFY(!t.main().awayEnabled);
        QVERIFY(t.main().GlyphButton2->isHidden());
    }

    void fontSizes_data()
    {
        QTest::addColumn<QString>("small");
        QTest::addColumn<int>("listSize");
        QTest::addColumn<int>("listHeight");
        // USERLISTFONT 1 gives the user list a fixed 7-point font and a 3390-twip height. With 0
        // the list follows the message size: 12 points and 3405 twips.
        QTest::newRow("small font") << "1" << 7 << 3390;
        QTest::newRow("message size") << "0" << 12 << 3405;
    }
    void fontSizes()
    {
        QFETCH(QString, small);
        QFETCH(int, listSize);
        QFETCH(int, listHeight);
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), {kl("MESSAGEFONTSIZE", "12"), kl("USERLISTFONT", small)});
        t.main().loadusers_Click();
        QCOMPARE(t.main().messagetext->font().pointSize(), 12);
        QCOMPARE(t.client->popup[9]->message->font().pointSize(), 12);
        QCOMPARE(t.client->popuplast->temp->font().pointSize(), 12);
        QCOMPARE(t.main().List1->font().pointSize(), 12);
        // pxToTwips turns the pixel height back into twips, so the expected values stay in twips.
        // List1 keeps 3405 in both rows.
        QCOMPARE(FrmMain::pxToTwips(t.main().List1->maximumHeight()), 3405);
        QCOMPARE(t.main().allusers->font().pointSize(), listSize);
        QCOMPARE(FrmMain::pxToTwips(t.main().allusers->maximumHeight()), listHeight);
    }

    // A font size the windows cannot show is ignored like any value the reader cannot take: the
    // box and every window keep the size before it, so a Save writes that size back.
    void fontSizesTheWindowsCannotShowAreIgnored_data()
    {
        QTest::addColumn<QString>("value");
        // 999, 73, 0 and -5 are out of range; since 14 is taken and 73 is not, the upper limit
        // lies between them. "abc", "12pt", "" and " 12" are no plain number. Unlike the port
        // reader, this one rejects trailing text and a leading blank.
        for (const char *v : {"999", "73", "0", "-5", "abc", "12pt", "", " 12"})
            QTest::newRow(*v ? v : "empty") << v;
    }
    void fontSizesTheWindowsCannotShowAreIgnored()
    {
        QFETCH(QString, value);
        TestClient t(segment);
        // USERLISTFONT 0 makes the user list follow the message size, so it too must stay at 14.
        t.writeLines(QStringLiteral("settings.txt"), {kl("MESSAGEFONTSIZE", "14"), kl("MESSAGEFONTSIZE", value),
                                                      kl("USERLISTFONT", "0")});
        t.main().loadusers_Click();
        QCOMPARE(t.main().messagetext->font().pointSize(), 14);
        QCOMPARE(t.client->popup[3]->message->font().pointSize(), 14);
        QCOMPARE(t.client->popuplast->temp->font().pointSize(), 14);
        QCOMPARE(t.main().allusers->font().pointSize(), 14);
        QCOMPARE(t.main().List1->font().pointSize(), 14);
        // The size box still shows 14, and the save below writes the box's text.
        QCOMPARE(t.client->settings->msgfontsize->currentText(), QStringLiteral("14"));
        t.main().saveallsettings_Click();
        QVERIFY(t.readLines(QStringLiteral("settings.txt")).contains(kl("MESSAGEFONTSIZE", "14")));
    }

    void windowPositionOnlyAtStartUp()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), {kl("WINPOSX", "-300"), kl("WINPOSY", "600")});
        t.main().loadusers_Click();
        // A negative WINPOSX is clamped to 0, while the Y value 600 is taken as it is.
        QCOMPARE(t.main().Left(), 0);
        QCOMPARE(t.main().Top(), 600);
        // Progress 15 is where the tray window ends a normal start; from here the load treats
        // start-up as over.
        t.client->loading->setProgress(15);   // start-up has ended
        t.writeLines(QStringLiteral("settings.txt"), {kl("WINPOSX", "3000"), kl("WINPOSY", "-45")});
        t.main().loadusers_Click();
        // After start-up the file's position is ignored, so 3000 and -45 change nothing.
        QCOMPARE(t.main().Left(), 0);
        QCOMPARE(t.main().Top(), 600);
        t.main().setLeft(-150);
        t.main().loadusers_Click();
        // The clamp to 0 still runs on later loads, on the window's current left edge.
        QCOMPARE(t.main().Left(), 0);
    }

    void soundFileAndHints()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), {kl("WAVEFILE", "/no/such/file.wav"), kl("ENTERSEND", "0")});
        // Setting the sound box copies its value into Check2 at once, before any load.
        t.client->settings->soundon->setValue(1);
        QCOMPARE(t.main().Check2, 1);   // the sound box copies itself into the main window
        t.main().loadusers_Click();
        // A wave file that does not exist is replaced, in both windows, by the default file in the
        // client's folder.
        QCOMPARE(t.main().wavefile, t.path(QStringLiteral("tavix.wav")));
        QCOMPARE(t.client->settings->wavefile, t.path(QStringLiteral("tavix.wav")));
        // ENTERSEND 0 shows the Ctrl+Enter hint in entlabel1 and leaves entlabel2 empty.
        QCOMPARE(t.main().entlabel1->text(), QStringLiteral("Press Ctrl+Enter to Send"));
        QCOMPARE(t.main().entlabel2->text(), QString());
        QVERIFY(!t.main().entlabel1->isHidden());
    }

    void usersFile()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("users.txt"),
                     {"[PC9\\ZED]=zed", "[ALL]=ALL", "[PC2\\BOB]=BOB", "[ALL]=EVERYONE"});
        // users.txt is read in the same load as the settings.
        t.main().loadusers_Click();
        QCOMPARE(t.main().user, QStringLiteral("[PC1\\ALICE]"));
        // Names are upper-cased and entries sorted. Of the two [ALL] lines only the later value
        // stays.
        QCOMPARE(t.main().userlist,
                 QStringList({"[ALL]=EVERYONE", "[PC2\\BOB]=BOB", "[PC9\\ZED]=ZED"}));
        t.main().saveusers_Click();
        // The save leaves out the [ALL] entry and writes the rest in sorted order.
        QCOMPARE(t.readLines(QStringLiteral("users.txt")), QStringList({"[PC2\\BOB]=BOB", "[PC9\\ZED]=ZED"}));
        QVERIFY(QFile::exists(t.path(QStringLiteral("settings.txt"))));   // a users save saves the settings too
    }

    void userCacheIsClearedOncePerRun()
    {
        TestClient t(segment);
        t.writeLines(QStringLiteral("settings.txt"), {kl("MY NAME", "alice a"), kl("STARTCLEARUSERCACHE", "1")});
        t.writeLines(QStringLiteral("users.txt"), {"[PC2\\BOB]=BOB"});
        t.main().loadusers_Click();
        // STARTCLEARUSERCACHE 1 replaces users.txt with only the client's own line and the
        // upper-cased name, then sets cachecleared.
        QCOMPARE(t.readLines(QStringLiteral("users.txt")), QStringList({"[PC1\\ALICE]=ALICE A"}));
        QCOMPARE(t.main().cachecleared, 1);
        t.writeLines(QStringLiteral("users.txt"), {"[PC2\\BOB]=BOB"});
        // Once cachecleared is set, a further load on the same client leaves users.txt as it is.
        t.main().loadusers_Click();
        QCOMPARE(t.readLines(QStringLiteral("users.txt")), QStringList({"[PC2\\BOB]=BOB"}));
    }

    void autostartEntry()
    {
        TestClient t(segment);
        const QString entry = t.autostartFolder() + QStringLiteral("/tavix-im-autostart.desktop");
        t.writeLines(QStringLiteral("settings.txt"), {kl("STARTWITHWINDOWS", "1")});
        t.main().loadusers_Click();
        // STARTWITHWINDOWS 1 makes the load itself create the entry, with no save needed. The
        // entry starts the program with "/m" from the client's folder.
        QVERIFY(QFile::exists(entry));
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString desktop = QString::fromUtf8(f.readAll());
        QVERIFY2(desktop.contains(QStringLiteral("/m")), qPrintable(desktop));
        QVERIFY(desktop.contains(t.path(QStringLiteral("tavixim"))));

        // 0 removes the entry at the next save.
        t.client->settings->autostartup->setValue(0);
        t.main().saveallsettings_Click();
        QVERIFY(!QFile::exists(entry));

        // A greyed box leaves the entry as it is, present or absent.
        t.client->settings->autostartup->setValue(2);
        t.main().saveallsettings_Click();
        QVERIFY(!QFile::exists(entry));
        t.client->settings->autostartup->setValue(1);
        t.main().saveallsettings_Click();
        QVERIFY(QFile::exists(entry));
        t.client->settings->autostartup->setValue(2);
        t.main().saveallsettings_Click();
        QVERIFY(QFile::exists(entry));
        t.writeLines(QStringLiteral("settings.txt"), {kl("STARTWITHWINDOWS", "2")});
        t.main().loadusers_Click();
        QVERIFY(QFile::exists(entry));
        t.client->settings->autostartup->setValue(0);
        t.main().saveallsettings_Click();
        QVERIFY(!QFile::exists(entry));

        // An existing value with other data is left untouched when switched on.
        platform::RegValue other{platform::reg::Sz, QByteArray("\"/opt/other\" /m", 16)};
        t.registry->setValue(platform::reg::CurrentUser, platform::reg::RunKey, QStringLiteral("Tavix IM AutoStart"), other);
        t.client->settings->autostartup->setValue(1);
        t.main().saveallsettings_Click();
        platform::RegValue now;
        QCOMPARE(t.registry->queryValue(platform::reg::CurrentUser, platform::reg::RunKey,
                                        QStringLiteral("Tavix IM AutoStart"), &now), long(platform::reg::Success));
        // Turning autostart on does not overwrite a value that names another program.
        QCOMPARE(now.data, other.data);
    }

    void everySettingsSaveEndsTheWatchdogOnly()
    {
        TestClient t(segment);
        // Names are matched without regard to case and with or without ".exe". A name with an
        // extra prefix, or another program, is left running: only 101 and 103 end.
        t.processes->table = {{101, QStringLiteral("TAVIXWATCHDOG.EXE")}, {102, QStringLiteral("xtavixwatchdog.exe")},
                              {103, QStringLiteral("tavixwatchdog")}, {104, QStringLiteral("tavixim")}};
        t.main().saveallsettings_Click();
        QCOMPARE(t.processes->terminated, QList<qint64>({101, 103}));
    }

    void watchdogKeyIsRecognisedAndIgnored()
    {
        TestClient t(segment);
        // The box is set to 1 first, so its 0 after the load shows that the load reset it.
        t.client->settings->watchdog->setValue(1);
        t.writeLines(QStringLiteral("settings.txt"), {kl("USEWATCHDOG", "1")});
        t.main().loadusers_Click();
        QCOMPARE(t.client->settings->watchdog->value(), 0);
        t.main().saveallsettings_Click();
        // The key is read without error but is never written back.
        QVERIFY(!t.readLines(QStringLiteral("settings.txt")).join('\n').contains(QStringLiteral("USEWATCHDOG")));
    }

    void missingSettingsFileStillRunsTheStepsAfterReading()
    {
        TestClient t(segment);
        t.main().loadusers_Click();
        // Without a settings file the load still sets the default ports, the own user key and the
        // default wave file.
        QCOMPARE(t.main().ListenPort, 4111);
        QCOMPARE(t.main().SendPort, 4112);
        QCOMPARE(t.main().user, QStringLiteral("[PC1\\ALICE]"));
        QCOMPARE(t.main().wavefile, t.path(QStringLiteral("tavix.wav")));
    }
};

QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
