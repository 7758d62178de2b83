// Text the user types that goes into a file or a datagram in the code page: a character the code
// page lacks is refused where it is typed, with the same rule and message as a display name, and
// nothing is written or sent.
#include "testclient.h"

#include "common/displayname.h"
#include "core/menuform.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/popupform.h"
#include "windows/settingsform.h"
#include "tests/support/clicks.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {

// The sender and recipient prefixes used in datagrams: a message from Bob to Alice starts with Bob
// then Alice, and Alice's on-line query at the end of the test is built from Alice.
const QString Alice = QStringLiteral("[PC1\\ALICE]");
const QString Bob = QStringLiteral("[PC2\\BOB]");
// The expected refusal names only "Ł", the first character of this text, so the test expects the
// first character the code page lacks to be the one reported, not every such character.
const QString Typed = QStringLiteral("Łódź Ω");

QString refusal(const QString &what)
{
    return "The " + what + " cannot contain the character \"Ł\".\r\n"
                           "Only Western European (Windows-1252) characters can be used.";
}

// Types the text into the widget key by key, as a keyboard layout that has its letters would.
void type(QWidget *widget, const QString &text)
{
    // Each character goes as a press and a release with Qt::Key_unknown and the character as event
    // text, so the widget takes the text of the event rather than a key code.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace

class TestTypedText : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

    // Alice's client, started, knowing Bob, with every file it keeps written once.
    std::unique_ptr<TestClient> alice()
    {
        // Every client in this test shares one segment, so anything a client sends is collected in
        // segment.sent.
        auto t = std::make_unique<TestClient>(segment);
        t->writeLines(QStringLiteral("users.txt"), {Bob + "=BOB"});
        t->start(QStringLiteral("ALICE"));
        // Each file is loaded and saved once here, so the snapshot taken later holds the files as
        // Save writes them, and a Save inside the test that writes the same bytes counts as no
        // change.
        t->client->groups->loadgroups_Click();
        t->client->groups->savegroups_Click();   // groups.txt as Save writes it
        t->client->settings->loadbuttons_Click();
        t->client->settings->SAVEBUTTONS_Click();
        t->main().saveallsettings_Click();
        // Bob becomes row 0 of the user list, which the compose row selects as its recipient.
        t->main().allusers->addItem(QStringLiteral("Bob"));
        return t;
    }

    // Reads five files, keyed by name, for the byte-for-byte comparison before and after the typed
    // text is refused.
    static QMap<QString, QByteArray> files(const TestClient &t)
    {
        QMap<QString, QByteArray> out;
        for (const char *name : {"settings.txt", "buttons.txt", "groups.txt", "users.txt", "logs/logtemp.txt"})
            out[QString::fromLatin1(name)] = t.readBytes(QString::fromLatin1(name));
        return out;
    }

private slots:
    void cleanup()
    {
        // Each data row starts with an empty segment, so datagrams from one row cannot turn up in
        // the next row's check.
        segment.flush();
        segment.sent.clear();
    }

    // The column place says where the text is typed; what is the noun the refusal message uses. A
    // number in place, as in "text 24", indexes the field list.
    void refusedWhereTyped_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("what");
        QTest::newRow("New Group") << "new group" << "group name";
        QTest::newRow("Change Name of a group") << "change name" << "group name";
        QTest::newRow("send button label") << "label 3" << "button label";
        QTest::newRow("send button text") << "text 5" << "button text";
        QTest::newRow("response button label") << "label 14" << "button label";
        QTest::newRow("response button text") << "text 24" << "button text";
        QTest::newRow("auto-response text") << "auto-response 1" << "auto-response text";
        QTest::newRow("message font size") << "font size" << "font size";
        QTest::newRow("message in the main window") << "compose" << "message";
        QTest::newRow("answer in a message window") << "answer" << "message";
        QTest::newRow("answer saved with Save / Print") << "save answer" << "message";
        QTest::newRow("sound file chosen with Select ...") << "sound" << "sound file path";
    }
    void refusedWhereTyped()
    {
        QFETCH(QString, place);
        QFETCH(QString, what);
        auto t = alice();
        FrmMain &m = t->main();
        GroupsForm &g = *t->client->groups;
        SettingsForm &s = *t->client->settings;
        PopupForm *w = nullptr;
        // An answer needs an open message window, so Bob's message is received and dispatched
        // first; popup[0] is the window it opens.
        if (place.endsWith(QLatin1String("answer"))) {
            t->receive(Bob + Alice + "BOB> where are you?");
            t->dispatchAll();
            w = t->client->popup[0].get();
            QVERIFY(w->isVisible());
        }
        // These snapshots come after the received message, so that message's logging and datagrams
        // are part of the baseline.
        const QMap<QString, QByteArray> before = files(*t);
        const int historyRows = t->client->historyfrm->rowCount();
        segment.flush();
        segment.sent.clear();
        // New Group and Change Name ask with different prompts, and the test expects the second
        // prompt to be the same as the first.
        const QString groupPrompt = place == QLatin1String("new group") ? QStringLiteral("Please new Group Name:\r\n")
                                                                         : QStringLiteral("Please new enter Group Name:\r\n");
        const QStringList groupsBefore = itemTexts(g.List1);

        // "new group" matches the endsWith test; "change name" needs its own comparison.
        if (place.endsWith(QLatin1String("group")) || place == QLatin1String("change name")) {
            // Refused, asked again with what was typed, then given up.
            g.show();
            QTest::keyClick(g.List1, Qt::Key_Down);   // FRIENDS
            // The scripted answers are used in order: the typed name for the first prompt, OK for
            // the refusal, and an empty text for the prompt asked again, which gives up.
            t->dialogs->pushText(Typed);
            t->dialogs->pushButton(platform::OK);
            t->dialogs->pushText(QString());
            (place == QLatin1String("new group") ? g.Command2 : g.Command5)->click();
            QCOMPARE(t->dialogs->texts(), QStringList({groupPrompt, refusal(what), groupPrompt}));
            QCOMPARE(t->dialogs->shown.value(1).icon, int(platform::Exclamation));
            // Dialog 2 is the prompt asked again, and it opens on the name just refused.
            QCOMPARE(t->dialogs->shown.value(2).defaultText, Typed);
            QCOMPARE(itemTexts(g.List1), groupsBefore);
            g.closebtn->click();   // Save
            QVERIFY(!g.isVisible());
        } else if (place == QLatin1String("compose") || place.endsWith(QLatin1String("answer"))) {
            // In a message window the text goes into temp; otherwise it goes into the main
            // window's message box.
            QWidget *box = w ? static_cast<QWidget *>(w->temp) : static_cast<QWidget *>(m.messagetext);
            if (!w) {
                m.allusers->setCurrentRow(0);
                m.allusers->item(0)->setSelected(true);
            }
            box->setFocus();
            type(box, Typed);
            // This OK answers the refusal message box that the click below raises.
            t->dialogs->pushButton(platform::OK);
            if (place == QLatin1String("save answer"))
                QTest::mouseClick(w->printbtn, Qt::LeftButton);
            else
                (w ? w->Command2 : m.sendbtn)->click();
            QCOMPARE(t->dialogs->texts(), QStringList({refusal(what)}));
            QCOMPARE(t->dialogs->shown.value(0).icon, int(platform::Exclamation));
            // The text stays for the user to mend; the window stays open.
            QCOMPARE(w ? w->temp->toPlainText() : m.messagetext->toPlainText(), Typed);
            if (w)
                QVERIFY(w->isVisible());
            // An unchanged row count shows that the refused message was not added to the history.
            QCOMPARE(t->client->historyfrm->rowCount(), historyRows);
            // No saved message, and no editor opened on one.
            QVERIFY(QDir(t->path(QStringLiteral("profile"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                                                      QDir::Hidden).isEmpty());
            QCOMPARE(t->shell->calls, QStringList());
        } else if (place == QLatin1String("sound")) {
            // Refused, the dialog opened again on the name refused, then cancelled; Save keeps
            // the sound file as it was.
            const QString before = s.wavefile;
            const QString chosen = t->path(QStringLiteral("profile/Łódź.wav"));
            // The file dialog returns the path with "Ł", OK answers the refusal, and the empty
            // text cancels the dialog when it opens again.
            t->dialogs->pushText(chosen);
            t->dialogs->pushButton(platform::OK);
            t->dialogs->pushText(QString());
            // The click sequence is queued, so it runs once the settings window from the trigger
            // below is up; the trigger returns only after the window has closed.
            QTimer::singleShot(0, &s, [&] {
                clickTab(s.SSTab1, 0);
                QTest::mouseClick(s.GlyphButton9, Qt::LeftButton);
                QTest::mouseClick(s.savebtn, Qt::LeftButton);
            });
            t->client->menuform->menutools[0]->trigger();   // Tools -> Change Settings
            QVERIFY(!s.isVisible());
            const QString filter = QStringLiteral("All Files (*.*)|*.*|Wave Files (*.wav)|*.wav");
            QCOMPARE(t->dialogs->texts(), QStringList({filter, refusal(what), filter}));
            // The first file dialog opens on the current sound file; the third opens on the path
            // refused.
            QCOMPARE(t->dialogs->shown.value(0).defaultText, before);
            QCOMPARE(t->dialogs->shown.value(1).icon, int(platform::Exclamation));
            QCOMPARE(t->dialogs->shown.value(2).defaultText, chosen);
            QCOMPARE(s.wavefile, before);
            s.Command6->click();   // Test
            // Test plays the old file, which shows that the refused path was never taken up.
            QCOMPARE(t->sound->played, QStringList{before});
        } else {
            // The second word of place becomes the index: "text 24" gives 24. For "font size" it
            // gives 0, which the font-size branch does not use.
            const int index = place.section(QLatin1Char(' '), 1).toInt();
            QLineEdit *field = place.startsWith(QLatin1String("label")) ? s.qsend[index].edit
                               : place.startsWith(QLatin1String("text")) ? s.qsendtext[index].edit
                               : place.startsWith(QLatin1String("font"))  ? s.msgfontsize->lineEdit()
                                                                          : s.ar[index];
            QTimer::singleShot(0, &s, [&] {
                // The field's tab is made current so the field can take focus before typing.
                for (int tab = 0; tab < s.SSTab1->count(); ++tab)
                    if (s.SSTab1->widget(tab)->isAncestorOf(field))
                        s.SSTab1->setCurrentIndex(tab);
                field->setFocus();
                field->selectAll();
                type(field, Typed);
                // Tab 0 is made current again, so the check after Save proves that Save itself
                // turned back to the field's tab.
                s.SSTab1->setCurrentIndex(0);
                t->dialogs->pushButton(platform::OK);
                s.savebtn->click();
                // The window stays open on the field, for the user to mend it.
                QVERIFY(s.isVisible());
                QVERIFY(s.SSTab1->currentWidget()->isAncestorOf(field));
                QCOMPARE(field->text(), Typed);
                // The field is cleared and Cancel is clicked so the window closes without writing,
                // and the trigger call can return.
                field->clear();
                s.cancelbtn->click();
            });
            t->client->menuform->menutools[0]->trigger();   // Tools -> Change Settings
            QVERIFY(!s.isVisible());
            QCOMPARE(t->dialogs->texts(), QStringList({refusal(what)}));
            QCOMPARE(t->dialogs->shown.value(0).icon, int(platform::Exclamation));
        }

        const QMap<QString, QByteArray> after = files(*t);
        // Each file must match its snapshot byte for byte; on failure the message shows the new
        // contents.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QByteArray now = after.value(it.key());
            QVERIFY2(now == it.value(), qPrintable(it.key() + " changed:\n" + QString::fromLatin1(now)));
        }
        // Flushing first makes anything still queued show up in segment.sent before it is read.
        segment.flush();
        QStringList sent;
        for (const auto &d : segment.sent)
            sent << d.text;
        // A Save after the sound file dialog counts as a change: it asks who is on line, nothing more.
        QCOMPARE(sent, place == QLatin1String("sound") ? QStringList{"***" + Alice + "=ALICE"} : QStringList());
    }
};

QTEST_MAIN(TestTypedText)
#include "tst_typedtext.moc"
