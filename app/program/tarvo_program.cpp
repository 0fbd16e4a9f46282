#include "tarvo_program.h"

#include "about_window.h"
#include "application_version.h"
#include "bas_main.h"
#include "clock_correction.h"
#include "connection_log.h"
#include "core_dumps.h"
#include "data_folder.h"
#include "desktop_clipboard.h"
#include "dns_commands.h"
#include "dns_publication.h"
#include "dynamic_router_library.h"
#include "form_commands.h"
#include "frm_main.h"
#include "frm_msg.h"
#include "ip_publisher.h"
#include "line_worker_thread.h"
#include "menu_settings_effects.h"
#include "message_boxes.h"
#include "native_platform.h"
#include "option_dialog_opener.h"
#include "option_host.h"
#include "program_menu.h"
#include "program_modules.h"
#include "program_settings_view.h"
#include "publish_commands.h"
#include "qt_alarm.h"
#include "qt_option_pickers.h"
#include "qt_query_timer.h"
#include "registered_programs.h"
#include "route_lan_address.h"
#include "schedule.h"
#include "settings.h"
#include "settings_refusal_text.h"
#include "settings_view.h"
#include "steady_clock.h"
#include "system_tray.h"
#include "system_wall_clock.h"
#include "tcp_daytime_connection.h"
#include "traffic_monitor.h"
#include "tray_pictures.h"
#include "upload_picture.h"
#include "window_message_bridge.h"

#include <QCoreApplication>
#include <QTimer>

namespace tarvo {

struct TarvoProgram::Parts {
    explicit Parts(Options o) : options(std::move(o)) {}
    Options options;

    SteadyClock events;
    NativePlatform platform;
    WindowMessageBridge windowMessages;
    DynamicRouterLibrary library{QCoreApplication::applicationDirPath().toStdString(),
                                 NativePlatform::kLibraryFile};
    QtAlarm alarm{events};
    LineWorkerThread lineWorker{events};
    FrmMain window;
    FrmMsg cancelWindow{&window};
    MessageBoxes messages;
    SystemTray tray{windowMessages};
    MenuSettingsEffects effects{window};
    const QString dataFolder = options.dataFolder.isEmpty()
                                   ? ChooseDataFolder(QCoreApplication::applicationDirPath())
                                   : options.dataFolder;
    settings::Settings store{dataFolder.toStdString(),
                             QCoreApplication::applicationDirPath().toStdString(),
                             ApplicationProgramVersion(), effects};
    SettingsView settingsView{store};
    ProgramModules services;
    BasMain core{CorePorts{library, window, cancelWindow, messages, events, alarm, tray,
                           windowMessages, platform.help, settingsView, services, lineWorker}};

    SystemWallClock systemWallClock;
    WallClock &wallClock = options.wallClock ? *options.wallClock : systemWallClock;
    SessionEndPort &sessionEnd = options.sessionEnd ? *options.sessionEnd : platform.sessionEnd;
    Schedule schedule{Schedule::Ports{core, window, cancelWindow, settingsView, wallClock, services,
                                      sessionEnd, alarm, events}};
    ConnectionLog log{core.state, wallClock, services};
    TcpDaytimeConnection daytime;
    QtQueryTimer timerWatch3{window.timer(MainTimer::TimerWatch3)};
    ClockCorrection clock{ClockCorrection::Ports{daytime, timerWatch3, wallClock, events,
                                                 platform.systemClock, settingsView}};
    QtLaunchTimer timerStart{window.timer(MainTimer::TimerStart)};
    ProgramSettingsView programSettings{store};
    RegisteredPrograms programs{
        RegisteredPrograms::Ports{platform.launcher, timerStart, programSettings}};

