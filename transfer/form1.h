#pragma once
// The transfer utility's only window, "Settings Transfer Utility": it loads the client's settings,
// buttons and groups files, sends them to the other copies on the network or waits up to five
// minutes to receive theirs, and installs what it received, file by file, with the user's consent.
#include "transfer/configtransfer.h"

#include <QMap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

class Ferry;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
namespace platform { class UdpSocket; }

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(Ferry &ferry);
    ~Form1() override;

    Ferry &ferry;

    // Visible controls.
    QRadioButton *recsend[2] = {};   // (0) Receive, (1) Send
    QPushButton *sendbtn = nullptr;
    QPushButton *cancelbtn = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label3 = nullptr;        // status while waiting, "Time Out waiting." after a time-out
    QLabel *text1 = nullptr;         // the countdown
    QLabel *Label2 = nullptr;
    QLabel *Label1 = nullptr;

    // Elapsed waiting time in seconds, in steps of 0.125; set through setCount1, which rewrites
    // the countdown.
    double count1 = 0;
    void setCount1(double seconds);
    void count1_Change();

    // What the local files hold.
    transfer::TransferSettings settings;
    QStringList List2;   // buttons.txt, one item per line
    QStringList List5;   // groups.txt, one item per line

    // Receiving: each sender's two parts, the merged list of the sender that completed last, and
    // that sender's network address.
    struct Parts {
        QStringList part1;
        QStringList part2;
    };
    QMap<QString, Parts> received;
    QStringList ReceivedConfigList;
    QString receivedFrom;

    // Installing.
    int wasopen = 0;     // the client was found running before an overwrite, in this run
    int tavixopen = 0;   // the last scan found the client
    QString version;

    std::unique_ptr<platform::UdpSocket> SckUDP;    // sends, port 4119
    std::unique_ptr<platform::UdpSocket> SckUDP1;   // receives, port 4120
    QTimer Timer1;                                  // the wait cycle, every 125 ms

    // Start-up: single instance, show, bind, load the local files, idle.
    void Form_Load();
    // Bind the sending and the receiving socket; false when the program ended (port in use).
    bool Command1_Click();
    bool Command2_Click();
    // Load the local files; defaults first. False when the program ended on a read error.
    bool loadsettings_Click();
    void reset_Click();

    void recsend_Click(int index);
    void cancelbtn_Click();
    void Timer1_Timer();

    void sendbtn_Click();
    QString senderName() const;   // the name the buttons datagram carries, never empty
    void SckUDP1_DataArrival(int bytesTotal);
    void Command3_Click();

    // Looks for a running client; sets tavixopen. Ends nothing.
    void KillProcess(const QString &name);

    // The options: -1 for none selected.
    void selectOption(int index);
    int selectedOption() const;
    void enableOptions(bool enable);
    bool waiting() const { return Timer1.isActive(); }

private:
    bool bind(platform::UdpSocket &socket, int localPort, int remotePort, int index);
    void buildLayout();
    bool readSettingsFile();
    bool readLinesInto(const QString &fileName, QStringList &into);
    void receiveOne(const QString &text, const QString &from);
    // Before each overwrite: false when the user gave up waiting for the client to close.
    bool WaitClientClosed();
    // Backs up and rewrites one file; false (reported) when either failed.
    bool replaceFile(const QString &fileName, const QString &backupName, const QStringList &lines);
    void goIdle();
    // An install that ends without a summary: idle, Cancel hidden, the progress bar emptied.
    void stopInstall();
};
