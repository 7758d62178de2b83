// The 24 quick-message buttons: buttons.txt, the grid of the preferences window and the buttons
// of the main window (1 to 12) and of every message window (13 to 24).
#include "windows/settingsform.h"

#include "core/client.h"
#include "core/errors.h"
#include "core/frmmain.h"
#include "platform/textfile.h"
#include "windows/popupform.h"

#include <QFile>
#include <QPalette>

#include <cmath>

namespace buttonsfile {

namespace {

// One built-in record; flag is the whole number that defaultLines writes, quoted, into the third
// field.
struct Default {
    const char *label;
    const char *text;
    int flag;
};

// Entry k is button k+1: the first twelve go to the main window and the rest to message windows.
// An entry with an empty label loads as a grey button.
const Default Defaults[Count] = {
    {"Call on 1", "You have a call on line 1", 0},
    {"Call on 2", "You have a call on line 2", 0},
    {"Spouse Calling", "Your spouse is on the phone", 1},
    {"Busy?", "Are you busy?", 1},
    {"See me", "Please come see me", 0},
    {"Lunch?", "What would you like for lunch?", 0},
    {"Ready?", "Are you ready?", 0},
    {"Meeting Starting", "The meeting is starting now.", 0},
    {"X is here", "? is here to see you.", 0},
    {"Call Holding", "You have a call holding", 1},
    {"", "", 0},
    {"", "", 0},
    {"OK", "OK", 1},
    {"Take message", "Please take a message", 0},
    {"Get number", "Get a phone number", 0},
    {"Will call back", "Tell them I will call back", 1},
    {"At my desk", "I'm at my desk", 1},
    {"On a call", "I'm on a call", 1},
    {"Yes", "Yes", 1},
    {"No", "No", 1},
    {"Thanks", "Thank you", 1},
    {"", "", 0},
    {"", "", 0},
    {"", "", 0},
};

// Every double quote becomes an apostrophe before wrapping, because parse ends a quoted field at
// the next double quote; for example, Say "hi" is written as "Say 'hi'".
QString quoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// Both CR and LF end a field, so a quoted field without its closing quote still stops at its own
// line.
bool lineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

}  // namespace

QStringList defaultLines()
{
    QStringList lines;
    // The flag is quoted here but bare in savedLine; parse strips the quotes, so leadingValue
    // reads both forms alike.
    for (const Default &d : Defaults)
        lines << quoted(QString::fromLatin1(d.label)) + QLatin1Char(',') + quoted(QString::fromLatin1(d.text)) +
                     QLatin1Char(',') + quoted(QString::number(d.flag));
    lines << QString();
    return lines;
}

QString savedLine(const QString &label, const QString &text, int flag)
{
    return quoted(label) + QLatin1Char(',') + quoted(text) + QLatin1Char(',') + QString::number(flag);
}

// Fields are taken strictly in threes, and a line end separates fields just as a comma does. A
// line with only two fields therefore takes its flag from the first field of the next line, and
// every later record shifts.
QList<Record> parse(const QString &content)
{
    const qsizetype n = content.size();
    qsizetype pos = 0;
    // One comma field; nullopt past the end of the text.
    auto field = [&]() -> std::optional<QString> {
        // Past the end, each remaining field is nullopt, which the caller turns into an empty
        // string, so a short or empty file gives empty records with flag 0.
        if (pos >= n)
            return std::nullopt;
        // Only leading spaces are skipped; trailing spaces of an unquoted field stay in its value.
        while (pos < n && content[pos] == QLatin1Char(' '))
            ++pos;
        QString value;
        if (pos < n && content[pos] == QLatin1Char('"')) {
            // To the next double quote (commas included), never past the end of the line; what
            // stands between the closing quote and the field's end is dropped.
            const qsizetype start = ++pos;
            while (pos < n && content[pos] != QLatin1Char('"') && !lineEnd(content[pos]))
                ++pos;
            value = content.mid(start, pos - start);
            if (pos < n && content[pos] == QLatin1Char('"'))
                ++pos;
            while (pos < n && content[pos] != QLatin1Char(',') && !lineEnd(content[pos]))
                ++pos;
        } else {
            const qsizetype start = pos;
            while (pos < n && content[pos] != QLatin1Char(',') && !lineEnd(content[pos]))
                ++pos;
            value = content.mid(start, pos - start);
        }
        // A CRLF counts as one separator, so no empty field is read between the CR and the LF.
        if (pos < n) {
            if (content[pos] == QLatin1Char(',')) {
                ++pos;
            } else if (content[pos] == QLatin1Char('\r')) {
                ++pos;
                if (pos < n && content[pos] == QLatin1Char('\n'))
                    ++pos;
            } else {
                ++pos;   // LF
            }
        }
        return value;
    };

    QList<Record> records;
    // Exactly Count records come back, whatever the text holds; fields after the 72nd are never
    // read.
    for (int i = 0; i < Count; ++i) {
        Record r;
        r.label = field().value_or(QString());
        r.text = field().value_or(QString());
        r.flag = leadingValue(field().value_or(QString()));
        records << r;
    }
    return records;
}

double leadingValue(const QString &field)
{
    qsizetype i = 0;
    const qsizetype n = field.size();
    while (i < n && (field[i] == QLatin1Char(' ') || field[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (field[i] == QLatin1Char('+') || field[i] == QLatin1Char('-')))
        ++i;
    bool digits = false;
    while (i < n && field[i].isDigit() && field[i].unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < n && field[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && field[i].isDigit() && field[i].unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    bool ok = false;
    const double v = field.mid(start, i - start).toDouble(&ok);
    // A text that does not convert, or converts to a value that is not finite, gives 0 rather than
    // that value.
    return ok && std::isfinite(v) ? v : 0;
}

// For example, 0.5 rounds to 0 and gives 0, 1.5 rounds to 2 and gives 1, and -0.4 rounds to -0,
// which compares equal to 0 and gives 0.
int flagValue(double flag)
{
    // Rounded half to even, as whole-number conversion classically rounds.
    return std::nearbyint(flag) == 0 ? 0 : 1;
}

// The match ignores case and may fall anywhere, so "Fire EMERGENCY" counts.
bool isEmergency(const QString &label)
{
    return label.toLower().contains(QLatin1String("emergency"));
}

}  // namespace buttonsfile

using namespace buttonsfile;

// Only the Base role changes, so the text colour stays. rowColor keeps the colour last set for
// each row.
void SettingsForm::setRowColor(int index, int bgr)
{
    if (index < 1 || index > Count)
        return;
    rowColor[index] = bgr;
    for (QLineEdit *e : {qsend[index].edit, qsendtext[index].edit}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, controls::fromBgr(bgr));
        e->setPalette(p);
    }
}

// A label containing the word takes precedence over the flag's colour. A flag other than 0 or 1
// leaves the colour as it was.
void SettingsForm::qsend_Change(int index)
{
    if (index < 1 || index > Count)
        return;
    if (isEmergency(qsend[index]))
        setRowColor(index, Red);
    else if (qsendi[index] == 0)
        setRowColor(index, LightYellow);
    else if (qsendi[index] == 1)
        setRowColor(index, LightGreen);
}

// The flag's colour is set first and red then overrides it, so an emergency row stays red
// whichever way the box is set.
void SettingsForm::qsendi_Click(int index)
{
    if (index < 1 || index > Count)
        return;
    if (qsendi[index] == 0)
        setRowColor(index, LightYellow);
    else if (qsendi[index] == 1)
        setRowColor(index, LightGreen);
    if (isEmergency(qsend[index]))
        setRowColor(index, Red);
}

namespace {

// Buttons 13-24 and the "Reply to All" box of a message window, as the store last loaded them.
void applyButtons(PopupForm &w, const SettingsForm::PopupState &state)
{
    // The fore colour is kept from the window itself, and a button with an empty label is
    // disabled.
    for (int i = 13; i <= Count; ++i) {
        controls::setFittedText(w.qb[i], state.label[i], PopupForm::quickReplyFont());
        w.qb[i]->setToolTip(state.tip[i]);
        w.setQbColors(i, state.back[i], w.qbForeColor[i]);
        w.qb[i]->setEnabled(!state.label[i].isEmpty());
    }
    w.Check1->setValue(state.replyToAll);
}

}  // namespace

// Writes the defaults when buttons.txt is missing, then reads and parses it. A failed write or
// read throws ClientError, which callers pass through step. Buttons 1-12 are set on the main
// window directly. Buttons 13-24 go into popupState and onto the message windows already built;
// later windows get them through bringUpToDate.
void SettingsForm::loadbuttons_Click()
{
    const QString path = client.path(QStringLiteral("buttons.txt"));
    if (!QFile::exists(path)) {
        QString error;
        if (!client.p.files.writeLines(path, defaultLines(), &error))
            throw ClientError(errnum::PathFileAccess, error);
    }
    // A file that cannot be read leaves the grid and the buttons as they are, and no "Save" of
    // this run overwrites it.
    const std::optional<QString> content = client.p.files.readAll(path);
    if (!content)
        throw ClientError(errnum::PathFileAccess, QStringLiteral("Cannot read ") + path);
    const QList<Record> records = parse(*content);

    FrmMain &m = *client.frmMain;

    for (int i = 1; i <= Count; ++i) {
        const Record &r = records[i - 1];
        // The colour follows the flag the grid takes, so that a fractional flag cannot give a
        // green button that does not send at once.
        const int flag = flagValue(r.flag);
        const int back = flag == 0 ? LightYellow : LightGreen;
        if (i <= 12) {
            // Text and flag are written before the label, because writing qsend runs qsend_Change,
            // which colours the row from qsendi.
            qsendtext[i] = r.text;
            qsendi[i] = flag;
            setRowColor(i, back);
            int buttonBack = back;
            int buttonFore = Black;
            qsend[i] = r.label;
            controls::setFittedText(m.qb[i], r.label, m.font());
            if (isEmergency(r.label)) {
                buttonBack = Red;
                buttonFore = Yellow;
                // Red is set again after the label write, so the grid row matches the red button.
                setRowColor(i, Red);
            }
            // Only the button turns grey; the grid row keeps its flag colour.
            if (r.label.isEmpty())
                buttonBack = LightGrey;
            m.setQbColors(i, buttonBack, buttonFore);
            m.qb[i]->setToolTip(r.text);
        } else {
            qsend[i] = r.label;
            qsendtext[i] = r.text;
            qsendi[i] = flag;
            setRowColor(i, back);
            popupState.label[i] = r.label;
            popupState.tip[i] = r.text;
            popupState.back[i] = r.label.isEmpty() ? LightGrey : back;
        }
    }
    popupState.buttons = true;
    // Reply to All is captured at each load, so a box changed later reaches message windows only
    // on the next load.
    popupState.replyToAll = replytoall->value();

    // Forward mode keeps buttons 1-12 disabled whatever reloaded them.
    m.setQuickButtonsEnabled();
    client.forBuiltPopups([this](PopupForm &w) { applyButtons(w, popupState); });
}

// fontSize 0 and onTop -1 apply nothing. Label1_Click runs only for a recalled window, and only
// once a size is set.
void SettingsForm::bringUpToDate(PopupForm &w, bool recallWindow) const
{
    if (popupState.buttons)
        applyButtons(w, popupState);
    if (popupState.fontSize > 0) {
        w.setMessageFontSize(popupState.fontSize);
        if (recallWindow)
            w.Label1_Click();
    }
    if (popupState.onTop == 1)
        w.ontop_Click();
    else if (popupState.onTop == 0)
        w.ontopoff_Click();
}

// Quotes are replaced in the cells themselves, so the grid shows what the file holds; each write
// runs the cell's change handling. A failed write throws, and savebtn_Click then returns before
// the grid is reloaded.
void SettingsForm::SAVEBUTTONS_Click()
{
    QStringList lines;
    for (int i = 1; i <= Count; ++i) {
        qsendtext[i] = qsendtext[i].text().replace(QLatin1Char('"'), QLatin1Char('\''));
        qsend[i] = qsend[i].text().replace(QLatin1Char('"'), QLatin1Char('\''));
        lines << savedLine(qsend[i], qsendtext[i], qsendi[i]);
    }
    QString error;
    if (!client.p.files.writeLines(client.path(QStringLiteral("buttons.txt")), lines, &error))
        throw ClientError(errnum::PathFileAccess, error);
}
