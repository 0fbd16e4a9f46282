#include "tarvo_service.h"

#include "application_version.h"
#include "bas_main.h"
#include "child_program_launcher.h"
#include "clock_correction.h"
#include "configured_router.h"
#include "connection_log.h"
#include "curl_ftp_transfer.h"
#include "curl_https_get.h"
#include "data_folder_lock.h"
#include "dns_publication.h"
#include "dynamic_router_library.h"
#include "end_windows.h"
#include "headless_ports.h"
#include "ip_publisher.h"
#include "line_status.h"
#include "line_worker_thread.h"
#include "logind_session_end.h"
#include "program_settings_view.h"
#include "qt_alarm.h"
#include "qt_query_timer.h"
#include "registered_programs.h"
#include "rfc2136_method.h"
#include "route_lan_address.h"
#include "schedule.h"
#include "service_log.h"
#include "service_manager.h"
#include "service_modules.h"
#include "service_options.h"
#include "service_settings_effects.h"
#include "settings.h"
#include "settings_refusal_text.h"
#include "settings_view.h"
#include "steady_clock.h"
#include "system_clocks.h"
#include "system_wall_clock.h"
#include "tcp_daytime_connection.h"
#include "upload_picture.h"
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

struct TarvoService::Parts {
    explicit Parts(Options o) : options(std::move(o)) {}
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

    SteadyClock steadyClock;
    WindowMessageBridge windowMessages;
    DynamicRouterLibrary library{libraryFolder.toStdString(), "libQuaystone.so"};
    QtAlarm alarm{steadyClock};
    LineWorkerThread lineWorker{steadyClock};
    HeadlessWindow window;
    HeadlessCancelWindow cancelWindow;
    LoggedMessages messages{log};
    NoTray tray;
    NoHelpViewer help;
    ServiceSettingsEffects effects;
    settings::Settings store{dataFolder.toStdString(),
                             QCoreApplication::applicationDirPath().toStdString(),
                             ApplicationProgramVersion(), effects};
    SettingsView settingsView{store};
    ServiceModules services;
    BasMain core{CorePorts{library, window, cancelWindow, messages, steadyClock, alarm, tray,
                           windowMessages, help, settingsView, services, lineWorker}};

    SystemWallClock systemWallClock;
    WallClock &wallClock = options.wallClock ? *options.wallClock : systemWallClock;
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
    Schedule schedule{Schedule::Ports{core, window, cancelWindow, settingsView, wallClock, services,
                                      sessionEnd, alarm, steadyClock}};
    ConnectionLog connectionLog{core.state, wallClock, services};

    TcpDaytimeConnection daytime;
    QTimer timerWatch3Timer;
    QtQueryTimer timerWatch3{&timerWatch3Timer};
    FallbackClock systemClock{std::make_unique<TimedatedClock>(QDBusConnection::systemBus()),
                              std::make_unique<KernelClock>()};
    ClockCorrection clock{ClockCorrection::Ports{daytime, timerWatch3, wallClock, steadyClock,
                                                 systemClock, settingsView}};

    ChildProgramLauncher launcher;
    QTimer timerStartTimer;
    QtLaunchTimer timerStart{&timerStartTimer};
    ProgramSettingsView programSettings{store};
    RegisteredPrograms programs{RegisteredPrograms::Ports{launcher, timerStart, programSettings}};

    CurlFtpTransfer ftp;
    QTimer timerWatch4Timer;
    QtQueryTimer timerWatch4{&timerWatch4Timer};
    NoClipboard clipboard;
    RouteLanAddress lanAddress;
    IpPublisher publisher{
        IpPublisher::Ports{ftp, timerWatch4, messages, clipboard, lanAddress, window,
                           core.state.Info, store.ConnectionStart, settingsView, services,
                           [this] { PollForUpload(core, publisher.UploadBusy); }}};

    CurlHttpsGet https;
    Rfc2136Method rfc2136;
    DnsPublication dns{DnsPublication::Ports{https, steadyClock, alarm, wallClock, &rfc2136},
                       dataFolder, QCoreApplication::applicationVersion(), store.Dns};
    // The last outcome of publishing the address, after the line in STATUS=.
    QString dnsLine;
    QString lineText;

    QTimer mainTimer;
    QTimer searchTimer;
    QTimer watchdogTimer;
    // Fed only while the line's queue moves on: a running event loop alone proves nothing.
    WatchdogGate watchdog{
        WatchdogGate::Ports{manager, log, steadyClock,
                            [this](std::int64_t nowMs) { return core.line().stalled(nowMs); }}};
    std::unique_ptr<DataFolderLock> lock;
    bool started = false;
    bool routerWasMissing = false;
    QString status;
    // The scheduled end minute ("yyyyMMddHHmm") whose end action was last found not to apply.
    QString endNotAppliedAt;
};

