#include "win32_session_end.h"

#include <windows.h>

namespace tarvo {

unsigned int Win32SessionEnd::exitFlags(EndRequest what) {
    switch (what) {
    case EndRequest::PowerOff:
        return EWX_POWEROFF;
    case EndRequest::LogOff:
        return EWX_LOGOFF;
    case EndRequest::Reboot:
        return EWX_REBOOT;
    case EndRequest::ForceLogOff:
        return EWX_LOGOFF | EWX_FORCE;
    case EndRequest::Shutdown:
        return EWX_SHUTDOWN;
    }
    return EWX_LOGOFF;
}

void Win32SessionEnd::request(EndRequest what) {
    // Only asks: whether Windows obeys is not looked at, the program ends either way.
    ExitWindowsEx(exitFlags(what), 0);
}

void EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    // The token stays open until the process ends, as the privilege is needed until then.
}

} // namespace tarvo

#include "application_process.h"

namespace tarvo {

void ApplicationProcess::enableShutdownPrivilege() {
    EnableShutdownPrivilege();
}

} // namespace tarvo
