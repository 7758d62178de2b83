// Shared by the test drivers: texts as HEX of UTF-8 ("-" when empty), answers on standard output,
// and commands read one a line from standard input as the event loop runs.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <functional>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace driverio {

inline QString hex(const QString &s) { return s.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(s.toUtf8().toHex()); }
inline QString unhex(const QString &s) { return s == QLatin1String("-") ? QString() : QString::fromUtf8(QByteArray::fromHex(s.toLatin1())); }
inline void out(const QString &line) { std::cout << line.toStdString() << std::endl; }

// Hands each line of standard input that is not blank, split at spaces, to `handle` as it comes,
// so the event loop goes on between commands; `ended` runs when the input ends. The reading stops
// when the returned notifier is destroyed.
inline std::unique_ptr<QSocketNotifier> readCommands(std::function<void(const QStringList &)> handle,
                                                     std::function<void()> ended,
                                                     Qt::SplitBehavior split = Qt::SkipEmptyParts)
{
    auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input.get(), &QSocketNotifier::activated, [=] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            ended();
            return;
        }
        pending->append(buf, n);
        qsizetype nl;
        while ((nl = pending->indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending->left(nl)).trimmed();
            pending->remove(0, nl + 1);
            if (!line.isEmpty())
                handle(line.split(QLatin1Char(' '), split));
        }
    });
    return input;
}

}  // namespace driverio
