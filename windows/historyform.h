#pragma once
// The history window: the last 100 messages sent, received, answered and answered automatically,
// one row each, with the current row's thread shown coloured, recall, docking under the main
// window and the history file hist.dat beside the program.
#include "core/controls.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <array>

class Client;

// The "Show Main" / "Hide Main" button: its picture follows its caption, whoever sets it
// (picture 3 beside "Show Main", picture 4 beside "Hide Main").
class ShowMainButton : public QPushButton {
    Q_OBJECT
public:
    explicit ShowMainButton(QWidget *parent = nullptr);
    static QIcon picture(int number);   // 3 or 4
    int pictureNumber() const;          // the picture the caption calls for

protected:
    void paintEvent(QPaintEvent *event) override;
};

class HistoryForm : public QWidget {
    Q_OBJECT
public:
    explicit HistoryForm(Client &client);
    Client &client;

    static constexpr int MaxRows = 100;
    // Columns of a row: 0 time stamp key, 1 date, 2 direction ("To", "From", "Replied to",
    // "Auto Rep to"), 3 the other party, 4 head of the thread, 5 text, 6 where the message went,
    // 7 tab at sending or the own answer, 8 list index at sending, 9 message window caption.
    QTreeWidget *ListView1;
    QTextEdit *message;          // the current row's message, thread coloured
    QLabel *autores;             // "Auto Respond is on"
    QPushButton *optionsbtn;     // "Options"
    ShowMainButton *showmain;    // "Show Main" / "Hide Main"
    QPushButton *searchlogs;     // "Search logs"
    QPushButton *closebtn;       // "Close"
    QMenu *mnu1;                 // "Options"
    std::array<QAction *, 6> mnuoptions{};   // 0 on top, 1 minimise with main, 2 anchor, 3 -, 4 Clear, 5 Save now

    int CurrentItem = 0;         // 1-based index of the row shown, 0 for none
    // Options, 0/1, stored in hist.dat. Read freely; set them through the setters, which keep the
    // check boxes and the menu's check marks in step and run the window-order and docking actions
    // on a change. The check boxes "On top", "Minimize w/ Main" and "Anchor to Main" set them too.
    int ontop = 0, minmain = 1, anchor = 1;
    controls::CheckBox *ontopBox, *minmainBox, *anchorBox;
    int wasopen = 0;             // 1 while the window counts as open
    void setOntop(int value);
    void setMinmain(int value);
    void setAnchor(int value);

    // Adds a row at the end, makes it visible and selected, then runs selectit (which keeps the
    // newest 100 rows).
    void addRow(const QStringList &columns);
    QStringList row(int index) const;   // 0-based
    int rowCount() const { return ListView1->topLevelItemCount(); }

    void setMessageFontSize(int points);
    void selectit();             // keep the newest 100 rows, show the newest
    void ListView1_Click();      // show the selected row
    void ListView1_KeyDown();
    void ListView1_DblClick();   // recall the current row
    // The row of the group entry with this name, letter case counting first; -1 when none.
    static int groupRowNamed(const QListWidget &groups, const QString &name);
    void Command1_Click();       // the current row into the recall window
    void Command2_Click();       // thread colouring of the current row

    // hist.dat beside the program: a count line, the options line (ontop, minmain, anchor), one
    // line of ten quoted fields per row, oldest first, then "--END--".
    // Reads hist.dat when it exists, every row it holds; throws ClientError when unreadable. A file
    // that does not match its own count or layout is copied beside it first (hist_copy.dat).
    void loadbtn_Click();
    // Rewrites hist.dat; an empty list leaves an existing file as it is. Throws ClientError, also
    // when the file is kept (below).
    void Savebtn_Click();
    // The two above without the file: the rows and options of a file's text (true when the text
    // does not match its own count or layout, `read` the rows read), and the lines that Save
    // writes (the list trimmed to its newest rows first).
    bool readHistoryText(const QString &text, int &read);
    QStringList historyLines();
    QString fileNote;            // what the user is told once about it, empty when nothing (left)
    void tellFileNote();         // shows fileNote under the ModalGuard, once

    void closebtn_Click();
    void anchor_Click();
    void ontop_Click();
    void mnuoptions_Click(int index);
    void optionsbtn_Click();
    void showmain_Click();
    void searchlogs_Click();
    void Form_Activate();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Ticks an option's box for any value but 0 without running the box's handling.
    static void showOption(controls::CheckBox *box, int value);
    QTreeWidgetItem *makeItem(const QStringList &columns);
    void trim();
    void showCurrent();
    QString ownName() const;
};
