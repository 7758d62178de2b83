#pragma once
// The preferences window: the live store of the preferences, the quick-message grid and its file,
// the network information and the admin tasks. Setting a control from code runs its change
// handling exactly as a user's change would.
#include "core/controls.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <memory>

class Client;
class FwdToFrm;
class PopupForm;

// A text cell of the quick-message grid. It reads and writes like the text it shows; writing goes
// through the box, so the cell's change handling runs as for a user's edit.
class TextCell {
public:
    TextCell() = default;
    TextCell(const TextCell &) = delete;
    TextCell &operator=(const TextCell &other) { return *this = other.text(); }
    TextCell &operator=(const QString &text);
    QString text() const;
    operator QString() const { return text(); }
    bool isEmpty() const { return text().isEmpty(); }
    bool operator==(const QString &other) const { return text() == other; }
    QLineEdit *operator->() const { return edit; }
    QLineEdit *edit = nullptr;
};

// A send-immediately cell of the grid: reads and writes as its value 0 or 1.
class FlagCell {
public:
    FlagCell() = default;
    FlagCell(const FlagCell &) = delete;
    FlagCell &operator=(const FlagCell &other) { return *this = other.value(); }
    FlagCell &operator=(int value);
    int value() const;
    operator int() const { return value(); }
    controls::CheckBox *operator->() const { return box; }
    controls::CheckBox *box = nullptr;
};

// buttons.txt: 24 quick-message records of a label, a message text and a send-immediately flag.
namespace buttonsfile {

inline constexpr int Count = 24;

struct Record {
    QString label;
    QString text;
    double flag = 0;   // the flag field's leading number
};

// Colours, 0xBBGGRR.
inline constexpr int LightYellow = 0x80FFFF, LightGreen = 0x80FF80, Red = 0x0000FF, Yellow = 0x00FFFF,
                     LightGrey = 0xE0E0E0, Black = 0x000000;

// The file written when none exists: the 24 default records with quoted flags, then an empty line.
QStringList defaultLines();
// One saved line: label and text quoted (a double quote in them becomes an apostrophe), bare flag.
QString savedLine(const QString &label, const QString &text, int flag);
// Reads the records as comma fields, three a record, from the start of the text. Records that the
// text does not hold come back empty with flag 0.
QList<Record> parse(const QString &content);
// The leading number of a field: blanks, a sign, digits and a decimal part; 0 when there is none.
double leadingValue(const QString &field);
// The send-immediately value a flag gives the grid: 0 when it rounds to 0, else 1.
int flagValue(double flag);
bool isEmergency(const QString &label);

}  // namespace buttonsfile

class SettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit SettingsForm(Client &client);
    ~SettingsForm() override;
    Client &client;

    QTabWidget *SSTab1;
    QPushButton *cancelbtn, *savebtn;

    // ---- General
    QLineEdit *friendlyname, *portlisten, *portsend;   // greyed
    QPushButton *Command1, *Command2, *Command3;       // the three "Change" buttons
    controls::CheckBox *soundon, *replytoall, *myown, *showme, *autostartup, *ontop, *startminimized,
        *userlistfont, *startclearusers, *resetports, *entersend, *hidetip, *autocheckusers, *watchdog,
        *autoresmaster, *autoreply;
    QComboBox *msgfontsize;
    QPushButton *Command6;       // "Test"
    QPushButton *GlyphButton9;   // "Select ..." of the sound file
    QGroupBox *Frame1;           // network information
    QLabel *localinfo;
    QString wavefile;            // hidden text box
    void setWavefile(const QString &path);

    // ---- Auto Resp
    std::array<QLineEdit *, 4> ar{};   // response presets; item 3 is hidden ("Forward to: " + name)
    QLabel *ar3temp;                   // the forward target's name; setAr3temp runs ar3temp_Change
    void setAr3temp(const QString &name);
    QPushButton *GlyphButton8;         // "Select ..." of the forward target
    QString autorespond = QStringLiteral("I'm away from my desk");

    // ---- Admin
    QPushButton *autoclean, *Command4, *GlyphButton5;
    QLabel *Label18, *Label19;

    // ---- Send Buttons and Response Buttons: rows 1..24 (index 0 unused)
    std::array<TextCell, 25> qsend{};
    std::array<TextCell, 25> qsendtext{};
    std::array<FlagCell, 25> qsendi{};
    std::array<int, 25> rowColor{};    // back colour of a row's two text cells (0xBBGGRR)
    void setRowColor(int index, int bgr);

    // ---- working fields
    int acchanged = 0;
    int fwdchange = 0;

    // The forward-to picker while it is open.
    std::unique_ptr<FwdToFrm> fwdtofrm;

    // ---- operations
    void Form_Load();
    void Form_Activate();
    void getstats_Click();
    void savebtn_Click();
    // The typed texts that Save writes to a file in the code page (the font size, the auto-response
    // presets, the buttons' labels and texts): the first one it cannot hold is shown in its tab
    // and refused; then a font size the windows cannot show is refused the same way.
    bool typedTextsFit();
    void cancelbtn_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command6_Click();
    void GlyphButton9_Click();
    void GlyphButton8_Click();
    void autoclean_Click();
    void Command4_Click();
    void GlyphButton5_Click();
    void ar3temp_Change();
    void soundon_Click();
    void changed() { acchanged = 1; }

    // The quick-message buttons.
    void loadbuttons_Click();

    // What every message window takes from the store, kept for the windows built later.
    struct PopupState {
        bool buttons = false;               // buttons 13-24 have been loaded
        std::array<QString, 25> label, tip;
        std::array<int, 25> back{};
        int replyToAll = 0;
        int fontSize = 0;                   // 0: none set yet
        int onTop = -1;                     // -1: none set yet
    } popupState;
    // Gives a message window built after start-up what the others were given.
    void bringUpToDate(PopupForm &w, bool recallWindow) const;
    void SAVEBUTTONS_Click();
    void qsend_Change(int index);
    void qsendi_Click(int index);

    // The transfer utility beside the program.
    QString transferProgram() const;
    // "Settings and Buttons Transfer Utility" and its note when the utility is missing.
    static QString transferTitle(bool installed);
    // The names of the socket states on the information panel.
    static QString listeningStateName(int state);
    static QString sendingStateName(int state);

    // Closing the window by its close box or Escape is "Cancel".
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildGeneral();
    QWidget *buildButtons(int first);
    QWidget *buildAutoResp();
    QWidget *buildAdmin();
    // Runs one step of a sequence; a failure is shown and gives false.
    template <typename F> bool step(F &&f);
};
