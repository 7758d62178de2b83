// Any datagrams from several senders, with every box answered Yes: the receiver never crashes or
// hangs, and whatever it installs is well-formed (24 buttons lines, the settings layout with the
// own name, tagged groups lines).
#include "testferry.h"

#include "platform/udpsocket.h"
#include "transfer/configtransfer.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Pieces that random datagrams are made of: every marker, good and bad settings lines, groups
// lines with and without tags, line breaks, NUL and TAB-free text.
QStringList pieces()
{
    QStringList p{"1500TAVIXBUTTONFILESTART:", "TAVIXBUTTONFILEEND  :", "PART1!END", "TAVIXSETTINGSSTART  :",
                  "TAVIXSETTINGSEND    :", "TAVIXGROUPSSTART    :", "TAVIXGROUPSEND      :", "TAVIXFILEEND        :",
                  "", "\"B\",\"T\",0", "x\r\ny", QString("n") + QChar(0), "[Group01name  ]=A", "[Group10member]=[P\\U]",
                  "[Group11name  ]=A", keyLine("MY NAME", "EVE"), keyLine("LISTENINGPORT", "0"), keyLine("PLAYSOUND", "7")};
    for (const char *k : {"LISTENINGPORT", "SENDINGPORT", "PLAYSOUND", "REPLYTOALL", "SHOWOWN", "AUTORESPONSEMSG",
                          "AUTORESPONSEMSG1", "AUTORESPONSEMSG2", "AUTORESPONSEMSG3", "AUTORESPONSEALLOW", "SHOWMEINLIST",
                          "STARTWITHWINDOWS", "MINIMIZEONSTART", "KEEPINFRONT", "MESSAGEFONTSIZE", "USERLISTFONT",
                          "STARTCLEARUSERCACHE", "RESETPORTS", "ENTERSEND", "HIDEENTERSENDTIP", "WAVEFILE"})
        p << keyLine(k, QString(k).endsWith("PORT") ? "4111" : "1");
    return p;
}

}  // namespace

class TestRobustness : public QObject {
    Q_OBJECT
private slots:
    void randomDatagrams()
    {
        platform::MemorySegment segment;
        TestFerry b(segment, "10.0.0.2");
        b.writeLines("settings.txt", {"Tavix Instant Messaging v1.5.3", keyLine("MY NAME", "ROBERT")});
        b.start();
        std::vector<std::unique_ptr<platform::Network>> nets;
        std::vector<std::unique_ptr<platform::UdpSocket>> socks;
        for (int i = 0; i < 3; ++i) {
            nets.push_back(segment.host(QStringLiteral("10.0.0.%1").arg(10 + i)));
            socks.push_back(nets.back()->createUdpSocket());
            socks.back()->localPort = 4119;
            socks.back()->remoteHost = "255.255.255.255";
            socks.back()->remotePort = 4120;
            socks.back()->bind();
        }
        const QStringList p = pieces();
        QStringList buttons;
        for (int i = 0; i < 24; ++i)
            buttons << QStringLiteral("\"B%1\",\"T\",0").arg(i);
        const QString part1 = transfer::buttonsDatagram("Ann", buttons);
        const QString part2 = transfer::settingsGroupsDatagram({}, {"[Group01name  ]=A", "[Group01member]=[P\\U]"});
        QRandomGenerator rng(20261217);
        int installs = 0;
        for (int round = 0; round < 400; ++round) {
            if (!b.form().waiting())
                b.form().recsend_Click(0);
            for (int d = 0; d < 4; ++d) {
                // A whole part with up to two fields swapped for random pieces, or random fields.
                const bool first = rng.bounded(2);
                QStringList fields = (first ? part1 : part2).split('\t');
                if (rng.bounded(5) == 0) {
                    fields = QStringList{rng.bounded(3) ? (first ? "PART1" : "PART2") : "PART3"};
                    for (int i = int(rng.bounded(80)); i > 0; --i)
                        fields << p[rng.bounded(p.size())];
                } else {
                    for (int k = int(rng.bounded(3)); k > 0; --k)
                        fields[1 + rng.bounded(fields.size() - 1)] = p[rng.bounded(p.size())];
                }
                socks[rng.bounded(3)]->sendData(fields.join('\t'));
            }
            segment.flush();
            const int shown = b.dialogs->shown.size();
            b.tick();
            if (b.dialogs->shown.size() > shown + 1)
                ++installs;
        }
        QVERIFY(installs > 10);   // near-whole data gets through to the questions often

        const QStringList written = b.readLines("buttons.txt");
        QVERIFY(written.isEmpty() || written.size() == 24);
        const QStringList settings = b.readLines("settings.txt");
        QCOMPARE(settings.size(), 25);
        QCOMPARE(settings[2], keyLine("MY NAME", "ROBERT"));
        for (int i = 0; i < 21; ++i)
            QVERIFY(settings[3 + i].startsWith(keyLine(transfer::transferKeys()[i].key, "")));
        QCOMPARE(settings.last(), "");
        for (const QString &g : b.readLines("groups.txt"))
            QVERIFY2(g.startsWith("[Group") && g.mid(8, 8).endsWith("]="), qPrintable(g));
    }
};

QTEST_MAIN(TestRobustness)
#include "tst_robustness.moc"
