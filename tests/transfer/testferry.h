#pragma once
// A complete transfer utility on test doubles: its own program folder, scripted dialogs, a fixed
// process table, a recording shell and a host on an in-memory network segment. Its wait timer
// never fires by itself: tests tick it with tick().
#include "transfer/ferry.h"
#include "transfer/form1.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TestFerry {
public:
    TestFerry(platform::MemorySegment &segment, const QString &hostAddress);
    ~TestFerry();

    QTemporaryDir dir;   // the program folder
    std::unique_ptr<platform::Platform> plat;
    std::unique_ptr<Ferry> ferry;
    platform::ScriptedDialogs *dialogs = nullptr;
    platform::FakeProcesses *processes = nullptr;
    platform::RecordingShell *shell = nullptr;

    Form1 &form() const { return *ferry->form1; }
    // Copies the fixture files (settings.txt, buttons.txt, groups.txt) into the program folder.
    void install(const QStringList &fixtures = {"settings.txt", "buttons.txt", "groups.txt"});
    // Form_Load; its boxes are answered by the script.
    void start();
    // One tick of the wait cycle.
    void tick() { form().Timer1_Timer(); }
    QString path(const QString &name) const;
    void writeLines(const QString &name, const QStringList &lines) const;   // CR LF each
    QStringList readLines(const QString &name) const;                        // empty when missing
    QByteArray readBytes(const QString &name) const;
};

// The fixture file's bytes and lines.
QByteArray fixtureBytes(const QString &name);
QStringList fixtureLines(const QString &name);
// "[" + key padded to 20 + "]=" + value.
QString keyLine(const QString &key, const QString &value);
