#pragma once
// The chat window: a borderless, skinned window with the transcript, the user list with a check box
// a row (the recipients), the input box and the buttons; it also holds the program's working state:
// the own name, the two sockets, the receive queue and the four port fields.
#include "chat/failure.h"

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <memory>

class Chat;
struct ChatFailure;
namespace platform { class UdpSocket; }

// Colours as the settings and the protocol give them, 0xBBGGRR.
namespace chatcolor {
inline constexpr int Black = 0x000000, Red = 0x0000FF, Green = 0x008000, Blue = 0xFF0000, Purple = 0xC000C0;
}

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(Chat &chat);
    ~Form1() override;

    Chat &chat;

    // Geometry, in twips (15 to a pixel). The design is wider than the window at run time; the
    // start-up places the window by the design size.
    static constexpr int FormWidth = 5175, FormHeight = 6990, DesignWidth = 11100, DesignHeight = 6990;
    static int twipsToPx(int twips) { return twips / 15; }
    static int pxToTwips(int px) { return px * 15; }
    // Places a child at a position and size given in twips.
    template <typename W>
    static W *place(W *w, int left, int top, int width, int height)
    {
        w->setGeometry(twipsToPx(left), twipsToPx(top), twipsToPx(width), twipsToPx(height));
        return w;
    }
    int Left() const;
    int Top() const;
    void setLeft(int twips);
    void setTop(int twips);
    static QFont arial8();            // the font of the window's texts
    int screenWidthTwips() const;
    int screenHeightTwips() const;

    // ---- visible controls
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QCheckBox *Check1;                // "Sound On"
    QCheckBox *Check2;                // "TAV up if minimized"
    QCheckBox *Check3;                // "All Users": ticks or clears every row
    QPushButton *setup;
    QLabel *minbtn, *closebtn;
    QPushButton *GlyphButton1;        // "Find Users"
    QPushButton *GlyphButton2;        // "Clear"
    QPushButton *GlyphButton3;        // "X"
    QPushButton *GlyphButton4;        // "-"
    QPushButton *cmdSend;             // "Enter"
    QListWidget *ListView1;           // the other users; ticked rows are the recipients
    QTextEdit *chattxt;               // the transcript
    QTextEdit *typedtxt;              // the input box
    QWidget *Shape1;

    // ---- working fields
    QString myname;                   // own display name, upper case
    QString user = QStringLiteral("user");   // own name + "> ": the sender prefix
    QString Text1 = QStringLiteral("0");     // transcript length; setText1 runs Text1_Change
    void setText1(const QString &value);
    // Beyond this length the transcript loses whole thousands of characters from its start.
    static constexpr int MaxTranscript = 20000, TrimStep = 1000;
    static int trimFor(int length);   // how many characters a transcript of that length loses
    // A run without a blank longer than this wraps the transcript anywhere (fitWrapMode).
    static constexpr int LongestWord = 1000;
    void fitWrapMode();
    QString t1;                       // the line being coloured before it is appended
    int t1Color = chatcolor::Red;
    QPixmap Picture1;                 // the skin

    // ---- receive queue
    // A full queue, by count or by bytes, drops what arrives. The processor takes under seven
    // datagrams a second, so the byte cap still holds minutes of typed lines.
    static constexpr int MaxQueue = 32767;
    static constexpr qint64 MaxQueueBytes = qint64(16) << 20;
    // What a queued datagram holds in memory: its text is kept as UTF-16, two bytes a character.
    static qint64 queuedBytes(const QString &text) { return qint64(text.size()) * qint64(sizeof(QChar)); }
    QStringList que;
    qint64 queBytes = 0;              // memory held by the datagrams queued by arrival
    // The own name each datagram arrived under, as runs over the tail of que (older items that
    // no run covers count under the current name): a line queued for the old name while the user
    // renames is still the user's. One that arrived while Setup was open is also the user's when
    // it is addressed to any name taken in that Setup, before or after it arrived.
    struct ArrivalName {
        int count;
        QString name;
        std::shared_ptr<const QStringList> setupNames;   // null: it arrived while Setup was closed
    };
    QList<ArrivalName> arrivalNames;
    // The names held since Setup was opened, while it is open (null otherwise): the user may take
    // any of them before the datagrams queued meanwhile are processed.
    std::shared_ptr<QStringList> setupNames;
    QString headArrivalName() const;  // the name the first item of que arrived under
    QStringList headSetupNames() const;   // the Setup's names when it arrived while Setup was open
    void takeQueueHead();             // removes the first item of que with its bookkeeping
    bool headHasArrivalName() const;
    // What the processor would only drop is dropped as it arrives (arrivalOf): datagrams for
    // another name, the own broadcasts heard back, and sign-ons and presence replies that can
    // list nobody new. Such a datagram that the processor accepts still switches the line colour
    // at its place in the queue: the switch is kept with the next datagram queued, or after the
    // last one. A sign-on or presence reply that lists nobody new only because of the list (its
    // sender listed, or to be, or the list full) still lists its sender at its place should rows
    // be gone by then (Find Users empties the list): its sender is kept there in the same way
    // (Listing), and counts in queBytes until it is reached.
    enum class Arrival { Queue, NoEffect, ColourOnly, Listing };
    struct QueuedMark {
        bool switchBefore = false;    // the colour switches before this datagram is processed
        bool lists = false;           // it may list its sender
        bool removes = false;         // a sign-off: it may remove its sender's row
        bool effective = false;       // a sign-off of a name listed, or queued to be, on arrival
        QString key;                  // userKey of the sender when it lists or removes
        // Addressed to another name while Setup is open: it is the user's only if the user takes
        // that name there. It does not count as a listing arrival may rely on.
        bool maybe = false;
        QString name;                 // Listing: the sender as it came
        QStringList listingsBefore;   // senders to list, as a sign-on does, before this datagram
    };
    Arrival arrivalOf(const QString &datagram, QueuedMark *mark) const;
    // The marks of the datagrams arrival queued, as runs of arrivalNames cover the tail of que.
    QList<QueuedMark> queMarks;
    bool switchAfterQueue = false;    // a colour switch due once the queue has been processed
    QStringList listingsAfterQueue;   // senders to list once the queue has been processed
    // Keeps a sender to list after the last datagram queued, once a name there (findUser's rule).
    // Of the first 2 * userBound names at one place, at most userBound are listed when it is
    // reached and the others fill the list: a further one could list nobody.
    void keepListing(const QString &name);
    void listLatecomers(const QStringList &names);   // lists each kept sender as a sign-on does
    static qint64 queuedBytes(const QStringList &names);
    QHash<QString, int> queuedListings;   // userKey -> queued datagrams that may list that name
    QHash<QString, int> queuedRemovals;   // userKey -> queued sign-offs of that name
    int queuedEffectiveRemovals = 0;
    void switchColour();
    QTimer Timer3;                    // 150 ms, on while que holds items
    int Check4 = 0;                   // 1 while the settings dialog is open: the queue pauses
    int nopopup = 0;                  // 1 while the datagram in hand must not sound or restore
    QString color = QStringLiteral("blue");  // the colour given to the last accepted datagram
    // The chat sound of a received line holds the queue until it has played, at most this long.
    bool soundPlaying = false;
    int soundLimitMs = 10000;

    // ---- sockets and ports
    std::unique_ptr<platform::UdpSocket> SckUDP;    // receives, on the listening port
    std::unique_ptr<platform::UdpSocket> SckUDP1;   // sends, from the sending port
    int DiscoveryPort = 0;            // listening port, with ResponsePort1
    int ResponsePort = 0;             // sending port, with DiscoveryPort1
    int DiscoveryPort1 = 0;           // sending port
    int ResponsePort1 = 0;            // listening port
    static constexpr int DefaultListeningPort = 4113, DefaultSendingPort = 4114;

    // ---- start-up, own name, ending (form1_life.cpp)
    void Form_Load();
    void getmyname_Click();
    void closebtn_Click();            // "X": asks, signs off, saves, shrinks, ends
    bool Form_Unload();               // a close from outside: false when the user says No
    bool endAgreed();                 // asks; on Yes signs off, closes the sockets and saves
    // Signs off, closes the sockets and saves; a failed save is shown, or with `quiet` only
    // logged (nobody is there to answer a box while the session ends).
    void signOffAndSave(bool quiet = false);
    // The system or the desktop session ends the program (a signal): it signs off, saves and
    // ends without asking.
    void sessionEnd();
    void stopActivity();              // the program ends: timers stop
    void closeSockets();
    // Asks for a display name until one without "}" and ">" is given; empty for Cancel.
    QString askName(const QString &prompt, const QString &title, const QString &defaultText);
    void setName(const QString &name);   // myname and user, upper case
    void grow();
    void shrink();

    // ---- window handlers (form1.cpp)
    void Form_Activate();
    void Text1_Change();
    void chattxt_GotFocus();
    void chattxt_KeyPress();
    bool typedtxt_KeyPress(int keyAscii);   // 13 (Enter) sends and is taken: true
    void Check3_Click();
    void GlyphButton1_Click();        // "Find Users"
    void GlyphButton2_Click();        // "Clear"
    void GlyphButton3_Click();
    void GlyphButton4_Click();
    void minbtn_Click();
    void setup_Click();
    void Form_MouseDown(Qt::MouseButton button);
    void Label3_MouseDown(Qt::MouseButton button);
    void Label5_Click();
    void Label6_Click();
    void Label6_MouseMove();
    QString statusLine() const;       // myname + " signed on since " + time + date
    // Web addresses, kept in the per-user application settings (empty by default).
    static constexpr const char *ProductPageAddressKey = "ProductPageAddress";
    static constexpr const char *MakerPageAddressKey = "MakerPageAddress";
    QString addressSetting(const char *key) const;
    void openAddress(const char *key);   // in the web browser, when one is set
    // Appends text in a colour (not bold) at the end of the transcript, shown as plain text,
    // keeping the transcript within its bound.
    void appendTranscript(const QString &text, int bgrColor);
    int transcriptLength() const;     // line breaks count two (CR LF)
    int documentPosition(int characters) const;   // where that many such characters end
    void cutTranscript(int characters);           // removes that many from the start
    // The most users listed: past it a new name is neither listed nor answered, so that one line
    // to All Users never sends more datagrams than this. A broadcast segment of the usual /24
    // size holds at most 254 hosts, and one copy a host listens on a port.
    static constexpr int MaxUsers = 256;
    int userBound = MaxUsers;         // tests take a smaller one
    // The names findUser takes as the same (case-insensitive), as one key.
    static QString userKey(const QString &name) { return name.toCaseFolded(); }
    // The rows the list will hold once what is queued is processed, as far as arrival can tell
    // when no queued sign-off can remove a row: the rows now and the new names queued.
    int rowsAfterQueue() const;
    // The rows of the user list, in order; and the ticked ones.
    QStringList users() const;
    QStringList tickedUsers() const;
    int findUser(const QString &name) const;   // exact name ignoring case; -1 when not listed
    // A sign-on's listing: a new name is listed, its box not ticked, and answered.
    void listUser(const QString &name);
    // The input box's text as it goes on the wire (line breaks CR LF).
    QString typedText() const;

    // ---- protocol and queue (form1_protocol.cpp)
    void bindSockets();               // throws platform::SocketError; bindStage names the socket
    QString bindStage;
    void send(const QString &datagram);   // through SckUDP1; throws platform::SocketError
    void signOn();
    void signoffoldname_Click();
    void SckUDP_DataArrival(int bytesTotal);
    void Timer3_Timer();
    // The processor runs unless paused, sounding or idle; idle, it lists the senders kept after
    // the last datagram.
    void startQueue();
    void cmdSend_Click();
    void SckUDP_Error(int number, const QString &description);
    void SckUDP1_Error(int number, const QString &description);

    // ---- settings file (form1_settingsfile.cpp)
    static inline const QString SettingsFileName = QStringLiteral("chatsettings.txt");
    void loadlocalsettings_Click();
    void SAVELOCALSETTINGS_Click();
    // Writes the file as SAVELOCALSETTINGS_Click does; the failure's number and text, if any.
    std::optional<ChatFailure> writeLocalSettings();
    // The file's lines read into the program, and the lines the writer makes: the two above
    // without the file (the port defaults and conflict are the loader's and the writer's).
    void readLocalSettingsLines(const QStringList &lines);
    QStringList localSettingsLines() const;
    void setListeningPort(int port);  // DiscoveryPort and ResponsePort1
    void setSendingPort(int port);    // DiscoveryPort1 and ResponsePort

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void paintSkin();
    void beginDrag();
    void processDatagram(const QString &m, bool *sound);
    void playChatSound();
    void soundEnded(int serial);
    void reportSend(const ChatFailure &failure);
    int soundSerial_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_;
    bool closing_ = false;            // the end has been agreed: the close event passes
};
