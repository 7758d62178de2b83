#include "windows/groupsform.h"

#include "common/displayname.h"
#include "common/text.h"
#include "core/client.h"
#include "core/controls.h"
#include "core/errors.h"
#include "core/frmmain.h"
#include "core/module1.h"
#include "core/stepfailure.h"
#include "platform/codec.h"
#include "platform/textfile.h"

#include <QFile>
#include <QSignalBlocker>
#include <QWindow>

// ---- members of a slot

GroupMembers &GroupMembers::operator=(const QStringList &names)
{
    names_ = names;
    addresses_ = QStringList(names.size(), QString());
    if (view) {
        view->clear();
        view->addItems(names_);
    }
    return *this;
}

void GroupMembers::add(const QString &name, const QString &address)
{
    const int index = controls::addSorted(names_, name);
    addresses_.insert(index, address);
    if (view)
        view->insertItem(index, name);
}

void GroupMembers::removeAt(int index)
{
    if (index < 0 || index >= size())
        return;
    names_.removeAt(index);
    addresses_.removeAt(index);
    if (view)
        delete view->takeItem(index);
}

void GroupMembers::rename(int index, const QString &name)
{
    if (index < 0 || index >= size())
        return;
    const QString address = addresses_.at(index);
    const bool selected = view && view->item(index) && view->item(index)->isSelected();
    removeAt(index);
    add(name, address);
    if (selected)
        view->item(names_.indexOf(name))->setSelected(true);
}

void GroupMembers::clear()
{
    names_.clear();
    addresses_.clear();
    if (view)
        view->clear();
}

// ---- the window

