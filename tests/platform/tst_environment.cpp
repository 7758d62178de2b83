/*
 * Tests platform::Environment against the real process environment. Before every test function,
 * init removes each variable in kVars and remembers its bytes, and cleanup puts them back, so no
 * case sees another's settings. fallbacks is table-driven: each row sets process variables, builds
 * an Environment from an override map, asks one of four lookups and compares. The rows fix the
 * lookup order (COMPUTERNAME then host name, USERNAME then USER then account, USERPROFILE then
 * HOME, TEMP then TMPDIR then /tmp) and show that an empty override counts as unset. variables
 * checks case-blind names, set() and reading the process environment on each call.
 */
#include "platform/environment.h"

#include <QDir>
#include <QSysInfo>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace platform;

namespace {

// Every variable a test may set must be listed here; one left out would survive cleanup and change
// later tests.
const QStringList kVars = {"COMPUTERNAME", "USERNAME", "USER", "USERPROFILE", "HOME", "TEMP", "TMPDIR",
                           "TavixMixedCase"};

// "A=1;B=" -> {A: "1", B: ""}
QMap<QString, QString> parse(const QString &spec)
{
    QMap<QString, QString> m;
    // An empty spec gives an empty map. Splitting at the first '=' keeps any later '=' in the
    // value, and "TEMP=;TMPDIR=/t3" maps TEMP to an empty string.
    for (const QString &pair : spec.split(';', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf('=');
        m.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return m;
}

QString accountName()
{
    // Looks up the real user id in the password database; with no entry the result is empty and
    // the QVERIFY in fallbacks fails.
    const passwd *pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

}  // namespace

class TestEnvironment : public QObject {
    Q_OBJECT

private:
    // Holds only variables that were set, so a missing key means "unset", which differs from a
    // saved empty value.
    QMap<QString, QByteArray> saved_;

private slots:
    void init()
    {
        saved_.clear();
        for (const QString &v : kVars) {
            // Checking presence, not emptiness, lets cleanup bring back a variable that was set to
            // an empty value.
            if (qEnvironmentVariableIsSet(qPrintable(v)))
                saved_.insert(v, qgetenv(qPrintable(v)));
            qunsetenv(qPrintable(v));
        }
    }

    void cleanup()
    {
        for (const QString &v : kVars) {
            if (saved_.contains(v))
                qputenv(qPrintable(v), saved_.value(v));
            else
                qunsetenv(qPrintable(v));
        }
    }

    void fallbacks_data()
    {
        QTest::addColumn<QString>("processEnv");   // set in the real environment
        QTest::addColumn<QString>("overrides");    // given to Environment
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");     // "<host>", "<account>" stand for the system's values

        QTest::newRow("computer from variable") << "COMPUTERNAME=DESK7" << "" << "computer" << "DESK7";
        QTest::newRow("computer from host name") << "" << "" << "computer" << "<host>";
        // Overrides are consulted before the process environment.
        QTest::newRow("computer override wins") << "COMPUTERNAME=DESK7" << "COMPUTERNAME=OTHER" << "computer" << "OTHER";
        // An empty override of COMPUTERNAME does not fall back to the process value; the lookup
        // goes on to the host name.
        QTest::newRow("computer empty override hides")
            << "COMPUTERNAME=DESK7" << "COMPUTERNAME=" << "computer" << "<host>";

        QTest::newRow("user from USERNAME") << "USERNAME=ann;USER=bob" << "" << "user" << "ann";
        QTest::newRow("user from USER") << "USER=bob" << "" << "user" << "bob";
        QTest::newRow("user override wins") << "USERNAME=ann" << "USERNAME=carl" << "user" << "carl";
        QTest::newRow("user override of USER") << "USER=bob" << "USER=dora" << "user" << "dora";
        QTest::newRow("user from the account") << "" << "" << "user" << "<account>";

        QTest::newRow("profile from USERPROFILE") << "USERPROFILE=/p;HOME=/h" << "" << "profile" << "/p";
        QTest::newRow("profile from HOME") << "HOME=/h" << "" << "profile" << "/h";
        QTest::newRow("profile override wins") << "USERPROFILE=/p" << "USERPROFILE=/o" << "profile" << "/o";

        QTest::newRow("temp from TEMP") << "TEMP=/t1;TMPDIR=/t2" << "" << "temp" << "/t1";
        QTest::newRow("temp from TMPDIR") << "TMPDIR=/t2" << "" << "temp" << "/t2";
        QTest::newRow("temp default") << "" << "" << "temp" << "/tmp";
        // The empty TEMP override hides the process TEMP, so TMPDIR is next and is taken from the
        // overrides.
        QTest::newRow("temp override of TMPDIR") << "TEMP=/t1" << "TEMP=;TMPDIR=/t3" << "temp" << "/t3";
    }

    void fallbacks()
    {
        QFETCH(QString, processEnv);
        QFETCH(QString, overrides);
        QFETCH(QString, what);
        QFETCH(QString, expected);

        const auto vars = parse(processEnv);
        for (auto it = vars.cbegin(); it != vars.cend(); ++it)
            qputenv(qPrintable(it.key()), it.value().toLocal8Bit());
        // The host and account names differ per machine, so they are resolved here at run time.
        if (expected == "<host>")
            expected = QSysInfo::machineHostName();
        if (expected == "<account>")
            expected = accountName();
        // Keeps a machine without a host name or account entry from passing by matching an empty
        // result.
        QVERIFY(!expected.isEmpty());

        const Environment env(parse(overrides));
        // Any value of what other than the three names reads temp.
        const QString got = what == "computer" ? env.computerName()
                          : what == "user"     ? env.userName()
                          : what == "profile"  ? env.userProfile()
                                               : env.temp();
        QCOMPARE(got, expected);
    }

    void variables()
    {
        qputenv("TavixMixedCase", "process");
        Environment env;
        QCOMPARE(env.variable("TavixMixedCase"), QString("process"));
        QCOMPARE(env.variable("TAVIXMIXEDCASE"), QString("process"));  // names ignore letter case
        QCOMPARE(env.variable("TAVIX_SURELY_UNSET_VARIABLE"), QString());
        // An empty name is expected to give a null string, not the value of some variable.
        QCOMPARE(env.variable(""), QString());

        // The lowercase name replaces the value found under the mixed-case name.
        env.set("tavixmixedcase", "set");
        QCOMPARE(env.variable("TavixMixedCase"), QString("set"));
        // Values given by set() are used by the fallbacks as well as by variable().
        env.set("USERNAME", "zed");
        QCOMPARE(env.userName(), QString("zed"));
        // The process environment is read when asked, not when the object was made.
        qputenv("TEMP", "/later");
        QCOMPARE(env.temp(), QString("/later"));
    }
};

QTEST_GUILESS_MAIN(TestEnvironment)
#include "tst_environment.moc"
