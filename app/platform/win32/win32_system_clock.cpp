/*
 * Sets the PC's local clock from a QDate and QTime: the system-time privilege is enabled in the
 * process token first, the date and time are copied into a SYSTEMTIME, and SetLocalTime is tried
 * only when both are valid; the callback, if given, learns whether the clock was set.
 */
#include "win32_system_clock.h"

#include <windows.h>

namespace tarvo {

namespace {
void enableSystemTimePrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueA(nullptr, "SeSystemtimePrivilege", &privileges.Privileges[0].Luid))
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
}
} // namespace

void Win32LocalClock::setLocal(const QDate &date, const QTime &time, Done done) {
    enableSystemTimePrivilege();
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(date.year());
    t.wMonth = static_cast<WORD>(date.month());
    // Qt counts Monday 1 to Sunday 7, SYSTEMTIME Sunday 0 to Saturday 6: Sunday's 7 % 7 gives 0,
    // Monday stays 1.
    t.wDayOfWeek = static_cast<WORD>(date.dayOfWeek() % 7);
    t.wDay = static_cast<WORD>(date.day());
    t.wHour = static_cast<WORD>(time.hour());
    t.wMinute = static_cast<WORD>(time.minute());
    t.wSecond = static_cast<WORD>(time.second());
    t.wMilliseconds = static_cast<WORD>(time.msec());
    const bool set = date.isValid() && time.isValid() && SetLocalTime(&t) != 0;
    if (done) done(set);
}

} // namespace tarvo
