// The running log: its entries live in the log window's list and are mirrored into
// logs/logtemp.txt after every flush; past 301 entries they move into a closed log file.
//
// A closed log is made by renaming logtemp.txt once it holds the whole list, so that a kill at any
// moment leaves each entry in one file: logtemp.txt (carried over at the next start) or the closed
// log. Entries bound for the closed log of the same second wait in a file named after that log and
// its length before them ("log<yymmddhhnnss>.txt.<length>.appending") while they are appended to
// it; the next start finishes a move that a kill cut short.
#include "common/text.h"
#include "core/frmmain.h"

#include "core/client.h"
#include "core/errors.h"
#include "core/loading.h"
#include "core/logline.h"
#include "core/menuform.h"
#include "core/stepfailure.h"
#include "platform/textappend.h"
#include "platform/textfile.h"
#include "windows/logform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString logtemp(const Client &c) { return c.path(QStringLiteral("logs/logtemp.txt")); }

const QString AppendingSuffix = QStringLiteral(".appending");

QString appendingName(const QString &closed, qint64 length)
{
    return closed + QLatin1Char('.') + QString::number(length) + AppendingSuffix;
}

// Gives the file the name of a closed log of its own, the first free one from now on.
bool toFreeClosedLog(const Client &c, const QString &file, QString *error)
{
    const QDateTime now = c.now();
    for (int s = 0; s < 3600; ++s) {
        bool exists = false;
        if (platform::textfile::renameNew(file, c.path(QStringLiteral("logs/") + LogLine::fileName(now.addSecs(s))),
                                          error, &exists))
            return true;
        if (!exists)
            return false;
    }
    if (error)
        *error = QStringLiteral("No free closed log name for ") + file;
    return false;
}

// Finishes moving the entries of `appending` onto the end of `closed`, which held `length` bytes
// before them, from wherever a kill left it: what reached the log of a cut append is cut off
// and the entries appended whole. Where they cannot be (no room, or the log changed meanwhile)
// the file becomes a closed log of its own. False (the file left as it is) when neither worked.
bool finishAppending(const Client &c, const QString &closed, const QString &appending, qint64 length, QString *error)
{
    const std::optional<QByteArray> entries = platform::textfile::readBytes(appending);
    if (!entries) {
        if (error)
            *error = QStringLiteral("Cannot read ") + appending;
        return false;
    }
    const std::optional<QByteArray> log =
        QFileInfo::exists(closed) ? platform::textfile::readBytes(closed) : std::nullopt;
    bool appended = false;
    if (log && log->size() >= length) {
        const QByteArray reached = log->mid(length);
        appended = reached == *entries ||
                   (entries->startsWith(reached) && (reached.isEmpty() || QFile(closed).resize(length)) &&
                    platform::textfile::appendBytesWhole(closed, *entries));
    }
    if (!appended)
        return toFreeClosedLog(c, appending, error);
    // Left behind, the file is recognised as appended at the next start and removed then.
    if (!QFile::remove(appending))
        qWarning("Cannot remove %s", qPrintable(appending));
    return true;
}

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

// What a file's last line lacks of its line end: nothing when it ends with one (or is empty), LF
// after a lone CR, else CR LF.
QByteArray lineEndLacking(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.endsWith('\n'))
        return QByteArray();
    return bytes.endsWith('\r') ? QByteArray("\n") : QByteArray("\r\n");
}

}  // namespace

void FrmMain::addLog(const QString &entry)
{
    client.log->addEntry(entry);
}

void FrmMain::finishMovesIntoClosedLogs()
{
    const QDir logs(client.path(QStringLiteral("logs")));
    static const QRegularExpression name(QStringLiteral("^(log\\d{12}\\.txt)\\.(\\d+)\\.appending$"));
    for (const QString &file : logs.entryList({QLatin1Char('*') + AppendingSuffix}, QDir::Files)) {
        const QRegularExpressionMatch m = name.match(file);
        if (!m.hasMatch())
            continue;
        QString error;
        if (!finishAppending(client, logs.filePath(m.captured(1)), logs.filePath(file), m.captured(2).toLongLong(),
                             &error))
            qWarning("Start-up: %s", qPrintable(error));
    }
}

void FrmMain::carryOverLog()
{
    finishMovesIntoClosedLogs();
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
    const int before = client.log->count();
    addLog(LogLine::event(client.now(), QStringLiteral("Tavix IM shutdown correctly.")));
    for (const QString &line : lines)
        addLog(line);
    // The file stays as it is and holds the carried-over lines: the next flush adds what it lacks,
    // the entries in front of them (the marker) and this run's behind them, by a whole copy or,
    // where none fits, by appending.
    runningLogEntries = client.log->entries();
    runningLogLacking = before + 1;
    runningLogInOrder = true;
    runningLogBytes = bytes->size();
    runningLogLineEnd = lineEndLacking(*bytes);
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
        forgetRunningLogFile();
    }
    return keptRunMirror;
}

void FrmMain::forgetRunningLogFile()
{
    runningLogEntries.clear();
    runningLogBytes = 0;
    runningLogLacking = 0;
    runningLogInOrder = true;
    runningLogLineEnd.clear();
}

