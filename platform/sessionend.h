#pragma once
// Turns the signals by which a desktop session or the system ends a program (SIGTERM, SIGHUP,
// SIGINT) into a Qt signal on the thread that made the watcher, so the program's own end runs
// between two events instead of inside a signal handler.
#include <QObject>

class QSocketNotifier;

class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one watcher at a time. The previous handlers come back with its end.
    explicit SessionEndWatcher(QObject *parent = nullptr);
    ~SessionEndWatcher() override;

signals:
    void sessionEnding(int signalNumber);

private:
    void readSignal();
    QSocketNotifier *notifier_ = nullptr;
};
