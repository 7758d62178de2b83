/*
 * Gives each program its version as three numbers and builds the texts that carry it: the dotted
 * version text, the message a second running copy shows, and the settings file's header line.
 * programVersion picks the numbers, and every text builder goes through Version::text.
 */
#include "common/version.h"

namespace common {

QString Version::text() const
{
    return QString::number(major) + QLatin1Char('.') + QString::number(minor) + QLatin1Char('.')
           + QString::number(revision);
}

Version programVersion(Program program)
{
    // Transfer alone gets 1.5.1. The other three cases break out to the shared 1.5.3 below.
    switch (program) {
    case Program::Transfer:
        return {1, 5, 1};
    case Program::Client:
    case Program::LogViewer:
    case Program::Chat:
        break;
    }
    return {1, 5, 3};
}

QString alreadyRunningMessage(Program program)
{
    const QString version = programVersion(program).text();
    const QString crlf = QStringLiteral("\r\n");
    // Each of the four programs returns inside the switch; the empty text at the end is reached
    // only by a value outside the enum.
    switch (program) {
    case Program::Client:
        return QStringLiteral("Tavix Instant Messaging v") + version + crlf
               + QStringLiteral("     is already running.");
    case Program::Transfer:
        return QStringLiteral("Tavix IM Button Utility ") + version + crlf
               + QStringLiteral("     is already running.");
    case Program::LogViewer:
        return QStringLiteral("Tavix IM Log Viewer v") + version + crlf
               + QStringLiteral("is already running.");
    case Program::Chat:
        return QStringLiteral("Tavix Chat v") + version + crlf
               + QStringLiteral("is already running.");
    }
    return {};
}

QString settingsHeaderLine(const Version &version)
{
    return QStringLiteral("Tavix Instant Messaging v") + version.text();
}

}  // namespace common
