#pragma once

#include "address_watch.h"
#include "core_state.h"
#include "line_indicators.h"
#include "line_modules.h"
#include "line_queue.h"
#include "main_window_modes.h"
#include "ports.h"
#include "process_port.h"
#include "router_calls.h"
#include "router_library.h"
#include "router_unlock.h"
#include "secondary_windows.h"
#include "tray_icon.h"
#include "window_placement.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace tarvo {

struct CorePorts {
    RouterLibrary &library;
    MainWindowPort &window;
    CancelWindowPort &cancelWindow;
    MessageBoxPort &messages;
    Clock &clock;
    Alarm &alarm;
    TrayPort &tray;
    WindowMessagesPort &windowMessages;
    HelpViewer &help;
    CoreSettings &settings;
    ProcessPort &process;
    LineModules &modules;
    SecondaryWindows &windows;
    LineWorker &worker;
};

// The router a line job works with, fixed when the job starts: a router chosen meanwhile is the
// next job's.
struct LineTarget {
    std::optional<RouterRecord> record;
    int port = 0;
};

inline const QString kApplicationTitle = QStringLiteral("Corvastine操作ﾂｰﾙ");
inline const QString kWarningTitle = QStringLiteral("警告：Tarvo");
inline const QString kConnectionTitle = QStringLiteral("接続情報");

// Start-up, shutdown, the window hook, the line sequences and the main window's commands. Every
// use of the router is a job of the line queue; the sequences are its coroutines. The tray icon,
// the window's display modes and what the window shows of the line are classes of their own.
class BasMain {
  public:
    explicit BasMain(CorePorts ports);

    CoreState state;
    TrayIcon trayIcon;
    MainWindowModes windowModes;
    LineIndicators indicators;

    // Start-up and shutdown. Main queues start-up up to the shown window; StartUp stops short of
    // showing it.
    void Main();
    void StartUp();
    // Start-up reached the shown window (or, for StartUp, its last step).
    bool startedUp() const { return startedUp_; }
    void HookWindow();
    void UnhookWindow();
    std::int32_t WindowHookProc(std::uint32_t window, std::uint32_t message, std::int32_t wParam,
                                std::int32_t lParam);
    void ShutDown();

    // The sequences, each a step of a line job.
    QCoro::Task<int> FindRouters();
    QCoro::Task<> PollStatus(LineTarget target);
    QCoro::Task<> Connect(LineTarget target);
    QCoro::Task<> Disconnect(LineTarget target);
    QCoro::Task<> RefreshMainWindow();
    QCoro::Task<> SearchRouters();
    QCoro::Task<> Rediscover();
    int FindSelectedRouter();
    // The router the settings name becomes the selected one (after the settings changed).
    void TakeConfiguredRouter() { state.SelectedRouter = FindSelectedRouter(); }
    // A dial that tries as often as the settings say (the schedule's and the watch's).
    QCoro::Task<> ConnectRepeating(LineTarget target);
    void KeepCancelWindow();
    // The router the settings name now, as a job takes it when it starts.
    LineTarget target();

    // Commands of the buttons, menus and timers: queued, never refused. Whether a command still
    // applies (its button enabled by the line) is decided when its job starts.
    void CommandConnect(bool singleAttempt, bool withCancelWindow);
    void CommandDisconnect();
    void CommandSearch();
    void CommandRediscover();
    // A poll; one asked for while another waits merges with it. `after` runs once it is done.
    void RequestPoll(std::function<void()> after = {});
    // A job of the schedule's, the watches' or a window's own, queued like a command.
    void RunJob(LineQueue::Job job);
    // Queued unless the job of the same `key` still waits or runs (see LineQueue::commandOnce).
    void RunJobOnce(const std::string &key, LineQueue::Job job);
    LineQueue &line() { return line_; }
    RouterCalls &router() { return router_; }
    RouterUnlock &unlock() { return unlock_; }

    void ShowHelp();
    // The user closed a window: the main window shuts the program down, the cancel window
    // cancels the connect sequence.
    void MainWindowCloseRequested();
    void CancelRequested();

    QString DestinationText() const;

  private:
    CorePorts p_;
    LineQueue line_;
    RouterCalls router_;
    RouterUnlock unlock_;
    bool authNeedShown_ = false;
    AddressWatch addressWatch_{p_.modules};
    bool hooked_ = false;
    bool shutDownStarted_ = false;
    bool startedUp_ = false;

    int port() const;
    bool windowNormal() const;
    QCoro::Task<> startUpJob(bool show);
    QCoro::Task<> connectJob(bool singleAttempt, bool withCancelWindow);
    QCoro::Task<> disconnectJob();
    QCoro::Task<> connectFinish(bool failed, LineTarget target);
    QCoro::Task<ConditionExRecord> readConditionEx(RouterRecord record, int port);
    // The status line and the tray's tip while the configured router waits for credentials.
    void showAuthNeed();
    // The library is missing: the box and the end come from the main loop, not from a job.
    void endForMissingLibrary();
    // The end once the library call in progress has returned (or had all its time).
    void finishShutDown();
    void failedShutDown();
};

} // namespace tarvo
