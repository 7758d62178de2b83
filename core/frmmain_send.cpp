// The send path of the main window: choosing recipients, the compose box and its keys, the quick
// buttons, forward mode, and the send itself to one user, several, all or a group.
#include "core/frmmain.h"

#include "common/datetimeformat.h"
#include "common/displayname.h"
#include "common/text.h"
#include "core/client.h"
#include "core/errors.h"
#include "core/stepfailure.h"
#include "core/logline.h"
#include "core/menuform.h"
#include "core/module1.h"
#include "platform/udpsocket.h"
#include "windows/groupsform.h"
#include "windows/historyform.h"
#include "windows/settingsform.h"
#include "platform/codec.h"

#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <utility>

namespace {

const QString AllAddress = QStringLiteral("[ALL]");
const QString UnknownAddress = QStringLiteral("[---]");
const QString MsgTo = QStringLiteral("Msg to   ");
const QString FwdTo = QStringLiteral("Fwd to   ");

// Routes the compose box's key presses and focus, and the quick buttons' hover, to the main
// window's handlers.
class SendControlsFilter : public QObject {
public:
    SendControlsFilter(FrmMain &m, QObject *parent) : QObject(parent), m(m) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m.messagetext) {
            if (event->type() == QEvent::KeyPress) {
                auto *k = static_cast<QKeyEvent *>(event);
                return m.messagetext_KeyDown(k->key(), k->modifiers(), k->isAutoRepeat());
            }
            if (event->type() == QEvent::FocusIn)
                m.messagetext_GotFocus();
            return false;
        }
        if (watched == m.allusers->viewport()) {
            if (event->type() == QEvent::MouseButtonPress)
                m.allusersPressed = true;
            return false;
        }
        if (event->type() == QEvent::Enter || event->type() == QEvent::ToolTip) {
            for (int i = 1; i <= 12; ++i)
                if (watched == m.qb[i])
                    m.qb_MouseMove(i);
        }
        return false;
    }

private:
    FrmMain &m;
};

// A group entry of the groups tab: the name, 30 blanks and the slot digit. Empty name and slot -1
// when the entry does not have that form.
struct GroupChoice {
    QString name;
    int slot = -1;
};

GroupChoice groupOf(const QString &entry)
{
    GroupChoice g;
    const QChar last = entry.isEmpty() ? QChar() : entry.back();
    if (last < QLatin1Char('0') || last > QLatin1Char('9'))
        return g;
    g.slot = last.digitValue();
    g.name = entry.left(qMax(0, int(entry.size()) - 31));
    return g;
}

}  // namespace

void FrmMain::connectSendControls()
{
    auto *filter = new SendControlsFilter(*this, this);
    sendControlsFilter = filter;
    messagetext->installEventFilter(filter);
    allusers->viewport()->installEventFilter(filter);
    for (int i = 1; i <= 12; ++i) {
        qb[i]->installEventFilter(filter);
        connect(qb[i], &QPushButton::clicked, this, [this, i] { qb_Click(i); });
    }
    connect(messagetext, &QPlainTextEdit::textChanged, this, &FrmMain::messagetext_Change);
    connect(allusers, &QListWidget::itemSelectionChanged, this, &FrmMain::allusers_Click);
    // A click on a row is a choice also when it leaves the selection as it was (the row was
    // selected already); one that changed the selection has run the choice already.
    connect(allusers, &QListWidget::itemClicked, this, [this] {
        if (allusersPressed)
            allusers_Click();
    });
    connect(Checkallusers, &controls::CheckBox::valueChanged, this, &FrmMain::Checkallusers_Click);
    controls::onChoose(List1, [this] { List1_Click(); });
    // A group no longer highlighted is no recipient: the send keys go back to typing.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        if (chosenGroupEntry().isEmpty() && multiusers == QStringList{QString()})
            multiusers.clear();
    });
    connect(sendbtn, &QPushButton::clicked, this, &FrmMain::sendbtn_Click);
    connect(Command3, &QPushButton::clicked, this, &FrmMain::Command3_Click);
}

