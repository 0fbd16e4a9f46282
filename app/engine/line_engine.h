#pragma once

#include "application_version.h"
#include "bas_main.h"
#include "clock_correction.h"
#include "connection_log.h"
#include "dns_publication.h"
#include "dynamic_router_library.h"
#include "engine_settings_effects.h"
#include "ip_publisher.h"
#include "line_modules.h"
#include "line_worker_thread.h"
#include "program_settings_view.h"
#include "qt_alarm.h"
#include "qt_query_timer.h"
#include "registered_programs.h"
#include "route_lan_address.h"
#include "schedule.h"
#include "settings.h"
#include "settings_view.h"
#include "steady_clock.h"
#include "system_wall_clock.h"
#include "tcp_daytime_connection.h"
#include "upload_picture.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QTimer;

namespace tarvo {

class HttpsGet;

// The objects the desktop program and the service share: the line, its library and worker, the
// settings, BasMain and what runs beside it. Built by one constructor from the front end's ports,
// members in the order they need each other, so that every member exists before any line
// sequence runs; the engine itself is the line modules the core reaches, with direct calls.
class LineEngine final : public LineModules {
  public:
    // What a front end brings: its windows (or their headless stand-ins), the system's ports, its
    // timers and its process.
    struct Ports {
        MainWindowPort &window;
        CancelWindowPort &cancelWindow;
        MessageBoxPort &messages;
        TrayPort &tray;
        WindowMessagesPort &windowMessages;
        HelpViewer &help;
        SessionEndPort &sessionEnd;
        // The front end's own part of loading the settings (menus, its watch timers).
        settings::SettingsEffects &effects;
        FtpTransfer &ftp;
        HttpsGet &https;
        // Null where the system cannot update by RFC 2136.
        DnsUpdateMethod *rfc2136;
        ClipboardPort &clipboard;
        ProgramLauncher &launcher;
        SystemClock &systemClock;
        // Timer (the schedule's second), TimerWatch, TimerWatch2 and TimerWatch5 (the minute
        // watches, which the front end's effects start and stop), TimerWatch3 (the clock
        // correction's), TimerStart (the registered programs'), TimerWatch4 (the upload's).
        QTimer &timer;
        QTimer &timerWatch;
        QTimer &timerWatch2;
        QTimer &timerWatch5;
        QTimer &timerWatch3;
        QTimer &timerStart;
        QTimer &timerWatch4;
        SecondaryWindows &secondaryWindows;
        // The program's and the data folder, the host name, the end.
        ProcessPort &process;
        // The router library: its folder and file name.
        QString libraryFolder;
        std::string libraryFile;
        // The PC's calendar clock; null: the system's.
        WallClock *wallClock = nullptr;
    };

    explicit LineEngine(Ports ports);
    ~LineEngine() override;
    LineEngine(const LineEngine &) = delete;
    LineEngine &operator=(const LineEngine &) = delete;

    const Ports ports;
    SteadyClock events;
    // depends-on: events
    DynamicRouterLibrary library{ports.libraryFolder.toStdString(), ports.libraryFile};
    QtAlarm alarm{events};
    LineWorkerThread lineWorker{events};
    SystemWallClock systemWallClock;
    WallClock &wallClock = ports.wallClock ? *ports.wallClock : systemWallClock;
    // depends-on: schedule and clock, reached only when the settings load (start-up).
    EngineSettingsEffects effects{ports.effects, *this};
    settings::Settings store{ports.process.dataFolder().toStdString(),
                             ports.process.programFolder().toStdString(),
                             ApplicationProgramVersion(), effects};
    SettingsView settingsView{store};
    ProgramSettingsView programSettings{store};
    // depends-on: library, alarm, lineWorker, settingsView; the line modules (this engine) are
    // reached only by line sequences, which start once the engine is built.
    BasMain core{CorePorts{library, ports.window, ports.cancelWindow, ports.messages, events, alarm,
                           ports.tray, ports.windowMessages, ports.help, settingsView,
                           ports.process, *this, ports.secondaryWindows, lineWorker}};
    Schedule schedule{Schedule::Ports{core, ports.window, ports.cancelWindow, settingsView,
                                      wallClock, ports.process, *this, ports.sessionEnd, alarm,
                                      events}};
    ConnectionLog log{core.state, wallClock, ports.process};
    TcpDaytimeConnection daytime;
    QtQueryTimer timerWatch3{&ports.timerWatch3};
    // depends-on: daytime, timerWatch3, wallClock, settingsView
    ClockCorrection clock{ClockCorrection::Ports{daytime, timerWatch3, wallClock, events,
                                                 ports.systemClock, settingsView}};
    QtLaunchTimer timerStart{&ports.timerStart};
    RegisteredPrograms programs{
        RegisteredPrograms::Ports{ports.launcher, timerStart, programSettings}};
    QtQueryTimer timerWatch4{&ports.timerWatch4};
    RouteLanAddress lanAddress;
    // depends-on: core (its state and line poll), store, timerWatch4, lanAddress
    IpPublisher publisher{
        IpPublisher::Ports{ports.ftp, timerWatch4, ports.messages, ports.clipboard, lanAddress,
                           ports.window, core.state.Info, store.ConnectionStart, settingsView,
                           ports.process, [this] { PollForUpload(core, publisher.UploadBusy); }}};
    DnsPublication dns{DnsPublication::Ports{ports.https, events, alarm, wallClock, ports.rfc2136},
                       ports.process.dataFolder(), QCoreApplication::applicationVersion(),
                       store.Dns};

    // After the [DNS] settings were loaded or stored: the publication follows them, then the
    // front end shows them (dnsSettingsShown).
    void dnsSettingsChanged();
    std::function<void()> dnsSettingsShown;

    // The line modules.
    void writeLog(LogKind kind) override { log.WriteLog(kind); }
    bool inFlatRateHours() override { return schedule.InFlatRateHours(); }
    void startLaunchSequence(int /*index*/, int periodMs) override {
        programs.StartLaunchSequence(periodMs);
    }
    void endPrograms() override { programs.EndPrograms(); }
    void uploadIpPage(int which) override { publisher.UploadIpPage(which); }
    bool uploadBusy() const override { return publisher.UploadBusy; }
    void cancelTransfer() override { publisher.CancelTransfer(); }
    void correctClock(int index) override { clock.CorrectClock(index); }
    void publishConnected(const QString &address) override {
        dns.publisher().connectionCompleted(address);
    }
    void publishAddressChanged(const QString &address) override {
        dns.publisher().addressSeen(address, true);
    }
    void publishLineDown() override { dns.publisher().lineDown(); }

  private:
    // The timers' connections end with the engine, before the front end's timers do.
    QObject ticks_;
};

} // namespace tarvo
