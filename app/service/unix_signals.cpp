/*
 * Turns SIGHUP, SIGTERM and SIGINT into Qt signals. The handler only writes the signal number to a
 * non-blocking pipe, and a QSocketNotifier on the read end runs readPending on the event loop.
 * writeEnd is shared by all instances, so the last one constructed receives the bytes.
 */
#include "unix_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tarvo::service {

namespace {
int writeEnd = -1;

extern "C" void onSignal(int number) {
    // write may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGHUP, SIGTERM, SIGINT};
} // namespace

UnixSignals::UnixSignals() {
    // If the pipe cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEnd = fds_[1];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UnixSignals::readPending);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Restarted: a signal must not fail a read of the settings or a socket call.
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

// Handlers go back to default before writeEnd is cleared and the pipe closed.
UnixSignals::~UnixSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
    notifier_.reset();
    writeEnd = -1;
    for (int fd : fds_)
        if (fd >= 0) ::close(fd);
}

void UnixSignals::readPending() {
    unsigned char byte = 0;
    // Drains every pending byte; any number other than SIGHUP is SIGTERM or SIGINT.
    while (::read(fds_[0], &byte, 1) == 1) {
        if (byte == SIGHUP)
            emit hangUp();
        else
            emit terminate();
    }
}

} // namespace tarvo::service
