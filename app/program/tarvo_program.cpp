/*
 * Builds the whole desktop program and wires it together. Parts owns every object in declaration
 * order: the platform ports, the main window and its timers, the process with its data folder, and
 * the LineEngine fed from these. After them come the monitor, About and options windows, which
 * take the engine's store and core. The TarvoProgram constructor then links callbacks between the
 * engine and the windows and starts the main timer. start runs the core's Main, while started,
 * ended and activate read the core's state.
 */
#include "tarvo_program.h"

#include "about_window.h"
#include "application_process.h"
#include "core_dumps.h"
#include "data_folder.h"
#include "desktop_clipboard.h"
#include "dns_commands.h"
#include "form_commands.h"
#include "frm_main.h"
#include "frm_msg.h"
#include "line_engine.h"
#include "menu_settings_effects.h"
#include "message_boxes.h"
#include "native_platform.h"
#include "option_dialog_opener.h"
#include "option_host.h"
#include "program_menu.h"
#include "publish_commands.h"
#include "qt_option_pickers.h"
#include "system_tray.h"
#include "traffic_monitor.h"
#include "tray_pictures.h"
#include "window_message_bridge.h"

#include <QCoreApplication>
#include <QTimer>

namespace tarvo {

// The desktop's own objects around the engine. The secondary windows the core reaches are the
// monitor, About and the options dialog, made after the engine they show; the core reaches them
// only once start-up runs.
struct TarvoProgram::Parts final : SecondaryWindows {
    // Members are built in declaration order, so each initializer may use only the members above
    // it; for example, process reads options, and engine reads process and the window's timers.
    explicit Parts(Options o) : options(std::move(o)) {}
    Options options;

    NativePlatform platform;
    WindowMessageBridge windowMessages;
    FrmMain window;
    FrmMsg cancelWindow{&window};
    MessageBoxes messages;
    SystemTray tray{windowMessages};
    MenuSettingsEffects effects{window};
    DesktopClipboard clipboard;
    // An empty dataFolder means the folder is chosen from the application's directory; otherwise
    // the folder given in Options is used as is.
    ApplicationProcess process{options.dataFolder.isEmpty()
                                   ? ChooseDataFolder(QCoreApplication::applicationDirPath())
                                   : options.dataFolder,
                               *window.timer(MainTimer::Timer)};
    // The engine receives *this as its SecondaryWindows while monitor, about and optionDialog are
    // not yet built, and the wall clock and session end come from Options when set.
    LineEngine engine{LineEngine::Ports{
        window,
        cancelWindow,
        messages,
        tray,
        windowMessages,
        platform.help,
        options.sessionEnd ? *options.sessionEnd : platform.sessionEnd,
        effects,
        platform.ftp,
        platform.https,
        platform.rfc2136(),
        clipboard,
        platform.launcher,
        platform.systemClock,
        *window.timer(MainTimer::Timer),
        *window.timer(MainTimer::TimerWatch),
        *window.timer(MainTimer::TimerWatch2),
        *window.timer(MainTimer::TimerWatch5),
        *window.timer(MainTimer::TimerWatch3),
        *window.timer(MainTimer::TimerStart),
        *window.timer(MainTimer::TimerWatch4),
        *this,
        process,
        QCoreApplication::applicationDirPath(),
        NativePlatform::kLibraryFile,
        options.wallClock,
    }};

    // Each DNS status line is shown in three places: the main window, the tray and the options
    // dialog.
    DnsStatus dnsStatus{messages, [this](const QString &line) {
                            window.setDnsStatusText(line);
                            tray.setStatusLine(line);
                            optionDialog.showDnsOutcome(line);
                        }};
    TrafficMonitor monitor{engine.store, engine.core, window};
    AboutWindow about{AboutWindow::Ports{engine.store, engine.core, window, platform.systemFacts,
                                         platform.sysInfoTool, messages, process, engine.lanAddress,
                                         QString::fromLatin1(NativePlatform::kLibraryFile)}};
    options::QtOptionPickers optionPickers;
    options::StoredMonitorGeometry monitorGeometry{engine.store, &monitor};
    ProgramOptionHost optionHost{engine.core, window,       [this] { return window.windowIcon(); },
                                 messages,    engine.clock, process};
    options::OptionDialogOpener optionDialog{options::OptionDialogOpener::Ports{
        engine.store, engine.core.state, optionHost, optionPickers, monitorGeometry}};

