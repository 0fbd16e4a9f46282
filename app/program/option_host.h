/*
 * Hands the options dialog the running program: router lookups, credential tries and condition
 * reads are queued as core jobs, warnings go to the message box, and time tests go to the clock
 * correction. DNS hooks and the FTPS and RFC 2136 reasons are filled in after construction.
 */
#pragma once

#include "option_ports.h"
#include "ports.h"
#include "process_port.h"

#include <functional>
#include <optional>

namespace tarvo {

class BasMain;
class ClockCorrection;

// The options dialog's reach into the running program.
class ProgramOptionHost : public options::OptionHost {
  public:
    // Keeps references only, so every one of these must outlive the host; an empty windowIcon
    // gives an empty icon.
    ProgramOptionHost(BasMain &core, MainWindowPort &window, std::function<QIcon()> windowIcon,
                      MessageBoxPort &messages, ClockCorrection &clock, ProcessPort &process);

    QString programFolder() const override;
    QIcon mainWindowIcon() const override;
    void showWarning(const QString &text, const QString &title) override;
    void lookUpSelectedRouter() override;
    // Queues the refresh behind any running job, yet shows the main window at once.
    void dialogClosed() override;
    void startTimeTest(int index) override;
    // nullopt means FTPS can be used.
    std::optional<QString> ftpsUnavailable() const override { return ftpsUnavailable_; }

    // Set where the upload cannot do FTPS.
    void setFtpsUnavailable(std::optional<QString> why) { ftpsUnavailable_ = std::move(why); }
    // Set where the system cannot update the DNS by RFC 2136 (method 1).
    void setRfc2136Unavailable(std::optional<QString> why) { rfc2136Unavailable_ = std::move(why); }
    // With no hook set this does nothing.
    void dnsSettingsStored() override {
        if (dnsStored) dnsStored();
    }
    void startDnsTest() override {
        if (dnsTest) dnsTest();
    }
    // Only method 1 can be reported unavailable; every other method gives nullopt.
    std::optional<QString> dnsMethodUnavailable(int method) const override;
    // The DNS publication, once it exists.
    std::function<void()> dnsStored;
    std::function<void()> dnsTest;

    void readCondition(const RouterRecord &router, int port, const ConditionExRecord &record,
                       std::function<void(const ConditionExRecord &)> done) override;
    // Always returns true; the result reaches done later, and KZV_OK also starts a status poll.
    bool tryCredentials(const QString &address, const QByteArray &user, const QByteArray &password,
                        std::function<void(std::int32_t)> done) override;

  private:
    BasMain &core_;
    MainWindowPort &window_;
    std::function<QIcon()> windowIcon_;
    MessageBoxPort &messages_;
    ClockCorrection &clock_;
    ProcessPort &process_;
    std::optional<QString> ftpsUnavailable_;
    std::optional<QString> rfc2136Unavailable_;
};

} // namespace tarvo
