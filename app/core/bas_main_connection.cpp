#include "bas_main.h"
#include "configured_router.h"
#include "connection_texts.h"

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

QString BasMain::DestinationText() const {
    // A locked router's destinations are unknown; what the user needs to know is why.
    if (unlock_.NeedsCredentials(state)) return kAuthNeeded;
    return DestinationName(state.CurrentCondition);
}

void BasMain::showAuthNeed() {
    const bool needed = unlock_.NeedsCredentials(state);
    if (needed)
        p_.window.setStatusText(kAuthNeeded);
    else if (authNeedShown_)
        p_.window.setStatusText(DestinationText());
    authNeedShown_ = needed;
    trayIcon.TraySetTip(needed ? kTrayTip + QStringLiteral(" - ") + kAuthNeeded : kTrayTip);
}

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
    const ConditionExRecord ex = co_await router_.ReadConditionEx(record, port, start);
    co_return ex;
}

QCoro::Task<> BasMain::PollStatus(LineTarget t) {
    int condition = kNoRouterCondition;
    if (t.record) {
        auto conditionRequest = router_.GetCondition(*t.record, t.port);
        condition = co_await conditionRequest;
    }
    if (!state.DoneFlag) {
        auto completionWait =
            line_.until([this] { return state.DoneFlag; }, p_.clock.nowMs() + 2000);
        co_await completionWait;
    }
    // Read before the switch below: no await inside a switch.
    std::optional<ConditionExRecord> ex;
    if (condition == LINE_CONNECTED) {
        const RouterRecord record = *t.record;
        ex = co_await readConditionEx(record, t.port);
    }

    indicators.ShowLine(condition, ex);
    showAuthNeed();
    addressWatch_.lineShown(state);
}

QCoro::Task<> BasMain::Connect(LineTarget t) {
    state.CancelFlag = false;
    indicators.enable({Command::MnuOption, Command::CmdIN, Command::CmdOut, Command::CmdStart,
                       Command::TrayConnect, Command::TrayDisconnect, Command::TrayRenzoku,
                       Command::TrayEnd},
                      false);
    p_.window.setStatusText(DestinationText() + QStringLiteral("   接続中"));
    state.ConnectInProgress = true;
    state.Notify.message = MSG_CONNECT_DONE;
    if (t.record) {
        auto siteChange = router_.ChangeSite(*t.record, t.port, p_.settings.UseNumber());
        co_await siteChange;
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
        const std::int64_t t0 = p_.clock.nowMs();
        // Cleared before the request, so that no completion can slip past the wait.
        state.DoneFlag = false;
        state.ConnectDoneFlag = false;
        auto dialRequest = router_.Connect(state.Notify, *t.record, t.port);
        const std::int32_t started = co_await dialRequest;
        // A request refused at once posts no completion; waiting for one would never end.
        if (started < 0) state.DoneFlag = state.ConnectDoneFlag = true;
        trayIcon.TraySetPicture(kTrayRequest);
        // A completion that never comes ends the wait after the library's own bound; the poll
        // below reads what the line did.
        auto dialCompletion =
            line_.until([this] { return state.ConnectDoneFlag || state.CancelFlag; },
                        p_.clock.nowMs() + kDialCompletionMs + kCompletionMarginMs, keep);
        co_await dialCompletion;
        KeepCancelWindow();
        co_await PollStatus(t);
        if (state.SingleAttempt) {
            // A single attempt that left the line down is a failure, not a connection.
            failed = !state.LineUpFlag;
            break;
        }
        const std::int64_t pauseEnd =
            t0 + (static_cast<std::int64_t>(p_.settings.STime()) + 1) * 1000;
        auto attemptPause = line_.until(
            [this, t0] {
                return (p_.clock.nowMs() - t0) / 1000 > p_.settings.STime() || state.CancelFlag;
            },
            pauseEnd, keep);
        co_await attemptPause;
        ++attempt;
    }
    co_await connectFinish(failed, t);
}

QCoro::Task<> BasMain::ConnectRepeating(LineTarget t) {
    state.SingleAttempt = false;
    co_await Connect(t);
}

