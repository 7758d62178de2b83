/*
 * Turns SIGTERM, SIGHUP and SIGINT into the Qt signal sessionEnding: the handler writes the signal
 * number as one byte into a socket pair, a QSocketNotifier on the other end wakes the event loop,
 * and readSignal emits each byte.
 */
#include "platform/sessionend.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};
constexpr std::array<int, 3> Watched = {SIGTERM, SIGHUP, SIGINT};
struct sigaction previous[Watched.size()];

extern "C" void onSignal(int number)
{
    // Only async-signal-safe work here: one byte down the pipe.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (pipeFds[0] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[0], &byte, 1);
    }
    errno = saved;
}

}  // namespace

SessionEndWatcher::SessionEndWatcher(QObject *parent) : QObject(parent)
{
    // The socket pair is shared by the process, so a second watcher fails here and keeps a null
    // notifier, making its destructor do nothing.
    if (pipeFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeFds) != 0) {
        qWarning("SessionEndWatcher: cannot watch for the session's end");
        return;
    }
    notifier_ = new QSocketNotifier(pipeFds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEndWatcher::readSignal);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < Watched.size(); ++i)
        ::sigaction(Watched[i], &action, &previous[i]);
}

SessionEndWatcher::~SessionEndWatcher()
{
    if (!notifier_)
        return;
    for (size_t i = 0; i < Watched.size(); ++i)
        ::sigaction(Watched[i], &previous[i], nullptr);
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void SessionEndWatcher::readSignal()
{
    unsigned char byte = 0;
    // The socket is non-blocking, so this drains every queued byte and stops when none is left.
    while (::read(pipeFds[1], &byte, 1) == 1)
        emit sessionEnding(int(byte));
}
