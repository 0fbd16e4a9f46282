#include "tarvo_service.h"

#include "bas_main.h"
#include "child_program_launcher.h"
#include "configured_router.h"
#include "curl_ftp_transfer.h"
#include "curl_https_get.h"
#include "data_folder_lock.h"
#include "end_windows.h"
#include "headless_ports.h"
#include "line_engine.h"
#include "line_status.h"
#include "logind_session_end.h"
#include "rfc2136_method.h"
#include "service_log.h"
#include "service_manager.h"
#include "service_options.h"
#include "service_process.h"
#include "service_settings_effects.h"
#include "settings_refusal_text.h"
#include "system_clocks.h"
#include "watchdog_gate.h"
#include "window_message_bridge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace tarvo::service {

namespace {
constexpr int kSearchPeriodMs = 60000;
} // namespace

// The service's own objects around the engine: headless ports in place of the windows, the
// journal, the service manager, its timers and the data folder's lock.
struct TarvoService::Parts {
    Parts(Options o, std::function<void()> scheduledEnd)
        : options(std::move(o)), process(dataFolder, mainTimer, std::move(scheduledEnd)) {}
    Options options;

    ServiceLog ownLog;
    LogSink &log = options.log ? *options.log : ownLog;
    SystemdNotifier ownManager;
    ServiceManager &manager = options.manager ? *options.manager : ownManager;

    const QString settingsFile = QFileInfo(options.settingsFile).absoluteFilePath();
    const QString dataFolder = QFileInfo(settingsFile).absolutePath();
    const QString libraryFolder = options.libraryFolder.isEmpty()
                                      ? QCoreApplication::applicationDirPath()
                                      : options.libraryFolder;

    WindowMessageBridge windowMessages;
    HeadlessWindow window;
    HeadlessCancelWindow cancelWindow;
    LoggedMessages messages{log};
    NoTray tray;
    NoHelpViewer help;
    ServiceSettingsEffects effects;
    // Only made when needed: a test has no system bus to give it.
    std::unique_ptr<LogindSessionEnd> logind;
    SessionEndPort &systemEnd() {
        if (options.sessionEnd) return *options.sessionEnd;
        if (!logind) logind = std::make_unique<LogindSessionEnd>(QDBusConnection::systemBus());
        return *logind;
    }
    class LazySessionEnd : public SessionEndPort {
      public:
        explicit LazySessionEnd(Parts &p) : p_(p) {}
        void request(EndRequest what) override { p_.systemEnd().request(what); }

      private:
        Parts &p_;
    } lazyEnd{*this};
    ServiceSessionEnd sessionEnd{lazyEnd, log};
    FallbackClock systemClock{std::make_unique<TimedatedClock>(QDBusConnection::systemBus()),
                              std::make_unique<KernelClock>()};
    ChildProgramLauncher launcher;
    CurlFtpTransfer ftp;
    CurlHttpsGet https;
    Rfc2136Method rfc2136;
    NoClipboard clipboard;
    QTimer mainTimer;
    QTimer timerWatch3;
    QTimer timerStart;
    QTimer timerWatch4;
    ServiceProcess process;
    NoSecondaryWindows secondaryWindows;
    LineEngine engine{LineEngine::Ports{
        window,
        cancelWindow,
        messages,
        tray,
        windowMessages,
        help,
        sessionEnd,
        effects,
        ftp,
        https,
        &rfc2136,
        clipboard,
        launcher,
        systemClock,
        mainTimer,
        effects.timer(settings::WatchTimer::Connection),
        effects.timer(settings::WatchTimer::Clock),
        effects.timer(settings::WatchTimer::RouterSearch),
        timerWatch3,
        timerStart,
        timerWatch4,
        secondaryWindows,
        process,
        libraryFolder,
        "libQuaystone.so",
        options.wallClock,
    }};

    // The last outcome of publishing the address, after the line in STATUS=.
    QString dnsLine;
    QString lineText;

    QTimer searchTimer;
    QTimer watchdogTimer;
    // Fed only while the line's queue moves on: a running event loop alone proves nothing.
    WatchdogGate watchdog{
        WatchdogGate::Ports{manager, log, engine.events, [this](std::int64_t nowMs) {
                                return engine.core.line().stalled(nowMs);
                            }}};
    std::unique_ptr<DataFolderLock> lock;
    bool started = false;
    bool routerWasMissing = false;
    QString status;
    // The scheduled end minute ("yyyyMMddHHmm") whose end action was last found not to apply.
    QString endNotAppliedAt;
};

