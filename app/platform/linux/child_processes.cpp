#include "child_processes.h"

#include "start_limits.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tarvo {

namespace {
// What the child does between fork and exec: async-signal-safe calls only, and nothing that
// allocates. On failure it reports errno through `report` (close-on-exec, so a successful exec
// closes it without a word) and ends.
[[noreturn]] void becomeProgram(const char *executable, char *const argv[], int report) {
    // Out of the way of the standard streams, should one of ours have been closed.
    if (report <= 2) {
        const int moved = ::fcntl(report, F_DUPFD_CLOEXEC, 3);
        if (moved >= 0) report = moved;
    }
    // A session of its own: the program outlives us and no terminal hang-up of ours reaches
    // it. Signals start unblocked and at their defaults, whatever we ignore or block.
    ::setsid();
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    bool ok =
        in >= 0 && out >= 0 && ::dup2(in, 0) == 0 && ::dup2(out, 1) == 1 && ::dup2(out, 2) == 2;
    // Every other descriptor closed, the report pipe but until the exec.
    if (ok && report > 3) ok = ::close_range(3, static_cast<unsigned>(report) - 1, 0) == 0;
    if (ok) ok = ::close_range(static_cast<unsigned>(report) + 1, ~0U, 0) == 0;
    // The limits we were started with, not the core-dump limit of 0 we keep for ourselves.
    RestoreStartLimits();
    if (ok) ::execve(executable, argv, environ);
    const int error = errno != 0 ? errno : EINVAL;
    ssize_t written;
    do {
        written = ::write(report, &error, sizeof error);
    } while (written < 0 && errno == EINTR);
    ::_exit(127);
}
} // namespace

ChildProcesses::~ChildProcesses() {
    for (auto &[pid, child] : children_) {
        child.notifier.reset();
        ::close(child.pidfd);
    }
}

pid_t ChildProcesses::spawn(const std::string &executable,
                            const std::vector<std::string> &arguments) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(executable.c_str()));
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    // Not posix_spawn: the child must get back the resource limits we were started with, which
    // posix_spawn cannot set.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return 0;
    const pid_t pid = ::fork();
    if (pid == 0) becomeProgram(executable.c_str(), argv.data(), report[1]);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return 0;
    }
    // A failed exec (missing file, no permission, not a program) is reported before the end.
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got != 0) {
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED);
        return 0;
    }

    // The child is ours and unreaped, so the id still names it even if it has ended already.
    const int pidfd = pidfd_open(pid, 0);
    if (pidfd < 0) {
        // Without a pidfd nothing could tell this child from a later process with its id: it is
        // never signalled, and reaped here if it has already ended.
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG);
        return pid;
    }
    Child &child = children_[pid];
    child.pidfd = pidfd;
    child.notifier = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
    connect(child.notifier.get(), &QSocketNotifier::activated, this, [this, pid] {
        if (reapIfEnded(pid)) emit childEnded(pid);
    });
    return pid;
}

bool ChildProcesses::reapIfEnded(pid_t pid) {
    auto it = children_.find(pid);
    if (it == children_.end()) return true;
    siginfo_t info{};
    const int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG);
    // ECHILD: someone else reaped it; either way it is gone.
    if (r == 0 && info.si_pid == 0) return false;
    // This may run inside the notifier's own signal: it goes once the signal has returned.
    QSocketNotifier *notifier = it->second.notifier.release();
    notifier->setEnabled(false);
    notifier->deleteLater();
    ::close(it->second.pidfd);
    children_.erase(it);
    return true;
}

std::vector<pid_t> ChildProcesses::running(const std::vector<pid_t> &pids) {
    std::vector<pid_t> alive;
    for (pid_t pid : pids)
        if (children_.count(pid) && !reapIfEnded(pid)) alive.push_back(pid);
    return alive;
}

bool ChildProcesses::terminate(pid_t pid) {
    if (!children_.count(pid) || reapIfEnded(pid)) return false;
    return pidfd_send_signal(children_[pid].pidfd, SIGTERM, nullptr, 0) == 0;
}

} // namespace tarvo
