#include "win32_single_instance.h"

#include <QMetaObject>

#include <windows.h>

namespace tarvo {

namespace {
constexpr wchar_t kWindowClass[] = L"TarvoApplicationTitle";
// Sent by a second start.
constexpr UINT kActivate = WM_APP + 1;

LPCWSTR wide(const QString &text) {
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

LRESULT CALLBACK titleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kActivate) {
        auto *self =
            reinterpret_cast<Win32SingleInstance *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Later, from the event loop: the program's window is shown outside this procedure.
        if (self)
            QMetaObject::invokeMethod(
                self, [self] { emit self->activationRequested(); }, Qt::QueuedConnection);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

Win32SingleInstance::Win32SingleInstance(const QString &title, QObject *parent)
    : QObject(parent), title_(title) {}

Win32SingleInstance::~Win32SingleInstance() {
    if (window_) DestroyWindow(static_cast<HWND>(window_));
    if (mutex_) CloseHandle(mutex_);
}

bool Win32SingleInstance::activateRunning() {
    if (!mutex_) {
        // Names without "Global\" are the logon session's own: other users neither block
        // nor are blocked.
        const QString name = QStringLiteral("Tarvo-") + title_;
        mutex_ = CreateMutexW(nullptr, FALSE, wide(name));
        if (mutex_ && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    const HWND first = FindWindowW(kWindowClass, wide(title_));
    if (!first) {
        // The first is still starting and has no window yet: it runs all the same.
        return mutex_ != nullptr;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(first, &pid);
    // Windows gives the foreground only to the process the user just started, this one.
    AllowSetForegroundWindow(pid);
    PostMessageW(first, kActivate, 0, 0);
    return true;
}

bool Win32SingleInstance::listen() {
    if (window_) return true;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = titleWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass); // fails harmlessly when registered before
    // Hidden and never shown, like the application window of a classic Windows program.
    HWND window = CreateWindowExW(0, kWindowClass, wide(title_), WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return false;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    return true;
}

} // namespace tarvo
