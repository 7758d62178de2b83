// The running log: its entries live in the log window's list and are mirrored into
// logs/logtemp.txt after every flush; past 301 entries they move into a closed log file.
#include "core/frmmain.h"

#include "core/client.h"
#include "core/errors.h"
#include "core/logline.h"
#include "platform/textfile.h"
#include "windows/logform.h"

#include <QFile>
#include <QFileInfo>

namespace {
QString runningLog(const Client &c) { return c.path(QStringLiteral("logs/logtemp.txt")); }
}  // namespace

void FrmMain::addLog(const QString &entry)
{
    client.log->addEntry(entry);
}

bool FrmMain::archiveLog(QString *error)
{
    // A closed log of the same second is never overwritten: the new entries are appended to it.
    const QString file = client.path(QStringLiteral("logs/") + LogLine::fileName(client.now()));
    const QStringList entries = client.log->entries();
    if (!QFile::exists(file))
        return platform::textfile::writeLines(file, entries, error);
    // Appending is a whole rewrite too, so that a crash never leaves half a file.
    const std::optional<QString> old = platform::textfile::readAll(file);
    if (!old) {
        if (error)
            *error = QStringLiteral("Cannot read ") + file;
        return false;
    }
    QString text = *old;
    for (const QString &e : entries)
        text += e + QStringLiteral("\r\n");
    return platform::textfile::writeAll(file, text, error);
}

bool FrmMain::writeRunningLog(const QStringList &entries, QString *error)
{
    // The file already holds the list's first entries (nothing changed it behind the client): only
    // the new ones are appended, in one write. Anything else rewrites the whole file atomically.
    const QString file = runningLog(client);
    const qsizetype had = runningLogEntries.size();
    bool holdsPrefix = had > 0 && entries.size() >= had && QFileInfo(file).size() == runningLogBytes;
    for (qsizetype i = 0; holdsPrefix && i < had; ++i)
        holdsPrefix = entries[i] == runningLogEntries[i];
    if (holdsPrefix && entries.size() == had)
        return true;
    if (holdsPrefix && platform::textfile::appendLines(file, entries.mid(had), error)) {
        runningLogEntries = entries;
        runningLogBytes = QFileInfo(file).size();
        return true;
    }
    // A failed append may have left part of an entry: the rewrite below repairs it.
    runningLogEntries.clear();
    if (!platform::textfile::writeLines(file, entries, error))
        return false;
    runningLogEntries = entries;
    runningLogBytes = QFileInfo(file).size();
    return true;
}

void FrmMain::cleanlog_Click()
{
    QString error;
    if (client.log->count() - 1 > 300) {
        if (!archiveLog(&error))
            throw ClientError(errnum::PathFileAccess, error);
        client.log->clear();
        QFile::remove(runningLog(client));
        runningLogEntries.clear();
        return;
    }
    if (!writeRunningLog(client.log->entries(), &error))
        throw ClientError(errnum::PathFileAccess, error);
}
