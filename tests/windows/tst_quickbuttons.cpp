// The quick-message buttons: buttons.txt read and written byte for byte, the grid's colours, and
// the buttons of the main window and of every message window.
#include "tests/core/testclient.h"

#include "core/controls.h"
#include "platform/textfile.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace buttonsfile;

namespace {

QString fixture(const QString &name)
{
    return QDir(qEnvironmentVariable("TAVIX_TEST_DATA")).filePath(name);
}

QByteArray fixtureBytes(const QString &name)
{
    QFile f(fixture(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void install(const TestClient &t, const QString &name)
{
    QFile::remove(t.path(QStringLiteral("buttons.txt")));
    QVERIFY(QFile::copy(fixture(name), t.path(QStringLiteral("buttons.txt"))));
}

// A saved file whose button `index` has the given record and every other button is empty.
void installOne(const TestClient &t, int index, const QString &label, const QString &text, int flag)
{
    QStringList lines;
    for (int i = 1; i <= Count; ++i)
        lines << (i == index ? savedLine(label, text, flag) : savedLine(QString(), QString(), 0));
    t.writeLines(QStringLiteral("buttons.txt"), lines);
}

// The quick replies of a message window are drawn in the window's design face and size: Arial
// (or a face of its measures) at 8.25 points; only a caption too long for its button is smaller,
// in the same face, and then fits. `longOne` is the button that carries such a caption.
void verifyQuickReplyFonts(const PopupForm &w, int longOne)
{
    const QFont design = controls::arial(8.25);
    for (int i = 13; i <= Count; ++i) {
        const QFont f = w.qb[i]->font();
        const QByteArray what = w.punumber.toLatin1() + " qb" + QByteArray::number(i) + ": " + f.toString().toLatin1();
        QVERIFY2(QFontInfo(f).family() == QFontInfo(design).family(), what);
        QVERIFY2(!f.bold() && !f.italic(), what);
        if (i == longOne) {
            QVERIFY2(f.pointSizeF() < 8.25 && f.pointSizeF() >= 6.0, what);
            QVERIFY2(QFontMetrics(f).horizontalAdvance(w.qb[i]->text()) < w.qb[i]->width(), what);
        } else {
            QVERIFY2(f.pointSizeF() == 8.25, what);
        }
    }
}

QList<PopupForm *> messageWindows(const TestClient &t)
{
    QList<PopupForm *> out;
    for (const auto &p : t.client->popup)
        out << p.get();
    out << t.client->popuplast.get();
    return out;
}

}  // namespace

class TestQuickButtons : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    // A message window built after the buttons and settings were loaded carries what a window
    // built before them was given: captions, tips, colours, fonts, enabled state, "Reply to All", the
    // message font size and keep-on-top.
    void windowBuiltLateMatchesOneBuiltEarly()
    {
        TestClient t(segment);
        install(t, QStringLiteral("buttons-saved.txt"));
        t.writeLines(QStringLiteral("settings.txt"),
                     {QStringLiteral("[%1]=%2").arg(QStringLiteral("REPLYTOALL"), -20).arg(1),
                      QStringLiteral("[%1]=%2").arg(QStringLiteral("KEEPINFRONT"), -20).arg(1),
                      QStringLiteral("[%1]=%2").arg(QStringLiteral("MESSAGEFONTSIZE"), -20).arg(14)});
        QVERIFY(!t.client->popup[7].built() && !t.client->popuplast.built());
        PopupForm &early = *t.client->popup[2];
        // As at start-up: the buttons, then the settings.
        t.client->settings->loadbuttons_Click();
        t.main().loadusers_Click();
        QVERIFY(!t.client->popup[7].built());
        for (PopupForm *late : {t.client->popup[7].get(), t.client->popuplast.get()}) {
            for (int i = 13; i <= Count; ++i) {
                QCOMPARE(late->qb[i]->text(), early.qb[i]->text());
                QCOMPARE(late->qb[i]->toolTip(), early.qb[i]->toolTip());
                QCOMPARE(late->qb[i]->styleSheet(), early.qb[i]->styleSheet());
                QCOMPARE(late->qb[i]->isEnabled(), early.qb[i]->isEnabled());
                QCOMPARE(late->qb[i]->font(), early.qb[i]->font());
            }
            QCOMPARE(late->Check1->value(), early.Check1->value());
            QCOMPARE(late->message->font().pointSize(), 14);
            QCOMPARE(late->keepOnTop, 1);
            QVERIFY(late->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        }
        QCOMPARE(early.message->font().pointSize(), 14);
        QCOMPARE(early.keepOnTop, 1);
    }

    // The quick replies keep their font whatever loads them: start-up, the preferences' Save or
    // Cancel (once or again), a Save that changes the message font size; in a window built and
    // shown before and in windows built after. The shown window's buttons look as before.
    void quickRepliesKeepTheirFont_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("start-up") << QStringList();
        QTest::newRow("preferences saved") << QStringList{"save"};
        QTest::newRow("preferences cancelled") << QStringList{"cancel"};
        QTest::newRow("saved, then cancelled") << QStringList{"save", "cancel"};
        QTest::newRow("message font size saved") << QStringList{"font size"};
    }
    void quickRepliesKeepTheirFont()
    {
        QFETCH(QStringList, steps);
        const int longOne = 14;
        TestClient t(segment);
        QStringList lines = defaultLines();
        lines[longOne - 1] = savedLine(QStringLiteral("Tell them I will call you back"), QStringLiteral("Later"), 0);
        t.writeLines(QStringLiteral("buttons.txt"), lines);
        t.start(QStringLiteral("ALICE"));
        SettingsForm &s = *t.client->settings;
        s.loadbuttons_Click();

        PopupForm &early = *t.client->popup[2];
        early.show();
        QVERIFY(QTest::qWaitForWindowExposed(&early));
        verifyQuickReplyFonts(early, longOne);
        if (QTest::currentTestFailed())
            return;
        const QImage ok = early.qb[13]->grab().toImage();
        const QImage longCaption = early.qb[longOne]->grab().toImage();
        const QFont mainFont = t.main().qb[1]->font();

        for (const QString &step : steps) {
            s.show();
            if (step == QLatin1String("font size")) {
                s.msgfontsize->setCurrentIndex(3);
                emit s.msgfontsize->activated(3);
            }
            (step == QLatin1String("cancel") ? s.cancelbtn : s.savebtn)->click();
            QVERIFY(!s.isVisible());
        }
        if (steps.contains(QStringLiteral("font size")))
            QCOMPARE(early.message->font().pointSize(), 14);
        QCOMPARE(t.main().qb[1]->font(), mainFont);

        verifyQuickReplyFonts(early, longOne);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(early.qb[13]->grab().toImage(), ok);
        QCOMPARE(early.qb[longOne]->grab().toImage(), longCaption);
        QVERIFY(!t.client->popup[7].built() && !t.client->popuplast.built());
        for (PopupForm *late : {t.client->popup[7].get(), t.client->popuplast.get()}) {
            late->show();
            QVERIFY(QTest::qWaitForWindowExposed(late));
            verifyQuickReplyFonts(*late, longOne);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(late->qb[13]->grab().toImage(), ok);
            QCOMPARE(late->qb[longOne]->grab().toImage(), longCaption);
        }
        // And when the preferences reload the buttons once more, in the windows built late too.
        s.show();
        s.savebtn->click();
        for (PopupForm *w : messageWindows(t)) {
            verifyQuickReplyFonts(*w, longOne);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // No file: the default one is written (25 lines, quoted flags, an empty last line) and the
    // buttons take their captions, colours and enabled state from it.
    void missingFileGetsTheDefaults()
    {
        TestClient t(segment);
        SettingsForm &s = *t.client->settings;
        FrmMain &m = t.main();
        s.loadbuttons_Click();
        QCOMPARE(t.readBytes(QStringLiteral("buttons.txt")), fixtureBytes(QStringLiteral("buttons-default.txt")));

        const QList<int> grey{11, 12, 22, 23, 24};
        const QList<int> green{3, 4, 10, 13, 16, 17, 18, 19, 20, 21};
        for (int i = 1; i <= Count; ++i) {
            const int flagColour = green.contains(i) ? LightGreen : LightYellow;
            const int buttonColour = grey.contains(i) ? LightGrey : flagColour;
            QCOMPARE(s.rowColor[i], flagColour);
            if (i <= 12) {
                QCOMPARE(m.qbBackColor[i], buttonColour);
                QCOMPARE(m.qbForeColor[i], Black);
                QCOMPARE(m.qb[i]->isEnabled(), !grey.contains(i));
                QCOMPARE(m.qb[i]->text(), s.qsend[i].text());
            } else {
                for (PopupForm *w : messageWindows(t)) {
                    QCOMPARE(w->qbBackColor[i], buttonColour);
                    QCOMPARE(w->qb[i]->isEnabled(), !grey.contains(i));
                    QCOMPARE(w->qb[i]->text(), s.qsend[i].text());
                    QCOMPARE(w->qb[i]->toolTip(), s.qsendtext[i].text());
                }
            }
        }
        QCOMPARE(s.qsend[9].text(), QStringLiteral("X is here"));
        QCOMPARE(s.qsendtext[9].text(), QStringLiteral("? is here to see you."));
        QCOMPARE(s.qsendtext[17].text(), QStringLiteral("I'm at my desk"));
    }

    // Every form the file may take, read by the comma-field rules.
    void reading_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flag");
        QTest::newRow("default, quoted flag 1") << "buttons-default.txt" << 3 << "Spouse Calling"
                                                << "Your spouse is on the phone" << 1;
        QTest::newRow("default, last record") << "buttons-default.txt" << 24 << "" << "" << 0;
        QTest::newRow("saved, bare flag") << "buttons-saved.txt" << 21 << "Thanks" << "Thank you" << 1;
        QTest::newRow("commas inside quotes") << "buttons-quoted-commas.txt" << 1 << "Lunch, now?"
                                              << "Shall we go, Bob, Carol?" << 1;
        QTest::newRow("blanks before fields") << "buttons-quoted-commas.txt" << 2 << "Spaced"
                                              << "before, and after" << 0;
        QTest::newRow("unquoted fields") << "buttons-quoted-commas.txt" << 3 << "Plain" << "unquoted text" << 1;
        QTest::newRow("text after a closing quote") << "buttons-quoted-commas.txt" << 4 << "Closed"
                                                    << "O'Brien, at the door" << 0;
        QTest::newRow("later records keep their place") << "buttons-quoted-commas.txt" << 6 << "Lunch?"
                                                        << "What would you like for lunch?" << 0;
        QTest::newRow("number then words") << "buttons-numeric-prefix.txt" << 1 << "Soon" << "Back soon" << 1;
        QTest::newRow("quoted number then words") << "buttons-numeric-prefix.txt" << 2 << "Later" << "Back later"
                                                  << 0;
        QTest::newRow("2 sends at once") << "buttons-numeric-prefix.txt" << 3 << "Twice" << "Two" << 1;
        QTest::newRow("0.5 rounds to 0") << "buttons-numeric-prefix.txt" << 4 << "Half" << "Half" << 0;
        QTest::newRow("-1 sends at once") << "buttons-numeric-prefix.txt" << 5 << "Signed" << "Minus one" << 1;
        QTest::newRow("a word is 0") << "buttons-numeric-prefix.txt" << 6 << "Word" << "Not a number" << 0;
        QTest::newRow("three records: third") << "buttons-three-records.txt" << 3 << "EMERGENCY" << "Everybody out"
                                              << 1;
        QTest::newRow("three records: no fourth") << "buttons-three-records.txt" << 4 << "" << "" << 0;
        QTest::newRow("three records: none in reply") << "buttons-three-records.txt" << 13 << "" << "" << 0;
    }
    void reading()
    {
        QFETCH(QString, file);
        QFETCH(int, index);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(int, flag);
        TestClient t(segment);
        SettingsForm &s = *t.client->settings;
        install(t, file);
        s.loadbuttons_Click();
        QCOMPARE(s.qsend[index].text(), label);
        QCOMPARE(s.qsendtext[index].text(), text);
        QCOMPARE(s.qsendi[index].value(), flag);
        const int colour = isEmergency(label) && index <= 12 ? Red : flag ? LightGreen : LightYellow;
        QCOMPARE(s.rowColor[index], colour);
        if (index <= 12)
            QCOMPARE(t.main().qb[index]->isEnabled(), !label.isEmpty());
        else
            QCOMPARE(t.client->popup[0]->qb[index]->isEnabled(), !label.isEmpty());
        // The file is never rewritten by reading it.
        QCOMPARE(t.readBytes(QStringLiteral("buttons.txt")), fixtureBytes(file));
    }

    // The first save turns the default file into the saved form: 24 lines, bare flags, no empty
    // last line; reading it back gives the same grid.
    void savedForm()
    {
        TestClient t(segment);
        SettingsForm &s = *t.client->settings;
        s.loadbuttons_Click();
        s.SAVEBUTTONS_Click();
        QCOMPARE(t.readBytes(QStringLiteral("buttons.txt")), fixtureBytes(QStringLiteral("buttons-saved.txt")));
        s.loadbuttons_Click();
        s.SAVEBUTTONS_Click();
        QCOMPARE(t.readBytes(QStringLiteral("buttons.txt")), fixtureBytes(QStringLiteral("buttons-saved.txt")));

        // A short file comes back with all 24 lines.
        install(t, QStringLiteral("buttons-three-records.txt"));
        s.loadbuttons_Click();
        s.SAVEBUTTONS_Click();
        const QStringList lines = t.readLines(QStringLiteral("buttons.txt"));
        QCOMPARE(lines.size(), Count);
        QCOMPARE(lines[2], QStringLiteral("\"EMERGENCY\",\"Everybody out\",1"));
        QCOMPARE(lines[23], QStringLiteral("\"\",\"\",0"));
    }

    // Double quotes become apostrophes in the file and in the grid; commas survive the round trip.
    void quotesAndCommas()
    {
        TestClient t(segment);
        SettingsForm &s = *t.client->settings;
        s.loadbuttons_Click();
        s.qsend[2] = QStringLiteral("Say \"hi\"");
        s.qsendtext[2] = QStringLiteral("He said \"go, now\", twice");
        s.qsendtext[14] = QStringLiteral("Yes, no, maybe");
        s.SAVEBUTTONS_Click();
        QCOMPARE(s.qsend[2].text(), QStringLiteral("Say 'hi'"));
        QCOMPARE(s.qsendtext[2].text(), QStringLiteral("He said 'go, now', twice"));
        QCOMPARE(t.readLines(QStringLiteral("buttons.txt"))[1],
                 QStringLiteral("\"Say 'hi'\",\"He said 'go, now', twice\",0"));

        TestClient u(segment, QStringLiteral("10.0.0.2"));
        QVERIFY(QFile::copy(t.path(QStringLiteral("buttons.txt")), u.path(QStringLiteral("buttons.txt"))));
        u.client->settings->loadbuttons_Click();
        QCOMPARE(u.client->settings->qsendtext[2].text(), QStringLiteral("He said 'go, now', twice"));
        QCOMPARE(u.client->settings->qsendtext[14].text(), QStringLiteral("Yes, no, maybe"));
        QCOMPARE(u.main().qb[2]->text(), QStringLiteral("Say 'hi'"));
    }

    // "emergency" in any case: a red main-window button with a yellow caption, whatever its flag;
    // a reply button keeps its flag colour.
    void emergency_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("caption");
        QTest::addColumn<int>("row");
        QTest::newRow("main, flag 0") << 5 << 0 << Red << Yellow << Red;
        QTest::newRow("main, send at once") << 5 << 1 << Red << Yellow << Red;
        QTest::newRow("reply, flag 0") << 17 << 0 << LightYellow << Black << LightYellow;
        QTest::newRow("reply, send at once") << 17 << 1 << LightGreen << Black << LightGreen;
    }
    void emergency()
    {
        QFETCH(int, index);
        QFETCH(int, flag);
        QFETCH(int, button);
        QFETCH(int, caption);
        QFETCH(int, row);
        TestClient t(segment);
        SettingsForm &s = *t.client->settings;
        installOne(t, index, QStringLiteral("Fire EMERGENCY"), QStringLiteral("Leave the building"), flag);
        s.loadbuttons_Click();
        QCOMPARE(s.rowColor[index], row);
        if (index <= 12) {
            QCOMPARE(t.main().qbBackColor[index], button);
            QCOMPARE(t.main().qbForeColor[index], caption);
        } else {
            for (PopupForm *w : messageWindows(t)) {
                QCOMPARE(w->qbBackColor[index], button);
                QCOMPARE(w->qbForeColor[index], caption);
            }
        }
        // While being edited, an emergency row is red on both tabs and stays red when ticked.
        s.qsend[index] = QStringLiteral("emergency drill");
        QCOMPARE(s.rowColor[index], Red);
        s.qsendi[index] = flag ? 0 : 1;
        QCOMPARE(s.rowColor[index], Red);
    }

    // Editing a row recolours the grid only; the buttons change at the next load.
    void colouringWhileEditing()
    {
        TestClient t(segment);
        SettingsForm &s = *t.client->settings;
        FrmMain &m = t.main();
        s.loadbuttons_Click();
        s.qsendi[1] = 1;
        QCOMPARE(s.rowColor[1], LightGreen);
        QCOMPARE(m.qbBackColor[1], LightYellow);
        s.qsend[1] = QStringLiteral("Plain");
        QCOMPARE(s.rowColor[1], LightGreen);
        s.qsendi[1] = 0;
        QCOMPARE(s.rowColor[1], LightYellow);
        s.qsend[1] = QStringLiteral("EMERGENCY");
        QCOMPARE(s.rowColor[1], Red);
        s.qsend[1] = QStringLiteral("Calm again");
        QCOMPARE(s.rowColor[1], LightYellow);
        QCOMPARE(m.qb[1]->text(), QStringLiteral("Call on 1"));
    }

    // An empty label with a text: the button is grey and disabled, the text stays in the grid and
    // in the file.
    void emptyLabelKeepsItsText()
    {
        TestClient t(segment);
        SettingsForm &s = *t.client->settings;
        installOne(t, 7, QString(), QStringLiteral("orphan text"), 1);
        s.loadbuttons_Click();
        QVERIFY(!t.main().qb[7]->isEnabled());
        QCOMPARE(t.main().qbBackColor[7], LightGrey);
        QCOMPARE(s.qsendtext[7].text(), QStringLiteral("orphan text"));
        s.SAVEBUTTONS_Click();
        QCOMPARE(t.readLines(QStringLiteral("buttons.txt"))[6], QStringLiteral("\"\",\"orphan text\",1"));
    }

    // The loader copies the preference REPLYTOALL into the Reply to All box of every message window.
    void replyToAllIntoEveryWindow()
    {
        TestClient t(segment);
        SettingsForm &s = *t.client->settings;
        for (int v : {1, 0}) {
            s.replytoall->setValue(v);
            s.loadbuttons_Click();
            for (PopupForm *w : messageWindows(t))
                QCOMPARE(w->Check1->value(), v);
        }
    }

    // A quick button whose text is empty, or which is disabled, leaves what the user typed alone
    // and sends nothing, pressed by mouse or by its function key.
    void nothingToPut_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("forwardMode");
        QTest::addColumn<bool>("replaces");
        QTest::newRow("label without text") << 2 << "Ring" << "" << false << false;
        QTest::newRow("no label") << 11 << "" << "hidden text" << false << false;
        QTest::newRow("forward mode") << 1 << "Call on 1" << "You have a call" << true << false;
        QTest::newRow("a working button") << 1 << "Call on 1" << "You have a call" << false << true;
    }
    void nothingToPut()
    {
        QFETCH(int, index);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(bool, forwardMode);
        QFETCH(bool, replaces);
        TestClient t(segment);
        FrmMain &m = t.main();
        t.start(QStringLiteral("ALICE"));
        installOne(t, index, label, text, 1);
        t.client->settings->loadbuttons_Click();
        controls::addSorted(m.userlist, QStringLiteral("[PC2\\BOB]=BOB"));
        m.allusers->addItem(QStringLiteral("Bob"));
        m.allusers->setCurrentRow(0);
        m.allusers->item(0)->setSelected(true);
        if (forwardMode)
            for (int i = 1; i <= 12; ++i)
                m.qb[i]->setEnabled(false);
        segment.sent.clear();

        for (bool key : {true, false}) {
            m.setComposeText(QStringLiteral("typed by hand"));
            if (key)
                QTest::keyClick(m.messagetext, Qt::Key(Qt::Key_F1 + index - 1));
            else
                m.qb_Click(index);
            QCOMPARE(m.composeText(), replaces ? QString() : QStringLiteral("typed by hand"));
            QCOMPARE(segment.sent.isEmpty(), !replaces);
            segment.sent.clear();
        }
    }
};

QTEST_MAIN(TestQuickButtons)
#include "tst_quickbuttons.moc"
