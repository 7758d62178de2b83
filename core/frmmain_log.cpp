// The running log: its entries live in the log window's list and are mirrored into
// logs/logtemp.txt after every flush; past 301 entries they move into a closed log file.
#include "core/frmmain.h"

#include "core/client.h"
#include "core/errors.h"
#include "core/logline.h"
#include "core/stepfailure.h"
#include "platform/textappend.h"
#include "platform/textfile.h"
#include "windows/logform.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString logtemp(const Client &c) { return c.path(QStringLiteral("logs/logtemp.txt")); }

// "mm-dd-yy:hh:nna:" or "...p:" at the start of a line: the line begins an entry.
bool beginsEntry(const QString &line)
{
    static const QString pattern = QStringLiteral("99-99-99:99:99a:");
    if (line.size() < pattern.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = line[i];
        const QChar p = pattern[i];
        if (p == QLatin1Char('9') ? !c.isDigit() || c.unicode() > 127
            : p == QLatin1Char('a') ? c != QLatin1Char('a') && c != QLatin1Char('p')
                                    : c != p)
            return false;
    }
    return true;
}

// A running log whose last entry did not reach the disk whole (the client was killed during an
// append): its last line has no line end, or its newest message or event entry (a stamped line
// ending with TAB) lacks the closing "---".
bool endsCutShort(const QByteArray &bytes, const QStringList &lines)
{
    if (bytes.isEmpty())
        return false;
    if (!bytes.endsWith('\n'))
        return true;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i] == QLatin1String("---"))
            return false;
        if (beginsEntry(lines[i]))
            return lines[i].endsWith(QLatin1Char('\t'));
    }
    return false;
}

}  // namespace

void FrmMain::addLog(const QString &entry)
{
    client.log->addEntry(entry);
}

void FrmMain::carryOverLog()
{
    const QString temp = logtemp(client);
    if (!QFile::exists(temp))
        return;
    const std::optional<QByteArray> bytes = platform::textfile::readBytes(temp);
    if (!bytes) {
        // The previous run's log stays where it is, untouched, for the user to recover.
        runningLogKept = true;
        throw ClientError(errnum::PathFileAccess, QStringLiteral("Cannot read ") + temp);
    }
    const QStringList lines = platform::textfile::splitLines(*bytes);
    addLog(LogLine::event(client.now(), QStringLiteral("Tavix IM shutdown correctly.")));
    for (const QString &line : lines)
        addLog(line);
    // What reached the disk of a cut entry is kept, marked, rather than dropped: it may be the
    // only record of the message.
    if (endsCutShort(*bytes, lines))
        addLog(LogLine::event(client.now(), QStringLiteral("The entry above was cut short.")));
}

QString FrmMain::runningLogFile()
{
    if (!runningLogKept)
        return logtemp(client);
    // logtemp.txt belongs to the run that could not be carried over: this run's entries go into a
    // closed log of their own, claimed at the first flush under a name no other log has.
    if (keptRunMirror.isEmpty()) {
        const QDateTime now = client.now();
        for (int s = 0; s < 60 && keptRunMirror.isEmpty(); ++s) {
            const QString file = client.path(QStringLiteral("logs/") + LogLine::fileName(now.addSecs(s)));
            bool exists = false;
            if (platform::textfile::createNew(file, QString(), nullptr, &exists) || !exists)
                keptRunMirror = file;
        }
        runningLogEntries.clear();
        runningLogBytes = 0;
    }
    return keptRunMirror;
}

void FrmMain::dropRunningLog()
{
    runningLogEntries.clear();
    runningLogBytes = 0;
    if (runningLogKept) {
        keptRunMirror.clear();
        return;
    }
    QFile::remove(logtemp(client));
}

bool FrmMain::archiveLog(QString *error)
{
    // While this run's entries are mirrored into a closed log of their own, that file is the
    // archive: it is brought up to date and left alone from then on.
    if (runningLogKept) {
        if (!writeRunningLog(client.log->entries(), error))
            return false;
        dropRunningLog();
        return true;
    }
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
    const QString file = runningLogFile();
    const qsizetype had = runningLogEntries.size();
    bool holdsPrefix = had > 0 && entries.size() >= had && QFileInfo(file).size() == runningLogBytes;
    for (qsizetype i = 0; holdsPrefix && i < had; ++i)
        holdsPrefix = entries[i] == runningLogEntries[i];
    if (holdsPrefix && entries.size() == had)
        return true;
    if (holdsPrefix) {
        if (platform::textfile::appendWhole(file, entries.mid(had), error)) {
            runningLogEntries = entries;
            runningLogBytes = QFileInfo(file).size();
            return true;
        }
        // The failed append was cut back: the file still holds the entries it had, whole, and a
        // rewrite would need more room than the append that failed.
        if (QFileInfo(file).size() == runningLogBytes)
            return false;
    }
    runningLogEntries.clear();
    if (!platform::textfile::writeLines(file, entries, error))
        return false;
    runningLogEntries = entries;
    runningLogBytes = QFileInfo(file).size();
    return true;
}

void FrmMain::keepRunningLog()
{
    if (!logCarriedOver)
        return;
    if (const auto failure = tryStep([&] { cleanlog_Click(); }))
        qWarning("At the end: writing the running log failed: %s", qPrintable(failure->text));
}

void FrmMain::cleanlog_Click()
{
    QString error;
    if (client.log->count() - 1 > 300) {
        if (archiveLog(&error)) {
            client.log->clear();
            dropRunningLog();
            return;
        }
        // No room for a whole copy of the log (a nearly full disk): the entries stay in the list,
        // and the running log's file takes the new ones, which needs room for them alone. The
        // next flush tries the archive again.
        qWarning("Archiving the running log failed: %s", qPrintable(error));
    }
    if (!writeRunningLog(client.log->entries(), &error))
        throw ClientError(errnum::PathFileAccess, error);
}
