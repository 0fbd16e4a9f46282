#pragma once

#include "child_processes.h"
#include "program_ports.h"
#include "qt_query_timer.h"

#include <functional>
#include <set>

namespace tarvo {

// Registered programs on Linux: started without a shell, closed only while they are children of
// ours that still run, politely, never killed. Without a desktop there are no windows to ask:
// every program still running gets SIGTERM, as at the end of a session.
class ChildProgramLauncher : public ProgramLauncher {
  public:
    // What one close request did.
    struct CloseReport {
        std::set<pid_t> windowsAsked; // got a close request on their windows
        std::set<pid_t> terminated;   // showed no window: got SIGTERM
    };

    std::int32_t launch(const QString &path, const QString &options) override;
    bool isPlainFile(const QString &path) const override;
    void askToClose(const std::vector<std::int32_t> &pids) override { closePrograms(pids); }

    CloseReport closePrograms(const std::vector<std::int32_t> &pids);
    ChildProcesses &children() { return children_; }

    // For a process with rights of its own: a program others could change is not started, and
    // `refused` is told why (UntrustedProgramReason).
    void requireTrustedPrograms(std::function<void(const QString &why)> refused) {
        refused_ = std::move(refused);
    }

  protected:
    // Asks the windows of `pids` to close; returns the processes that had a window asked.
    virtual std::set<pid_t> askWindowsToClose(const std::set<pid_t> & /*pids*/) { return {}; }

  private:
    ChildProcesses children_;
    std::function<void(const QString &)> refused_;
};

} // namespace tarvo
