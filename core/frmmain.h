#pragma once
// The main window: the client's face and its shared state (identity, receive queue, user lists,
// message-window pool bookkeeping, modal-box flag, tray state, the two sockets and the timers).
#include "core/controls.h"
#include "core/cueindex.h"
#include "core/module1.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class Client;
namespace platform { class UdpSocket; struct SocketError; }

class FrmMain : public QWidget {
    Q_OBJECT
public:
    explicit FrmMain(Client &client);
    ~FrmMain() override;

    Client &client;

    // Geometry, in twips.
    static constexpr int FormWidth = 8205, FormHeight = 5370;
    static int twipsToPx(int twips) { return twips / 15; }
    static int pxToTwips(int px) { return px * 15; }
    int Left() const;
    int Top() const;
    void setLeft(int twips);
    void setTop(int twips);

    // ---- public values
    int MaxMessageLength = 970;
    int ListenPort = 0;
    int SendPort = 0;

    // ---- identity
    QString user;                     // OwnAddress
    QString myname;                   // COMPUTERNAME\USERNAME
    QLineEdit *friendlyname;          // own display name, greyed

    // ---- receive queue
    static constexpr int MaxQueue = 32767;
    static constexpr qint64 MaxQueueBytes = qint64(64) << 20;
    // What a queued datagram holds in memory: its text is kept as UTF-16, two bytes a character.
    static qint64 queuedBytes(const QString &text) { return qint64(text.size()) * qint64(sizeof(QChar)); }
    QStringList cue;
    int cueDropped = 0;               // datagrams dropped because the queue was full (count or bytes)
    int cueRepeats = 0;               // replies dropped at arrival: a twin still waits
    int cueIgnored = 0;               // datagrams dropped at arrival: dispatching them does nothing
    qint64 cueBytes = 0;              // memory held by the datagrams queued by arrival (queuedBytes)
    qint64 cueHead = 0;               // sequence number of cue.first()
    CueIndex cueIndex;                // the presence datagrams waiting, by address and name
    QString CurrentMessage;
    QLabel *cuetotal;                 // number of queued datagrams; setCuetotal moves the gauge
    void setCuetotal(int n);
    QProgressBar *traffic;            // queue gauge
    int boxopen = 0;                  // ModalGuard
    QString busy = QStringLiteral("ok");

    // ---- users
    static constexpr int MaxDirectory = 10000;
    QStringList userlist;             // sorted UserEntry items
    QListWidget *allusers;            // display names, proper case, sorted, multi-select
    QStringList multiusers;
    controls::CheckBox *Checkallusers;
    QString usercount = QStringLiteral("0");
    int cachecleared = 0;
    // The own entry as users.txt last held it; the entry the writer keeps while the display name
    // is unknown (settings.txt could not be read).
    QString storedOwnEntry;
    QListWidget *List1;               // groups tab list
    QTabWidget *SSTab1;
    // The font settings' height of a recipient list (allusers or List1), in twips: the most it
    // takes; inside its tab it shows whole rows only (the user list above "Send to All Users").
    void setRecipientListHeight(QListWidget *list, int twips);

    // ---- message-window pool
    QStringList popups;               // sorted: "-" free, else time stamp + window name
    QStringList wins;                 // window numbers "0".."9"
    QString pucount;                  // free windows; setPucount switches the tray icon
    void setPucount(const QString &v);
    void pucount_Change();
    void resetPool();                 // ten free windows
    int TakePopup();
    void popupcount();
    void dissmissall_Click();

    // ---- compose and send
    QPlainTextEdit *messagetext;
    QString txtSendMessage;
    QString temprec;
    QString tempreply;
    int fwd = 0;                      // forward mode; fwdCaption holds the forwarded sender
    QString fwdCaption;
    QString fwdAddress;               // the forwarded sender's address (empty: looked up by caption)
    std::array<QPushButton *, 13> qb{};   // quick-message buttons 1..12 (index 0 unused)
    QString recalltab, recallindex;
    int entersend = 0;
    QLabel *entlabel1, *entlabel2;
    QPushButton *sendbtn;
    QPushButton *Command3;            // Clear
    QPushButton *dissmissall;

    // ---- preferences copied into the main window
    int Check2 = 0;                   // sound on
    QString wavefile;
    int autocheckusers = 0;

    // ---- away mode
    int away = 0;                     // setAway runs away_Click on every change
    bool awayEnabled = false;
    void setAway(int v);
    QLabel *Label5;                   // banner
    QWidget *Frame2;