    void clearMonitorShownFlag() override { monitor.ClearShownFlag(); }
    void stopTrafficMonitor() override { monitor.Stop(); }
    // About is unloaded first, then the options dialog.
    void unloadSecondaryForms() override {
        about.Unload();
        optionDialog.unload();
    }
    void fillRouterGrid() override { optionDialog.refillRouterGrid(); }
};

// Default Options are empty and null, so the real data folder, wall clock and session end are
// used.
TarvoProgram::TarvoProgram() : TarvoProgram(Options{}) {}

TarvoProgram::TarvoProgram(Options options) {
    // Core dumps are turned off before any part is built.
    DisableCoreDumps();
    // Parts lives on the heap, so its members keep fixed addresses for the references and the [&p]
    // lambdas captured below.
    parts_ = std::make_unique<Parts>(std::move(options));
    Parts &p = *parts_;
    LineEngine &e = p.engine;
    p.window.setWindowIcon(TrayPicture(99));
    p.windowMessages.attachWindow(p.window);
    p.optionHost.setFtpsUnavailable(NativePlatform::ftpsUnavailable());
    p.optionHost.setRfc2136Unavailable(NativePlatform::rfc2136Unavailable());
    ConnectForms(p.window, p.cancelWindow, e.core);
    // Several handlers connect to the same commandTriggered signal, and each one reacts only to
    // its own commands; this one opens the options dialog from the menu or the tray.
    QObject::connect(&p.window, &FrmMain::commandTriggered, &p.window, [&p](Command c) {
        if (c == Command::MnuOption || c == Command::TrayOption) p.optionDialog.ShowOptions();
    });
    // Clock test replies go to the options dialog's result box; clearing sends an empty string to
    // the same box.
    e.clock.showTestReply = [&p](const QString &reply) { p.optionDialog.showTimeTestReply(reply); };
    e.clock.clearTestReply = [&p] { p.optionDialog.showTimeTestReply(QString()); };
    e.clock.report = [&p](const QString &note) {
        p.messages.show(note, kWarningTitle, MessageIcon::Warning);
    };

    ConnectProgramMenu(p.window, e.programs);
    ConnectPublishCommands(p.window, e.publisher);
    // DNS outcomes pass to dnsStatus, which spreads the resulting line to the window, the tray and
    // the dialog.
    e.dns.publisher().outcome = [&p](const DnsOutcome &o) { p.dnsStatus.outcome(o); };
    ConnectDnsCommands(p.window, e.dns, e.core.state);
    e.dnsSettingsShown = [&p] {
        p.dnsStatus.settingsChanged();
        ShowDnsCommands(p.window, p.engine.dns);
    };
    // When the options dialog stores DNS settings, the engine is told. Its test publishes, at
    // once, the address taken from the core's current state.
    p.optionHost.dnsStored = [&e] { e.dnsSettingsChanged(); };
    p.optionHost.dnsTest = [&e] {
        e.dns.publisher().publishNow(AddressToPublishNow(e.core.state));
    };
    p.effects.monitorGeometry = [&p](const settings::MonitorGeometry &g) {
        p.monitor.setPosition(g);
    };
    p.effects.trafficHistory = [&p](int lastIndex) { p.monitor.recreateHistory(lastIndex); };
    // These three entries are enabled here, and the handler below acts on them.
    for (Command c : {Command::TrayMonitor, Command::TrayAbout, Command::MnuAbout})
        p.window.setCommandAvailable(c, true);
    QObject::connect(&p.window, &FrmMain::commandTriggered, &p.window, [&p](Command c) {
        if (c == Command::TrayMonitor) p.monitor.Toggle();
        if (c == Command::TrayAbout || c == Command::MnuAbout) p.about.Show();
    });
    // The schedule runs from the window's creation; before the settings are loaded it finds
    // AutoStart 0 and does nothing.
    p.window.timer(MainTimer::Timer)->start(1000);
}

TarvoProgram::~TarvoProgram() = default;

void TarvoProgram::start() {
    parts_->engine.core.Main();
}

// Both conditions are needed: once exit begins, started turns false while ended turns true.
bool TarvoProgram::started() const {
    return parts_->engine.core.startedUp() && !parts_->engine.core.state.ExitInProgress;
}

bool TarvoProgram::ended() const {
    return parts_->engine.core.state.ExitInProgress;
}

void TarvoProgram::activate() {
    if (!started()) return;
    // The window is restored to normal mode before it is raised and given focus.
    parts_->engine.core.windowModes.ShowWindowNormal();
    parts_->window.raise();
    parts_->window.activateWindow();
}

} // namespace tarvo
