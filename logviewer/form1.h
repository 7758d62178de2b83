#pragma once
// The log viewer's window: the list of the client's logs, the shown log, its search and its export.
#include <QByteArray>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>
#include <QWidget>

namespace logviewer {

class LogViewer;
class RichTextBox;

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(LogViewer &viewer);
    LogViewer &viewer;

    // Visible controls.
    QLabel *Label2;
    QPushButton *refresh;
    QLabel *Label1;            // the shown log's name line
    QPushButton *deletefile;
    QTreeWidget *ListView1;    // columns: (item), path, "Date Saved", "Time"
    RichTextBox *RichTextBox1;
    QGroupBox *Frame1;
    QLineEdit *Text2;          // the search text
    QLabel *Label3;            // the search result
    QPushButton *GlyphButton1; // Search All files
    QPushButton *GlyphButton2; // Save / Print
    QPushButton *GlyphButton3; // Open Saved msgs folder
    QPushButton *closeout;

    // Working fields.
    QString filename = QStringLiteral("Text1");     // full path of the shown log
    QString curlog = QStringLiteral("Text3");       // file name of the shown log
    QString logname = QStringLiteral("Text3");      // its date and time as its row shows them
    QString friendlyname = QStringLiteral("Text3"); // the own display name, proper case
    QString Label4 = QStringLiteral("version");
    int Check2 = 0;            // 1 while a Search All goes on after the row it found last

    // "Show found text": 1 while the shown log's matches are marked. Every change of the value
    // runs Check1_Click, whether the user or the code sets it.
    int Check1() const { return check1_; }
    void setCheck1(int value);

    // Start-up, list and display.
    void Form_Load();
    bool Command2_Click();     // points the listing at the logs folder; false: the program ended
    void Command1_Click();     // fills the list
    void ListView1_Click();
    void ListView1_DblClick(); // opens the selected row
    // The highlighted row changed (a click, the arrow keys): it is opened, so that the row the
    // user sees highlighted is always the shown log.
    void ListView1_SelectionChange();
    bool Command3_Click();     // loads `filename` into the box; false when it cannot be read
    void Command4_Click();     // reads the own name
    void deletefile_Click();
    void refresh_Click();
    void closeout_Click();

    // Search.
    void findbtn_Click();
    void Check1_Click();
    void Text2_Change();
    void GlyphButton1_Click();

    // Export.
    void GlyphButton2_Click();
    void GlyphButton3_Click();
    // The export's file in `folder`, and its text for that path.
    QString exportPath(const QString &folder) const;
    QString exportText(const QString &path) const;

    // The number of rows, and the 0-based selected row (-1 for none).
    int rowCount() const { return ListView1->topLevelItemCount(); }
    int selectedRow() const;
    QString rowPath(int row) const;
    // Highlights row `row` (-1: none) without opening it.
    void selectRow(int row);
    // True while the box holds a log that was read: false at start with an empty list, after
    // Refresh and Delete, and when the log could not be read.
    bool logShown() const { return shown_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows row `row`: filename, its name and its text.
    void openRow(int row);
    // Makes row `row` the shown log's name: logname, Label1, curlog and deletefile.
    void showRowName(int row);
    // Shows the text of a log whose bytes are at hand.
    void showLog(const QByteArray &bytes);
    // Marks every match of the search text in the box; false when there is none.
    bool markMatches();
    // The display with no log: an empty box, "No file selected", Delete disabled.
    void showNothing();
    // The shown log's file is gone: its row leaves the list, nothing is shown, and the user is told.
    void logGone();

    int check1_ = 0;
    bool shown_ = false;
    bool selecting_ = false;   // the code is changing the highlighted row
    int pressRow_ = -1;        // the highlighted row when the mouse button went down on the list
};

}  // namespace logviewer