TarvoService::TarvoService(Options options) : parts_(std::make_unique<Parts>(std::move(options))) {
    Parts &p = *parts_;
    p.services.setMainTimer(&p.mainTimer);
    p.services.setDataFolder(p.dataFolder);
    p.services.attach(p.schedule, p.connectionLog, p.clock, p.programs, p.publisher);
    p.services.attachDns(p.dns.publisher());
    p.settingsView.dnsLoaded = [&p] { p.dns.publisher().settingsChanged(p.store.Dns); };
    p.dns.publisher().outcome = [this](const DnsOutcome &o) {
        Parts &q = *parts_;
        q.dnsLine = DnsOutcomeLine(o);
        q.log.write(o.done() ? Priority::Notice : Priority::Warning, q.dnsLine);
        updateStatus();
    };
    p.effects.watchArmed = [&p](settings::WatchTimer t) { p.schedule.ArmCounter(t); };
    p.effects.timeServersFilled = [&p] { p.clock.FillServerList(); };
    p.effects.fileRefused = [&p](const std::string &path, settings::FileRefusal why) {
        p.messages.show(SettingsRefusalText(path, why), kWarningTitle, MessageIcon::Warning);
    };
    p.services.scheduledEnd = [this] { scheduledEnd(); };
    p.daytime.dataArrived = [&p](const QByteArray &received) { p.clock.DataArrival(received); };
    p.clock.report = [&p](const QString &note) { p.log.write(Priority::Notice, OneLine(note)); };
    // The service's user and root alone may decide what runs under the service's name.
    p.launcher.requireTrustedPrograms([&p](const QString &why) {
        p.log.write(Priority::Warning,
                    OneLine(QStringLiteral("登録プログラムを起動しません: ") + why));
    });
    p.window.captionChanged = [this] { updateStatus(); };
    const auto onTimeout = [](QTimer &timer, auto action) {
        QObject::connect(&timer, &QTimer::timeout, &timer, action);
    };
    onTimeout(p.mainTimer, [this] { tick(); });
    onTimeout(p.effects.timer(settings::WatchTimer::Connection),
              [&p] { p.schedule.WatchTick(settings::WatchTimer::Connection); });
    onTimeout(p.effects.timer(settings::WatchTimer::Clock),
              [&p] { p.schedule.WatchTick(settings::WatchTimer::Clock); });
    onTimeout(p.effects.timer(settings::WatchTimer::RouterSearch),
              [&p] { p.schedule.WatchTick(settings::WatchTimer::RouterSearch); });
    onTimeout(p.timerWatch3Timer, [&p] { p.clock.TimerWatch3Tick(); });
    onTimeout(p.timerStartTimer, [&p] { p.programs.LaunchTick(); });
    onTimeout(p.timerWatch4Timer, [&p] { p.publisher.TimerWatch4Tick(); });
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
    p.core.StartUp();
    p.core.RunJob([this]() -> QCoro::Task<> {
        if (parts_->core.startedUp()) startedUp();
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
    Parts &p = *parts_;
    p.schedule.ScheduleTick();
    if (p.core.state.ExitInProgress) return;
    updateStatus();
}

void TarvoService::updateStatus() {
    Parts &p = *parts_;
    const CoreState &st = p.core.state;
    if (st.ExitInProgress) return;
    LineView view;
    view.started = p.started;
    view.linkState = st.LinkState;
    view.connecting = st.ConnectInProgress;
    view.routerAddress = p.settingsView.IP();
    view.routerMissing = p.started && ConfiguredRouterMissing(st, view.routerAddress);
    view.globalAddress = st.Info.GlobalIpText;
    view.uploading = p.publisher.UploadBusy;
    view.authNeeded = p.started && p.core.unlock().NeedsCredentials(st);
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
    if (!ConfiguredRouterMissing(p.core.state, p.settingsView.IP())) return;
    // Behind a long dial the search waits its turn; one search is enough.
    p.core.RunJobOnce("service.search", [this]() -> QCoro::Task<> {
        co_await parts_->core.SearchRouters();
        updateStatus();
    });
}

void TarvoService::takeRouterChoice() {
    // Queued like any command: a dial or hang-up in progress keeps its router, and the new
    // choice is the next job's.
    parts_->core.RunJob([this]() -> QCoro::Task<> {
        BasMain &core = parts_->core;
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
    if (!p.started || p.core.state.ExitInProgress) return;
    p.manager.notify("RELOADING=1");
    if (settingsReadable("")) {
        p.settingsView.loadAll();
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
    const std::optional<EndRequest> request = ChosenEndRequest(p.settingsView);
    if (request && TakesTheMachineDown(*request)) {
        p.sessionEnd.request(*request);
        // As systemd would stop it for the power-off anyway.
        stop();
        return;
    }
    // Ending would only leave the machine without tomorrow's dial. The hang-up job may come
    // again within its minute: one line for each scheduled end.
    const QString minute = p.wallClock.localNow().toString(QStringLiteral("yyyyMMddHHmm"));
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
    if (p.core.state.ExitInProgress) return;
    p.manager.notify("STOPPING=1");
    p.log.write(Priority::Info, QStringLiteral("終了します"));
    p.dns.publisher().stop();
    p.core.ShutDown();
}

bool TarvoService::ended() const {
    return parts_->core.state.ExitInProgress;
}

bool TarvoService::ready() const {
    return parts_->started && !parts_->core.state.ExitInProgress;
}

int TarvoService::exitStatus() const {
    // Start-up found no library and ended the service from the main loop.
    if (parts_->core.state.LibraryMissing) return kExitNotInstalled;
    return exitStatus_;
}

const CoreState &TarvoService::state() const {
    return parts_->core.state;
}

RegisteredPrograms &TarvoService::programs() {
    return parts_->programs;
}

QString TarvoService::statusText() const {
    return parts_->status;
}

} // namespace tarvo::service
