/*
 * Tests the program identity texts. programVersion gives each Program its version.
 * alreadyRunningMessage joins the program title and "is already running." with CR LF; the second
 * line is indented by five blanks for the client and transfer utility, and not for the log viewer
 * and chat. settingsHeaderLine defaults to version 1.5.3 and formats a given three-part version.
 */
#include "common/version.h"

#include <QtTest>

using namespace common;

Q_DECLARE_METATYPE(common::Program)

class TstVersion : public QObject {
    Q_OBJECT

private slots:
    void alreadyRunning_data();
    void alreadyRunning();
    void headerLine();
};

void TstVersion::alreadyRunning_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("message");

    QTest::newRow("client") << Program::Client << "1.5.3"
                            << "Tavix Instant Messaging v1.5.3\r\n     is already running.";
    QTest::newRow("transfer utility") << Program::Transfer << "1.5.1"
                                      << "Tavix IM Button Utility 1.5.1\r\n     is already running.";
    QTest::newRow("log viewer") << Program::LogViewer << "1.5.3"
                                << "Tavix IM Log Viewer v1.5.3\r\nis already running.";
    QTest::newRow("chat") << Program::Chat << "1.5.3" << "Tavix Chat v1.5.3\r\nis already running.";
}

void TstVersion::alreadyRunning()
{
    QFETCH(Program, program);
    QFETCH(QString, version);
    QFETCH(QString, message);
    // Version and message are checked separately, so a wrong version is not hidden by the message
    // check.
    QCOMPARE(programVersion(program).text(), version);
    QCOMPARE(alreadyRunningMessage(program), message);
}

void TstVersion::headerLine()
{
    QCOMPARE(settingsHeaderLine(), QStringLiteral("Tavix Instant Messaging v1.5.3"));
    QCOMPARE(settingsHeaderLine({1, 5, 0}), QStringLiteral("Tavix Instant Messaging v1.5.0"));
    // Each part is printed in plain decimal, with no padding or width limit.
    QCOMPARE(settingsHeaderLine({2, 10, 12}), QStringLiteral("Tavix Instant Messaging v2.10.12"));
}

QTEST_GUILESS_MAIN(TstVersion)
#include "tst_version.moc"
