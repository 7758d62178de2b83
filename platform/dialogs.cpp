#include "platform/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace platform {

namespace {

// A button value may carry the icon (16..64) and the default button (0, 256, 512) added to the
// button set, as callers of a classic message box often pass them combined.
constexpr int kSetMask = 0x7;
constexpr int kIconMask = 0x70;
constexpr int kDefaultMask = 0x300;

QList<int> answersOf(int buttons)
{
    switch (buttons & kSetMask) {
    case OKCancel: return {OK, Cancel};
    case AbortRetryIgnore: return {Abort, Retry, Ignore};
    case YesNoCancel: return {Yes, No, Cancel};
    case YesNo: return {Yes, No};
    case RetryCancel: return {Retry, Cancel};
    default: return {OK};
    }
}

QMessageBox::StandardButton standardButton(int answer)
{
    switch (answer) {
    case OK: return QMessageBox::Ok;
    case Cancel: return QMessageBox::Cancel;
    case Abort: return QMessageBox::Abort;
    case Retry: return QMessageBox::Retry;
    case Ignore: return QMessageBox::Ignore;
    case Yes: return QMessageBox::Yes;
    case No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

int answerOf(int standard)
{
    switch (standard) {
    case QMessageBox::Ok: return OK;
    case QMessageBox::Cancel: return Cancel;
    case QMessageBox::Abort: return Abort;
    case QMessageBox::Retry: return Retry;
    case QMessageBox::Ignore: return Ignore;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    }
    return 0;
}

QMessageBox::Icon qtIcon(int icon)
{
    switch (icon) {
    case Critical: return QMessageBox::Critical;
    case Question: return QMessageBox::Question;
    case Exclamation: return QMessageBox::Warning;
    case Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// The answer of a box that closed without a button (Escape, or its parent went away): Cancel
// where the set has it, else No, else the only button.
int dismissedAnswer(const QList<int> &answers)
{
    if (answers.contains(Cancel))
        return Cancel;
    if (answers.contains(No))
        return No;
    return answers.first();
}

QString titleOr(const QString &title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// The window a box is raised by: the program's active window (the one the user acted in), else
// the caller's window while it is shown; none (the screen's centre) when neither is.
QWidget *raisingWindow(QWidget *parent)
{
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (w && w->isVisible())
            return w;
    if (parent && parent->window()->isVisible())
        return parent->window();
    return nullptr;
}

// Makes a box about to be shown at least as wide as its title bar needs (the title in bold and
// the bar's icon and buttons, each about as wide as the bar is tall), so that the window manager
// shows the whole title, and centres it on the window that raised it.
void fitAndCentre(QWidget *box, QWidget *over)
{
    QFont bold = box->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int needed = fm.horizontalAdvance(box->windowTitle()) + 4 * (fm.height() + 8) + 16;
    if (box->width() < needed) {
        if (box->minimumWidth() == box->maximumWidth())
            box->setFixedWidth(needed);
        else
            box->setMinimumWidth(needed);
        box->resize(needed, box->height());
    }
    if (!over)
        return;
    QRect r(QPoint(), box->size());
    r.moveCenter(over->frameGeometry().center());
    if (const QScreen *screen = over->screen()) {
        const QRect room = screen->availableGeometry();
        r.moveLeft(qBound(room.left(), r.left(), qMax(room.left(), room.right() - r.width())));
        r.moveTop(qBound(room.top(), r.top(), qMax(room.top(), room.bottom() - r.height())));
    }
    box->move(r.topLeft());
}

// A box that fits its title and stands on the window that raised it. The message box sizes
// itself when shown and again at each layout: the title's width and the place come after that.
template <typename Box>
class Placed : public Box {
public:
    Placed(QWidget *parent, QWidget *over) : Box(parent), over_(over) {}

protected:
    void showEvent(QShowEvent *event) override
    {
        Box::showEvent(event);
        fitAndCentre(this, over_);
    }
    bool event(QEvent *event) override
    {
        const bool done = Box::event(event);
        if (event->type() == QEvent::LayoutRequest && this->isVisible())
            fitAndCentre(this, nullptr);
        return done;
    }

private:
    QPointer<QWidget> over_;
};

}  // namespace

int QtDialogs::msgBox(const QString &text, int buttons, int icon, const QString &title, QWidget *parent)
{
    const QList<int> answers = answersOf(buttons);
    if (icon == NoIcon)
        icon = buttons & kIconMask;

    // On the heap behind a guard: a parent destroyed while the box is open takes the box with it.
    QPointer<QMessageBox> box = new Placed<QMessageBox>(parent, raisingWindow(parent));
    box->setWindowTitle(titleOr(title));
    box->setTextFormat(Qt::PlainText);  // texts may come from the network: never rich text
    box->setText(text);
    box->setIcon(qtIcon(icon));
    QMessageBox::StandardButtons set;
    for (int a : answers)
        set |= standardButton(a);
    box->setStandardButtons(set);
    const int defaultIndex = qBound(0, (buttons & kDefaultMask) >> 8, int(answers.size()) - 1);
    box->setDefaultButton(standardButton(answers[defaultIndex]));
    if (answers.contains(Cancel))
        box->setEscapeButton(QMessageBox::Cancel);

    box->exec();
    if (!box)
        return dismissedAnswer(answers);
    const int answer = answerOf(box->standardButton(box->clickedButton()));
    delete box;
    return answers.contains(answer) ? answer : dismissedAnswer(answers);
}

QString QtDialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                            QWidget *parent)
{
    QPointer<QInputDialog> dlg = new Placed<QInputDialog>(parent, raisingWindow(parent));
    dlg->setWindowTitle(titleOr(title));
    dlg->setInputMode(QInputDialog::TextInput);
    dlg->setLabelText(prompt);
    dlg->setTextValue(defaultText);
    if (QLabel *label = dlg->findChild<QLabel *>())
        label->setTextFormat(Qt::PlainText);

    const int result = dlg->exec();
    if (!dlg)
        return QString();
    const QString text = result == QDialog::Accepted ? dlg->textValue() : QString();
    delete dlg;
    return text;
}

QString QtDialogs::openFileName(const QString &title, const QString &fileName, const QString &filter,
                               int filterIndex, QWidget *parent)
{
    // "Caption|pattern" pairs. The caption is shown as it is; the patterns go behind it in a
    // parenthesis of their own, which the dialog hides, with "*.*" meaning every file.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            if (p.trimmed() == QLatin1String("*.*"))
                p = QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
    }

    QPointer<QFileDialog> dlg = new QFileDialog(parent, titleOr(title));
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setOption(QFileDialog::HideNameFilterDetails);
    if (!filters.isEmpty()) {
        dlg->setNameFilters(filters);
        dlg->selectNameFilter(filters.value(qBound(1, filterIndex, int(filters.size())) - 1));
    }
    const QFileInfo start(fileName);
    if (!fileName.isEmpty()) {
        dlg->setDirectory(start.absolutePath());
        dlg->selectFile(start.fileName());
    }

    const int result = dlg->exec();
    if (!dlg)
        return QString();
    const QStringList chosen = dlg->selectedFiles();
    delete dlg;
    return result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString();
}

int ScriptedDialogs::msgBox(const QString &text, int buttons, int icon, const QString &title, QWidget *)
{
    Shown s;
    s.text = text;
    s.title = title;
    s.buttons = buttons;
    s.icon = icon;
    Reply unscripted;
    unscripted.button = answersOf(buttons).first();
    return answer(s, unscripted).button;
}

QString ScriptedDialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                                  QWidget *)
{
    Shown s;
    s.input = true;
    s.text = prompt;
    s.title = title;
    s.defaultText = defaultText;
    Reply unscripted;
    unscripted.text = defaultText;
    return answer(s, unscripted).text;
}

QString ScriptedDialogs::openFileName(const QString &title, const QString &fileName, const QString &filter,
                                      int, QWidget *)
{
    Shown s;
    s.file = true;
    s.text = filter;
    s.title = title;
    s.defaultText = fileName;
    return answer(s, Reply()).text;
}

ScriptedDialogs::Reply ScriptedDialogs::answer(const Shown &box, Reply unscripted)
{
    shown.append(box);
    Reply r = script_.isEmpty() ? std::move(unscripted) : script_.takeFirst();
    hold(r);
    return r;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        out.append(s.text);
    return out;
}

// Stands in for the nested event loop of a real box: timers, posted events and socket arrivals
// are handled while the box is "open".
void ScriptedDialogs::hold(Reply &r)
{
    if (r.onOpen)
        r.onOpen();
    if (!r.until && r.holdMs <= 0)
        return;

    QElapsedTimer elapsed;
    elapsed.start();
    bool met = false;
    const auto done = [&] {
        if (r.until) {
            met = r.until();
            return met || elapsed.elapsed() >= r.limitMs;
        }
        return elapsed.elapsed() >= r.holdMs;
    };

    if (!done()) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start();
        loop.exec();
    }
    if (r.until && !met)
        qWarning("ScriptedDialogs: the condition of a scripted box did not hold within %d ms", r.limitMs);
}

}  // namespace platform
