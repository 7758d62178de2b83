// Three chat programs on three desktops of a real segment: they sign on and list each other, chat
// to one and to all, find the users again, and one that ends disappears from the others' lists.
// A listener on a fourth desktop sees the datagrams byte for byte; the real tavixchat signs on and
// answers a newcomer as the drivers do.
#include "netlab.h"

#include "platform/codec.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QString hex(const QString &text) { return text.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(text.toUtf8().toHex()); }

// The chat driver (tests/net/chatdriver) in a namespace, with a program folder of its own.
class ChatDriver {
public:
    ChatDriver(NetLab &lab, const QString &ns, const QString &user)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USERNAME"), user);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
        peer_ = std::make_unique<NetPeer>(lab, ns, QCoreApplication::applicationDirPath() + QStringLiteral("/tavix_chatdriver"),
                                          QStringList{folder_.path()}, env);
    }
    QString call(const QString &command, int timeoutMs = 30000) { return peer_->call(command, timeoutMs); }
    QStringList dump(const QString &command)
    {
        QStringList lines = peer_->callLines(command, QStringLiteral("end"));
        if (!lines.isEmpty())
            lines.removeLast();
        for (QString &l : lines)
            l = l == QLatin1String("-") ? QString() : QString::fromUtf8(QByteArray::fromHex(l.toLatin1()));
        return lines;
    }
    QStringList users() { return dump(QStringLiteral("users")); }
    QStringList transcript() { return dump(QStringLiteral("transcript")); }
    QString folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    std::unique_ptr<NetPeer> peer_;
};

QStringList withoutStamp(QStringList texts)
{
    static const QRegularExpression stamp(QStringLiteral("\\(\\d{1,2}:\\d\\d [ap]m \\d{1,2}/\\d{1,2}/\\d\\d\\)$"));
    for (QString &t : texts)
        t.replace(stamp, QStringLiteral("(T)"));
    return texts;
}

// A bare peer on the chat's ports: socket "l" listens on the listening port, "s" sends from the
// sending port.
void bindChatPorts(NetPeer &peer)
{
    QCOMPARE(peer.call("new l"), "ok");
    QCOMPARE(peer.call("bind l 4113"), "ok 4113");
    QCOMPARE(peer.call("new s"), "ok");
    QCOMPARE(peer.call("bind s 4114"), "ok 4114");
}

// A chat datagram broadcast from the peer's sending socket.
void peerSends(NetPeer &peer, const QString &text)
{
    QCOMPARE(peer.call("send s 255.255.255.255 4113 " + NetPeer::hex(text.toLatin1())), "ok");
}

// BEN starts and signs on, heard by the peer ANN; ANN signs on and BEN lists her.
void benListsAnn(NetPeer &ann, ChatDriver &ben)
{
    QCOMPARE(ben.call("start " + hex("ben")), "ok");
    QCOMPARE(withoutStamp(ann.receiveTexts("l", 1, 3)), QStringList({"ALL}BEN> Signed On (T)"}));
    peerSends(ann, "ALL}ANN> Signed On (9:00 am 1/2/26)");
    QTRY_COMPARE_WITH_TIMEOUT(ben.users(), QStringList{"ANN"}, 20000);
}

}  // namespace

class TestChatThree : public QObject {
    Q_OBJECT