TarvoService::TarvoService(Options options)
    : parts_(std::make_unique<Parts>(std::move(options), [this] { scheduledEnd(); })) {
    Parts &p = *parts_;
    LineEngine &e = p.engine;
    e.dns.publisher().outcome = [this](const DnsOutcome &o) {
        Parts &q = *parts_;
        q.dnsLine = DnsOutcomeLine(o);
        q.log.write(o.done() ? Priority::Notice : Priority::Warning, q.dnsLine);
        updateStatus();
    };
    p.effects.fileRefused = [&p](const std::string &path, settings::FileRefusal why) {
        p.messages.show(SettingsRefusalText(path, why), kWarningTitle, MessageIcon::Warning);
    };
    e.clock.report = [&p](const QString &note) { p.log.write(Priority::Notice, OneLine(note)); };
    // The service's user and root alone may decide what runs under the service's name.
    p.launcher.requireTrustedPrograms([&p](const QString &why) {
        p.log.write(Priority::Warning,
                    OneLine(QStringLiteral("登録プログラムを起動しません: ") + why));
    });
    p.window.captionChanged = [this] { updateStatus(); };
    const auto onTimeout = [](QTimer &timer, auto action) {
        QObject::connect(&timer, &QTimer::timeout, &timer, action);
    };
    // After the engine's schedule tick, which was connected first.
    onTimeout(p.mainTimer, [this] { tick(); });
    onTimeout(p.searchTimer, [this] { searchWhileMissing(); });
    onTimeout(p.watchdogTimer, [&p] { p.watchdog.beat(); });
}

TarvoService::~TarvoService() = default;

bool TarvoService::settingsReadable(const char *when) {
    Parts &p = *parts_;
    QFile file(p.settingsFile);
    if (!file.exists()) {
        p.log.write(Priority::Error,
                    QStringLiteral("設定ファイル %1 がありません%2。Tarvo の環境設定で作った "
                                   "InitData.ini をそこに置いてください。")
                        .arg(p.settingsFile, QString::fromLatin1(when)));
        return false;
    }
    if (!QFileInfo(p.settingsFile).isFile() || !file.open(QIODevice::ReadOnly)) {
        p.log.write(Priority::Error,
                    QStringLiteral("設定ファイル %1 を読めません%2: %3")
                        .arg(p.settingsFile, QString::fromLatin1(when),
                             QFileInfo(p.settingsFile).isFile() ? file.errorString()
                                                                : QStringLiteral("not a file")));
        return false;
    }
    return true;
}

int TarvoService::start() {
    Parts &p = *parts_;
    if (QFileInfo(p.dataFolder).isDir()) {
        p.lock = std::make_unique<DataFolderLock>(p.dataFolder, QStringLiteral("tarvod"));
        if (p.lock->heldByOther()) {
            p.log.write(Priority::Error, p.lock->refusalText());
            return exitStatus_ = kExitFailure;
        }
        // A folder the service cannot write holds no lock and no log either; the settings may
        // still be read.
        if (!p.lock->held()) p.log.write(Priority::Warning, p.lock->refusalText());
    }
    if (!settingsReadable("")) return exitStatus_ = kExitNotConfigured;
    p.log.write(Priority::Info,
                QStringLiteral("tarvod %1: 設定 %2、データフォルダ %3")
                    .arg(QCoreApplication::applicationVersion(), p.settingsFile, p.dataFolder));
    updateStatus();
    // The schedule runs from here on; before the settings are loaded it finds AutoStart 0.
    p.mainTimer.start(1000);
    // Start-up is the line's first job, and the next one tells the service manager it is done.
    // A missing library ends start-up from the main loop instead (its absence is logged in the
    // Parts' own words), and a SIGTERM meanwhile leaves the queue empty.
    p.engine.core.StartUp();
    p.engine.core.RunJob([this]() -> QCoro::Task<> {
        if (parts_->engine.core.startedUp()) startedUp();
        co_return;
    });
    return -1;
}

void TarvoService::startedUp() {
    Parts &p = *parts_;
    p.started = true;
    p.searchTimer.start(kSearchPeriodMs);
    updateStatus();
    p.manager.notify("READY=1");
    if (const std::int64_t usec = p.manager.watchdogMicroseconds(); usec > 0)
        p.watchdogTimer.start(static_cast<int>(std::max<std::int64_t>(usec / 2000, 1)));
}

void TarvoService::tick() {
    // The engine's schedule has ticked just before.
    if (parts_->engine.core.state.ExitInProgress) return;
    updateStatus();
}

