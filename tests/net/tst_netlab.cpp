// The namespace lab itself: what it builds, that it leaves the machine's own network alone,
// that it runs programs inside with the environment passed on, and that it cleans up after
// itself and after runs that died.
#include "netlab.h"

#include <QFile>
#include <QSet>
#include <QTest>

namespace {

QString ipOutput(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("ip"), args);
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool namespaceExists(const QString &name)
{
    return NetLab::existingNamespaces().contains(name);
}

}  // namespace

class TestNetLab : public QObject {
    Q_OBJECT
private slots:
    void buildsHostsOnABridgeAndTearsThemDown();
    void runsProgramsInsideWithTheEnvironment();
    void removesNamespacesOfDeadRuns();
};

void TestNetLab::buildsHostsOnABridgeAndTearsThemDown()
{
    QStringList names;
    {
        NetLab lab(3, true);
        NETLAB_REQUIRE(lab);
        names = lab.namespaces();
        QCOMPARE(names.size(), 5);
        for (const QString &name : names) {
            QVERIFY2(namespaceExists(name), qPrintable(name));
            QVERIFY(name.startsWith(QStringLiteral("tvx-%1-").arg(QCoreApplication::applicationPid())));
        }

        for (int i = 0; i < 3; ++i) {
            const NetLab::Result r = lab.run(lab.host(i), "ip", {"-4", "-o", "addr", "show", "dev", "eth0"});
            QVERIFY(r.finished && r.exitCode == 0);
            QVERIFY2(r.out.contains(lab.address(i).toLatin1() + "/24"), r.out.constData());
            const NetLab::Result route = lab.run(lab.host(i), "ip", {"route", "show", "default"});
            QVERIFY2(route.out.contains("dev eth0"), route.out.constData());
        }
        QCOMPARE(QSet<QString>({lab.address(0), lab.address(1), lab.address(2)}).size(), 3);

        // The isolated namespace has loopback and nothing else.
        const NetLab::Result links = lab.run(lab.isolated(), "ip", {"-o", "link"});
        QCOMPARE(links.out.count('\n'), 1);
        QVERIFY(links.out.contains(" lo: "));
        QVERIFY(lab.run(lab.isolated(), "ip", {"route"}).out.trimmed().isEmpty());

        // The bridge and the far ends of the links live in the switch namespace, none of it in
        // the machine's own.
        const QString switchLinks = ipOutput({"-n", lab.switchNamespace(), "-o", "link"});
        for (const char *port : {"p0@", "p1@", "p2@", "br0:"})
            QVERIFY2(switchLinks.contains(port), qPrintable(switchLinks));
        const QString ownLinks = ipOutput({"-o", "link"});
        QVERIFY2(!ownLinks.contains("tvx-") && !ownLinks.contains(" br0:"), qPrintable(ownLinks));
    }
    for (const QString &name : names)
        QVERIFY2(!namespaceExists(name), qPrintable(name));
}

void TestNetLab::runsProgramsInsideWithTheEnvironment()
{
    NetLab lab(1);
    NETLAB_REQUIRE(lab);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVX_PROBE", "probe value");
    const NetLab::Result r =
        lab.run(lab.host(0), "/bin/sh", {"-c", "printf '%s|' \"$TVX_PROBE\"; ip -o -4 addr show dev eth0"}, env);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith("probe value|") && r.out.contains(lab.address(0).toLatin1()),
             r.out.constData());

    const NetLab::Result failing = lab.run(lab.host(0), "/bin/sh", {"-c", "exit 3"});
    QVERIFY(failing.finished);
    QCOMPARE(failing.exitCode, 3);

    // A started program that does not end by itself is ended at teardown.
    QProcess *sleeper = lab.start(lab.host(0), "/bin/sleep", {"600"});
    QVERIFY(sleeper->waitForStarted());
    QCOMPARE(sleeper->state(), QProcess::Running);
}

void TestNetLab::removesNamespacesOfDeadRuns()
{
    NetLab lab(0);
    NETLAB_REQUIRE(lab);

    // A pid that has certainly ended: a process of our own, reaped.
    QProcess gone;
    gone.start("/bin/true");
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    if (QFile::exists(QStringLiteral("/proc/%1").arg(deadPid)))
        QSKIP("the pid was taken again at once");

    const QString stale = QStringLiteral("tvx-%1-0-sw").arg(deadPid);
    const QString live = QStringLiteral("tvx-%1-999-sw").arg(QCoreApplication::applicationPid());
    const QString foreign = QStringLiteral("tvx-keep-%1").arg(QCoreApplication::applicationPid());
    for (const QString &name : {stale, live, foreign})
        QCOMPARE(QProcess::execute("ip", {"netns", "add", name}), 0);

    NetLab::removeStale();
    QVERIFY(!namespaceExists(stale));
    QVERIFY(namespaceExists(live));
    QVERIFY(namespaceExists(foreign));
    for (const QString &name : {live, foreign})
        QProcess::execute("ip", {"netns", "delete", name});
}

QTEST_GUILESS_MAIN(TestNetLab)
#include "tst_netlab.moc"
