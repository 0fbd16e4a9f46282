// Drives Tarvo.exe from outside under Wine, as a user would, through window messages and the
// keyboard only (no screen positions): finds its main window, opens the tray menu and the
// options dialog, and presses the close box.
//
//   tarvo_lab_driver main-window SECONDS      prints the main window's handle once it is shown
//   tarvo_lab_driver tray-menu HWND           the tray icon's right click (message 1124)
//   tarvo_lab_driver menu HWND M I            menu M, entry I, by their access keys (Alt+M, I)
//   tarvo_lab_driver escape                   Esc to the window in front
//   tarvo_lab_driver press KEY...             up, down or return to the window in front
//   tarvo_lab_driver close-box HWND           what the close box sends: WM_SYSCOMMAND SC_CLOSE
//   tarvo_lab_driver wait-gone HWND SECONDS   waits until the window no longer exists
//   tarvo_lab_driver shown TITLE SECONDS      waits until Tarvo shows a window of that title
//   tarvo_lab_driver close-others HWND        the close box of every other shown Tarvo window
//   tarvo_lab_driver next-page TITLE          Ctrl+Tab in Tarvo's window of that title
#include <windows.h>

#include <tlhelp32.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

std::set<DWORD> tarvoProcesses() {
    std::set<DWORD> pids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return pids;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (_stricmp(entry.szExeFile, "Tarvo.exe") == 0) pids.insert(entry.th32ProcessID);
    CloseHandle(snapshot);
    return pids;
}

struct Search {
    std::set<DWORD> pids;
    HWND found = nullptr;
};

// The main window: a shown top-level window of Tarvo that nothing owns and that has a minimise
// box (message boxes and the cancel window have none).
BOOL CALLBACK considerWindow(HWND window, LPARAM context) {
    auto *search = reinterpret_cast<Search *>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (search->pids.count(pid) == 0 || !IsWindowVisible(window) ||
        GetWindow(window, GW_OWNER) != nullptr)
        return TRUE;
    if ((GetWindowLongA(window, GWL_STYLE) & WS_MINIMIZEBOX) == 0) return TRUE;
    search->found = window;
    return FALSE;
}

struct Others {
    std::set<DWORD> pids;
    HWND keep;
    int closed = 0;
};

BOOL CALLBACK closeOther(HWND window, LPARAM context) {
    auto *others = reinterpret_cast<Others *>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (others->pids.count(pid) != 0 && window != others->keep && IsWindowVisible(window) &&
        (GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU) != 0) {
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        ++others->closed;
    }
    return TRUE;
}

struct TitleSearch {
    std::set<DWORD> pids;
    const char *title;
    HWND found = nullptr;
};

BOOL CALLBACK considerTitle(HWND window, LPARAM context) {
    auto *search = reinterpret_cast<TitleSearch *>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    if (search->pids.count(pid) != 0 && IsWindowVisible(window) &&
        std::strcmp(title, search->title) == 0)
        search->found = window;
    return search->found == nullptr;
}

HWND parseWindow(const char *text) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoul(text, nullptr, 0)));
}

void key(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
    Sleep(50);
}

void press(WORD vk) {
    key(vk, false);
    key(vk, true);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    const char *command = argv[1];
    if (std::strcmp(command, "main-window") == 0 && argc == 3) {
        const DWORD deadline = GetTickCount() + 1000 * std::strtoul(argv[2], nullptr, 10);
        do {
            Search search;
            search.pids = tarvoProcesses();
            EnumWindows(considerWindow, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                std::printf("%lu\n",
                            static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(search.found)));
                return 0;
            }
            Sleep(200);
        } while (static_cast<LONG>(deadline - GetTickCount()) > 0);
        std::fprintf(stderr, "tarvo_lab_driver: no main window of Tarvo.exe\n");
        return 1;
    }
    if (std::strcmp(command, "tray-menu") == 0 && argc == 3) {
        return PostMessageA(parseWindow(argv[2]), 1124, 1, WM_RBUTTONDOWN) ? 0 : 1;
    }
    if (std::strcmp(command, "menu") == 0 && argc == 5) {
        SetForegroundWindow(parseWindow(argv[2]));
        Sleep(300);
        key(VK_MENU, false);
        press(static_cast<WORD>(std::toupper(static_cast<unsigned char>(argv[3][0]))));
        key(VK_MENU, true);
        Sleep(300);
        press(static_cast<WORD>(std::toupper(static_cast<unsigned char>(argv[4][0]))));
        return 0;
    }
    if (std::strcmp(command, "press") == 0) {
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "up") == 0)
                press(VK_UP);
            else if (std::strcmp(argv[i], "down") == 0)
                press(VK_DOWN);
            else if (std::strcmp(argv[i], "return") == 0)
                press(VK_RETURN);
            else
                return 2;
            Sleep(200);
        }
        return 0;
    }
    if (std::strcmp(command, "escape") == 0) {
        press(VK_ESCAPE);
        return 0;
    }
    if (std::strcmp(command, "close-box") == 0 && argc == 3) {
        return PostMessageA(parseWindow(argv[2]), WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    }
    if (std::strcmp(command, "wait-gone") == 0 && argc == 4) {
        const HWND window = parseWindow(argv[2]);
        const DWORD deadline = GetTickCount() + 1000 * std::strtoul(argv[3], nullptr, 10);
        while (IsWindow(window) && !tarvoProcesses().empty()) {
            if (static_cast<LONG>(deadline - GetTickCount()) <= 0) return 1;
            Sleep(200);
        }
        return 0;
    }
    if (std::strcmp(command, "shown") == 0 && argc == 4) {
        const DWORD deadline = GetTickCount() + 1000 * std::strtoul(argv[3], nullptr, 10);
        do {
            TitleSearch search;
            search.pids = tarvoProcesses();
            search.title = argv[2];
            EnumWindows(considerTitle, reinterpret_cast<LPARAM>(&search));
            if (search.found) return 0;
            Sleep(200);
        } while (static_cast<LONG>(deadline - GetTickCount()) > 0);
        return 1;
    }
    if (std::strcmp(command, "close-others") == 0 && argc == 3) {
        Others others;
        others.pids = tarvoProcesses();
        others.keep = parseWindow(argv[2]);
        EnumWindows(closeOther, reinterpret_cast<LPARAM>(&others));
        std::printf("%d\n", others.closed);
        return 0;
    }
    if (std::strcmp(command, "next-page") == 0 && argc == 3) {
        TitleSearch search;
        search.pids = tarvoProcesses();
        search.title = argv[2];
        EnumWindows(considerTitle, reinterpret_cast<LPARAM>(&search));
        if (!search.found) return 1;
        SetForegroundWindow(search.found);
        Sleep(300);
        key(VK_CONTROL, false);
        press(VK_TAB);
        key(VK_CONTROL, true);
        return 0;
    }
    std::fprintf(stderr, "tarvo_lab_driver: unknown command\n");
    return 2;
}
