// Whatever a peer sends and whatever stands in the client's files: the client goes on, its queue
// drains and its pool stays sound.
#include "testclient.h"

#include "common/settingskey.h"
#include "core/module1.h"
#include "platform/codec.h"
#include "windows/settingsform.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// A random text built from pieces the readers look for, and random bytes.
QString randomText(QRandomGenerator &rng)
{
    // The pieces mix the markers the readers look for with all three line-end forms, so one text
    // can hold cut, repeated or nested markers and lone CR or LF breaks.
    static const QStringList pieces{"***", "**-", "-**", "[", "]", "=", "> ", ":RE:", "[ALL]", "[---]",
                                    "[PC1\\ALICE]", "[PC2\\BOB]", "Forward to: ", "-- Msg auto fwded by ",
                                    "\r\n", "\r", "\n", " ", "BOB", "%", "\"", ","};
    QString s;
    // bounded(12) gives 0 to 11 parts, so the empty string is among the texts made.
    const int parts = rng.bounded(12);
    for (int i = 0; i < parts; ++i) {
        // Only a result of 0 out of 0, 1 or 2 takes this branch, so about one part in three is raw
        // bytes and the rest are pieces.
        if (rng.bounded(3) == 0) {
            QByteArray bytes;
            // Up to seven bytes, each of any value 0 to 255, go through cp1252 decoding into the
            // text.
            for (int j = rng.bounded(8); j > 0; --j)
                bytes.append(char(rng.bounded(256)));
            s += platform::cp1252::decode(bytes);
        } else {
            s += pieces[rng.bounded(int(pieces.size()))];
        }
    }
    return s;
}

}  // namespace

// Every TestClient here is built on the one segment member, so all rows and rounds use it.
class TestRobustness : public QObject {
    Q_OBJECT
    platform::MemorySegment segment;

private slots:
    void anyDatagramIsConsumed_data()
    {
        QTest::addColumn<int>("away");
        // The away value is also added to the seed below, so each row gets its own repeatable
        // sequence.
        QTest::newRow("present") << 0;
        QTest::newRow("away, forwarding") << 1;
    }
    void anyDatagramIsConsumed()
    {
        QFETCH(int, away);
        TestClient t(segment);
        // Two well-formed entries, a line without "=" and a bare "=": the final check lets the
        // last two stay as they are.
        t.writeLines(QStringLiteral("users.txt"), {"[PC2\\BOB]=BOB", "[PC3\\CAROL]=CAROL", "broken line", "="});
        t.start(QStringLiteral("alice"));
        t.client->settings->myown->setValue(1);
        t.client->settings->autoreply->setValue(1);
        t.client->settings->autorespond = QStringLiteral("Forward to: Bob");
        t.main().setAway(away);
        QRandomGenerator rng(4111 + away);
        for (int i = 0; i < 3000; ++i) {
            t.receive(randomText(rng));
            // For i = 0, 50, …, 2950 (60 times), a text with both bracketed addresses in front is
            // also sent, which the random texts alone seldom form.
            if (i % 50 == 0)
                t.receive(QStringLiteral("[PC2\\BOB][PC1\\ALICE]") + randomText(rng));
        }
        t.dispatchAll();
        // The flush between the two dispatches delivers what the first pass sent, so the second
        // pass handles it.
        segment.flush();
        t.dispatchAll();   // the client's own answers come back to it
        QVERIFY(t.main().cue.isEmpty());
        // Exactly ten popups and ten windows, however many datagrams came in.
        QCOMPARE(t.main().popups.size(), 10);
        QCOMPARE(t.main().wins.size(), 10);
        for (const QString &entry : t.main().userlist)
            QVERIFY2(!entry.contains(QLatin1Char('\n')) && !entry.contains(QLatin1Char('\r')), qPrintable(entry));
        // The users file holds what it held and well-formed entries, nothing forged.
        const QStringList held{"BROKEN LINE", "="};
        // Each line read back must be one of the two malformed lines, compared upper-cased, or an
        // entry whose address Module1::isUserAddress accepts.
        for (const QString &line : t.readLines(QStringLiteral("users.txt")))
            QVERIFY2(held.contains(line.toUpper()) || Module1::isUserAddress(Module1::entryAddress(line)), qPrintable(line));
    }

    void anySettingsFileIsRead()
    {
        QRandomGenerator rng(4112);
        static const char *const keys[] = {"MY NAME", "LISTENINGPORT", "SENDINGPORT", "PLAYSOUND", "AUTORESPONSEMSG3",
                                           "AUTORESPONSEALLOW", "MESSAGEFONTSIZE", "USERLISTFONT", "WINPOSX",
                                           "WAVEFILE", "KEEPINFRONT", "STARTCLEARUSERCACHE"};
        for (int round = 0; round < 40; ++round) {
            TestClient t(segment);
            QStringList lines;
            // Up to 39 lines: about a quarter are bare random text, the rest key lines. CR and LF
            // are removed so each one stays a single line.
            for (int i = rng.bounded(40); i > 0; --i) {
                if (rng.bounded(4) == 0)
                    lines << randomText(rng).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
                else
                    lines << common::settingsKeyLine(QString::fromLatin1(keys[rng.bounded(12)]),
                                                     randomText(rng).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
            }
            t.writeLines(QStringLiteral("settings.txt"), lines);
            t.writeLines(QStringLiteral("users.txt"), {randomText(rng), randomText(rng)});
            t.main().loadusers_Click();
            // Whatever ports the file held, loading must leave the listening and sending ports
            // different.
            QVERIFY(t.main().ListenPort != t.main().SendPort);
            t.main().saveusers_Click();
            // What was written reads back to the same file.
            const QStringList written = t.readLines(QStringLiteral("settings.txt"));
            // The saved file has 29 lines in every round, whatever was loaded.
            QCOMPARE(written.size(), 29);
            t.main().loadusers_Click();
            t.main().saveallsettings_Click();
            // Loading the saved file and saving again must give the same lines.
            QCOMPARE(t.readLines(QStringLiteral("settings.txt")), written);
        }
    }
};

QTEST_MAIN(TestRobustness)
#include "tst_robustness.moc"
