#include "bas_main.h"

namespace tarvo {

void BasMain::RunJob(LineQueue::Job job) {
    if (state.ExitInProgress) return;
    line_.command(std::move(job));
}

void BasMain::RunJobOnce(const std::string &key, LineQueue::Job job) {
    if (state.ExitInProgress) return;
    line_.commandOnce(key, std::move(job));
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
    if (withCancelWindow) {
        const QRect g = p_.window.geometryPixels();
        PlaceWindow(p_.cancelWindow, true, g.x() * 15, g.y() * 15);
    }
    co_await Connect(target());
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

void BasMain::ShowHelp() {
    const QString path =
        p_.process.programFolder() + state.PathSep + QStringLiteral("help/index.html");
    if (const auto failure = p_.help.open(path))
        p_.messages.show(*failure, kWarningTitle, MessageIcon::Warning);
}

void BasMain::MainWindowCloseRequested() {
    ShutDown();
}

void BasMain::CancelRequested() {
    // Not a job: the dial sees the flag at its next step.
    state.CancelFlag = true;
    line_.poke();
}

} // namespace tarvo
