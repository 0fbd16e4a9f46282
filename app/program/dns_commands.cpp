/*
 * Turns each DNS publishing outcome into a one-line status and at most one warning box, and wires
 * the tray and File menu DNS commands so that they publish the current address at once.
 */
#include "dns_commands.h"

#include "bas_main.h"
#include "dns_publication.h"
#include "frm_main.h"

namespace tarvo {

void DnsStatus::outcome(const DnsOutcome &outcome) {
    const QString line = DnsOutcomeLine(outcome);
    if (showLine_) showLine_(line);
    // A finished outcome re-arms the box, so a later failure that stops publishing shows it again.
    if (outcome.done()) boxShown_ = false;
    // Every outcome reaches the line, but only one that stops publishing, and only while no box
    // has been shown, raises the box.
    if (!outcome.stopsPublishing() || boxShown_) return;
    boxShown_ = true;
    messages_.show(line + QStringLiteral("\r\n設定を確認してください。"), kWarningTitle,
                   MessageIcon::Warning);
}

QString AddressToPublishNow(const CoreState &state) {
    // Empty whenever LineUpFlag is false.
    return state.LineUpFlag ? state.Info.GlobalIpText : QString();
}

void ShowDnsCommands(FrmMain &window, const DnsPublication &dns) {
    for (Command c : {Command::TrayDns, Command::MnuDns})
        window.setCommandAvailable(c, dns.configured());
}

void ConnectDnsCommands(FrmMain &window, DnsPublication &dns, const CoreState &state) {
    ShowDnsCommands(window, dns);
    // The handler keeps dns and state by reference, so both must outlive the window's connection.
    QObject::connect(&window, &FrmMain::commandTriggered, &window, [&dns, &state](Command c) {
        if (c == Command::TrayDns || c == Command::MnuDns)
            dns.publisher().publishNow(AddressToPublishNow(state));
    });
}

} // namespace tarvo
