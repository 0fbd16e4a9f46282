#pragma once

#include "child_program_launcher.h"

namespace tarvo {

// Registered programs of the desktop program: their X11 windows are asked to close (window
// close requests) before any SIGTERM.
class LinuxProgramLauncher : public ChildProgramLauncher {
  protected:
    std::set<pid_t> askWindowsToClose(const std::set<pid_t> &pids) override;
};

} // namespace tarvo