    // ---- status and chrome
    QLabel *statustext;
    QString minimized = QStringLiteral("no");
    QString whatsnew, updateurl, update;
    QLabel *Label1;
    QPushButton *GlyphButton1, *GlyphButton2, *GlyphButton3, *GlyphButton4, *GlyphButton5, *GlyphButton6;

    // ---- sockets and timers
    std::unique_ptr<platform::UdpSocket> SckUDP;    // listening socket
    std::unique_ptr<platform::UdpSocket> SckUDP1;   // sending socket
    QTimer Timer1;                    // housekeeping, 5000 ms
    QTimer Timer3;                    // dispatcher, 120 ms

    // ---- operations: settings and users files
    void loadusers_Click();
    void saveallsettings_Click();
    // Writes settings.txt with the display name, the ports and the window position as they are
    // now and every other preference as last saved (the name and port changes save at once).
    void saveNameAndPorts();
    void saveusers_Click();
    // saveusers_Click after the directory gained or renamed a user. A users file that could not
    // be written is told once, not again until it has been written; a failure of the settings
    // file alone goes to the standard error only (it is told when the user saves or quits).
    void saveDirectory();
    bool directorySaveFailureTold = false;
    // Rewrites one of the client's files; a failure (ClientError) names the file.
    void writeClientFile(const QString &path, const QStringList &lines);
    // The readers and writers of the two files' lines, without the files: loadusers_Click and
    // saveusers_Click run them on what they read and write.
    void readSettingsLines(const QStringList &lines);   // fills the store and the main window
    void readUsersLines(const QStringList &lines);      // adds each stored user to userlist
    QStringList usersLines() const;                     // users.txt as the writer makes it
    QString ownUsersLine() const;                       // the own line of users.txt
    bool keepsStoredOwnEntry() const;                   // the display name is unknown: keep the stored line
    QStringList settingsLines() const;  // settings.txt as the writer makes it from the store
    void KillProcess(const QString &name);
    void autostartUpkeep();
    QString autostartCommand() const;

    // ---- operations: running log
    void addLog(const QString &entry);   // appends an entry to log.lstMessages
    // The flush. A log that cannot be written is told once (tellLogFailure); its entries stay in
    // the list and go out with a later flush.
    void cleanlog_Click();
    // The flush without the telling: false (with the error) when the entries reached no file.
    bool writeLogOut(QString *error);
    // "Error :" + the failure, under the ModalGuard, once until a flush succeeds again; not while a
    // start-up with "/m" runs (the next flush after it tells).
    void tellLogFailure(const QString &error);
    bool logFailureTold = false;
    // Moves every entry of the list into a closed log named by now (one of the same second gets
    // them appended) and empties the list; logtemp.txt becomes that closed log, so no entry is in
    // both at any moment. While logtemp.txt is kept aside it brings this run's own closed log up to
    // date and leaves it. False (the list and the files as they were) when it could not be done.
    bool archiveLog(QString *error = nullptr);
    // Mirrors the list into the running log's file; false (with the error) when it could not be
    // written, the file then holding what it held before. Where no whole copy fits (a nearly full
    // disk) a file that holds what was last written or carried over takes the entries it lacks by
    // appending them, out of list order if need be: every entry stands in it once.
    bool writeRunningLog(const QStringList &entries, QString *error);
    // Reads a running log left by an earlier run back into the list (start-up), after finishing
    // the moves into closed logs that a kill cut short. Throws ClientError when it cannot be read;
    // the file is then never touched by this run.
    void carryOverLog();
    void finishMovesIntoClosedLogs();
    QString runningLogFile();            // logs/logtemp.txt, or this run's own closed log (below)
    void forgetRunningLogFile();         // nothing is known of what the file holds
    // An end without the quit: every entry onto disk, to be carried over at the next start. Gives
    // the failure's text when the log could not be written (also sent to the error output).
    std::optional<QString> keepRunningLog();
    // What the running log's file holds: the list's first entries (list order) as last written or
    // carried over, but for the first runningLogLacking of them (the carry-over's marker), in list
    // order or not; its size then; and what its last line lacks of a line end (a carried-over log
    // cut short).
    QStringList runningLogEntries;
    qint64 runningLogBytes = 0;
    int runningLogLacking = 0;
    bool runningLogInOrder = true;
    QByteArray runningLogLineEnd;
    bool logCarriedOver = false;         // start-up has read (or tried to read) logtemp.txt
    bool runningLogKept = false;         // logtemp.txt could not be carried over and is left alone
    QString keptRunMirror;               // then: the closed log that mirrors this run's list

