/*
 * Tests the two implementations of the platform dialog interface: QtDialogs, which shows real Qt
 * message, input and file boxes, and ScriptedDialogs, which answers from a queue and records what
 * each call asked. A real box's call does not return until the box closes, so each such test
 * creates a WhenModal before the call. Its timer fires inside the box's nested event loop, reads
 * the box, and then clicks, types or rejects to end it. After the call returns, the test checks
 * both the returned answer and what the box showed. The scripted tests push replies first, then
 * check order, defaults, event handling while a box is open, and nested boxes.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace platform;

namespace {

// Waits (polling from the event loop the dialog runs) for a modal widget of type T and hands it
// to `act`. A box that never appears is given up after 30 s so a broken test cannot hang.
template <typename T>
class WhenModal {
public:
    // The timer starts in the constructor, so the object must exist before the call that opens the
    // box. Its first tick comes only once an event loop runs, and that loop is the box's own.
    explicit WhenModal(std::function<void(T *)> act) : act_(std::move(act))
    {
        clock_.start();
        timer_.setInterval(10);
        // The lambda captures this, so the object must not be copied or moved and must outlive the
        // modal call. Going out of scope at the end of the test destroys the timer, which stops
        // it.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
                // Stopping before act_ runs means act_ is called once, even when it spins the
                // event loop itself, as the file-dialog test does.
                timer_.stop();
                found = true;
                act_(w);
            } else if (clock_.elapsed() > 30000) {
                timer_.stop();
                if (QWidget *other = QApplication::activeModalWidget())
                    other->close();
            }
        });
        timer_.start();
    }
    // Set only when a widget of type T was found and handed to act_; each test checks it after the
    // call.
    bool found = false;

private:
    std::function<void(T *)> act_;
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // ---- the real boxes ----

    void msgBoxButtons_data()
    {
        // Button sets, icons and answers are ints, as msgBox takes them. expectedSet is the OR of
        // the Qt standard buttons the box must offer, click is the one pressed, and answer is the
        // code msgBox must return.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("expectedSet");
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("answer");
        using B = QMessageBox;
        QTest::newRow("OK only") << int(OKOnly) << int(B::Ok) << int(B::Ok) << int(OK);
        QTest::newRow("OK cancel") << int(OKCancel) << int(B::Ok | B::Cancel) << int(B::Cancel) << int(Cancel);
        QTest::newRow("abort retry ignore")
            << int(AbortRetryIgnore) << int(B::Abort | B::Retry | B::Ignore) << int(B::Ignore) << int(Ignore);
        QTest::newRow("abort") << int(AbortRetryIgnore) << int(B::Abort | B::Retry | B::Ignore) << int(B::Abort)
                               << int(Abort);
        QTest::newRow("yes no cancel") << int(YesNoCancel) << int(B::Yes | B::No | B::Cancel) << int(B::Yes)
                                       << int(Yes);
        QTest::newRow("yes no") << int(YesNo) << int(B::Yes | B::No) << int(B::No) << int(No);
        QTest::newRow("retry cancel") << int(RetryCancel) << int(B::Retry | B::Cancel) << int(B::Retry) << int(Retry);
    }

    void msgBoxButtons()
    {
        QFETCH(int, buttons);
        QFETCH(int, expectedSet);
        QFETCH(int, click);
        QFETCH(int, answer);
        int shownSet = -1;
        WhenModal<QMessageBox> when([&](QMessageBox *box) {
            shownSet = int(box->standardButtons());
            // Clicking the row's button inside the nested loop ends the box and lets msgBox return
            // the mapped answer.
            box->button(QMessageBox::StandardButton(click))->click();
        });
        QtDialogs dialogs;
        QCOMPARE(dialogs.msgBox("Question?", buttons, NoIcon, "T", nullptr), answer);
        QVERIFY(when.found);
        QCOMPARE(shownSet, expectedSet);
    }

    void msgBoxLook_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        // icon is the platform constant passed in, and qtIcon is the QMessageBox icon expected;
        // Exclamation shows as Warning.
        QTest::addColumn<int>("qtIcon");
        QTest::addColumn<int>("defaultButton");
        QTest::newRow("no icon") << int(OKOnly) << int(NoIcon) << int(QMessageBox::NoIcon) << int(QMessageBox::Ok);
        QTest::newRow("critical") << int(OKOnly) << int(Critical) << int(QMessageBox::Critical) << int(QMessageBox::Ok);
        QTest::newRow("question") << int(YesNo) << int(Question) << int(QMessageBox::Question) << int(QMessageBox::Yes);
        QTest::newRow("exclamation") << int(OKCancel) << int(Exclamation) << int(QMessageBox::Warning)
                                     << int(QMessageBox::Ok);
        QTest::newRow("information") << int(OKOnly) << int(Information) << int(QMessageBox::Information)
                                     << int(QMessageBox::Ok);
        // Icon and default button added to the button set, as callers often pass them.
        QTest::newRow("combined icon") << int(YesNo) + int(Question) << int(NoIcon) << int(QMessageBox::Question)
                                       << int(QMessageBox::Yes);
        // Adding 256 must make the second button of the set the default, here No. Adding 512 two
        // rows down selects the third, Ignore.
        QTest::newRow("second default") << int(YesNo) + int(Exclamation) + 256 << int(NoIcon) << int(QMessageBox::Warning)
                                        << int(QMessageBox::No);
        QTest::newRow("third default") << int(AbortRetryIgnore + 512) << int(Critical) << int(QMessageBox::Critical)
                                       << int(QMessageBox::Ignore);
    }

    void msgBoxLook()
    {
        QFETCH(int, buttons);
        QFETCH(int, icon);
        QFETCH(int, qtIcon);
        QFETCH(int, defaultButton);
        int shownIcon = -1;
        QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
        QString title, text;
        Qt::TextFormat format = Qt::AutoText;
        WhenModal<QMessageBox> when([&](QMessageBox *box) {
            shownIcon = box->icon();
            shownDefault = box->standardButton(box->defaultButton());
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            // Clicking the default button closes the box, whatever set of buttons it has.
            box->defaultButton()->click();
        });
        QtDialogs dialogs;
        // The message holds markup and an ampersand so that the checks below mean something: the
        // text must come back unchanged and the format must be PlainText.
        const QString message = "<b>not bold</b> & <img src=x>";
        dialogs.msgBox(message, buttons, icon, "Box title", nullptr);
        QVERIFY(when.found);
        QCOMPARE(shownIcon, qtIcon);
        QCOMPARE(int(shownDefault), defaultButton);
        QCOMPARE(title, QString("Box title"));
        QCOMPARE(text, message);
        QCOMPARE(format, Qt::PlainText);  // texts from peers must not render as markup
    }

    // A box is as wide as its title bar needs (the title in bold and the bar's buttons), and a
    // box raised by a window stands on that window's centre, also when the caller's window is
    // hidden (a client in the tray).
    void boxFitsItsTitleOnItsWindow_data()
    {
        QTest::addColumn<bool>("input");
        QTest::newRow("message box") << false;
        QTest::newRow("input box") << true;
    }

    void boxFitsItsTitleOnItsWindow()
    {
        QFETCH(bool, input);
        // The centring check expects the box on owner, the active window, even though the box is
        // given the caller, which is never shown.
        QWidget owner;
        owner.setGeometry(140, 90, 520, 420);
        owner.show();
        owner.activateWindow();
        // Waits up to 10 s for owner to become active, since the centring check below assumes it
        // is.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &owner, 10000);
        QWidget caller;
        const QString title = "Change your listening port number, please";
        QRect shown;
        int needed = 0;
        // Both rows share this lambda because QMessageBox and QInputDialog are both QDialogs. It
        // records the frame and rejects the box to end it.
        const auto look = [&](QDialog *box) {
            shown = box->frameGeometry();
            QFont bold = box->font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            // The needed width is the bold title's advance plus three line heights for the bar's
            // buttons. For example, a 300 px title with 16 px lines needs 348 px.
            needed = fm.horizontalAdvance(title) + 3 * fm.height();
            box->reject();
        };
        QtDialogs dialogs;
        if (input) {
            WhenModal<QInputDialog> when(look);
            dialogs.inputBox("Port:", title, "4111", &caller);
            QVERIFY(when.found);
        } else {
            WhenModal<QMessageBox> when(look);
            dialogs.msgBox("Sure?", OKOnly, NoIcon, title, &caller);
            QVERIFY(when.found);
        }
        QVERIFY2(shown.width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(shown.width()).arg(needed)));
        // The centres of the box and owner's frame may differ by at most 2 px on each axis.
        const QPoint off = shown.center() - owner.frameGeometry().center();
        QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2,
                 qPrintable(QStringLiteral("off the centre by %1, %2").arg(off.x()).arg(off.y())));
    }

    // Escape must give Cancel when the set has it, and OK for a box with only OK.
    void msgBoxEscape_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK only") << int(OKOnly) << int(OK);
        QTest::newRow("OK cancel") << int(OKCancel) << int(Cancel);
        QTest::newRow("yes no cancel") << int(YesNoCancel) << int(Cancel);
        QTest::newRow("retry cancel") << int(RetryCancel) << int(Cancel);
    }

    void msgBoxEscape()
    {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        WhenModal<QMessageBox> when([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
        QtDialogs dialogs;
        QCOMPARE(dialogs.msgBox("Escape me", buttons, NoIcon, QString(), nullptr), answer);
        QVERIFY(when.found);
    }

    // Timers of the program keep running while the box waits for the user.
    void msgBoxRunsNestedLoop()
    {
        // A 1 ms timer counts ticks, and the box is closed only after three of them, so the return
        // shows that program timers ran during the modal wait.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(1);
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        WhenModal<QMessageBox> when([&](QMessageBox *box) {
            // The poll timer is parented to the box and the connection uses the box as its
            // context, so both end with the box.
            auto *poll = new QTimer(box);
            poll->setInterval(5);
            connect(poll, &QTimer::timeout, box, [&, box] {
                if (ticks >= 3)
                    box->button(QMessageBox::Ok)->click();
            });
            poll->start();
        });
        QtDialogs dialogs;
        QCOMPARE(dialogs.msgBox("Wait", OKOnly, NoIcon, QString(), nullptr), int(OK));
        QVERIFY(ticks >= 3);
    }

    void parentDestroyedWhileOpen()
    {
        auto *parent = new QWidget;
        parent->show();
        // The test expects that deleting the parent from inside the open box ends the call with
        // Cancel.
        WhenModal<QMessageBox> when([&](QMessageBox *) { delete parent; });
        QtDialogs dialogs;
        QCOMPARE(dialogs.msgBox("Orphan", OKCancel, NoIcon, QString(), parent), int(Cancel));
        QVERIFY(when.found);

        auto *parent2 = new QWidget;
        parent2->show();
        WhenModal<QInputDialog> when2([&](QInputDialog *) { delete parent2; });
        // The orphaned input box must return a null string, the same as a cancel.
        QCOMPARE(dialogs.inputBox("Orphan", QString(), "dflt", parent2), QString());
        QVERIFY(when2.found);
    }

    void inputBox_data()
    {
        // A null typed value leaves the default in the field. An empty but non-null one clears it,
        // so OK then returns "" instead of the default.
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("typed and OK") << true << "Alice" << "Alice";
        QTest::newRow("default kept") << true << QString() << "the default";
        QTest::newRow("cancel") << false << "Alice" << QString();
        QTest::newRow("emptied and OK") << true << "" << "";
    }

    void inputBox()
    {
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QString shownDefault, label, title;
        WhenModal<QInputDialog> when([&](QInputDialog *dlg) {
            shownDefault = dlg->textValue();
            label = dlg->labelText();
            title = dlg->windowTitle();
            if (!typed.isNull())
                dlg->setTextValue(typed);
            // accept() or reject() ends the dialog's loop, so inputBox returns.
            accept ? dlg->accept() : dlg->reject();
        });
        QtDialogs dialogs;
        QCOMPARE(dialogs.inputBox("Your name?", "Ask", "the default", nullptr), result);
        QVERIFY(when.found);
        QCOMPARE(shownDefault, QString("the default"));
        QCOMPARE(label, QString("Your name?"));
        QCOMPARE(title, QString("Ask"));
    }

    // The open-file dialog: the classic filters with their captions, the chosen filter, the file
    // it starts at; a file chosen, or nothing when cancelled.
    void openFileName_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("result");
        QTest::newRow("chosen") << true << "DING.WAV";
        QTest::newRow("cancelled") << false << "";
    }

    void openFileName()
    {
        QFETCH(bool, accept);
        QFETCH(QString, result);
        QTemporaryDir tmp;
        // Two empty files in a fresh temporary folder: the dialog starts on tone.wav, and the test
        // chooses the other, whose name is in upper case.
        for (const char *name : {"tone.wav", "DING.WAV"}) {
            QFile f(tmp.filePath(QString::fromLatin1(name)));
            // Opening for writing creates the empty file, which closes when f goes out of scope.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList filters;
        QString selected, title, folder;
        WhenModal<QFileDialog> when([&](QFileDialog *dlg) {
            // A failed wait below must not leave the dialog open for good.
            const auto closeIfLeft = qScopeGuard([dlg] {
                if (dlg->isVisible())
                    dlg->reject();
            });
            filters = dlg->nameFilters();
            selected = dlg->selectedNameFilter();
            title = dlg->windowTitle();
            folder = dlg->directory().absolutePath();
            if (!accept) {
                dlg->reject();
                return;
            }
            // The file is typed into the name field as a user does, once the dialog is active
            // and the field has the focus. The dialog activates after it is shown; until then it
            // rewrites an unfocused field from its list's selection, and once the field has the
            // focus selectFile() no longer touches it, so acting before that state races it.
            auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // A failing QVERIFY or QTRY_* inside the lambda returns from it early.
            QVERIFY(name);
            name->setFocus();
            QTRY_VERIFY_WITH_TIMEOUT(dlg->isActiveWindow() && name->hasFocus(), 30000);
            name->setText(result);
            // Waits until the dialog resolves the typed name to the full path in the temporary
            // folder before accepting.
            QTRY_COMPARE_WITH_TIMEOUT(dlg->selectedFiles(), QStringList{tmp.filePath(result)}, 30000);
            QMetaObject::invokeMethod(dlg, "accept");   // protected in the file dialog
        });
        QtDialogs dialogs;
        // The filter string alternates caption and pattern around '|'. Index 2 picks the second
        // pair, so the index counts from 1.
        const QString chosen = dialogs.openFileName("Select Sound file", tmp.filePath("tone.wav"),
                                                    "All Files (*.*)|*.*|Wave Files (*.wav)|*.wav", 2, nullptr);
        QVERIFY(when.found);
        QCOMPARE(chosen, result.isEmpty() ? QString() : tmp.filePath(result));
        QCOMPARE(title, QString("Select Sound file"));
        // Each caption becomes a Qt filter with its pattern added in parentheses, and *.* is shown
        // as *.
        QCOMPARE(filters, (QStringList{"All Files (*.*) (*)", "Wave Files (*.wav) (*.wav)"}));
        QCOMPARE(selected, QString("Wave Files (*.wav)"));   // shown without the hidden patterns
        // The dialog must open in the folder of the default file.
        QCOMPARE(folder, QDir(tmp.path()).absolutePath());
    }

    // ---- the scripted double ----

    void scriptedAnswersInOrder()
    {
        // Replies are used in push order, whichever kind of box asks, and pending() counts those
        // not yet used.
        ScriptedDialogs d;
        d.pushButton(No);
        d.pushText("typed");
        d.pushButton(Retry);
        d.pushText(QString());  // Cancel of an input box
        QCOMPARE(d.pending(), 4);

        QCOMPARE(d.msgBox("first", YesNo, Question, "T1", nullptr), int(No));
        QCOMPARE(d.inputBox("prompt", "T2", "dflt", nullptr), QString("typed"));
        QCOMPARE(d.msgBox("third", RetryCancel, Critical, QString(), nullptr), int(Retry));
        QCOMPARE(d.inputBox("again", QString(), "dflt", nullptr), QString());
        QCOMPARE(d.pending(), 0);

        // texts() lists the message or prompt of each box in order, while shown keeps each call's
        // arguments.
        QCOMPARE(d.texts(), (QStringList{"first", "prompt", "third", "again"}));
        QCOMPARE(d.shown.size(), 4);
        QCOMPARE(d.shown[0].input, false);
        QCOMPARE(d.shown[0].buttons, int(YesNo));
        QCOMPARE(d.shown[0].icon, int(Question));
        QCOMPARE(d.shown[0].title, QString("T1"));
        QCOMPARE(d.shown[1].input, true);
        QCOMPARE(d.shown[1].defaultText, QString("dflt"));
        QCOMPARE(d.shown[1].title, QString("T2"));
    }

    void scriptedDefaults_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK only") << int(OKOnly) << int(OK);
        QTest::newRow("OK cancel") << int(OKCancel) << int(OK);
        QTest::newRow("abort retry ignore") << int(AbortRetryIgnore) << int(Abort);
        QTest::newRow("yes no cancel") << int(YesNoCancel) << int(Yes);
        QTest::newRow("yes no") << int(YesNo) << int(Yes);
        QTest::newRow("retry cancel") << int(RetryCancel) << int(Retry);
        QTest::newRow("set with icon added") << int(RetryCancel) + int(Exclamation) << int(Retry);
    }

    // With nothing pushed, msgBox answers the first button of the set, ignoring any icon bits.
    // inputBox returns its default text, openFileName returns a null string, and the file call is
    // recorded with its default file in defaultText.
    void scriptedDefaults()
    {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        ScriptedDialogs d;
        QCOMPARE(d.msgBox("x", buttons, NoIcon, QString(), nullptr), answer);
        QCOMPARE(d.inputBox("p", QString(), "given default", nullptr), QString("given default"));
        QCOMPARE(d.openFileName("Pick", "/a/b.wav", "All|*.*", 1, nullptr), QString());
        QCOMPARE(d.shown.size(), 3);
        QVERIFY(d.shown[2].file);
        QCOMPARE(d.shown[2].defaultText, QString("/a/b.wav"));
    }

    // While a scripted box is open, timers and queued calls run; onOpen comes first.
    void scriptedBoxProcessesEvents()
    {
        QStringList order;
        bool timerFired = false, queuedRan = false;
        // The single shot fires after 20 ms, and only if events run while the scripted box is
        // open.
        QTimer::singleShot(20, this, [&] { timerFired = true; order << "timer"; });

        ScriptedDialogs d;
        ScriptedDialogs::Reply r;
        r.button = Cancel;
        r.onOpen = [&] {
            order << "open";
            // Queued to this object, so it runs from the event loop after onOpen has returned.
            QMetaObject::invokeMethod(this, [&] { queuedRan = true; order << "queued"; }, Qt::QueuedConnection);
        };
        // The box stays open until this returns true, and then the pushed button is the answer.
        r.until = [&] { return timerFired && queuedRan; };
        d.push(r);

        QCOMPARE(d.msgBox("busy", OKCancel, NoIcon, QString(), nullptr), int(Cancel));
        QVERIFY(timerFired);
        QVERIFY(queuedRan);
        QCOMPARE(order.first(), QString("open"));
        // Three entries: open first, then timer and queued in either order.
        QCOMPARE(order.size(), 3);
    }

    void scriptedHoldForTime()
    {
        bool fired = false;
        // A zero timer fires only if the box lets events through during its 200 ms hold.
        QTimer::singleShot(0, this, [&] { fired = true; });
        ScriptedDialogs d;
        ScriptedDialogs::Reply r;
        r.text = "held";
        r.holdMs = 200;
        d.push(r);
        QCOMPARE(d.inputBox("p", QString(), QString(), nullptr), QString("held"));
        QVERIFY(fired);
    }

    void scriptedConditionGivesUp()
    {
        ScriptedDialogs d;
        ScriptedDialogs::Reply r;
        r.button = Ignore;
        r.until = [] { return false; };
        // With until never true, the box gives up after limitMs, warns with the limit in the text,
        // and still answers the pushed button. ignoreMessage also fails the test if that warning
        // never appears.
        r.limitMs = 50;
        d.push(r);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not hold within 50 ms"));
        QCOMPARE(d.msgBox("stuck", AbortRetryIgnore, NoIcon, QString(), nullptr), int(Ignore));
    }

    // A box opened while another is open (an arrival handled in the nested loop) takes the next
    // scripted answer and is recorded after the outer one.
    void scriptedNestedBox()
    {
        ScriptedDialogs d;
        int inner = 0;
        ScriptedDialogs::Reply outer;
        outer.button = OK;
        outer.onOpen = [&] {
            // The inner box opens from a zero timer during the outer box's wait. It takes the
            // second reply, No, and setting inner lets the outer box close.
            QTimer::singleShot(0, this, [&] { inner = d.msgBox("inner", YesNo, NoIcon, QString(), nullptr); });
        };
        outer.until = [&] { return inner != 0; };
        d.push(outer);
        d.pushButton(No);

        QCOMPARE(d.msgBox("outer", OKOnly, NoIcon, QString(), nullptr), int(OK));
        QCOMPARE(inner, int(No));
        QCOMPARE(d.texts(), (QStringList{"outer", "inner"}));
    }
};

// QTEST_MAIN creates a QApplication, which the real boxes need.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
