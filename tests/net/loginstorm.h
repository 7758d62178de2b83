#pragma once
// A morning login with real clients: N client drivers, one a namespace on one bridge, started one
// after another as fast as they come up; then one of them sends a message to all. Shared by the
// namespace test and the benchmark.
#include "netlab.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>

#include <memory>
#include <vector>

class LoginStorm {
public:
    explicit LoginStorm(int n) : lab(n) {}

    NetLab lab;
    std::vector<std::unique_ptr<ClientDriver>> clients;
    qint64 firstStart = 0, lastStart = 0;   // wall clock, ms

    static QString address(int k) { return QStringLiteral("[PC%1\\USER%1]").arg(k); }
    static QString name(int k) { return QStringLiteral("USER%1").arg(k); }
    static qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

    // Brings every driver up first, then starts the clients back to back; false with the reason.
    bool start(QString *error)
    {
        for (int k = 0; k < lab.hostCount(); ++k)
            clients.push_back(std::make_unique<ClientDriver>(lab, lab.host(k), QStringLiteral("PC%1").arg(k),
                                                             QStringLiteral("user%1").arg(k)));
        for (auto &c : clients)
            if (c->call(QStringLiteral("queue")).isEmpty()) {
                *error = QStringLiteral("a driver did not come up: ") + c->errorOutput();
                return false;
            }
        firstStart = now();
        for (int k = 0; k < int(clients.size()); ++k) {
            const QString answer = clients[size_t(k)]->call(QStringLiteral("start ") + ClientDriver::hex(name(k).toLower()));
            if (answer != QLatin1String("ok")) {
                *error = QStringLiteral("client %1 did not start: %2 %3").arg(k).arg(answer, clients[size_t(k)]->errorOutput());
                return false;
            }
        }
        lastStart = now();
        return true;
    }

    // The addresses missing from client k's users file.
    QStringList missingFromUsersFile(int k) const
    {
        QFile f(QDir(clients[size_t(k)]->folder()).filePath(QStringLiteral("users.txt")));
        const QString text = f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
        QStringList missing;
        for (int j = 0; j < int(clients.size()); ++j)
            if (!text.contains(address(j) + QStringLiteral("=") + name(j) + QStringLiteral("\r\n")))
                missing << address(j);
        return missing;
    }

    // The other users' names that client k does not show.
    QStringList missingFromList(int k) const
    {
        const QStringList users = clients[size_t(k)]->dump(QStringLiteral("users"));
        QStringList missing;
        for (int j = 0; j < int(clients.size()); ++j) {
            const QString shown = QStringLiteral("shown:User%1").arg(j);
            if (j != k && !users.contains(shown))
                missing << shown.mid(6);
        }
        return missing;
    }

    // Client 0 sends `text` to all; answers the send's wall-clock time, or -1.
    qint64 sendToAll(const QString &text)
    {
        ClientDriver &c = *clients[0];
        if (c.call(QStringLiteral("all")) != QLatin1String("ok"))
            return -1;
        const QString answer = c.call(QStringLiteral("timedsend ") + ClientDriver::hex(text));
        return answer.startsWith(QLatin1String("ok ")) ? answer.section(QLatin1Char(' '), 1).toLongLong() : -1;
    }

    // When client k first showed a window after `since` (wall clock), or -1.
    qint64 shownAfter(int k, qint64 since) const
    {
        for (const QString &l : clients[size_t(k)]->rawLines(QStringLiteral("shows")))
            if (l.toLongLong() >= since)
                return l.toLongLong();
        return -1;
    }
};
