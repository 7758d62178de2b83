#pragma once
// The log window: its list is the running log itself, one entry a list item, oldest first. It
// shows the selected entry split into its parts, copies and saves that entry, archives the
// running log on request and starts the log viewer.
#include "windows/textviews.h"

#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

class Client;

class LogForm : public QWidget {
    Q_OBJECT
public:
    explicit LogForm(Client &client);
    Client &client;

    // Client area in twips; the list's tab stop in dialog units.
    static constexpr int FormWidth = 8325, FormHeight = 4260;
    static constexpr int TabStopDialogUnits = 75;

    QListWidget *lstMessages;
    textviews::PlainTextView *Text1;   // the entry view
    QPushButton *Command1;             // Copy / Print
    QPushButton *logsave;              // Save Log Now
    QPushButton *GlyphButton1;         // Search Old Logs
    QPushButton *Command2;             // Close

    void addEntry(const QString &entry) { lstMessages->addItem(entry); }
    int count() const { return lstMessages->count(); }
    QStringList entries() const;
    void clear() { lstMessages->clear(); }

    void Form_Load();
    void Form_Activate();
    void lstMessages_Click();
    void Command1_Click();
    void logsave_Click();
    void GlyphButton1_Click();
    void Command2_Click();

    // The entry view of one log entry: its stamp without the last colon, CR LF, the text up to
    // the next colon, CR LF, what follows that colon and one more character.
    static QString entryView(const QString &entry);
    // The lines of a saved log-entry file, each to be ended by CR LF.
    QStringList savedEntryLines(const QString &path) const;
    int tabStopPixels() const;

protected:
    void showEvent(QShowEvent *event) override;
};
