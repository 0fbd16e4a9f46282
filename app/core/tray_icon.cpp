/*
 * Keeps the task-tray icon in step with the main window. TrayAdd and TrayDelete set TrayShown from
 * what the tray port reports, and tip_ keeps the last tip so that a later add or retry reuses it.
 * TimerIconTick re-adds the icon with the idle picture, then requests a poll that sets the real
 * picture.
 */
#include "tray_icon.h"

#include "core_state.h"

namespace tarvo {

bool TrayIcon::TrayAdd(int picture, const QString &tip) {
    // The tray keeps tips of at most 63 characters.
    tip_ = tip;
    const bool added = tray_.add(picture, tip.left(63));
    if (added) {
        TrayPicture = picture;
        TrayShown = true;
        // A window minimised while there was no tray goes into the tray that is there now.
        if (window_.windowState() == WindowState::Minimized) window_.setVisible(false);
    }
    // Runs even when the add failed, so the window is told whether to offer the tray menu itself.
    window_.offerTrayMenu(!TrayShown);
    return added;
}

bool TrayIcon::TraySetPicture(int picture) {
    TrayPicture = picture;
    return tray_.setPicture(picture);
}

void TrayIcon::TraySetTip(const QString &tip) {
    if (tip == tip_) return;
    tip_ = tip;
    // Without an icon only tip_ changes; the next TrayAdd or retry uses it.
    if (TrayShown) tray_.setTip(tip.left(63));
}

bool TrayIcon::TrayDelete() {
    const bool removed = tray_.remove();
    if (removed) TrayShown = false;
    return removed;
}

void TrayIcon::ShowTrayMenu() {
    window_.showForm();
    window_.popupTrayMenu();
}

void TrayIcon::TrayMouse(std::int32_t wParam, std::int32_t lParam) {
    if (lParam == WM_RBUTTONDOWN && wParam == 1) {
        ShowTrayMenu();
    } else if (lParam == WM_LBUTTONDOWN) {
        // A left click toggles: any state but Normal restores and shows the window, Normal
        // minimises it out of sight, and TrayShow/TrayHide swap enabled.
        if (window_.windowState() != WindowState::Normal) {
            window_.setWindowState(WindowState::Normal);
            window_.setVisible(true);
            window_.setEnabled(Command::TrayShow, false);
            window_.setEnabled(Command::TrayHide, true);
            window_.showForm();
        } else {
            window_.setWindowState(WindowState::Minimized);
            window_.setVisible(false);
            window_.setEnabled(Command::TrayShow, true);
            window_.setEnabled(Command::TrayHide, false);
        }
    }
}

void TrayIcon::TimerIconTick() {
    // The icon is always removed and re-added, even when one is already shown.
    TrayDelete();
    const bool added = TrayAdd(kTrayIdle, tip_);
    // The poll sets the picture for the line as it is now.
    requestPoll_();
    // A successful add stops the timer. Counting failures from 0, ten failed ticks bring the count
    // to 10, and the eleventh failed tick stops it.
    if (added) {
        ++TrayRetryCount;
        window_.setIconTimer(0);
    } else if (TrayRetryCount < 10) {
        ++TrayRetryCount;
    } else {
        window_.setIconTimer(0);
    }
}

} // namespace tarvo