QCoro::Task<> BasMain::connectFinish(bool failed, LineTarget t) {
    if (failed) {
        if (windowNormal()) {
            p_.cancelWindow.unload();
            p_.messages.show(QStringLiteral("接続できませんでした。"), kConnectionTitle,
                             MessageIcon::None);
        }
        trayIcon.TraySetPicture(kTrayFailed);
        state.ConnectInProgress = false;
        co_await PollStatus(t);
    }
    p_.window.setStatusText(DestinationText());
    indicators.enable({Command::CmdKensaku, Command::MnuOption}, true);
    if (state.ConnectInProgress) {
        if (p_.settings.LOG() == 1) p_.modules.writeLog(LogKind::Connect);
        if (windowNormal()) {
            p_.cancelWindow.unload();
            indicators.UpdateConnectionInfo();
            p_.messages.show(QStringLiteral("接続完了\r\n") + state.Info.ModeText +
                                 QStringLiteral("\r\n") + state.Info.LineText +
                                 QStringLiteral("\r\n") + state.Info.GlobalIpText,
                             kConnectionTitle, MessageIcon::None);
        }
        co_await PollStatus(t);
        if (p_.settings.Start() == 1) {
            const bool flatRate = p_.modules.inFlatRateHours();
            if (p_.settings.TerehoStart() != 1 || flatRate) p_.modules.startLaunchSequence(0, 1);
            if (p_.settings.FTP() == 1 && (p_.settings.TerehoStartFTP() != 1 || flatRate))
                p_.modules.uploadIpPage(0);
        }
        addressWatch_.connectionCompleted(state);
    }
    state.ConnectInProgress = false;
}

void BasMain::KeepCancelWindow() {
    if (windowNormal())
        p_.window.showForm();
    else
        p_.cancelWindow.unload();
}

QCoro::Task<> BasMain::Disconnect(LineTarget t) {
    trayIcon.TraySetPicture(kTrayRequest);
    p_.window.setStatusText(DestinationText() + QStringLiteral("   切断中"));
    state.Notify.message = MSG_DISCONNECT_DONE;
    if (!t.record) {
        // Nothing of ours to hang up; the poll shows the line as unknown. The programs started
        // with the line still go, as after every hang-up.
        co_await PollStatus(t);
        p_.window.setStatusText(DestinationText());
        p_.modules.endPrograms();
        co_return;
    }
    // Cleared before the request: a completion that comes during the poll below still ends the
    // wait after it.
    state.DoneFlag = false;
    state.DisconnectDoneFlag = false;
    auto hangUpRequest = router_.Disconnect(state.Notify, *t.record, t.port);
    const std::int32_t started = co_await hangUpRequest;
    // A request refused at once posts no completion; waiting for one would never end.
    if (started < 0) state.DoneFlag = state.DisconnectDoneFlag = true;
    co_await PollStatus(t);
    auto hangUpCompletion =
        line_.until([this] { return state.DisconnectDoneFlag; },
                    p_.clock.nowMs() + kHangUpCompletionMs + kCompletionMarginMs);
    co_await hangUpCompletion;
    // The completion never came: read the line again and go on as if it had.
    if (!state.DisconnectDoneFlag) co_await PollStatus(t);
    auto counterClear = router_.ClearCounter(*t.record, t.port);
    co_await counterClear;
    co_await PollStatus(t);
    if (p_.settings.LOG() == 1) p_.modules.writeLog(LogKind::Disconnect);
    if (windowNormal()) {
        if (p_.settings.StandardEnd() == 0)
            p_.messages.show(QStringLiteral("切断しました。"), kConnectionTitle, MessageIcon::None);
        p_.window.setEnabled(Command::CmdIN, true);
        p_.window.setEnabled(Command::CmdOut, false);
        co_await RefreshMainWindow();
    }
    p_.modules.endPrograms();
    p_.window.setStatusText(DestinationText());
}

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

int BasMain::FindSelectedRouter() {
    const QString ip = p_.settings.IP();
    if (ip == kNoRouterAddress) return 0;
    for (int i = 0; i < kRouterTableSize; ++i)
        if (FormatIp(state.RouterTable[static_cast<std::size_t>(i)].address) == ip) return i;
    // Not found: no router at all rather than the first one, which is somebody else's.
    return -1;
}

QCoro::Task<> BasMain::SearchRouters() {
    p_.windows.fillRouterGrid();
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
    co_await unlock_.Unlock(state, state.SelectedRouter);
    co_await PollStatus(target());
}

} // namespace tarvo
