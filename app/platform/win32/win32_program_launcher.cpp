#include "win32_program_launcher.h"

#include <windows.h>

namespace tarvo {

Win32ProgramLauncher::~Win32ProgramLauncher() {
    for (const auto &entry : started_)
        CloseHandle(entry.second);
}

QByteArray Win32ProgramLauncher::commandLine(const QString &path, const QString &options) {
    // Quoted: an unquoted path with a space lets CreateProcess try each shorter prefix as a
    // program of its own ("C:\Program.exe" for "C:\Program Files\...").
    QByteArray line = "\"" + path.toLocal8Bit() + "\" ";
    line += options.toLocal8Bit();
    return line;
}

std::int32_t Win32ProgramLauncher::launch(const QString &path, const QString &options) {
    if (path.isEmpty() || path.contains(QLatin1Char('"'))) return 0;
    QByteArray line = commandLine(path, options);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The default error mode, not ours: Tarvo keeps Windows Error Reporting away from its own
    // memory only, and the programs it starts report their crashes as they would elsewhere.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                        NORMAL_PRIORITY_CLASS | CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr,
                        &startup, &process))
        return 0;
    CloseHandle(process.hThread);
    // A slot started again keeps the old process's handle too: it may still run and be asked.
    auto [at, inserted] = started_.emplace(process.dwProcessId, process.hProcess);
    if (!inserted) {
        CloseHandle(at->second);
        at->second = process.hProcess;
    }
    return static_cast<std::int32_t>(process.dwProcessId);
}

bool Win32ProgramLauncher::isPlainFile(const QString &path) const {
    if (path.isEmpty()) return false;
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.utf16()));
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

namespace {
struct CloseRequest {
    std::set<std::uint32_t> wanted;
    std::set<std::uint32_t> asked;
};

BOOL CALLBACK askWindow(HWND window, LPARAM context) {
    auto *request = reinterpret_cast<CloseRequest *>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (request->wanted.count(pid) != 0) {
        // Posted, not sent: a program that hangs must not hang this one with it.
        PostMessageA(window, WM_CLOSE, 0, 0);
        request->asked.insert(pid);
    }
    // Every window: a program may have several.
    return TRUE;
}
} // namespace

std::set<std::uint32_t> Win32ProgramLauncher::closePrograms(const std::vector<std::int32_t> &pids) {
    CloseRequest request;
    for (std::int32_t pid : pids) {
        const auto it = started_.find(static_cast<std::uint32_t>(pid));
        if (pid == 0 || it == started_.end()) continue;
        if (WaitForSingleObject(it->second, 0) == WAIT_TIMEOUT) {
            request.wanted.insert(it->first);
        } else {
            // Ended: its id is free for others from now on, and never ours again.
            CloseHandle(it->second);
            started_.erase(it);
        }
    }
    if (request.wanted.empty()) return {};
    EnumWindows(askWindow, reinterpret_cast<LPARAM>(&request));
    return request.asked;
}

} // namespace tarvo
