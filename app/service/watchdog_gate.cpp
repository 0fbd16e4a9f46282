#include "watchdog_gate.h"

#include "service_log.h"
#include "service_manager.h"

namespace tarvo::service {

QString WatchdogGate::stalledText() {
    return QStringLiteral("回線の処理が止まりました: 実行中の処理が期限を過ぎても終わりません。"
                          "監視への応答 (WATCHDOG=1) をやめ、systemd の再起動を待ちます");
}

void WatchdogGate::beat() {
    if (!p_.stalled(p_.clock.nowMs())) {
        if (starved_) {
            // Late, but it moved: systemd may not have noticed yet.
            starved_ = false;
            p_.log.write(Priority::Notice,
                         QStringLiteral("回線の処理が再び進みました。監視への応答を続けます"));
        }
        p_.manager.notify("WATCHDOG=1");
        return;
    }
    if (!starved_) {
        starved_ = true;
        p_.log.write(Priority::Error, stalledText());
    }
    // Again with every beat: the line's own status may have been sent in between.
    p_.manager.notify("STATUS=" + stalledText().toUtf8());
}

} // namespace tarvo::service
