#pragma once
// The history window: the last 100 messages.
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

class Client;

class HistoryForm : public QWidget {
    Q_OBJECT
public:
    explicit HistoryForm(Client &client);
    Client &client;

    QTreeWidget *ListView1;      // the rows, ten text columns each, oldest first
    QTextEdit *message;          // the selected row's message
    // Adds a row at the end, makes it visible and selected, then runs selectit.
    void addRow(const QStringList &columns);
    QStringList row(int index) const;   // 0-based
    int rowCount() const { return ListView1->topLevelItemCount(); }
    QLabel *autores;             // "Auto Respond is on"
    QPushButton *showmain;
    int anchor = 1, minmain = 1, wasopen = 0;

    void setMessageFontSize(int points);
    void selectit();

    // hist.dat beside the program: a count line, the options line (ontop, minmain, anchor), one
    // line of ten quoted fields per row, oldest first, then "--END--".
    int ontop = 0;
    void loadbtn_Click();        // reads hist.dat when it exists; throws ClientError when unreadable
    void Savebtn_Click();        // rewrites hist.dat; an empty list leaves the file as it is

protected:
    void showEvent(QShowEvent *event) override;
};