    QtQueryTimer timerWatch4{window.timer(MainTimer::TimerWatch4)};
    DesktopClipboard clipboard;
    RouteLanAddress lanAddress;
    IpPublisher publisher{
        IpPublisher::Ports{platform.ftp, timerWatch4, messages, clipboard, lanAddress, window,
                           core.state.Info, store.ConnectionStart, settingsView, services,
                           [this] { PollForUpload(core, publisher.UploadBusy); }}};
    DnsPublication dns{
        DnsPublication::Ports{platform.https, events, alarm, wallClock, platform.rfc2136()},
        dataFolder, QCoreApplication::applicationVersion(), store.Dns};
    DnsStatus dnsStatus{messages, [this](const QString &line) {
                            window.setDnsStatusText(line);
                            tray.setStatusLine(line);
                            optionDialog.showDnsOutcome(line);
                        }};
    TrafficMonitor monitor{store, core, window};
    AboutWindow about{AboutWindow::Ports{store, core, window, platform.systemFacts,
                                         platform.sysInfoTool, messages, services, lanAddress,
                                         QString::fromLatin1(NativePlatform::kLibraryFile)}};
    options::QtOptionPickers optionPickers;
    options::StoredMonitorGeometry monitorGeometry{store, &monitor};
    ProgramOptionHost optionHost{core,     window, [this] { return window.windowIcon(); },
                                 messages, clock,  services};
    options::OptionDialogOpener optionDialog{options::OptionDialogOpener::Ports{
        store, core.state, optionHost, optionPickers, monitorGeometry}};
};

TarvoProgram::TarvoProgram() : TarvoProgram(Options{}) {}

TarvoProgram::TarvoProgram(Options options) {
    DisableCoreDumps();
    parts_ = std::make_unique<Parts>(std::move(options));
    Parts &p = *parts_;
    p.window.setWindowIcon(TrayPicture(99));
    p.windowMessages.attachWindow(p.window);
    p.optionHost.setFtpsUnavailable(NativePlatform::ftpsUnavailable());
    p.optionHost.setRfc2136Unavailable(NativePlatform::rfc2136Unavailable());
    p.services.setMainTimer(p.window.timer(MainTimer::Timer));
    p.services.setDataFolder(p.dataFolder);
    ConnectForms(p.window, p.cancelWindow, p.core);
    QObject::connect(&p.window, &FrmMain::commandTriggered, &p.window, [&p](Command c) {
        if (c == Command::MnuOption || c == Command::TrayOption) p.optionDialog.ShowOptions();
    });
    p.services.routerGridRefill = [&p] { p.optionDialog.refillRouterGrid(); };
    p.services.optionsUnload = [&p] { p.optionDialog.unload(); };
    p.clock.showTestReply = [&p](const QString &reply) { p.optionDialog.showTimeTestReply(reply); };
    p.clock.clearTestReply = [&p] { p.optionDialog.showTimeTestReply(QString()); };
    p.clock.report = [&p](const QString &note) {
        p.messages.show(note, kWarningTitle, MessageIcon::Warning);
    };

    p.services.attach(p.schedule, p.log, p.clock);
    p.services.attachPrograms(p.programs);
    ConnectProgramMenu(p.window, p.programs);
    p.services.attachPublisher(p.publisher);
    ConnectPublishCommands(p.window, p.publisher);
    p.services.attachDns(p.dns.publisher());
    p.dns.publisher().outcome = [&p](const DnsOutcome &o) { p.dnsStatus.outcome(o); };
    ConnectDnsCommands(p.window, p.dns, p.core.state);
    const auto dnsSettings = [&p] {
        p.dns.publisher().settingsChanged(p.store.Dns);
        p.dnsStatus.settingsChanged();
        ShowDnsCommands(p.window, p.dns);
    };
    p.settingsView.dnsLoaded = dnsSettings;
    p.optionHost.dnsStored = dnsSettings;
    p.optionHost.dnsTest = [&p] {
        p.dns.publisher().publishNow(AddressToPublishNow(p.core.state));
    };
    p.services.attachWindows(p.monitor, p.about);
    p.effects.monitorGeometry = [&p](const settings::MonitorGeometry &g) {
        p.monitor.setPosition(g);
    };
    p.effects.trafficHistory = [&p](int lastIndex) { p.monitor.recreateHistory(lastIndex); };
    p.effects.fileRefused = [&p](const std::string &path, settings::FileRefusal why) {
        p.messages.show(SettingsRefusalText(path, why), kWarningTitle, MessageIcon::Warning);
    };
    for (Command c : {Command::TrayMonitor, Command::TrayAbout, Command::MnuAbout})
        p.window.setCommandAvailable(c, true);
    QObject::connect(&p.window, &FrmMain::commandTriggered, &p.window, [&p](Command c) {
        if (c == Command::TrayMonitor) p.monitor.Toggle();
        if (c == Command::TrayAbout || c == Command::MnuAbout) p.about.Show();
    });
    p.effects.watchArmed = [&p](settings::WatchTimer t) { p.schedule.ArmCounter(t); };
    p.effects.timeServersFilled = [&p] { p.clock.FillServerList(); };
    p.daytime.dataArrived = [&p](const QByteArray &received) { p.clock.DataArrival(received); };
    const auto onTick = [&p](MainTimer which, auto action) {
        QObject::connect(p.window.timer(which), &QTimer::timeout, &p.window, action);
    };
    onTick(MainTimer::Timer, [&p] { p.schedule.ScheduleTick(); });
    onTick(MainTimer::TimerWatch, [&p] { p.schedule.WatchTick(settings::WatchTimer::Connection); });
    onTick(MainTimer::TimerWatch2, [&p] { p.schedule.WatchTick(settings::WatchTimer::Clock); });
    onTick(MainTimer::TimerWatch5,
           [&p] { p.schedule.WatchTick(settings::WatchTimer::RouterSearch); });
    onTick(MainTimer::TimerWatch3, [&p] { p.clock.TimerWatch3Tick(); });
    onTick(MainTimer::TimerStart, [&p] { p.programs.LaunchTick(); });
    // The schedule runs from the window's creation; before the settings are loaded it finds
    // AutoStart 0 and does nothing.
    p.window.timer(MainTimer::Timer)->start(1000);
}

TarvoProgram::~TarvoProgram() = default;

void TarvoProgram::start() {
    parts_->core.Main();
}

bool TarvoProgram::started() const {
    return parts_->core.startedUp() && !parts_->core.state.ExitInProgress;
}

bool TarvoProgram::ended() const {
    return parts_->core.state.ExitInProgress;
}

void TarvoProgram::activate() {
    if (!started()) return;
    parts_->core.windowModes.ShowWindowNormal();
    parts_->window.raise();
    parts_->window.activateWindow();
}

} // namespace tarvo