    // tavixchat installed in a folder of its own with its settings file (no name box), started
    // on the lab's first desktop as ALICE; null when it could not be installed or started.
    static QProcess *startRealChat(NetLab &lab, const QTemporaryDir &dir)
    {
        return startInstalledChat(lab, lab.host(0), dir, "[SOUNDON             ]=0\r\n[MYNAME              ]=Alice\r\n");
    }

private slots:
    void threeDesktopsChat()
    {
        NetLab lab(4);
        NETLAB_REQUIRE(lab);
        NetPeer listener(lab, lab.host(3));
        QCOMPARE(listener.call("new l"), "ok");
        QCOMPARE(listener.call("bind l 4113"), "ok 4113");

        ChatDriver ann(lab, lab.host(0), "ann"), ben(lab, lab.host(1), "ben"), cy(lab, lab.host(2), "cy");
        QCOMPARE(ann.call("start " + hex("ann")), "ok");
        QCOMPARE(ben.call("start " + hex("Ben")), "ok");
        QCOMPARE(cy.call("start " + hex("cy")), "ok");
        QTRY_COMPARE_WITH_TIMEOUT(ann.users(), QStringList({"BEN", "CY"}), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ben.users(), QStringList({"ANN", "CY"}), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cy.users(), QStringList({"ANN", "BEN"}), 20000);
        // What went over the wire: each sign-on, and each answer to a newcomer.
        const QStringList startTexts = withoutStamp(listener.receiveTexts("l", 6, 4));
        QCOMPARE(startTexts.mid(0, 1), QStringList({"ALL}ANN> Signed On (T)"}));
        for (const char *t : {"ALL}BEN> Signed On (T)", "ALL}CY> Signed On (T)", "BEN}ANN> |~\\%", "ANN}BEN> |~\\%",
                              "CY}ANN> |~\\%", "CY}BEN> |~\\%", "ANN}CY> |~\\%", "BEN}CY> |~\\%"})
            QCOMPARE(startTexts.count(QString::fromLatin1(t)), 1);

        // To one.
        QCOMPARE(ann.call("tick " + hex("BEN")), "ok");
        QCOMPARE(ann.call("send " + hex("hello Ben")), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(ben.transcript().contains("ANN> hello Ben"), 20000);
        QCOMPARE(listener.receiveTexts("l", 1, 3), QStringList({"BEN}ANN> hello Ben"}));
        QVERIFY(!cy.transcript().contains("ANN> hello Ben"));
        QVERIFY(ann.transcript().contains("ANN> hello Ben"));   // the local echo

        // To all: one datagram a ticked row.
        QCOMPARE(ben.call("all"), "ok");
        QCOMPARE(ben.call("send " + hex("lunch?")), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(ann.transcript().contains("BEN> lunch?"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(cy.transcript().contains("BEN> lunch?"), 20000);
        QCOMPARE(listener.receiveTexts("l", 2, 3), QStringList({"ANN}BEN> lunch?", "CY}BEN> lunch?"}));

        // Find Users: the list empties and refills.
        QCOMPARE(cy.call("find"), "ok");
        QTRY_COMPARE_WITH_TIMEOUT(cy.users(), QStringList({"ANN", "BEN"}), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ann.users(), QStringList({"BEN", "CY"}), 20000);
        listener.receiveTexts("l", 0, 3);

        // One ends: the others drop it and show the sign-off.
        QCOMPARE(ben.call("close no"), "ok");
        QCOMPARE(ben.call("close yes"), "ended 0");
        QTRY_COMPARE_WITH_TIMEOUT(ann.users(), QStringList({"CY"}), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cy.users(), QStringList({"ANN"}), 20000);
        QCOMPARE(withoutStamp(listener.receiveTexts("l", 1, 3)), QStringList({"ALL}BEN> Signed Off (T)"}));
        QVERIFY(withoutStamp(ann.transcript()).contains("BEN> Signed Off (T)"));
        QFile settings(ben.folder() + "/chatsettings.txt");
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("[MYNAME              ]=BEN\r\n"));
    }

    // The client's settings.txt (or chatsettings.txt) names the user jo>hn, a name the chat's name
    // box refuses: the box asks as at a first start, and the name given there is the one the
    // others list and write to.
    void aNameFromAFileTheBoxWouldRefuseIsAskedFor_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("the client's settings.txt")
            << "settings.txt"
            << QByteArray("Tavix Instant Messaging v1.5.3\r\nSettings file\r\n[MY NAME             ]=jo>hn\r\nEnd\r\n");
        QTest::newRow("chatsettings.txt") << "chatsettings.txt"
                                          << QByteArray("[SOUNDON             ]=0\r\n[MYNAME              ]=jo}hn\r\n");
    }
    void aNameFromAFileTheBoxWouldRefuseIsAskedFor()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        NetLab lab(3);
        NETLAB_REQUIRE(lab);
        NetPeer listener(lab, lab.host(2));
        QCOMPARE(listener.call("new l"), "ok");
        QCOMPARE(listener.call("bind l 4113"), "ok 4113");

        ChatDriver john(lab, lab.host(0), "jsmith"), ben(lab, lab.host(1), "ben");
        QFile stored(john.folder() + "/" + file);
        QVERIFY(stored.open(QIODevice::WriteOnly));
        QCOMPARE(stored.write(content), content.size());
        stored.close();
        QCOMPARE(ben.call("start " + hex("ben")), "ok");
        QCOMPARE(john.call("start " + hex("john")), "ok");
        QCOMPARE(john.dump("boxes"), QStringList{"No username found\r\n\r\nPlease enter your name:"});
        QTRY_COMPARE_WITH_TIMEOUT(ben.users(), QStringList{"JOHN"}, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(john.users(), QStringList{"BEN"}, 20000);
        QStringList heard = withoutStamp(listener.receiveTexts("l", 4, 3));
        QVERIFY2(heard.contains("ALL}JOHN> Signed On (T)"), qPrintable(heard.join('|')));

        // A line to the user reaches him, and his answer reaches its sender.
        QCOMPARE(ben.call("tick " + hex("JOHN")), "ok");
        QCOMPARE(ben.call("send " + hex("hello john")), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(john.transcript().contains("BEN> hello john"), 20000);
        QCOMPARE(john.call("tick " + hex("BEN")), "ok");
        QCOMPARE(john.call("send " + hex("hi ben")), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(ben.transcript().contains("JOHN> hi ben"), 20000);
        QCOMPARE(listener.receiveTexts("l", 2, 3), QStringList({"JOHN}BEN> hello john", "BEN}JOHN> hi ben"}));

        QFile written(john.folder() + "/chatsettings.txt");
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray saved = written.readAll();
        QVERIFY2(saved.contains("[MYNAME              ]=JOHN\r\n"), saved.constData());
        QVERIFY(!saved.contains("JO>HN") && !saved.contains("JO}HN"));
    }

    // BEN opens Setup; ANN (a peer on another desktop) writes to BEN, to BENNY and to JIM; BEN
    // renames to BENNY; ANN writes to BEN again; BEN closes Setup. Both names' lines reach BEN in
    // the order sent, purple and blue in turn around the old name's red sign-off, and JIM's do
    // not; once Setup is closed, BEN is another user's name.
    void noLineIsLostAcrossARenameInSetup()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        NetPeer ann(lab, lab.host(1));
        bindChatPorts(ann);
        const auto annSends = [&ann](const QString &text) { peerSends(ann, text); };

        ChatDriver ben(lab, lab.host(0), "ben");
        benListsAnn(ann, ben);
        ann.receiveTexts("l", 2, 3);

        QCOMPARE(ben.call("setup"), "ok");
        annSends("BEN}ANN> for ben");
        annSends("BENNY}ANN> for benny");
        annSends("JIM}ANN> for jim");
        QTRY_COMPARE_WITH_TIMEOUT(ben.call("queued"), QStringLiteral("ok 3"), 20000);
        QCOMPARE(ben.call("rename " + hex("benny")), "ok");
        // ANN hears its own three lines and the old name's sign-off.
        QVERIFY(withoutStamp(ann.receiveTexts("l", 4, 3)).contains("ALL}BEN> Signed Off (T)"));
        annSends("BEN}ANN> later for ben");
        // The old name's sign-off, heard back, waits too.
        QTRY_COMPARE_WITH_TIMEOUT(ben.call("queued"), QStringLiteral("ok 5"), 20000);
        QVERIFY(ben.transcript().size() == 1);   // the queue waits while Setup is open
        QCOMPARE(ben.call("setupclose"), "ok");
        const QStringList signOn = withoutStamp(ann.receiveTexts("l", 3, 3));
        QCOMPARE(signOn.mid(1), QStringList({"ALL}BENNY> Signed Off (T)", "ALL}BENNY> Signed On (T)"}));
        annSends("BENNY}ANN> |~\\%");   // ANN answers the new name
        annSends("BEN}ANN> after for ben");
        annSends("BENNY}ANN> after for benny");
        QCOMPARE(ben.call("idle 20000", 30000), "ok");
        QTRY_COMPARE_WITH_TIMEOUT(ben.users(), QStringList{"ANN"}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(ben.transcript().contains("ANN> after for benny"), 20000);
        QCOMPARE(ben.call("idle 20000", 30000), "ok");

        const QStringList lines = withoutStamp(ben.transcript());
        QCOMPARE(lines, QStringList({"BEN> Signed On (T)", "ANN> for ben", "ANN> for benny", "BEN> Signed Off (T)",
                                     "ANN> later for ben", "ANN> after for benny"}));
        // Green, then one turn a datagram accepted: ANN's sign-on, the three lines and the sign-off
        // (red), the line after it; the answer and the line after Setup.
        const QString purple = QString::number(0xC000C0, 16), blue = QString::number(0xFF0000, 16);
        QCOMPARE(ben.dump("colours"), QStringList({QString::number(0x8000, 16), blue, purple, "ff", purple, purple}));
    }

    // ANN, listed at BEN, starts again (no sign-off) while BEN's Setup holds lines in the queue;
    // Find Users then empties BEN's list before ANN's sign-on is reached: there it lists ANN again
    // and answers, so that every copy counts the same datagrams in its colour turn.
    void findUsersBeforeASignOnIsReachedAnswersIt()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        NetPeer ann(lab, lab.host(1));
        bindChatPorts(ann);
        const auto annSends = [&ann](const QString &text) { peerSends(ann, text); };

        ChatDriver ben(lab, lab.host(0), "ben");
        benListsAnn(ann, ben);
        QCOMPARE(ann.receiveTexts("l", 2, 3).last(), "ANN}BEN> |~\\%");

        QCOMPARE(ben.call("setup"), "ok");
        annSends("BEN}ANN> one");
        annSends("ALL}ANN> Signed On (9:01 am 1/2/26)");
        annSends("BEN}ANN> two");
        QTRY_COMPARE_WITH_TIMEOUT(ben.call("queued"), QStringLiteral("ok 2"), 20000);
        ann.receiveTexts("l", 3, 3);
        QCOMPARE(ben.call("find"), "ok");
        QCOMPARE(withoutStamp(ann.receiveTexts("l", 2, 3)),
                 QStringList({"ALL}BEN> Signed Off (T)", "ALL}BEN> Signed On (T)"}));
        QCOMPARE(ben.call("setupclose"), "ok");
        QCOMPARE(ben.call("idle 20000", 30000), "ok");
        QCOMPARE(ann.receiveTexts("l", 1, 3), QStringList{"ANN}BEN> |~\\%"});
        QCOMPARE(ben.users(), QStringList{"ANN"});
        QCOMPARE(ben.transcript(), QStringList({ben.transcript().value(0), "ANN> one", "ANN> two"}));
        // Green, then ANN's first sign-on, one, the second sign-on, two.
        const QString blue = QString::number(0xFF0000, 16);
        QCOMPARE(ben.dump("colours"), QStringList({QString::number(0x8000, 16), blue, blue}));
    }

    void theRealProgramSignsOnAndAnswers()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        NetPeer bob(lab, lab.host(1));
        bindChatPorts(bob);

        QTemporaryDir dir;
        QProcess *chat = startRealChat(lab, dir);
        QVERIFY(chat);
        QCOMPARE(withoutStamp(bob.receiveTexts("l", 1, 3)), QStringList({"ALL}ALICE> Signed On (T)"}));

        QCOMPARE(bob.call("send s 255.255.255.255 4113 " + NetPeer::hex("ALL}BOB> Signed On (9:00 am 1/2/26)")), "ok");
        QCOMPARE(bob.receiveTexts("l", 2, 3), QStringList({"ALL}BOB> Signed On (9:00 am 1/2/26)", "BOB}ALICE> |~\\%"}));
        QCOMPARE(chat->state(), QProcess::Running);
        QFile written(dir.filePath("chatsettings.txt"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray file = written.readAll();
        QVERIFY(file.startsWith("[SOUNDON             ]=0\r\n[AUTOPOPUP           ]=1\r\n[TOP                 ]="));
        QVERIFY(file.endsWith("[MYNAME              ]=ALICE\r\n[CHATLISTENINGPORT   ]=4113\r\n[CHATSENDINGPORT     ]=4114\r\n"));
    }

    // Ended by the system or the session, the real program signs off and keeps its settings
    // without asking anything.
    void theRealProgramSignsOffWhenEndedBySignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void theRealProgramSignsOffWhenEndedBySignal()
    {
        QFETCH(int, signalNumber);
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        NetPeer bob(lab, lab.host(1));
        QCOMPARE(bob.call("new l"), "ok");
        QCOMPARE(bob.call("bind l 4113"), "ok 4113");
        QTemporaryDir dir;
        QProcess *chat = startRealChat(lab, dir);
        QVERIFY(chat);
        QCOMPARE(withoutStamp(bob.receiveTexts("l", 1, 3)), QStringList({"ALL}ALICE> Signed On (T)"}));
        QFile::remove(dir.filePath("chatsettings.txt"));

        // The namespace runner hands its process over to the program itself.
        QCOMPARE(::kill(pid_t(chat->processId()), signalNumber), 0);
        QVERIFY(chat->waitForFinished(20000));
        QCOMPARE(chat->exitStatus(), QProcess::NormalExit);
        QCOMPARE(chat->exitCode(), 0);
        QCOMPARE(withoutStamp(bob.receiveTexts("l", 1, 3)), QStringList({"ALL}ALICE> Signed Off (T)"}));
        QFile written(dir.filePath("chatsettings.txt"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("[MYNAME              ]=ALICE\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestChatThree)
#include "tst_chat_three.moc"