QString FrmMain::composeText() const
{
    // The box keeps line breaks as LF; the wire and every length rule count CR LF.
    QString text = messagetext->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void FrmMain::setComposeText(const QString &text)
{
    messagetext->setPlainText(text);
}

// ---- recipients

void FrmMain::allusers_Click()
{
    allusersPressed = false;   // a press that changed the selection has run it
    // Rows an assistive tool selected leave the current row where it was; Send asks for a
    // current row among the chosen, as a click makes it.
    const QListWidgetItem *current = allusers->currentItem();
    if (!current || !current->isSelected()) {
        const QList<QListWidgetItem *> selected = allusers->selectedItems();
        if (!selected.isEmpty())
            allusers->setCurrentItem(selected.first(), QItemSelectionModel::NoUpdate);
    }
    multiusers.clear();
    for (int i = 0; i < allusers->count(); ++i)
        if (allusers->item(i)->isSelected())
            multiusers << allusers->item(i)->text();
    // Only a choice the user makes moves the focus; lists changed by code leave it alone.
    if (allusers->hasFocus())
        messagetext->setFocus();
}

void FrmMain::Checkallusers_Click()
{
    allusers->setEnabled(Checkallusers->value() != 1);
}

int FrmMain::chosenUserRow() const
{
    if (const QListWidgetItem *current = allusers->currentItem(); current && current->isSelected())
        return allusers->row(current);
    for (int i = 0; i < allusers->count(); ++i)
        if (allusers->item(i)->isSelected())
            return i;
    return -1;
}

QString FrmMain::chosenGroupEntry() const
{
    const int row = controls::chosenRow(List1);
    return row < 0 ? QString() : List1->item(row)->text();
}

void FrmMain::List1_Click()
{
    multiusers = QStringList{QString()};
    if (List1->hasFocus())
        messagetext->setFocus();
}

// ---- compose box

void FrmMain::endAwayMode()
{
    setAway(0);
    if (client.menuform)
        client.menuform->checkArmenu(4);
    away_Click();
}

void FrmMain::messagetext_Change()
{
    if (away == 1)
        endAwayMode();
    if (composeText().size() > MaxMessageLength) {
        Label5->setText(QStringLiteral("Message length exceeded"));
        Label5->setVisible(true);
        Frame2->setVisible(true);
    } else {
        Label5->clear();
        Label5->setVisible(false);
        Frame2->setVisible(false);
    }
}

void FrmMain::messagetext_GotFocus()
{
    QTextCursor c = messagetext->textCursor();
    c.movePosition(QTextCursor::End);
    messagetext->setTextCursor(c);
}

bool FrmMain::messagetext_KeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    const bool recipient = !multiusers.isEmpty();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const bool ctrlAlone = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
        const bool sendKey = recipient && (entersend == 1 ? !ctrlAlone : ctrlAlone);
        if (sendKey) {
            // A held send key sends once.
            if (!autoRepeat)
                sendbtn_Click();
            return true;
        }
        messagetext->textCursor().insertText(QStringLiteral("\n"));
        messagetext->ensureCursorVisible();
        return true;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        if (recipient && !autoRepeat)
            qb_Click(key - Qt::Key_F1 + 1);
        return recipient;
    }
    return false;
}

// ---- quick buttons

void FrmMain::setQbColors(int index, int backColor, int foreColor)
{
    if (index < 1 || index > 12)
        return;
    qbBackColor[index] = backColor;
    qbForeColor[index] = foreColor;
    // No padding: the 90-pixel buttons need their whole width for labels such as "Spouse Calling".
    // A disabled button (forward mode, no caption) is greyed, so that it does not look clickable.
    qb[index]->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; padding: 0px; }"
                                            "QPushButton:disabled { background-color: #d4d0c8; color: #808080; }")
                                 .arg(controls::fromBgr(backColor).name(), controls::fromBgr(foreColor).name()));
}

void FrmMain::qb_Click(int index)
{
    if (index < 1 || index > 12)
        return;
    // A button without a label or text (or disabled in forward mode) leaves the compose box alone,
    // also when its function key is pressed.
    if (!qb[index]->isEnabled() || client.settings->qsendtext[index].isEmpty())
        return;
    if (qbBackColor[index] == 255)
        Checkallusers->setValue(1);
    setComposeText(client.settings->qsendtext[index]);
    messagetext_GotFocus();
    messagetext->setFocus();
    if (client.settings->qsendi[index] == 1)
        sendbtn_Click();
}

void FrmMain::qb_MouseMove(int index)
{
    if (index >= 1 && index <= 12)
        qb[index]->setToolTip(client.settings->qsendtext[index]);
}

void FrmMain::endForwardMode()
{
    fwd = 0;
    setQuickButtonsEnabled();
}

void FrmMain::setQuickButtonsEnabled()
{
    for (int i = 1; i <= 12; ++i)
        qb[i]->setEnabled(fwd != 1 && !qb[i]->text().isEmpty());
}

void FrmMain::Command3_Click()
{
    if (fwd == 1)
        endForwardMode();
    messagetext->clear();
    messagetext->setFocus();
}

void FrmMain::cuetotal_Change()
{
    traffic->setValue(qBound(0, 4 * cuetotal->text().toInt(), 100));
}

// ---- failure report shared with the reply path

void FrmMain::reportSendFailure(const QString &text, int number)
{
    const bool noRoute = text == platform::sock::NoRouteText;
    boxopen = 1;
    statustext->setText(QStringLiteral("Network Error"));
    addLog(LogLine::note(client.now(), QStringLiteral("Network Error ") + text));
    if (noRoute)
        client.msgBox(QStringLiteral("No Network Connection."));
    else
        client.msgBox(common::errorBoxText(number, text));
    closeModalGuard();
}

// ---- the send

