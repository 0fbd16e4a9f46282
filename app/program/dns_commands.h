#pragma once

#include "dns_outcome.h"
#include "ports.h"

#include <QString>
#include <functional>

namespace tarvo {

class DnsPublication;
class FrmMain;
struct CoreState;

// What the desktop shows of publishing the address by DNS: each outcome in one short line (the
// status line, the tray's tooltip, the options page), and a failure that stops publishing in one
// box that does not wait for the user, once until publishing works again or the settings change.
class DnsStatus {
  public:
    DnsStatus(MessageBoxPort &messages, std::function<void(const QString &)> showLine)
        : messages_(messages), showLine_(std::move(showLine)) {}

    void outcome(const DnsOutcome &outcome);
    void settingsChanged() { boxShown_ = false; }

  private:
    MessageBoxPort &messages_;
    std::function<void(const QString &)> showLine_;
    bool boxShown_ = false;
};

// "DNSを更新" in the tray menu and the File menu: the address of the up line, or the last one
// seen, published now. Usable while a method is chosen.
void ConnectDnsCommands(FrmMain &window, DnsPublication &dns, const CoreState &state);
// The entries follow the settings.
void ShowDnsCommands(FrmMain &window, const DnsPublication &dns);
// The address the user's "publish now" means: the up line's, else none (the last one seen).
QString AddressToPublishNow(const CoreState &state);

} // namespace tarvo
