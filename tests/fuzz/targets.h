#pragma once
// The in-memory fuzz targets: the file readers of the four programs, the client's arrival filter
// and the chat protocol. Each runs one input and checks a property of what came out, not only that
// nothing crashed: most read, write and read again and must find the same.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace fuzz {

struct Target {
    const char *name;
    const char *what;
    // Runs one input; an empty text when the property holds, else what failed.
    QString (*run)(const QByteArray &input);
};

const QList<Target> &targets();
const Target *findTarget(QStringView name);
// Ends the programs the targets share; call before the application object goes.
void closeTargets();
// Removes the programs' folders only, for a process that leaves by exit() with the programs alive.
void removeTargetFolders();

}  // namespace fuzz