void FrmMain::sendbtn_Click()
{
    // A character the code page lacks would reach the recipients as "?": the text stays here to
    // be mended and nothing is sent.
    if (const QString refusal = common::codePageRefusal(composeText(), u"message"); !refusal.isEmpty()) {
        client.msgBox(refusal, platform::OKOnly, platform::Exclamation);
        messagetext->setFocus();
        return;
    }
    const int tab = SSTab1->currentIndex();
    recalltab = QString::number(tab);
    recallindex = QString::number(tab == 0 ? chosenUserRow() : controls::chosenRow(List1));
    GlyphButton6->setVisible(true);
    GlyphButton6->setEnabled(true);

    // What a failed send restores: the text as typed and the "send to all" choice.
    const QString typed = composeText();
    const int allBefore = Checkallusers->value();
    bool composeEmptied = false;
    const auto emptyCompose = [&] {
        messagetext->clear();
        composeEmptied = true;
    };

    const auto addRow = [&](const QString &userColumn, const QString &text) {
        const QDateTime now = client.now();
        client.historyfrm->addRow({common::historyKey(now), common::historyDate(now), QStringLiteral("To"),
                                   userColumn, QString(), text, QString(), recalltab, recallindex, QString()});
    };

    const std::optional<StepFailure> failure = tryStep([&] {
        QString text = typed;
        if (text.size() > MaxMessageLength) {
            text = text.left(MaxMessageLength);
            setComposeText(text);
        }
        endAwayMode();
        multiusers.clear();
        for (int i = 0; i < allusers->count(); ++i)
            if (allusers->item(i)->isSelected())
                multiusers << allusers->item(i)->text();
        user = ownAddressFromEnvironment();

        bool sent = false;
        if (text.isEmpty()) {
            // nothing to send
        } else if (tab == 1) {
            // Only a highlighted group is chosen; the row Qt keeps current is not.
            const GroupChoice g = groupOf(chosenGroupEntry());
            if (g.slot >= 0) {
                for (int i = 0; i < client.groups->group[g.slot].size(); ++i) {
                    const QString address = client.groups->memberAddress(g.slot, i);
                    if (address != UnknownAddress)
                        send(user + address + text);
                }
                addLog(LogLine::message(client.now(), MsgTo, platform::cp1252::toUpper(g.name), text));
                addRow(g.name, text);
                emptyCompose();
                sent = true;
            }
        } else if (Checkallusers->value() == 1) {
            Checkallusers->setValue(0);
            allusers->setEnabled(true);
            text = friendlyname->text() + QStringLiteral("> (To All) ") + text;
            setComposeText(text);
            send(user + AllAddress + text);
            addLog(LogLine::message(client.now(), MsgTo, QStringLiteral("ALL"), text));
            addRow(QStringLiteral("ALL"), text);
            statustext->setText(QStringLiteral("Message sent to ALL"));
            emptyCompose();
            sent = true;
        } else if (allusers->currentItem() && !allusers->currentItem()->text().isEmpty() &&
                   !multiusers.isEmpty()) {
            // The recipients are the highlighted names; a selection without a current entry
            // sends nothing.
            QStringList names;
            for (const QString &name : std::as_const(multiusers)) {
                names << name;
                QString address = name;
                Module1::ResolveUser(client, address);
                if (fwd == 1) {
                    // The forward carries the address its message came from; only a forward
                    // handed over without one looks the sender up by name.
                    QString from = fwdAddress;
                    if (from.isEmpty()) {
                        from = fwdCaption;
                        Module1::ResolveUser(client, from);
                    }
                    if (address != UnknownAddress)
                        send(from + address + fwdCaption + QStringLiteral("> ") + text);
                    addLog(LogLine::message(client.now(), FwdTo, platform::cp1252::toUpper(name), text));
                } else {
                    if (address != UnknownAddress)
                        send(user + address + friendlyname->text() + QStringLiteral("> ") + text);
                    addLog(LogLine::message(client.now(), MsgTo, platform::cp1252::toUpper(name), text));
                }
                addRow(name, text);
            }
            statustext->setText(QStringLiteral("Message sent to ") + names.join(QStringLiteral(", ")));
            emptyCompose();
            sent = true;
        }

        if (sent) {
            if (fwd == 1)
                endForwardMode();
            cleanlog_Click();
            if (client.settings->resetports->value() == 1)
                Command6_Click();
            messagetext->setFocus();
        } else if (client.settings->resetports->value() == 1) {
            Command6_Click();
        }
    });
    if (!failure)
        return;
    const QString failureText = failure->text;
    const int failureNumber = failure->number;

    // The send stopped where it failed. Unless the compose box had already been emptied (every
    // datagram was out), the typed text and the "send to all" choice stay for another try.
    show();
    if (!composeEmptied) {
        if (composeText() != typed)
            setComposeText(typed);
        Checkallusers->setValue(allBefore);
    }
    if (failureText == platform::sock::AddressInUseText)
        return;
    reportSendFailure(failureText, failureNumber);
    try {
        cleanlog_Click();
    } catch (const std::exception &) {
    }
    if (failureText == platform::sock::NoRouteText && client.settings->resetports->value() == 1) {
        try {
            Command6_Click();
        } catch (const std::exception &) {
            // Still no network: the housekeeping probe recovers once the status line says so.
            statustext->setText(QStringLiteral("Network Error"));
        }
    }
    messagetext->setFocus();
}