    // ---- operations: user directory
    void PresenceUpdate(const QString &CurrentMessage);
    int directoryIndex(const QString &address) const;   // first entry holding the address, or -1

    // ---- operations: protocol
    void bindListening();
    void bindSending();
    void SocketBinding();                // throws platform::SocketError
    void send(const QString &datagram);  // through SckUDP1; throws platform::SocketError
    void getusers_Click();               // throws platform::SocketError
    void getusersSafely();               // a failed send shows "Network Error" instead
    void networkError(const platform::SocketError &e);
    void changeports1_Click();
    void changeports2_Click();
    void Command1_Click();
    void Command6_Click();
    void SckUDP_Error(int number, const QString &description);

    // ---- operations: receive queue and dispatcher
    void SckUDP_DataArrival(int bytesTotal);
    void Timer3_Timer();
    void playsound_Click();
    void enableTimer3();                 // starts the dispatcher unless it runs
    // Whether arrival queues a datagram, or drops it because dispatching it could change nothing.
    enum class Arrival { Queue, NoEffect, Repeat };
    // A presence datagram's parts go to `presence`.
    Arrival arrivalOf(const QString &datagram, std::optional<Module1::Presence> *presence) const;
    void closeModalGuard();              // boxopen = 0, dispatcher restarted when datagrams wait

    // ---- away mode and tray (filled in by their own parts)
    void away_Click();
    // While away, the banner names the active answer; otherwise it is left as it is (hidden, or
    // the compose box's length warning), so that it never claims an answer nobody chose.
    void showAwayAnswer();

    QString ownAddressFromEnvironment() const;

