#include "option_host.h"

#include "bas_main.h"
#include "clock_correction.h"

namespace tarvo {

ProgramOptionHost::ProgramOptionHost(BasMain &core, MainWindowPort &window,
                                     std::function<QIcon()> windowIcon, MessageBoxPort &messages,
                                     ClockCorrection &clock, ProcessPort &process)
    : core_(core), window_(window), windowIcon_(std::move(windowIcon)), messages_(messages),
      clock_(clock), process_(process) {}

QString ProgramOptionHost::programFolder() const {
    return process_.programFolder();
}

QIcon ProgramOptionHost::mainWindowIcon() const {
    return windowIcon_ ? windowIcon_() : QIcon();
}

void ProgramOptionHost::showWarning(const QString &text, const QString &title) {
    messages_.show(text, title, MessageIcon::Stop);
}

void ProgramOptionHost::lookUpSelectedRouter() {
    core_.RunJob([this]() -> QCoro::Task<> {
        core_.TakeConfiguredRouter();
        co_await core_.unlock().Unlock(core_.state, core_.state.SelectedRouter);
        co_await core_.PollStatus(core_.target());
    });
}

void ProgramOptionHost::dialogClosed() {
    // Queued like any command: a dial or hang-up in progress keeps its router, and the new choice
    // is the next job's.
    core_.RunJob([this]() -> QCoro::Task<> {
        core_.TakeConfiguredRouter();
        co_await core_.unlock().Unlock(core_.state, core_.state.SelectedRouter);
        co_await core_.RefreshMainWindow();
        co_await core_.PollStatus(core_.target());
    });
    window_.showForm();
}

void ProgramOptionHost::readCondition(const RouterRecord &router, int port,
                                      const ConditionExRecord &record,
                                      std::function<void(const ConditionExRecord &)> done) {
    // A job like any other: never under a dial, and never on the user-interface thread.
    core_.RunJob([this, router, port, record, done = std::move(done)]() -> QCoro::Task<> {
        const ConditionExRecord ex = co_await core_.router().ReadConditionEx(router, port, record);
        done(ex);
    });
}

bool ProgramOptionHost::tryCredentials(const QString &address, const QByteArray &user,
                                       const QByteArray &password,
                                       std::function<void(std::int32_t)> done) {
    // On the line like every request; the router is the configured one when the job starts, or
    // nothing is sent.
    core_.RunJob([this, address, user, password, done = std::move(done)]() -> QCoro::Task<> {
        core_.TakeConfiguredRouter();
        const std::int32_t result = co_await core_.unlock().TryCredentials(
            core_.state, core_.state.SelectedRouter, address, user, password);
        done(result);
        if (result == KZV_OK) co_await core_.PollStatus(core_.target());
    });
    return true;
}

std::optional<QString> ProgramOptionHost::dnsMethodUnavailable(int method) const {
    return method == 1 ? rfc2136Unavailable_ : std::nullopt;
}

void ProgramOptionHost::startTimeTest(int index) {
    clock_.StartTest(index);
}

} // namespace tarvo
