/*
 * Gathers the PC's facts for display, each read from Win32 at the moment read() runs: the Windows
 * version, the processor's registry name or else its count, memory and address-space totals, the
 * screen size and the host name; it also starts the System Information program.
 */
#include "win32_system_facts.h"

#include <QHostInfo>

#include <windows.h>

namespace tarvo {

namespace {
QString processorName() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    char name[256] = {};
    // One byte is held back so that a NUL can always be written after the value, which the
    // registry does not promise to end with one.
    DWORD size = sizeof name - 1;
    DWORD type = 0;
    const LONG status = RegQueryValueExA(key, "ProcessorNameString", nullptr, &type,
                                         reinterpret_cast<BYTE *>(name), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    // size comes back as the bytes stored, terminator included if there was one; clamping it keeps
    // the index inside the buffer.
    name[std::min<DWORD>(size, sizeof name - 1)] = '\0';
    return QString::fromLocal8Bit(name).trimmed();
}
} // namespace

SystemFacts Win32SystemFacts::read() const {
    SystemFacts s;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExA(&version)) {
#pragma GCC diagnostic pop
        s.systemName = QStringLiteral("Windows");
        // Only the low word of the build number is kept, e.g. 5, 1 and 2600 give "5.1.2600".
        s.kernelRelease = QStringLiteral("%1.%2.%3")
                              .arg(version.dwMajorVersion)
                              .arg(version.dwMinorVersion)
                              .arg(version.dwBuildNumber & 0xFFFF);
    }
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    s.cpuModel = processorName();
    // Without the registry name the processor count is shown instead, e.g. four processors give
    // "x86 × 4".
    if (s.cpuModel.isEmpty())
        s.cpuModel = QStringLiteral("x86 × %1").arg(system.dwNumberOfProcessors);

    MEMORYSTATUS memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);
    s.physicalTotal = memory.dwTotalPhys;
    s.physicalAvailable = memory.dwAvailPhys;
    s.addressSpaceTotal = memory.dwTotalVirtual;
    s.addressSpaceAvailable = memory.dwAvailVirtual;

    if (HDC screen = GetDC(nullptr)) {
        s.screenWidth = GetDeviceCaps(screen, HORZRES);
        s.screenHeight = GetDeviceCaps(screen, VERTRES);
        ReleaseDC(nullptr, screen);
    }
    s.hostName = QHostInfo::localHostName();
    return s;
}

bool Win32SystemInfoTool::start() {
    // Found on the system's search path, as the Start menu finds it.
    const HINSTANCE result =
        ShellExecuteA(nullptr, "open", "msinfo32.exe", nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute returns a value above 32 on success and an error code at or below 32 otherwise.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace tarvo
