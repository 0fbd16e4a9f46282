/*
 * Shows the tray icon through Qt and posts its clicks to the main window as MSG_TRAY messages with
 * icon id 1. A left click is posted as WM_LBUTTONDOWN and the context click as WM_RBUTTONDOWN. Its
 * tooltip is the tip plus, on a second line, any status line.
 */
#include "system_tray.h"

#include "core_state.h"
#include "outside_text.h"
#include "tray_pictures.h"
#include "window_message_bridge.h"

namespace tarvo {

namespace {
constexpr std::int32_t kIconId = 1;
}

QString SystemTray::toolTipOf(const QString &tip) {
    return RichTextOf(tip);
}

SystemTray::SystemTray(const WindowMessageBridge &window, QObject *parent)
    : QObject(parent), window_(window) {}

SystemTray::~SystemTray() = default;

bool SystemTray::add(int picture, const QString &tip) {
    // A second add while the icon exists, or a desktop without a tray, fails and changes nothing.
    if (icon_ || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
    icon_ = std::make_unique<QSystemTrayIcon>(TrayPicture(picture));
    tip_ = tip;
    showToolTip();
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    window_.post(MSG_TRAY, kIconId, WM_LBUTTONDOWN);
                else if (reason == QSystemTrayIcon::Context)
                    window_.post(MSG_TRAY, kIconId, WM_RBUTTONDOWN);
            });
    icon_->show();
    return true;
}

void SystemTray::showToolTip() {
    if (!icon_) return;
    icon_->setToolTip(
        toolTipOf(statusLine_.isEmpty() ? tip_ : tip_ + QLatin1Char('\n') + statusLine_));
}

void SystemTray::setStatusLine(const QString &line) {
    statusLine_ = line;
    showToolTip();
}

bool SystemTray::setPicture(int picture) {
    if (!icon_) return false;
    icon_->setIcon(TrayPicture(picture));
    return true;
}

// Shows the new tip without storing it in tip_, so the next setStatusLine rebuilds the tooltip
// from the tip given to add.
void SystemTray::setTip(const QString &tip) {
    if (icon_) icon_->setToolTip(toolTipOf(tip));
}

bool SystemTray::remove() {
    if (!icon_) return false;
    icon_.reset();
    return true;
}

} // namespace tarvo