namespace {

const QString Blanks30 = QString(30, QLatin1Char(' '));
const QString NotFound = QStringLiteral("not found");
const QString UnknownAddress = QStringLiteral("[---]");

using controls::place;

// The group list shows the names; the entries keep their hidden tail (the slot digit behind
// 30 blanks).
QListWidget *groupList(QWidget *parent)
{
    auto *list = new QListWidget(parent);
    controls::hideTails(list, controls::GroupEntryTail);
    return list;
}

QString twoDigits(int slot)
{
    return QStringLiteral("%1").arg(slot + 1, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString GroupsForm::groupEntry(const QString &name, int slot)
{
    return name + Blanks30 + QString::number(slot);
}

QString GroupsForm::groupEntryName(const QString &entry)
{
    return entry.left(qMax(qsizetype(0), entry.size() - 31));
}

QString GroupsForm::nameTag(int slot)
{
    return QStringLiteral("[Group") + twoDigits(slot) + QStringLiteral("name  ]=");
}

QString GroupsForm::memberTag(int slot)
{
    return QStringLiteral("[Group") + twoDigits(slot) + QStringLiteral("member]=");
}

GroupsForm::GroupsForm(Client &c) : QDialog(nullptr), client(c)
{
    setWindowTitle(QStringLiteral("Tavix Instant Messaging - Configure Groups"));
    setModal(true);
    setFixedSize(FrmMain::twipsToPx(6900), FrmMain::twipsToPx(3495));
    // Laid out for Arial's widths, as the message windows are.
    setFont(controls::arial(8));

    Frame1 = place(new QGroupBox(QStringLiteral("Groups"), this), 30, 150, 4515, 2745);
    Command2 = place(new QPushButton(QStringLiteral("New Group"), Frame1), 90, 900, 1275, 375);
    Command5 = place(new QPushButton(QStringLiteral("Change Name"), Frame1), 90, 1350, 1275, 375);
    Command3 = place(new QPushButton(QStringLiteral("Delete Group"), Frame1), 90, 1800, 1275, 375);
    List1 = place(groupList(Frame1), 1560, 270, 1185, 2340);
    for (int k = 0; k < 10; ++k) {
        group[k].view = place(new QListWidget(Frame1), 2910, 270, 1425, 2370);
        group[k].view->setVisible(k == 0);
    }
    Command4 = place(new QPushButton(QStringLiteral("<"), this), 4620, 570, 405, 375);
    Command1 = place(new QPushButton(QStringLiteral(">"), this), 4620, 1080, 405, 375);
    Frame2 = place(new QGroupBox(QStringLiteral("Available Users"), this), 5070, 150, 1755, 2745);
    users = place(new QListWidget(Frame2), 90, 270, 1545, 2340);
    Command6 = place(new QPushButton(QStringLiteral("Cancel"), this), 120, 3000, 1275, 375);
    closebtn = place(new QPushButton(QStringLiteral("Save"), this), 5550, 3000, 1275, 375);
    for (QPushButton *b : {Command2, Command5, Command3, Command4, Command1, Command6, closebtn})
        b->setAutoDefault(false);

    for (int k = 0; k < 10; ++k)
        usedgroups << QStringLiteral("0");

    connect(Command2, &QPushButton::clicked, this, &GroupsForm::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, &GroupsForm::Command5_Click);
    connect(Command3, &QPushButton::clicked, this, &GroupsForm::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &GroupsForm::Command4_Click);
    connect(Command1, &QPushButton::clicked, this, &GroupsForm::Command1_Click);
    connect(Command6, &QPushButton::clicked, this, &GroupsForm::Command6_Click);
    connect(closebtn, &QPushButton::clicked, this, &GroupsForm::closebtn_Click);
    // A group chosen by mouse, keys or an assistive tool shows its members; one whose highlight
    // goes (a Ctrl+click, a click on blank space) leaves no group chosen.
    controls::onChoose(List1, [this] { List1_Click(); });
    // Checked once the event is handled: a tool that moves the highlight in two steps (off, then
    // onto another group) leaves a group chosen.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        if (controls::chosenRow(List1) < 0)
            QMetaObject::invokeMethod(this, [this] {
                if (controls::chosenRow(List1) < 0)
                    showNoGroup();
            }, Qt::QueuedConnection);
    });
}

int GroupsForm::curSlot() const
{
    const int slot = curgroup.toInt();
    return slot >= 0 && slot <= 9 ? slot : 0;
}

void GroupsForm::showMembers(int slot)
{
    for (int k = 0; k < 10; ++k)
        group[k].view->setVisible(k == slot);
    updateGroupButtons();
}

int GroupsForm::shownSlot() const
{
    const int slot = curSlot();
    return controls::chosenRow(List1) >= 0 && usedgroups.value(slot) == QLatin1String("1") && !group[slot].view->isHidden()
               ? slot
               : -1;
}

void GroupsForm::showNoGroup()
{
    showMembers(-1);
    listUsers(-1);
}

QString GroupsForm::storedAddress(int slot, int index) const
{
    const QString kept = group[slot].address(index);
    if (!kept.isEmpty())
        return kept;
    QString address = platform::cp1252::toUpper(group[slot].names().value(index));
    Module1::ResolveUser(client, address);
    return address;
}

void GroupsForm::listUsers(int slot)
{
    QStringList taken;
    for (int i = 0; slot >= 0 && i < group[slot].size(); ++i)
        taken << storedAddress(slot, i);
    users->clear();
    for (const QString &userEntry : std::as_const(client.frmMain->userlist)) {
        if (!userEntry.contains(QLatin1Char('=')))
            continue;
        const QString name = platform::cp1252::toUpper(Module1::entryName(userEntry));
        const QString address = platform::cp1252::toUpper(Module1::entryAddress(userEntry));
        if (common::isAllName(name) || taken.contains(address))
            continue;
        addUser(name, address);
    }
}

void GroupsForm::addUser(const QString &name, const QString &address)
{
    const int row = controls::addSorted(users, name);
    users->item(row)->setData(Qt::UserRole, address);
}

void GroupsForm::updateGroupButtons()
{
    const bool shown = shownSlot() >= 0;
    for (QPushButton *b : {Command5, Command3, Command4, Command1})
        b->setEnabled(shown);
}

void GroupsForm::reportFileError(const QString &text)
{
    // The Tools menu holds the modal guard around the whole window.
    client.msgBox(common::errorBoxText(errnum::PathFileAccess, text));
}

// ---- the groups file

void GroupsForm::loadgroups_Click()
{
    const QString file = client.path(QStringLiteral("groups.txt"));
    if (!QFile::exists(file)) {
        QStringList defaults = {nameTag(0) + QStringLiteral("ACCOUNTING"), nameTag(1) + QStringLiteral("FRIENDS"),
                                nameTag(2) + QStringLiteral("SALES")};
        for (int k = 3; k < 10; ++k)
            defaults << nameTag(k);
        defaults << QString();
        QString error;
        if (!client.p.files.writeLines(file, defaults, &error))
            throw ClientError(errnum::PathFileAccess, error);
    }
    const std::optional<QStringList> lines = client.p.files.readLines(file);
    if (!lines)
        throw ClientError(errnum::PathFileAccess, QStringLiteral("Cannot read ") + file);
    readGroupLines(*lines);
}

void GroupsForm::readGroupLines(const QStringList &lines)
{
    {
        const QSignalBlocker blocker(List1);   // the load shows member list 0 itself
        List1->clear();
    }
    usedgroups.clear();
    for (int k = 0; k < 10; ++k) {
        group[k].clear();
        usedgroups << QStringLiteral("0");
    }
    for (const QString &line : lines) {
        if (line.size() < 16 || !line.startsWith(QLatin1String("[Group")))
            continue;
        const int nn = line.mid(6, 2).toInt();
        if (nn < 1 || nn > 10 || line.mid(6, 2) != twoDigits(nn - 1))
            continue;
        const int k = nn - 1;
        if (line.startsWith(nameTag(k))) {
            if (line.size() > 16) {
                controls::addSorted(List1, groupEntry(line.mid(16), k));
                usedgroups[k] = QStringLiteral("1");
            }
        } else if (line.startsWith(memberTag(k))) {
            QString name = line;
            Module1::GetMemberName(client, name);
            group[k].add(name, platform::cp1252::toUpper(line.mid(16)));
        }
    }

    QListWidget *copy = client.frmMain->List1;
    copy->clear();
    for (int i = 0; i < List1->count(); ++i)
        copy->addItem(List1->item(i)->text());
    showMembers(0);
}

void GroupsForm::memberLearned(const QString &address, const QString &name)
{
    for (GroupMembers &members : group) {
        for (int i = 0; i < members.size(); ++i) {
            if (members.address(i) != address || members.names().at(i) == name)
                continue;
            members.rename(i, name);
            i = -1;   // the names sorted anew: look again from the top
        }
    }
}

QString GroupsForm::memberAddress(int slot, int index)
{
    const QString address = storedAddress(slot, index);
    // A member the user list does not hold (yet) gets the group's messages once it announces
    // itself.
    if (address == QLatin1String("[ALL]") || !Module1::knowsAddress(client, address))
        return UnknownAddress;
    return address;
}

QStringList GroupsForm::groupLines() const
{
    QStringList lines;
    for (int k = 0; k < 10; ++k) {
        if (usedgroups.value(k) != QLatin1String("1")) {
            lines << nameTag(k);
            continue;
        }
        for (int i = 0; i < List1->count(); ++i) {
            const QString entry = List1->item(i)->text();
            if (entry.endsWith(QString::number(k)))
                lines << nameTag(k) + platform::cp1252::toUpper(groupEntryName(entry));
        }
    }
    for (int k = 0; k < 10; ++k) {
        if (usedgroups.value(k) != QLatin1String("1"))
            continue;
        for (int i = 0; i < group[k].size(); ++i)
            lines << memberTag(k) + storedAddress(k, i);
    }
    return lines;
}

void GroupsForm::savegroups_Click()
{
    QString error;
    if (!client.p.files.writeLines(client.path(QStringLiteral("groups.txt")), groupLines(), &error))
        throw ClientError(errnum::PathFileAccess, error);
}

// ---- Save and Cancel

void GroupsForm::closebtn_Click()
{
    // A file that cannot be written keeps the window open with the edits in it.
    if (const auto failure = tryStep([&] { savegroups_Click(); })) {
        reportFileError(failure->text);
        return;
    }
    if (const auto failure = tryStep([&] { loadgroups_Click(); }))
        reportFileError(failure->text);
    hide();
}

void GroupsForm::Command6_Click()
{
    hide();
    if (const auto failure = tryStep([&] { loadgroups_Click(); }))
        reportFileError(failure->text);
}

void GroupsForm::reject()
{
    Command6_Click();
}

// ---- groups

namespace {

// groups.txt holds the name in the code page: a name it cannot hold is refused as it is typed.
QString groupNameRefusal(const QString &name)
{
    return common::codePageRefusal(name, u"group name");
}

}  // namespace

void GroupsForm::Command2_Click()
{
    int slot = -1;
    for (int k = 0; k < 10 && slot < 0; ++k)
        if (usedgroups.value(k) == QLatin1String("0"))
            slot = k;
    if (slot < 0) {
        client.msgBox(QStringLiteral("10 groups max!"));
        return;
    }
    const QString answer = client.askTyped(QStringLiteral("Please new Group Name:\r\n"), QStringLiteral("Add Group"),
                                           QString(), groupNameRefusal);
    if (answer.isEmpty())
        return;
    const QSignalBlocker blocker(List1);   // the new group is not selected
    controls::addSorted(List1, groupEntry(answer, slot));
    usedgroups[slot] = QStringLiteral("1");
    // Member lines the file holds for the free slot are dropped at the next save; the new group
    // starts without them.
    group[slot].clear();
}

void GroupsForm::Command5_Click()
{
    const int row = controls::chosenRow(List1);
    if (row < 0)
        return;
    const QString answer = client.askTyped(QStringLiteral("Please new enter Group Name:\r\n"),
                                           QStringLiteral("Change Group Name"),
                                           groupEntryName(List1->item(row)->text()), groupNameRefusal);
    if (answer.isEmpty())
        return;
    {
        const QSignalBlocker blocker(List1);
        List1->item(row)->setText(platform::cp1252::toUpper(answer) + Blanks30 + curgroup);
        List1->clearSelection();
        List1->setCurrentRow(-1);
    }
    showNoGroup();
}

void GroupsForm::Command3_Click()
{
    const int row = controls::chosenRow(List1);
    if (row < 0)
        return;
    const QString digit = List1->item(row)->text().right(1);
    {
        // Removing the current entry must not show another group on the way.
        const QSignalBlocker blocker(List1);
        delete List1->takeItem(row);
        List1->clearSelection();
        List1->setCurrentRow(-1);
    }
    // A damaged file may name two groups for one slot: the slot, and its members, stay with the
    // one still listed, which Save writes.
    bool slotStillListed = false;
    for (int i = 0; i < List1->count(); ++i)
        slotStillListed = slotStillListed || List1->item(i)->text().endsWith(digit);
    const int slot = digit.toInt();
    if (!slotStillListed) {
        group[slot].clear();
        usedgroups[slot] = QStringLiteral("0");
    }
    // The deleted group's members are no longer shown, and none can be added to it; the group
    // before it is chosen, when there is one. With none left, every user shown in the main
    // window is available.
    if (List1->count() == 0) {
        showMembers(-1);
        users->clear();
        const QListWidget *all = client.frmMain->allusers;
        for (int i = 0; i < all->count(); ++i)
            controls::addSorted(users, all->item(i)->text());
    } else if (row > 0) {
        List1->setCurrentRow(row - 1);   // shows it
    } else {
        showNoGroup();
    }
}

void GroupsForm::List1_Click()
{
    const int row = controls::chosenRow(List1);
    if (row < 0)
        return;
    const QString entry = List1->item(row)->text();
    curgroup = entry.right(1);
    const int slot = curSlot();
    showMembers(slot);
    // A user who shares a member's name but not its address is another person, and available.
    listUsers(slot);
}

// ---- members

void GroupsForm::Command4_Click()
{
    const int row = controls::chosenRow(users);
    const int slot = shownSlot();
    if (row < 0 || slot < 0)
        return;
    group[slot].add(users->item(row)->text(), users->item(row)->data(Qt::UserRole).toString());
    delete users->takeItem(row);
    // Qt highlights the row that moves up into the place; the user chose nobody there.
    users->clearSelection();
}

void GroupsForm::Command1_Click()
{
    const int slot = shownSlot();
    if (slot < 0)
        return;
    GroupMembers &members = group[slot];
    const int row = controls::chosenRow(members.view);
    if (row < 0)
        return;
    const QString name = members.names().at(row);
    if (name != NotFound)
        addUser(name, storedAddress(slot, row));
    members.removeAt(row);
    members.view->clearSelection();
}

// ---- showing

void GroupsForm::Form_Activate()
{
    for (int k = 0; k < 10; ++k) {
        place(group[k].view, 2910, 270, 1425, 2370);
        group[k].view->hide();
    }
    updateGroupButtons();
    if (List1->count() == 0)
        return;
    const QSignalBlocker blocker(List1);
    List1->setCurrentRow(0);
    List1_Click();
}

void GroupsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Owned by the main window: it stays above it and goes with it.
    if (windowHandle() && client.frmMain->windowHandle())
        windowHandle()->setTransientParent(client.frmMain->windowHandle());
    Form_Activate();
}