void TarvoService::updateStatus() {
    Parts &p = *parts_;
    const CoreState &st = p.engine.core.state;
    if (st.ExitInProgress) return;
    LineView view;
    view.started = p.started;
    view.linkState = st.LinkState;
    view.connecting = st.ConnectInProgress;
    view.routerAddress = p.engine.settingsView.IP();
    view.routerMissing = p.started && ConfiguredRouterMissing(st, view.routerAddress);
    view.globalAddress = st.Info.GlobalIpText;
    view.uploading = p.engine.publisher.UploadBusy;
    view.authNeeded = p.started && p.engine.core.unlock().NeedsCredentials(st);
    const QString text = LineStatusText(view);
    const QString status = ServiceStatusText(text, p.dnsLine);
    if (view.routerMissing != p.routerWasMissing) {
        p.routerWasMissing = view.routerMissing;
        if (view.routerMissing)
            p.log.write(Priority::Warning, text);
        else
            p.log.write(Priority::Notice,
                        QStringLiteral("ルーター %1 が見つかりました").arg(view.routerAddress));
    }
    if (status == p.status) return;
    p.status = status;
    if (text != p.lineText) {
        p.lineText = text;
        p.log.write(Priority::Info, QStringLiteral("回線: ") + text);
    }
    p.manager.notify("STATUS=" + status.toUtf8());
}

void TarvoService::searchWhileMissing() {
    Parts &p = *parts_;
    // The router watch searches on its own when it is on; without it the service still must
    // find a router that was off or away at start-up.
    if (p.effects.timer(settings::WatchTimer::RouterSearch).isActive()) return;
    if (!ConfiguredRouterMissing(p.engine.core.state, p.engine.settingsView.IP())) return;
    // Behind a long dial the search waits its turn; one search is enough.
    p.engine.core.RunJobOnce("service.search", [this]() -> QCoro::Task<> {
        co_await parts_->engine.core.SearchRouters();
        updateStatus();
    });
}

void TarvoService::takeRouterChoice() {
    // Queued like any command: a dial or hang-up in progress keeps its router, and the new
    // choice is the next job's.
    parts_->engine.core.RunJob([this]() -> QCoro::Task<> {
        BasMain &core = parts_->engine.core;
        core.TakeConfiguredRouter();
        // Credentials changed by the reload are tried at once.
        co_await core.unlock().Unlock(core.state, core.state.SelectedRouter);
        co_await core.RefreshMainWindow();
        co_await core.PollStatus(core.target());
        updateStatus();
    });
}

void TarvoService::reload() {
    Parts &p = *parts_;
    if (!p.started || p.engine.core.state.ExitInProgress) return;
    p.manager.notify("RELOADING=1");
    if (settingsReadable("")) {
        p.engine.settingsView.loadAll();
        p.log.write(Priority::Notice,
                    QStringLiteral("設定ファイル %1 を読み直しました").arg(p.settingsFile));
        takeRouterChoice();
    } else {
        p.log.write(Priority::Warning, QStringLiteral("前の設定のまま動き続けます"));
    }
    p.manager.notify("READY=1");
}

namespace {
bool TakesTheMachineDown(EndRequest what) {
    return what == EndRequest::PowerOff || what == EndRequest::Shutdown ||
           what == EndRequest::Reboot;
}
} // namespace

void TarvoService::scheduledEnd() {
    Parts &p = *parts_;
    const std::optional<EndRequest> request = ChosenEndRequest(p.engine.settingsView);
    if (request && TakesTheMachineDown(*request)) {
        p.sessionEnd.request(*request);
        // As systemd would stop it for the power-off anyway.
        stop();
        return;
    }
    // Ending would only leave the machine without tomorrow's dial. The hang-up job may come
    // again within its minute: one line for each scheduled end.
    const QString minute = p.engine.wallClock.localNow().toString(QStringLiteral("yyyyMMddHHmm"));
    if (minute == p.endNotAppliedAt) return;
    p.endNotAppliedAt = minute;
    const QString why = request ? QStringLiteral("ログオフ (LOGOFF) するセッションがありません")
                                : QStringLiteral("終了方法 (POWEROFF、REBOOT) が選ばれていません");
    p.log.write(Priority::Notice,
                QStringLiteral("予定の切断後の終了 (End=1) はサービスには当てはまりません: %1。"
                               "動き続け、次の予定の接続を待ちます")
                    .arg(why));
}

void TarvoService::stop() {
    Parts &p = *parts_;
    if (p.engine.core.state.ExitInProgress) return;
    p.manager.notify("STOPPING=1");
    p.log.write(Priority::Info, QStringLiteral("終了します"));
    p.engine.dns.publisher().stop();
    p.engine.core.ShutDown();
}

bool TarvoService::ended() const {
    return parts_->engine.core.state.ExitInProgress;
}

bool TarvoService::ready() const {
    return parts_->started && !parts_->engine.core.state.ExitInProgress;
}

int TarvoService::exitStatus() const {
    // Start-up found no library and ended the service from the main loop.
    if (parts_->engine.core.state.LibraryMissing) return kExitNotInstalled;
    return exitStatus_;
}

const CoreState &TarvoService::state() const {
    return parts_->engine.core.state;
}

RegisteredPrograms &TarvoService::programs() {
    return parts_->engine.programs;
}

QString TarvoService::statusText() const {
    return parts_->status;
}

} // namespace tarvo::service
