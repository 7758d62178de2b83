// cfgferry on two desktops joined by a real segment: one sends its configuration, the other
// receives and installs it, once with the client closed and once with a running client that the
// installer waits for and then starts again. Each utility runs in a process namespace of its own
// (as on a desktop of its own), so the client it looks for is only the one on its desktop.
#include "netlab.h"

#include "platform/codec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString keyLine(const QString &key, const QString &value) { return QStringLiteral("[%1]=%2").arg(key, -20).arg(value); }

QByteArray crlf(const QStringList &lines)
{
    QByteArray b;
    for (const QString &l : lines)
        b += platform::cp1252::encode(l) + "\r\n";
    return b;
}

void write(const QString &path, const QStringList &lines)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(crlf(lines));
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList senderSettings()
{
    return {keyLine("LISTENINGPORT", "5111"), keyLine("SENDINGPORT", "5112"), keyLine("PLAYSOUND", "0"),
            keyLine("REPLYTOALL", "1"), keyLine("SHOWOWN", "0"), keyLine("AUTORESPONSEMSG", "Out, back at 2 \xe9t\xe9"),
            keyLine("AUTORESPONSEMSG1", "In a meeting"), keyLine("AUTORESPONSEMSG2", "x"), keyLine("AUTORESPONSEMSG3", ""),
            keyLine("AUTORESPONSEALLOW", "1"), keyLine("SHOWMEINLIST", "1"), keyLine("STARTWITHWINDOWS", "0"),
            keyLine("MINIMIZEONSTART", "0"), keyLine("KEEPINFRONT", "1"), keyLine("MESSAGEFONTSIZE", "12"),
            keyLine("USERLISTFONT", "1"), keyLine("STARTCLEARUSERCACHE", "0"), keyLine("RESETPORTS", "0"),
            keyLine("ENTERSEND", "1"), keyLine("HIDEENTERSENDTIP", "0"), keyLine("WAVEFILE", "C:\\Tavix\\tavix.wav")};
}

QStringList senderButtons()
{
    QStringList b;
    for (int i = 1; i <= 24; ++i)
        b << QStringLiteral("\"Label %1\",\"Text, number %1\",%2").arg(i).arg(i % 2);
    return b;
}

QStringList senderGroups()
{
    QStringList g{"[Group01name  ]=SALES"};
    for (int i = 2; i <= 10; ++i)
        g << QStringLiteral("[Group%1name  ]=").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 90; ++i)   // far more lines than 100 fields would carry
        g << QStringLiteral("[Group01member]=[PC%1\\USER%1]").arg(i);
    return g;
}

