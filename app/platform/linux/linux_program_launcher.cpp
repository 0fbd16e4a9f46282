/*
 * Passes the launcher's close requests for the given process ids to AskX11WindowsToClose.
 */
#include "linux_program_launcher.h"

#include "x11_close_requests.h"

namespace tarvo {

std::set<pid_t> LinuxProgramLauncher::askWindowsToClose(const std::set<pid_t> &pids) {
    return AskX11WindowsToClose(pids);
}

} // namespace tarvo
