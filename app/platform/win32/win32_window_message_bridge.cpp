// The main window's own messages on Windows: the library posts its completions to the window's
// real handle, and they are taken out of the window's queue before Qt sees them, as the window
// procedure hook of a classic Windows program would.
#include "window_message_bridge.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include <windows.h>

namespace tarvo {

namespace {
// The messages the program's hook answers: the library's completions of a search, a dial and a
// hang-up, and the tray icon's callback.
bool isProgramMessage(UINT message) {
    return message == 1034 || message == 1054 || message == 1064 || message == 1124;
}
} // namespace

class WindowMessageBridge::NativeFilter : public QAbstractNativeEventFilter {
  public:
    explicit NativeFilter(WindowMessageBridge &bridge) : bridge_(bridge) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override {
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
            return false;
        const MSG *m = static_cast<const MSG *>(message);
        if (bridge_.handle_ == 0 || m->hwnd != handleOf(bridge_.handle_) ||
            !isProgramMessage(m->message))
            return false;
        // Unhooked, the messages go to the window's own procedure, which has no use for them.
        const std::int32_t answer =
            bridge_.proc_
                ? bridge_.proc_(bridge_.handle_, m->message, static_cast<std::uint32_t>(m->wParam),
                                static_cast<std::int32_t>(m->lParam))
                : 0;
        if (result) *result = answer;
        return true;
    }

    static HWND handleOf(std::uint32_t handle) {
        return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
    }

  private:
    WindowMessageBridge &bridge_;
};

WindowMessageBridge::WindowMessageBridge(QObject *parent) : QObject(parent) {}

WindowMessageBridge::~WindowMessageBridge() {
    if (filter_) {
        QCoreApplication::instance()->removeNativeEventFilter(filter_);
        delete filter_;
    }
}

void WindowMessageBridge::attachWindow(QWidget &window) {
    // Creating the native window here, hidden, fixes the handle before the library is given it.
    // Window handles are 32-bit values in a 32-bit program.
    handle_ = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(reinterpret_cast<HWND>(window.winId())));
    if (!filter_) {
        filter_ = new NativeFilter(*this);
        QCoreApplication::instance()->installNativeEventFilter(filter_);
    }
}

void WindowMessageBridge::post(std::uint32_t message, std::int32_t wParam,
                               std::int32_t lParam) const {
    if (handle_ != 0)
        PostMessageA(NativeFilter::handleOf(handle_), message, static_cast<WPARAM>(wParam),
                     static_cast<LPARAM>(lParam));
}

void WindowMessageBridge::receive(void *, std::uint32_t, std::uint32_t, std::int32_t,
                                  std::int32_t) {}

bool WindowMessageBridge::event(QEvent *event) {
    return QObject::event(event);
}

} // namespace tarvo