bool FrmMain::archiveLog(QString *error)
{
    LogForm &log = *client.log;
    const QStringList entries = log.entries();
    // While this run's entries are mirrored into a closed log of their own, that file is the
    // archive: it is brought up to date and left alone from then on.
    if (runningLogKept) {
        if (!writeRunningLog(entries, error))
            return false;
        log.clear();
        forgetRunningLogFile();
        keptRunMirror.clear();
        return true;
    }
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // logtemp.txt takes the whole list: what it lacks is appended, or it is written anew.
    if (!writeRunningLog(entries, error))
        return false;
    const QString temp = logtemp(client);
    QString why;
    if (!runningLogInOrder) {
        // A carried-over log took this run's entries behind its own for want of room; a closed log
        // is in list order, so it waits for the room of a copy.
        if (!platform::textfile::writeLines(temp, entries, &why))
            return fail(QStringLiteral("Cannot write ") + temp + QStringLiteral(": ") + why);
        forgetRunningLogFile();
        runningLogEntries = entries;
        runningLogBytes = QFileInfo(temp).size();
    }
    // The closed log is logtemp.txt under its new name.
    const QString closed = client.path(QStringLiteral("logs/") + LogLine::fileName(client.now()));
    bool exists = false;
    if (!platform::textfile::renameNew(temp, closed, &why, &exists)) {
        if (!exists)
            return fail(QStringLiteral("Cannot write ") + closed + QStringLiteral(": ") + why);
        if (!QFileInfo(closed).isFile())
            return fail(QStringLiteral("Cannot write ") + closed + QStringLiteral(": not a file"));
        // A closed log of the same second is never replaced: the entries are appended to it.
        const qint64 length = QFileInfo(closed).size();
        const QString appending = appendingName(closed, length);
        if (!platform::textfile::renameNew(temp, appending, &why))
            return fail(QStringLiteral("Cannot write ") + appending + QStringLiteral(": ") + why);
        if (!finishAppending(client, closed, appending, length, &why)) {
            // Nothing moved: the entries go back to the running log.
            if (!platform::textfile::renameNew(appending, temp))
                qWarning("Cannot rename %s back to %s", qPrintable(appending), qPrintable(temp));
            return fail(why);
        }
    }
    log.clear();
    forgetRunningLogFile();
    return true;
}

bool FrmMain::writeRunningLog(const QStringList &entries, QString *error)
{
    const QString file = runningLogFile();
    const qsizetype had = runningLogEntries.size();
    // The file holds what was last written or carried over (nothing changed it behind the client)
    // and the list still begins with those entries.
    const auto unchanged = [&] { return QFileInfo(file).size() == runningLogBytes; };
    bool known = had > 0 && entries.size() >= had && unchanged();
    for (qsizetype i = 0; known && i < had; ++i)
        known = entries[i] == runningLogEntries[i];
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // The entries the file lacks, in one write behind what it holds.
    QString appendError;
    const auto appendLacking = [&] {
        const QStringList lacking = entries.mid(0, runningLogLacking) + entries.mid(had);
        if (!platform::textfile::appendBytesWhole(file, runningLogLineEnd + platform::textfile::joinLines(lacking),
                                                  &appendError))
            return false;
        runningLogInOrder = runningLogInOrder && runningLogLacking == 0;
        runningLogEntries = entries;
        runningLogLacking = 0;
        runningLogLineEnd.clear();
        runningLogBytes = QFileInfo(file).size();
        return true;
    };

    // The usual case: the file holds the list's first entries in order, the new ones are appended.
    if (known && runningLogLacking == 0 && runningLogInOrder) {
        if (entries.size() == had || appendLacking())
            return true;
        // The failed append was cut back: the file still holds the entries it had, whole, and a
        // whole copy would need more room than the append that failed.
        if (unchanged())
            return fail(appendError);
    }
    // Every entry in the file already, only out of order: it stays so until it is written anew.
    if (known && runningLogLacking == 0 && entries.size() == had)
        return true;
    // A whole copy, in list order, replacing the file atomically.
    QString copyError;
    if (platform::textfile::writeLines(file, entries, &copyError)) {
        forgetRunningLogFile();
        runningLogEntries = entries;
        runningLogBytes = QFileInfo(file).size();
        return true;
    }
    copyError = QStringLiteral("Cannot write ") + file + QStringLiteral(": ") + copyError;
    // No room for a whole copy (a nearly full disk): the file takes what it lacks by appending, as
    // the appended entries need room for themselves alone.
    if (known && unchanged())
        return appendLacking() || fail(appendError);
    forgetRunningLogFile();
    return fail(copyError);
}

bool FrmMain::writeLogOut(QString *error)
{
    if (client.log->count() - 1 > 300) {
        QString archiveError;
        if (archiveLog(&archiveError))
            return true;
        // No room for what the closed log needs (a nearly full disk): the entries stay in the
        // list, and the running log's file takes the new ones, which needs room for them alone.
        // The next flush tries the archive again.
        qWarning("Archiving the running log failed: %s", qPrintable(archiveError));
    }
    return writeRunningLog(client.log->entries(), error);
}

void FrmMain::tellLogFailure(const QString &error)
{
    if (logFailureTold || client.menuform->ended)
        return;
    if (startedHidden() && client.loading->progress() != 15)
        return;
    logFailureTold = true;
    // Inside a window that holds the guard already (the Tools menu's), the box leaves it to that window.
    if (boxopen == 1)
        client.msgBox(common::errorBoxText(errnum::PathFileAccess, error));
    else
        showGeneralError(errnum::PathFileAccess, error);
}

std::optional<QString> FrmMain::keepRunningLog()
{
    if (!logCarriedOver)
        return std::nullopt;
    QString error;
    if (writeLogOut(&error))
        return std::nullopt;
    qWarning("At the end: writing the running log failed: %s", qPrintable(error));
    return error;
}

void FrmMain::cleanlog_Click()
{
    QString error;
    if (writeLogOut(&error))
        logFailureTold = false;
    else
        tellLogFailure(error);
}
