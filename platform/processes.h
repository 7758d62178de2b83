#pragma once
// Running programs of the current user, found and ended by executable file name.
#include <QList>
#include <QString>

namespace platform {

struct ProcessInfo {
    qint64 pid = 0;
    QString exeName;   // file name of the executable, no folder
};

class Processes {
public:
    virtual ~Processes() = default;
    // The current user's processes (this process included).
    virtual QList<ProcessInfo> list() const;
    // Ends one process; true when the signal was delivered.
    virtual bool terminate(qint64 pid);

    // Exact file-name match, ignoring letter case and a ".exe" suffix on either side:
    // "tavixwatchdog.exe" matches "tavixwatchdog" and "TAVIXWATCHDOG", not "xtavixwatchdog".
    static bool sameProgram(const QString &exeName, const QString &wanted);
    bool isRunning(const QString &wanted) const;
    // Ends every matching process but this one; gives how many were ended.
    int terminateAll(const QString &wanted);
};

// Test double: a fixed process table; terminate() removes the entry and records the pid.
class FakeProcesses : public Processes {
public:
    QList<ProcessInfo> table;
    QList<qint64> terminated;
    QList<ProcessInfo> list() const override { return table; }
    bool terminate(qint64 pid) override;
};

}  // namespace platform
