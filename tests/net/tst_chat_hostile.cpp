// A chat program on a real segment under a hostile peer: datagrams of 60 KB to its sending port
// are not kept, and long lines to all leave the transcript within its bound.
#include "netlab.h"

#include <QTemporaryDir>
#include <QTest>

class TestChatHostile : public QObject {
    Q_OBJECT
private slots:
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
