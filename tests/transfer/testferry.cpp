/*
 * Assembles the test utility: a Platform filled with test doubles and rooted in a temporary
 * program folder, then a Ferry built on that platform, with raw pointers kept to the doubles that
 * tests script and inspect. The file helpers read and write in that folder. The fixture helpers
 * read from the folder named by TAVIX_TEST_DATA.
 */
#include "testferry.h"

#include "platform/textfile.h"

#include <QDir>
#include <QFile>

// Each raw pointer is taken before its double is moved into plat, which then owns it, so the
// pointer stays valid while plat lives.
TestFerry::TestFerry(platform::MemorySegment &segment, const QString &hostAddress)
{
    QDir(dir.path()).mkpath(QStringLiteral("locks"));
    plat = std::make_unique<platform::Platform>();
    plat->programFolder = dir.path();
    plat->clock = std::make_unique<platform::FakeClock>();
    auto d = std::make_unique<platform::ScriptedDialogs>();
    dialogs = d.get();
    plat->dialogs = std::move(d);
    plat->network = segment.host(hostAddress);
    auto procs = std::make_unique<platform::FakeProcesses>();
    processes = procs.get();
    plat->processes = std::move(procs);
    auto sh = std::make_unique<platform::RecordingShell>();
    shell = sh.get();
    plat->shell = std::move(sh);
    plat->lockFolder = dir.filePath(QStringLiteral("locks"));
    ferry = std::make_unique<Ferry>(*plat);
    // 24 * 3600 * 1000 = 86,400,000 ms, a whole day, far longer than any test runs.
    form().Timer1.setInterval(24 * 3600 * 1000);
}

// The Ferry is destroyed first, while the platform and the folder it was built on still exist.
TestFerry::~TestFerry() { ferry.reset(); }

void TestFerry::install(const QStringList &fixtures)
{
    for (const QString &f : fixtures) {
        // A fixture that cannot be read still leaves an empty file of that name, since
        // fixtureBytes then returns no bytes.
        QFile out(path(f));
        out.open(QIODevice::WriteOnly);
        out.write(fixtureBytes(f));
    }
}

void TestFerry::start() { form().Form_Load(); }

QString TestFerry::path(const QString &name) const { return dir.filePath(name); }

void TestFerry::writeLines(const QString &name, const QStringList &lines) const
{
    platform::textfile::writeLines(path(name), lines);
}

QStringList TestFerry::readLines(const QString &name) const
{
    // A missing or unreadable file gives an empty list, the same as an empty file.
    return platform::textfile::readLines(path(name)).value_or(QStringList());
}

QByteArray TestFerry::readBytes(const QString &name) const
{
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray fixtureBytes(const QString &name)
{
    QFile f(qEnvironmentVariable("TAVIX_TEST_DATA") + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList fixtureLines(const QString &name)
{
    return platform::textfile::readLines(qEnvironmentVariable("TAVIX_TEST_DATA") + QLatin1Char('/') + name)
        .value_or(QStringList());
}

// A negative width pads on the right, so "PLAYSOUND" (9 characters) is followed by 11 spaces
// before "]=".
QString keyLine(const QString &key, const QString &value) { return QStringLiteral("[%1]=%2").arg(key, -20).arg(value); }
