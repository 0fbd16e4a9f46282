/*
 * Keeps the invisible main window's caption and turns end requests into power actions by the
 * system, or into log lines where no session can act.
 */
#include "headless_ports.h"

namespace tarvo::service {

void HeadlessWindow::setCaption(const QString &text) {
    // A caption equal to the current one is dropped, so captionChanged fires only on a real
    // change.
    if (text == caption_) return;
    caption_ = text;
    if (captionChanged) captionChanged();
}

void ServiceSessionEnd::request(EndRequest what) {
    switch (what) {
    case EndRequest::PowerOff:
    // Shutdown is mapped to a power-off.
    case EndRequest::Shutdown:
        log_.write(Priority::Notice, QStringLiteral("終了処理: 電源を切ります (POWEROFF)"));
        system_.request(EndRequest::PowerOff);
        return;
    case EndRequest::Reboot:
        log_.write(Priority::Notice, QStringLiteral("終了処理: 再起動します (REBOOT)"));
        system_.request(EndRequest::Reboot);
        return;
    case EndRequest::LogOff:
    case EndRequest::ForceLogOff:
        log_.write(Priority::Notice,
                   QStringLiteral("終了処理: サービスにはログオフするセッションがありません "
                                  "(LOGOFF)"));
        return;
    }
}

} // namespace tarvo::service