// One desktop: a program folder with the programs and the client's files, and the driver of
// its cfgferry running in the namespace `ns`.
class Desktop {
public:
    Desktop(NetLab &lab, const QString &ns, const QString &name, const QStringList &settings, bool withClient)
    {
        app = dir.filePath("app");
        QDir().mkpath(app + "/logs");
        QDir().mkpath(dir.filePath("home/run"));
        QFile::setPermissions(dir.filePath("home/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString bin = qEnvironmentVariable("TAVIX_BIN_DIR");
        QFile::copy(bin + "/tavix.wav", app + "/tavix.wav");
        if (withClient) {
            QFile::copy(bin + "/tavixim", app + "/tavixim");
            QFile::setPermissions(app + "/tavixim", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        write(app + "/settings.txt", QStringList{"Tavix Instant Messaging v1.5.3", "Settings file", keyLine("MY NAME", name)}
                                         + settings + QStringList{keyLine("WINPOSX", "0"), keyLine("WINPOSY", "0"), "End"});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("COMPUTERNAME", name);
        env.insert("USERNAME", name.toLower());
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("home/run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const QString driver = QCoreApplication::applicationDirPath() + "/tavix_ferrydriver";
        peer = std::make_unique<NetPeer>(lab, ns, "unshare", QStringList{"--pid", "--fork", "--kill-child", "--mount-proc", driver, app},
                                         env);
    }
    // Ends the utility, and with it every process of its desktop, before the folder goes.
    ~Desktop()
    {
        peer->call("quit", 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!runsFrom(app), 10000);
    }
    // True while a process runs a program of the folder.
    static bool runsFrom(const QString &folder)
    {
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs))
            if (QFile::symLinkTarget("/proc/" + pid + "/exe").startsWith(folder + "/"))
                return true;
        return false;
    }
    QString call(const QString &command, int timeoutMs = 30000) { return peer->call(command, timeoutMs); }
    QStringList lines(const QString &command)
    {
        QStringList l = peer->callLines(command, "end");
        if (!l.isEmpty())
            l.removeLast();
        return l;
    }
    QStringList boxes()
    {
        QStringList texts = lines("boxes");
        for (QString &t : texts)
            t = t == "-" ? QString() : QString::fromUtf8(QByteArray::fromHex(t.toLatin1()));
        return texts;
    }

    QTemporaryDir dir;
    QString app;
    std::unique_ptr<NetPeer> peer;
};

}  // namespace

class TestTransferDesktops : public QObject {
    Q_OBJECT
private slots:
    void installWithTheClientClosed()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        Desktop alice(lab, lab.host(0), "ALICE", senderSettings(), false);
        write(alice.app + "/buttons.txt", senderButtons());
        write(alice.app + "/groups.txt", senderGroups());
        Desktop bob(lab, lab.host(1), "BOB", {keyLine("WAVEFILE", "/nowhere/own.wav")}, false);
        write(bob.app + "/buttons.txt", {"\"Old\",\"Old text\",0"});
        write(bob.app + "/groups.txt", {"[Group01name  ]=OLD"});
        const QByteArray bobSettings = read(bob.app + "/settings.txt");

        QCOMPARE(alice.call("start"), "ok");
        QCOMPARE(bob.call("start"), "ok");
        QCOMPARE(bob.call("answer yyy"), "ok");
        QCOMPARE(bob.call("receive"), "ok");
        QCOMPARE(alice.call("send"), "ok");
        QCOMPARE(bob.call("await 20000"), "ok");

        QCOMPARE(alice.boxes(), QStringList{"PTavix IM Settings, Button and Group configuration data sent."});
        QCOMPARE(bob.boxes(), QStringList({
            "Configuration data received from Alice (" + lab.address(0) + ")\r\n\r\nDo you want to overwrite your Button Configuration?",
            "Do you want to overwrite your Settings Configuration?",
            "Do you want to overwrite your Groups Configuration?",
            "Button configuration, Settings and Group configuration\r\nsaved.\r\n\r\nNew Settings will take effect when\r\nTavix IM is started.",
        }));
        QCOMPARE(read(bob.app + "/buttons.txt"), crlf(senderButtons()));
        QCOMPARE(read(bob.app + "/groups.txt"), crlf(senderGroups()));
        QCOMPARE(read(bob.app + "/settings.txt"),
                 crlf(QStringList{"Tavix Instant Messaging v1.5.0", "Settings file", keyLine("MY NAME", "BOB")}
                      + senderSettings().mid(0, 20) + QStringList{keyLine("WAVEFILE", "/nowhere/own.wav"), ""}));
        QCOMPARE(read(bob.app + "/buttons_copy.txt"), crlf({"\"Old\",\"Old text\",0"}));
        QCOMPARE(read(bob.app + "/groups_copy.txt"), crlf({"[Group01name  ]=OLD"}));
        QCOMPARE(read(bob.app + "/settings_copy.txt"), bobSettings);
        // The sender heard its own broadcast and changed nothing.
        QCOMPARE(read(alice.app + "/buttons.txt"), crlf(senderButtons()));
        QVERIFY(!QFile::exists(alice.app + "/buttons_copy.txt"));
    }

    void installWaitsForTheRunningClientAndRestartsIt()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        Desktop alice(lab, lab.host(0), "ALICE", senderSettings(), false);
        write(alice.app + "/buttons.txt", senderButtons());
        write(alice.app + "/groups.txt", senderGroups());
        Desktop bob(lab, lab.host(1), "BOB", {keyLine("LISTENINGPORT", "4111"), keyLine("SENDINGPORT", "4112"),
                                              keyLine("STARTWITHWINDOWS", "0")}, true);
        write(bob.app + "/buttons.txt", {"\"Old\",\"Old text\",0"});

        QCOMPARE(bob.call("start"), "ok");
        const QString first = bob.call("client");
        QVERIFY2(first.startsWith("ok "), qPrintable(first));
        QTRY_COMPARE_WITH_TIMEOUT(bob.lines("clients"), QStringList{first.mid(3)}, 20000);
        QCOMPARE(alice.call("start"), "ok");
        // Yes to buttons, OK at the running message once the client is gone, No, No, OK.
        QCOMPARE(bob.call("answer ywnno"), "ok");
        QCOMPARE(bob.call("receive"), "ok");
        QCOMPARE(alice.call("send"), "ok");

        const QString running = "Tavix IM is running. please close it before continuing ...";
        QTRY_VERIFY_WITH_TIMEOUT(bob.boxes().contains(running), 30000);
        QCOMPARE(read(bob.app + "/buttons.txt"), crlf({"\"Old\",\"Old text\",0"}));   // nothing yet
        QCOMPARE(bob.call("closeclient"), "ok");
        // The install goes on once the client is gone; "await" is only sent after the last box,
        // as a command waiting under an open box would hold that box open.
        const QString restart = "Button configuration saved.\r\n\r\nTavix IM will now be restarted.";
        QTRY_VERIFY_WITH_TIMEOUT(bob.boxes().value(4) == restart, 30000);
        QCOMPARE(bob.call("await 20000"), "ended 0");
        QCOMPARE(bob.boxes().size(), 5);
        QCOMPARE(read(bob.app + "/buttons.txt"), crlf(senderButtons()));
        QCOMPARE(read(bob.app + "/buttons_copy.txt"), crlf({"\"Old\",\"Old text\",0"}));
        QVERIFY(!QFile::exists(bob.app + "/settings_copy.txt"));
        // The client runs again, a new process of the program folder.
        QStringList now;
        QTRY_VERIFY_WITH_TIMEOUT((now = bob.lines("clients")).size() == 1, 20000);
        QVERIFY(now.first() != first.mid(3));
    }
};

QTEST_GUILESS_MAIN(TestTransferDesktops)
#include "tst_transfer_desktops.moc"
