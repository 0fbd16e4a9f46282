/*
 * Drives the line through the router library. Each library request runs as a call of the line
 * queue, and each wait for a completion, a pause or a bound is an until of the queue, checked
 * again whenever the window hook pokes it. PollStatus reads the condition and, for a connected
 * line, the extended condition, then disables the line's commands, enables those that fit and sets
 * LinkState and LineUpFlag. Connect and Disconnect poll after their requests and read the outcome
 * from the line. The Command methods only queue jobs; each job checks the line when it starts.
 */
#include "bas_main.h"
#include "configured_router.h"
#include "connection_texts.h"

#include <memory>

namespace tarvo {

namespace {
constexpr int kNoRouterCondition = 6;
} // namespace

int BasMain::port() const {
    return LeadingNumber(p_.settings.Port());
}

bool BasMain::windowNormal() const {
    return p_.window.windowState() == WindowState::Normal;
}

void BasMain::enable(std::initializer_list<Command> commands, bool enabled) {
    for (Command c : commands)
        p_.window.setEnabled(c, enabled);
}

QString BasMain::DestinationText() const {
    return DestinationName(state.CurrentCondition);
}

// The port is the leading number of the Port setting; record stays empty when the selected index
// is out of range or its entry's address differs from the IP setting.
LineTarget BasMain::target() {
    LineTarget t;
    t.port = port();
    // Without the router the settings name, the line is unknown: no other router is asked.
    if (const RouterRecord *record =
            ConfiguredRouter(state.RouterTable, state.SelectedRouter, p_.settings.IP()))
        t.record = *record;
    return t;
}

QCoro::Task<ConditionExRecord> BasMain::readConditionEx(RouterRecord record, int port) {
    const ConditionExRecord start = state.CurrentCondition;
    const ConditionExRecord ex = co_await ReadConditionEx(record, port, start);
    co_return ex;
}

// The request's lambda holds the shared copy, so the worker writes into memory that outlives the
// awaiting job; fields are filled starting from the values of start.
QCoro::Task<ConditionExRecord> BasMain::ReadConditionEx(RouterRecord record, int port,
                                                        ConditionExRecord start) {
    // The worker writes into memory of its own: a job that stops meanwhile takes its frame along.
    auto ex = std::make_shared<ConditionExRecord>(start);
    auto request =
        line_.call(LibraryCall::GetConditionEx, [library = &p_.library, record, port, ex] {
            return library->GetConditionEx(record, *ex, port);
        });
    co_await request;
    co_return *ex;
}

QCoro::Task<> BasMain::PollStatus(LineTarget t) {
    int condition = kNoRouterCondition;
    if (t.record) {
        auto request2 =
            line_.call(LibraryCall::GetCondition,
                       [library = &p_.library, record = *t.record, port = t.port]() mutable {
                           return library->GetCondition(record, port);
                       });
        condition = co_await request2;
    }
    // A cleared DoneFlag means a request's completion is still due: the poll gives it up to 2000
    // ms before reading on.
    if (!state.DoneFlag) {
        auto wait3 = line_.until([this] { return state.DoneFlag; }, p_.clock.nowMs() + 2000);
        co_await wait3;
    }
    // Read before the switch below: no await inside a switch.
    std::optional<ConditionExRecord> ex;
    if (condition == LINE_CONNECTED) {
        const RouterRecord record = *t.record;
        ex = co_await readConditionEx(record, t.port);
    }

    // Every line command is disabled and LineUpFlag cleared first, so each case enables only what
    // fits its condition; the default case leaves only TrayEnd.
    state.LineUpFlag = false;
    enable({Command::CmdIN, Command::CmdOut, Command::CmdStart, Command::TrayRenzoku,
            Command::TrayConnect, Command::TrayDisconnect, Command::TrayGetIP, Command::TrayIPFTP,
            Command::TrayLocalIPFTP, Command::TrayEnd, Command::IpGetIP},
           false);

    switch (condition) {
    case LINE_OFF:
        TraySetPicture(TRAY_UNKNOWN);
        enable({Command::TrayEnd}, true);
        p_.window.setCaption(QString());
        state.LinkState = LINK_OFF;
        break;
    case LINE_IDLE:
        TraySetPicture(TRAY_IDLE);
        // During a dial an idle line keeps the dial buttons off, so no second dial is asked for
        // while attempts pause.
        if (!state.ConnectInProgress)
            enable({Command::CmdIN, Command::CmdStart, Command::TrayConnect, Command::TrayRenzoku,
                    Command::TrayEnd},
                   true);
        p_.window.setCaption(QString());
        state.LinkState = LINK_IDLE;
        break;
    case LINE_BUSY:
        enable({Command::TrayEnd}, true);
        p_.window.setCaption(QString());
        state.LinkState = LINK_BUSY;
        break;
    case LINE_CONNECTED:
        TraySetPicture(p_.services.uploadBusy() ? TRAY_UPLOADING : TRAY_CONNECTED);
        // CurrentCondition and the connection info change only on a connected line; the other
        // conditions keep the values last read.
        state.CurrentCondition = *ex;
        UpdateConnectionInfo();
        state.LineUpFlag = true;
        enable({Command::CmdOut, Command::TrayDisconnect, Command::TrayEnd, Command::TrayGetIP,
                Command::TrayIPFTP, Command::TrayLocalIPFTP, Command::IpGetIP},
               true);
        p_.window.setCaption(state.Info.GlobalIpText);
        state.LinkState = LINK_CONNECTED;
        break;
    default:
        TraySetPicture(TRAY_UNKNOWN);
        enable({Command::TrayEnd}, true);
        p_.window.setCaption(QString());
        state.LinkState = LINK_UNKNOWN;
        break;
    }
}

// A line already up skips the loop and finishes as a success. Otherwise attempt counts from 0 and
// the loop fails once attempt exceeds count: with a Count of 3, attempts 0 to 3 make four dials. A
// cancel or a missing record also ends it as a failure.
QCoro::Task<> BasMain::Connect(LineTarget t) {
    state.CancelFlag = false;
    enable({Command::MnuOption, Command::CmdIN, Command::CmdOut, Command::CmdStart,
            Command::TrayConnect, Command::TrayDisconnect, Command::TrayRenzoku, Command::TrayEnd},
           false);
    p_.window.setStatusText(DestinationText() + QStringLiteral("   接続中"));
    state.ConnectInProgress = true;
    state.Notify.message = MSG_CONNECT_DONE;
    // The site is switched to the UseNumber setting once, before the first attempt.
    if (t.record) {
        auto request4 =
            line_.call(LibraryCall::ChangeSite, [library = &p_.library, record = *t.record,
                                                 port = t.port, site = p_.settings.UseNumber()] {
                return library->ChangeSite(record, port, site);
            });
        co_await request4;
    }

    const int count = LeadingNumber(p_.settings.Count());
    const auto keep = [this] { KeepCancelWindow(); };
    bool failed = false;
    int attempt = 0;
    while (!state.LineUpFlag) {
        if (count < attempt || state.CancelFlag || !t.record) {
            failed = true;
            break;
        }
        p_.window.setCountText(QStringLiteral("%1/%2").arg(attempt).arg(count));
        // t0 is taken before the request, so the pause below counts from the start of the dial,
        // not from its completion.
        const std::int64_t t0 = p_.clock.nowMs();
        // Cleared before the request, so that no completion can slip past the wait.
        state.DoneFlag = false;
        auto request5 =
            line_.call(LibraryCall::Connect,
                       [library = &p_.library, notify = state.Notify, record = *t.record,
                        port = t.port] { return library->Connect(notify, record, port); });
        const std::int32_t started = co_await request5;
        // A request refused at once posts no completion; waiting for one would never end.
        if (started < 0) state.DoneFlag = true;
        TraySetPicture(TRAY_REQUEST);
        // No time bound: only DoneFlag is checked, so any completion the hook reports ends the
        // wait, as does a cancel.
        auto wait6 =
            line_.until([this] { return state.DoneFlag || state.CancelFlag; }, std::nullopt, keep);
        co_await wait6;
        KeepCancelWindow();
        co_await PollStatus(t);
        if (state.SingleAttempt) {
            // A single attempt that left the line down is a failure, not a connection.
            failed = !state.LineUpFlag;
            break;
        }
        // With STime 5 and t0 at 10000 ms, whole seconds elapsed exceed 5 from 16000 ms, and
        // pauseEnd is 10000 + 6 * 1000 = 16000 too, so the next attempt starts six seconds after
        // this one began unless cancelled first.
        const std::int64_t pauseEnd =
            t0 + (static_cast<std::int64_t>(p_.settings.STime()) + 1) * 1000;
        auto wait7 = line_.until(
            [this, t0] {
                return (p_.clock.nowMs() - t0) / 1000 > p_.settings.STime() || state.CancelFlag;
            },
            pauseEnd, keep);
        co_await wait7;
        ++attempt;
    }
    co_await connectFinish(failed, t);
}

// ConnectInProgress tells the outcomes apart: a failure clears it before its poll, so the success
// branch runs only when failed is false. That poll, with the flag cleared, lets an idle line
// enable the dial buttons again.
QCoro::Task<> BasMain::connectFinish(bool failed, LineTarget t) {
    if (failed) {
        if (windowNormal()) {
            p_.cancelWindow.unload();
            p_.messages.show(QStringLiteral("接続できませんでした。"), kConnectionTitle,
                             MessageIcon::None);
        }
        TraySetPicture(TRAY_FAILED);
        state.ConnectInProgress = false;
        co_await PollStatus(t);
    }
    p_.window.setStatusText(DestinationText());
    enable({Command::CmdKensaku, Command::MnuOption}, true);
    if (state.ConnectInProgress) {
        if (p_.settings.LOG() == 1) p_.services.writeLog(LogKind::Connect);
        if (windowNormal()) {
            p_.cancelWindow.unload();
            UpdateConnectionInfo();
            p_.messages.show(QStringLiteral("接続完了\r\n") + state.Info.ModeText +
                                 QStringLiteral("\r\n") + state.Info.LineText +
                                 QStringLiteral("\r\n") + state.Info.GlobalIpText,
                             kConnectionTitle, MessageIcon::None);
        }
        co_await PollStatus(t);
        // With Start 1 the programs are launched and, with FTP 1, the IP page is uploaded; a
        // TerehoStart or TerehoStartFTP of 1 holds its step back outside flat-rate hours.
        if (p_.settings.Start() == 1) {
            const bool flatRate = p_.services.inFlatRateHours();
            if (p_.settings.TerehoStart() != 1 || flatRate) p_.services.startLaunchSequence(0, 1);
            if (p_.settings.FTP() == 1 && (p_.settings.TerehoStartFTP() != 1 || flatRate))
                p_.services.uploadIpPage(0);
        }
    }
    state.ConnectInProgress = false;
}

// A dial with the main window minimised or maximised shows no cancel window.
void BasMain::KeepCancelWindow() {
    if (windowNormal())
        p_.window.showForm();
    else
        p_.cancelWindow.unload();
}

// The order is request, poll, wait for the completion, clear the router's counter, poll again,
// then log, tell the user and end the programs started with the line.
QCoro::Task<> BasMain::Disconnect(LineTarget t) {
    TraySetPicture(TRAY_REQUEST);
    p_.window.setStatusText(DestinationText() + QStringLiteral("   切断中"));
    state.Notify.message = MSG_DISCONNECT_DONE;
    if (!t.record) {
        // Nothing of ours to hang up; the poll shows the line as unknown. The programs started
        // with the line still go, as after every hang-up.
        co_await PollStatus(t);
        p_.window.setStatusText(DestinationText());
        p_.services.endPrograms();
        co_return;
    }
    // Cleared before the request: a completion that comes during the poll below still ends the
    // wait after it.
    state.DoneFlag = false;
    auto request8 =
        line_.call(LibraryCall::Disconnect,
                   [library = &p_.library, notify = state.Notify, record = *t.record,
                    port = t.port] { return library->Disconnect(notify, record, port); });
    const std::int32_t started = co_await request8;
    // A request refused at once posts no completion; the wait below has no time limit.
    if (started < 0) state.DoneFlag = true;
    co_await PollStatus(t);
    // The counter is cleared only after the completion came, or was forced by a refused request.
    auto wait9 = line_.until([this] { return state.DoneFlag; }, std::nullopt);
    co_await wait9;
    auto request10 = line_.call(LibraryCall::ClearCounter,
                                [library = &p_.library, record = *t.record, port = t.port] {
                                    return library->ClearCounter(record, port);
                                });
    co_await request10;
    co_await PollStatus(t);
    if (p_.settings.LOG() == 1) p_.services.writeLog(LogKind::Disconnect);
    // Only with the main window normal: the box unless StandardEnd is nonzero, the buttons of an
    // idle line set at once, and a refresh of the window.
    if (windowNormal()) {
        if (p_.settings.StandardEnd() == 0)
            p_.messages.show(QStringLiteral("切断しました。"), kConnectionTitle, MessageIcon::None);
        p_.window.setEnabled(Command::CmdIN, true);
        p_.window.setEnabled(Command::CmdOut, false);
        co_await RefreshMainWindow();
    }
    p_.services.endPrograms();
    p_.window.setStatusText(DestinationText());
}

void BasMain::UpdateConnectionInfo() {
    state.Info = MakeConnectionInfo(state.CurrentCondition);
}

// Resets the caption and the attempt text to 0 of Count and shows the IP setting. When that
// setting names a found router, its extended condition is read into CurrentCondition for the
// status line; otherwise the status line is blank. state.SelectedRouter is left as it is.
QCoro::Task<> BasMain::RefreshMainWindow() {
    const int r = FindSelectedRouter();
    p_.window.setCaption(QString());
    p_.window.setCountText(QStringLiteral("  0/") +
                           QString::number(LeadingNumber(p_.settings.Count())));
    const QString ip = p_.settings.IP();
    p_.window.setIpText(ip);
    if (const RouterRecord *record = ConfiguredRouter(state.RouterTable, r, ip)) {
        state.CurrentCondition = co_await readConditionEx(*record, port());
        p_.window.setStatusText(DestinationText());
    } else {
        p_.window.setStatusText(QString());
    }
}

// The 0 for the no-router address picks no router: ConfiguredRouter refuses that address for every
// entry.
int BasMain::FindSelectedRouter() {
    const QString ip = p_.settings.IP();
    if (ip == kNoRouterAddress) return 0;
    for (int i = 0; i < ROUTER_TABLE_SIZE; ++i)
        if (FormatIp(state.RouterTable[static_cast<std::size_t>(i)].address) == ip) return i;
    // Not found: no router at all rather than the first one, which is somebody else's.
    return -1;
}

// SelectedRouter is set before the search as well, so the grid just filled has a valid selection
// while FindRouters waits.
QCoro::Task<> BasMain::SearchRouters() {
    p_.services.fillRouterGrid();
    state.SelectedRouter = FindSelectedRouter();
    co_await Rediscover();
}

QCoro::Task<> BasMain::Rediscover() {
    // Awaited in a statement of its own: GCC 12 frees the task of a co_await in a condition too
    // early.
    const int found = co_await FindRouters();
    if (found == -1) {
        endForMissingLibrary();
        co_return;
    }
    // Routers answer a search in any order, so the index of the chosen one may have moved.
    state.SelectedRouter = FindSelectedRouter();
    co_await PollStatus(target());
}

// Jobs asked for once shutdown has begun are dropped.
void BasMain::RunJob(LineQueue::Job job) {
    if (state.ExitInProgress) return;
    line_.command(std::move(job));
}

void BasMain::RequestPoll(std::function<void()> after) {
    if (state.ExitInProgress) return;
    line_.poll(std::move(after));
}

void BasMain::CommandConnect(bool singleAttempt, bool withCancelWindow) {
    RunJob([this, singleAttempt, withCancelWindow] {
        return connectJob(singleAttempt, withCancelWindow);
    });
}

QCoro::Task<> BasMain::connectJob(bool singleAttempt, bool withCancelWindow) {
    // The buttons and entries that ask for a dial are enabled only on an idle line and while no
    // dial runs: a click that waited behind another job is judged by the line as it is now.
    if (state.LinkState != LINK_IDLE || state.ConnectInProgress) co_return;
    state.SingleAttempt = singleAttempt;
    // The cancel window is placed at the main window's position before the dial starts.
    if (withCancelWindow) {
        const QRect g = p_.window.geometryPixels();
        PlaceWindow(p_.cancelWindow, true, g.x() * 15, g.y() * 15);
    }
    co_await Connect(target());
    // Unloaded after the dial whatever its outcome.
    if (withCancelWindow) p_.cancelWindow.unload();
}

void BasMain::CommandDisconnect() {
    RunJob([this] { return disconnectJob(); });
}

QCoro::Task<> BasMain::disconnectJob() {
    // "切断" is enabled only while the line is connected.
    if (state.LinkState != LINK_CONNECTED) co_return;
    co_await Disconnect(target());
}

void BasMain::CommandSearch() {
    RunJob([this] { return SearchRouters(); });
}

void BasMain::CommandRediscover() {
    RunJob([this] { return Rediscover(); });
}

} // namespace tarvo
