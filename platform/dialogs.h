#pragma once
// Modal message boxes and input boxes. Both run a nested event loop while open, so timers and
// datagram arrivals keep being handled meanwhile.
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Button sets, icons and answers keep the classic message-box numbers.
// Plain numbers, so that a button set and an icon can be added together as they classically were.
inline constexpr int OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
inline constexpr int NoIcon = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64;
inline constexpr int OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a message box and gives the button pressed (an Answer).
    virtual int msgBox(const QString &text, int buttons = OKOnly, int icon = NoIcon,
                       const QString &title = QString(), QWidget *parent = nullptr) = 0;
    // Shows an input box; gives the text typed, or an empty text for Cancel.
    virtual QString inputBox(const QString &prompt, const QString &title = QString(),
                             const QString &defaultText = QString(), QWidget *parent = nullptr) = 0;
    // Shows an open-file dialog that starts at `fileName`, with filters in the classic
    // "Caption|pattern|Caption|pattern" form and the filter `filterIndex` (from 1) selected. Gives
    // the file chosen, or an empty text when the dialog was cancelled (a service without file
    // dialogs always cancels).
    virtual QString openFileName(const QString & /*title*/, const QString & /*fileName*/,
                                 const QString & /*filter*/, int /*filterIndex*/ = 1, QWidget * /*parent*/ = nullptr)
    {
        return QString();
    }
};

// QMessageBox and QInputDialog.
class QtDialogs : public Dialogs {
public:
    int msgBox(const QString &text, int buttons, int icon, const QString &title, QWidget *parent) override;
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                     QWidget *parent) override;
    QString openFileName(const QString &title, const QString &fileName, const QString &filter, int filterIndex,
                         QWidget *parent) override;
};

// Test double: every box is recorded; answers come from a script. While a box is "open" the
// event loop keeps running (as a real nested loop would) until the answer's condition holds.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        bool input = false;       // an input box
        bool file = false;        // an open-file dialog (text: its filter; defaultText: its file name)
        QString text;             // message text or prompt
        QString title;
        int buttons = OKOnly;
        int icon = NoIcon;
        QString defaultText;
    };
    struct Reply {
        int button = OK;          // the answer of a message box
        QString text;             // the answer of an input box or file dialog (empty = Cancel)
        // While the box is open: called once when it opens (e.g. to inject a datagram) ...
        std::function<void()> onOpen;
        // ... then events are processed until this holds (or for holdMs when it is empty).
        std::function<bool()> until;
        int holdMs = 0;
        int limitMs = 10000;      // a condition that never holds gives up after this
    };

    // Queues the next answers, taken in order by the boxes that open.
    void push(Reply r) { script_.append(std::move(r)); }
    void pushButton(int button) { Reply r; r.button = button; push(std::move(r)); }
    void pushText(const QString &text) { Reply r; r.text = text; push(std::move(r)); }

    // Without a scripted answer a message box gives the first button of its set (OK, Abort, Yes or
    // Retry), an input box gives its default text and a file dialog is cancelled.
    int msgBox(const QString &text, int buttons, int icon, const QString &title, QWidget *parent) override;
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                     QWidget *parent) override;
    QString openFileName(const QString &title, const QString &fileName, const QString &filter, int filterIndex,
                         QWidget *parent) override;

    QList<Shown> shown;           // every box, in order
    int pending() const { return script_.size(); }
    // The texts of the message boxes shown, in order (input boxes give their prompt).
    QStringList texts() const;

private:
    // Records the box, takes the next scripted answer (else `unscripted`) and holds it open.
    Reply answer(const Shown &box, Reply unscripted);
    void hold(Reply &r);
    QList<Reply> script_;
};

}  // namespace platform
