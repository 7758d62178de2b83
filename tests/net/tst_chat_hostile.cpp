// A chat program on a real segment under a hostile peer: datagrams of 60 KB to its sending port
// are not kept, and long lines to all leave the transcript within its bound.
#include "netlab.h"

#include <QTemporaryDir>
#include <QTest>

// The address sanitizer keeps up to 256 MB of freed memory in quarantine, resident.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 QuarantineKiB = 256 * 1024;
#else
constexpr qint64 QuarantineKiB = 0;
#endif

class TestChatHostile : public QObject {
    Q_OBJECT
private slots:
    // The installed program: 2,000 datagrams of 60 KB (120 MB) to its sending port leave its
    // memory where it was, and after long lines to all it still answers a newcomer at once.
    void theRealProgramUnderAFlood()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        // Bob listens before the program starts, so that its sign-on cannot go by unheard.
        NetPeer bob(lab, lab.host(1));
        QCOMPARE(bob.call("new l"), "ok");
        QCOMPARE(bob.call("bind l 4113"), "ok 4113");
        QCOMPARE(bob.call("new s"), "ok");
        QTemporaryDir dir;
        QProcess *chat = startInstalledChat(lab, lab.host(0), dir, "[SOUNDON             ]=0\r\n[MYNAME              ]=Alice\r\n");
        QVERIFY(chat);

        QCOMPARE(bob.receiveTexts("l", 1, 3).size(), 1);   // the sign-on: the program is up
        const qint64 before = residentKiB(chat->processId());
        QVERIFY(before > 0);

        const QString to = lab.address(0);
        for (int i = 0; i < 2000; ++i)
            QCOMPARE(bob.call(QStringLiteral("sendn s %1 4114 60000").arg(to)), "ok");
        const QString line = NetPeer::hex("ALL}EVE> " + QByteArray(60000, 'y'));
        for (int i = 0; i < 20; ++i)
            QCOMPARE(bob.call(QStringLiteral("send s %1 4113 %2").arg(to, line)), "ok");
        QCOMPARE(bob.call("send s 255.255.255.255 4113 " + NetPeer::hex("ALL}BOB> Signed On (9:00 am 1/2/26)")), "ok");
        // Twenty-one datagrams at 150 ms a tick: the answer comes within seconds.
        QStringList heard;
        QTRY_VERIFY_WITH_TIMEOUT((heard << bob.receiveTexts("l", 0, 1, 2000)).contains("BOB}ALICE> |~\\%"), 30000);
        const qint64 after = residentKiB(chat->processId());
        QVERIFY2(after - before < 40 * 1024 + QuarantineKiB, qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(before).arg(after)));
        QCOMPARE(chat->state(), QProcess::Running);
    }

    void floodsToBothPortsStayBounded()
    {
        NetLab lab(2);
        NETLAB_REQUIRE(lab);
        QTemporaryDir folder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USERNAME"), QStringLiteral("alice"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        NetPeer alice(lab, lab.host(0), QCoreApplication::applicationDirPath() + QStringLiteral("/tavix_chatdriver"),
                      {folder.path()}, env);
        QCOMPARE(alice.call("start " + NetPeer::hex("alice")), "ok");

        NetPeer eve(lab, lab.host(1));
        QCOMPARE(eve.call("new s"), "ok");
        const QString to = lab.address(0);
        // The sending port: nothing reads it.
        for (int i = 0; i < 200; ++i)
            QCOMPARE(eve.call(QStringLiteral("sendn s %1 4114 60000").arg(to)), "ok");
        // Long lines to all on the listening port.
        const QString line = NetPeer::hex("ALL}EVE> " + QByteArray(60000, 'y'));
        for (int i = 0; i < 30; ++i)
            QCOMPARE(eve.call(QStringLiteral("send s %1 4113 %2").arg(to, line)), "ok");

        QCOMPARE(alice.call("idle 60000", 70000), "ok");
        const QString length = alice.call("length");
        QVERIFY2(length.startsWith("ok "), qPrintable(length));
        const int n = length.mid(3).toInt();
        QVERIFY2(n > 0 && n <= 20000, qPrintable(length));
        QCOMPARE(alice.call("pending1"), "ok 0");
    }
};

QTEST_GUILESS_MAIN(TestChatHostile)
#include "tst_chat_hostile.moc"