    // ==== send and reply paths (frmmain_send.cpp, frmmain_reply.cpp) ====
    void connectSendControls();          // wires the compose box, quick buttons and lists
    QObject *sendControlsFilter = nullptr;   // gone before the window's children, which it watches
    bool allusersPressed = false;   // a mouse button went down on the user list, no choice run yet
    // The compose text as it goes on the wire (line breaks CR LF); setting it runs messagetext_Change.
    QString composeText() const;
    void setComposeText(const QString &text);
    // Recipients.
    void allusers_Click();
    void Checkallusers_Click();
    void List1_Click();
    // What the user sees highlighted: the users tab's row a one-name step takes (the current row
    // while it is highlighted, else the first highlighted row), and the groups tab's group entry.
    // -1 and empty when nothing is highlighted.
    int chosenUserRow() const;
    QString chosenGroupEntry() const;
    // Compose box. KeyDown decides before the key reaches the box: true when the key was taken
    // (the send key runs the send and inserts nothing; the other Enter inserts a line break at the
    // caret; F1-F12 press quick buttons 1-12), false to let the box handle it.
    void messagetext_Change();
    void messagetext_GotFocus();
    bool messagetext_KeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);
    // Quick buttons 1..12. Colours are BGR values; back colour 255 (red) makes the button send to
    // all users. The buttons loader sets the look through setQbColors.
    void qb_Click(int index);
    void qb_MouseMove(int index);
    void setQbColors(int index, int backColor, int foreColor);
    std::array<int, 13> qbBackColor{};
    std::array<int, 13> qbForeColor{};
    void Command3_Click();               // Clear
    void cuetotal_Change();              // queue gauge = 4 x the queued count, at most 100
    void sendbtn_Click();
    void endForwardMode();               // fwd = 0, quick buttons enabled by their captions
    // Buttons 1-12 enabled by their captions, all disabled while forward mode is on: a quick
    // text sent as a forward would go out under the forwarded sender's name.
    void setQuickButtonsEnabled();
    void endAwayMode();                  // away = 0, "Auto Respond Off" checked, away_Click
    // Sends the reply that a message window handed over (txtSendMessage, temprec, tempreply and
    // its response box). replyFailed tells the calling window that a send failure stopped the
    // reply, so that it keeps the answer instead of closing.
    void cmdSend_Click();
    bool replyFailed = false;
    // Status line, log entry and the box of a failed send, under the modal guard.
    void reportSendFailure(const QString &text, int number);
    // ==== end of send and reply paths ====

    // ==== start-up, quit, chrome, housekeeping, tray and update check ====
    // (frmmain_life.cpp, frmmain_chrome.cpp, frmmain_housekeeping.cpp, frmmain_update.cpp)
    void connectLifeControls();          // wires the chrome buttons, links and timers

    // -- start-up and quit (frmmain_life.cpp)
    QString BindStage;                   // the socket being bound: "DiscoveryPort" / "DiscoveryPort1"
    bool historyLoaded = false;          // hist.dat was read in this run, so saving it loses nothing
    bool startupEndedEarly = false;      // start-up stopped at "No route to host."
    void Form_Load();
    void WriteDefaultSettings();
    // The first run's name prompt: the answer becomes the display name (upper case) and the own
    // address is made; gives false for an empty answer (Cancel), which leaves the name empty.
    bool askDisplayName();
    bool startedHidden() const;          // the whole command line is "/m", any case
    void spotx_Click();
    void quitSteps();                    // the quit itself: every step runs, whatever fails before it
    void loadHistory();
    void saveHistoryIfLoaded();
    void sessionEnd();                   // the desktop session ends (log off, shutdown, SIGTERM)
    // "Error :" + text + CR LF + "Error #" + number, under the ModalGuard.
    void showGeneralError(int number, const QString &text);

    // -- chrome (frmmain_chrome.cpp); positions in twips
    void connectChrome();                // the link labels and the banner take clicks
    QLabel *Label3 = nullptr;            // link to the maker's second page
    QLabel *Label4 = nullptr;            // link to the product home page
    int screenWidthTwips() const;
    int screenHeightTwips() const;
    void Form_MouseDown(Qt::MouseButton button);   // a press on the background
    void dragDocking();                  // docking rule after a press on the background
    void startupDocking();               // docking rule of the start-up
    void spotmin_Click();
    void spotmenu_Click();
    void GlyphButton1_Click();
    void GlyphButton2_Click();
    void GlyphButton3_Click();
    void GlyphButton4_Click();
    void GlyphButton5_Click();
    void GlyphButton6_Click();
    void helpbtn_Click();
    void Label3_Click();
    void Label4_Click();
    void Label5_Click();
    void soundtest_Click();
    void showFromTray();                 // normal state, shown, minimized = "no"
    bool trayShown() const;              // the tray icon stands in a notification area
    void toTray();                       // minimised; hidden only while the tray icon is shown
    void keepReachable();                // in the tray without a tray: shown minimised instead
    // Web addresses, kept in the per-user application settings (empty by default).
    static constexpr const char *OnlineHelpAddressKey = "OnlineHelpAddress";
    static constexpr const char *HomePageAddressKey = "HomePageAddress";
    static constexpr const char *MakerPageAddressKey = "MakerPageAddress";
    static constexpr const char *VersionPageAddressKey = "VersionPageAddress";
    static constexpr const char *WhatsNewPageAddressKey = "WhatsNewPageAddress";
    static constexpr const char *SetupAddressKey = "SetupAddress";
    QString addressSetting(const char *key) const;

    // -- housekeeping (frmmain_housekeeping.cpp)
    void Timer1_Timer();
    static QString socketStateText(int state);

    // -- update check (frmmain_update.cpp)
    static inline const QString UnableToConnect = QStringLiteral("Unable to Connect/err0");
    int downloadTimeoutMs = 20000;       // per page
    void updates_Click();
    QString GetLatestVersion();
    // Fetches one address into memory (never into a shared temporary folder); true on success.
    bool DownloadFile(const QString &address, QByteArray *page);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public:
    QPoint dragOffset_;                  // where the background was grabbed, while dragging
    bool dragging_ = false;
    // The directory's name for a sender's address; the address itself when it holds none (or
    // holds ALL, which would read as everyone).
    QString senderName(const QString &senderAddress) const;
    // ==== end of start-up ... update check ====

private:
    void buildLayout();
    void placeRecipientLists();
    void changePort(bool listening);
    // An input box for the own display name, asked again after a message while the answer is one
    // the client cannot take (common::displayNameRefusal); empty when the user gives up.
    QString askDisplayName(const QString &prompt, const QString &title, const QString &suggestion);
    bool rebindReporting();
    void saveReporting();               // saveNameAndPorts; a failure is shown in a box
    void writeSettings(const QStringList &lines);
    void consume();
    void finish();
    void showUserName(const QString &name);   // adds a name to allusers as the directory shows names
    void hideUserName(const QString &name);   // removes it from allusers, whatever its letter case
    void awayHandling(const QString &sender, const QString &target, const QString &body);
    void display(const QString &sender, const QString &target, const QString &body);
    // A received message's row; the sender's address goes into column 8 for a recall to answer.
    void addHistoryRow(const QString &direction, const QString &name, const QString &sender,
                       const QString &target, const QString &body, bool awayRow);
};
