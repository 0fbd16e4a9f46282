/*
 * Brings the program up as a job of the line queue and takes it down again. Start-up points
 * completions at the message window and hooks it, searches for routers through the library, loads
 * the settings, unlocks the configured router, sets the window's mode and polls the line once. The
 * hook turns each posted completion into flags that the waiting sequences read once the queue is
 * poked. Shutdown drops the queued jobs, lets a running library call return within a margin, then
 * cleans up the library and closes every window. Any exception on the way ends in a forced
 * termination.
 */
#include "bas_main.h"
#include "connection_texts.h"

#include <exception>

namespace tarvo {

BasMain::BasMain(CorePorts ports)
    : trayIcon(ports.tray, ports.window, [this] { RequestPoll(); }),
      windowModes(ports.window, trayIcon, [this] { line_.poke(); }),
      indicators(state, ports.window, trayIcon, ports.modules), p_(ports),
      line_(ports.clock, ports.alarm, ports.worker), router_(ports.library, line_),
      unlock_(router_, ports.settings, ports.messages) {
    // The queue runs this for RequestPoll and for merged polls; it calls target() each time, so
    // the router a poll asks is the one the settings name when the poll starts.
    line_.setPollJob([this] { return PollStatus(target()); });
}

void BasMain::Main() {
    line_.command([this] { return startUpJob(true); });
}

void BasMain::StartUp() {
    line_.command([this] { return startUpJob(false); });
}

QCoro::Task<> BasMain::startUpJob(bool show) {
    // Both the message window and the hook must be ready before FindRouters: the search posts
    // MSG_FIND_DONE to this window, and without the hook its wait would only end at the 10000 ms
    // bound.
    state.Notify.window = p_.windowMessages.handle();
    p_.windows.clearMonitorShownFlag();
    p_.process.enableShutdownPrivilege();
    HookWindow();
    const int found = co_await FindRouters();
    if (found == -1) {
        endForMissingLibrary();
        co_return;
    }
    // PathSep is empty when the program folder already ends in '/', so joining a path such as the
    // help file's never doubles the separator.
    state.PathSep =
        p_.process.programFolder().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    p_.settings.loadAll();
    // The index is computed here because state.SelectedRouter is only set further down.
    co_await unlock_.Unlock(state, FindSelectedRouter());
    // Hyouzi 1 minimises, 2 maximises, any other value shows the window normal.
    switch (p_.settings.Hyouzi()) {
    case 1:
        p_.window.setWindowState(WindowState::Minimized);
        break;
    case 2:
        p_.window.setWindowState(WindowState::Maximized);
        break;
    default:
        p_.window.setWindowState(WindowState::Normal);
        break;
    }
    state.LinkState = LINK_OFF;
    co_await RefreshMainWindow();
    state.SelectedRouter = FindSelectedRouter();
    // When the tray icon cannot be added, a retry count of 1 and a 5000 ms icon timer are set.
    if (!trayIcon.TrayAdd(kTrayIdle, kTrayTip)) {
        trayIcon.TrayRetryCount = 1;
        p_.window.setIconTimer(5000);
    }
    co_await PollStatus(target());
    startedUp_ = true;
    // StartUp ends here with startedUp_ already true; only Main places the window, on top when
    // TopDisp1 is nonzero, and minimises it again for Hyouzi 1.
    if (!show) co_return;
    const QRect g = p_.window.geometryPixels();
    PlaceWindow(p_.window, p_.settings.TopDisp1() != 0, g.x() * 15, g.y() * 15);
    if (p_.settings.Hyouzi() == 1) p_.window.setWindowState(WindowState::Minimized);
}

// Returns -1 and marks the library missing when its version cannot be read, whether the call gives
// -1 or throws a std::exception. Otherwise it starts a search for up to kRouterTableSize routers,
// waits at most 10000 ms for its completion and copies the table and count into state. It returns
// 0 even when that wait ran out.
QCoro::Task<int> BasMain::FindRouters() {
    std::int32_t version = -1;
    try {
        auto versionRequest = router_.GetDllVersion();
        version = co_await versionRequest;
    } catch (const std::exception &) {
        version = -1;
    }
    if (version == -1) {
        state.LibraryMissing = true;
        co_return -1;
    }
    state.LibraryVersion = version;
    // The flags are cleared before the request, so a completion posted while it runs still ends
    // the wait.
    state.DoneFlag = false;
    state.FindDoneFlag = false;
    state.Notify.message = MSG_FIND_DONE;
    auto searchRequest = router_.Find(state.Notify, kRouterTableSize);
    co_await searchRequest;
    auto searchCompletion =
        line_.until([this] { return state.FindDoneFlag; }, p_.clock.nowMs() + 10000);
    co_await searchCompletion;
    const FoundRouters found = co_await router_.GetInformation();
    state.RouterTable = found.table;
    state.RouterCount = found.count;
    co_return 0;
}

void BasMain::endForMissingLibrary() {
    // From the main loop: the box waits for its OK, and no line job may wait inside a box.
    p_.alarm.at(p_.clock.nowMs(), [this] {
        p_.messages.showAndWait(QStringLiteral("必要なＤＬＬ(") +
                                    QString::fromStdString(p_.library.fileName()) +
                                    QStringLiteral(")ファイルが見つかりません。"),
                                kWarningTitle, MessageIcon::Stop);
        ShutDown();
    });
}

void BasMain::HookWindow() {
    p_.windowMessages.hook(
        [this](std::uint32_t window, std::uint32_t message, std::int32_t wParam,
               std::int32_t lParam) { return WindowHookProc(window, message, wParam, lParam); });
    hooked_ = true;
}

void BasMain::UnhookWindow() {
    if (!hooked_) return;
    p_.windowMessages.unhook();
    hooked_ = false;
}

// Always returns 0. DoneFlag is shared by all three completions, while the specific flag lets a
// wait tell its own completion from another one; the poke makes the queue check its waits again.
std::int32_t BasMain::WindowHookProc(std::uint32_t /*window*/, std::uint32_t message,
                                     std::int32_t wParam, std::int32_t lParam) {
    switch (message) {
    case MSG_TRAY:
        trayIcon.TrayMouse(wParam, lParam);
        break;
    case MSG_FIND_DONE:
    case MSG_CONNECT_DONE:
    case MSG_DISCONNECT_DONE:
        // Outcomes are read from the line afterwards, so the result code is not needed here.
        state.DoneFlag = true;
        (message == MSG_FIND_DONE      ? state.FindDoneFlag
         : message == MSG_CONNECT_DONE ? state.ConnectDoneFlag
                                       : state.DisconnectDoneFlag) = true;
        line_.poke();
        break;
    default:
        break;
    }
    return 0;
}

void BasMain::ShutDown() {
    // Every exit path comes here, some of them from inside a wait of another exit path.
    if (shutDownStarted_) return;
    shutDownStarted_ = true;
    try {
        state.ExitInProgress = true;
        p_.windows.stopTrafficMonitor();
        p_.modules.endPrograms();
        const QRect g = p_.window.geometryPixels();
        PlaceWindow(p_.cancelWindow, true, g.x() * 15, g.y() * 15);
        UnhookWindow();
        // Queued jobs go; the running one stops at its next await. The library call in
        // progress (if any) is awaited until it returns or has had all the time its own waits can
        // take, while the windows go on painting; the rest of the end follows.
        line_.stop(kLibraryCallMarginMs, [this] { finishShutDown(); });
    } catch (...) {
        failedShutDown();
    }
}

void BasMain::finishShutDown() {
    try {
        // Nothing calls the library after the clean-up.
        if (!state.LibraryMissing) p_.library.Cleanup();
        p_.process.stopMainTimer();
        p_.window.setIconTimer(0);
        // Every flag a wait checks is set, so no wait that is still pending can go on waiting for
        // a completion.
        state.CancelFlag = true;
        state.DoneFlag = true;
        state.FindDoneFlag = state.ConnectDoneFlag = state.DisconnectDoneFlag = true;
        p_.modules.cancelTransfer();
        p_.windows.unloadSecondaryForms();
        p_.cancelWindow.unload();
        trayIcon.TrayDelete();
        p_.window.unload();
        p_.process.quit();
    } catch (...) {
        failedShutDown();
    }
}

// Reached when a step of the end throws: the box waits for its OK, then the process ends without
// the remaining clean-up.
void BasMain::failedShutDown() {
    p_.messages.showAndWait(QStringLiteral("メモリーにゴミが残りました。\r\n強制終了させます。"),
                            kWarningTitle, MessageIcon::Stop);
    p_.process.terminateNow();
}

} // namespace tarvo
