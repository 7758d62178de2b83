#pragma once
// The groups window: at most ten named groups of users in slots 0..9, kept in groups.txt beside
// the program. Edits live in the window's lists until Save writes the file; Cancel reads it again.
#include <QDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <array>

class Client;

// The members of one group slot, by display name, in the order of the slot's member list, which
// shows them. Each member keeps its address: the one it was read with from the groups file, or
// that of the user moved in from the available users (empty when only a name was given). The
// member is written back and sent to under that address; the name is only shown.
class GroupMembers {
public:
    // Replaces the members by these names, in this order, no address known.
    GroupMembers &operator=(const QStringList &names);
    // Adds a member at its sorted place.
    void add(const QString &name, const QString &address = QString());
    void removeAt(int index);
    // Shows member `index` under another name, at its sorted place; its address stays.
    void rename(int index, const QString &name);
    void clear();

    int size() const { return int(names_.size()); }
    bool isEmpty() const { return names_.isEmpty(); }
    const QStringList &names() const { return names_; }
    QString address(int index) const { return addresses_.value(index); }
    QStringList::const_iterator begin() const { return names_.cbegin(); }
    QStringList::const_iterator end() const { return names_.cend(); }

    QListWidget *view = nullptr;   // the member list that shows the names

private:
    QStringList names_;
    QStringList addresses_;
};

class GroupsForm : public QDialog {
    Q_OBJECT
public:
    explicit GroupsForm(Client &client);
    Client &client;

    // A group in the group lists: its name, 30 blanks and its slot digit.
    static QString groupEntry(const QString &name, int slot);
    static QString groupEntryName(const QString &entry);   // the entry less its last 31 characters
    // The 16-character tags of the groups file's lines for slot 0..9.
    static QString nameTag(int slot);
    static QString memberTag(int slot);

    QGroupBox *Frame1;                  // "Groups"
    QGroupBox *Frame2;                  // "Available Users"
    QListWidget *List1;                 // one group entry per group, sorted
    std::array<GroupMembers, 10> group; // members of each slot (read by the send paths)
    QListWidget *users;                 // known users not in the shown group, sorted; each item
                                        // holds the user's address as its Qt::UserRole data
    QStringList usedgroups;             // entry k: "1" while slot k holds a group, else "0"
    QString curgroup = QStringLiteral("0");   // slot digit of the group shown
    QPushButton *Command2;              // New Group
    QPushButton *Command5;              // Change Name
    QPushButton *Command3;              // Delete Group
    QPushButton *Command4;              // "<": available user into the group
    QPushButton *Command1;              // ">": member out of the group
    QPushButton *closebtn;              // Save
    QPushButton *Command6;              // Cancel

    // Reads groups.txt (written with the default groups when missing) into the lists and the main
    // window's groups list. Throws ClientError when the file cannot be written or read; the lists
    // then stay as they were.
    void loadgroups_Click();
    // Writes groups.txt from the lists; throws ClientError when it cannot be written.
    void savegroups_Click();
    // The file's lines into the lists, and the lines the lists make: the two above without files.
    void readGroupLines(const QStringList &lines);
    QStringList groupLines() const;
    // A user the directory now holds under this address and name (new, or under another name):
    // each member read with that address takes the name, as a new load would show it, so that
    // group messages reach the member from then on. Addresses, and so groups.txt, stay.
    void memberLearned(const QString &address, const QString &name);
    // Where a group message to member `index` of `slot` goes: the member's address while the user
    // list holds it, else "[---]". Never everyone, whatever the member is called.
    QString memberAddress(int slot, int index);
    void closebtn_Click();
    void Command6_Click();
    void Command2_Click();
    void Command5_Click();
    void Command3_Click();
    void Command4_Click();
    void Command1_Click();
    void List1_Click();
    void Form_Activate();

    // Closing the window by its frame or Escape discards the edits as Cancel does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int curSlot() const;
    // The address member `index` of `slot` is stored under: its own, or for a member known by
    // name only, the name looked up in the user list.
    QString storedAddress(int slot, int index) const;
    // "Available Users" anew: every user of the user list, once each, but those whose address a
    // member of `slot` holds (-1: no group) and those called ALL, who would read as everyone.
    void listUsers(int slot);
    void addUser(const QString &name, const QString &address);
    void showMembers(int slot);   // -1: no member list
    // The slot of the group whose members are shown, to which "<" and ">" move users; -1 when
    // no group is highlighted.
    int shownSlot() const;
    // No group highlighted: no member list, every known user available, and the buttons that
    // act on a group (Change Name, Delete Group, "<", ">") off.
    void showNoGroup();
    void updateGroupButtons();
    void reportFileError(const QString &text);
};
