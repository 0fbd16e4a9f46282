#include "main_window_modes.h"

namespace tarvo {

void MainWindowModes::ShowWindowNormal() {
    // Normal before visible: a window made visible while minimised is hidden again by the
    // resize handling, which keeps minimised windows in the tray.
    window_.setWindowState(WindowState::Normal);
    window_.setVisible(true);
    window_.showForm();
}

void MainWindowModes::HideToTray() {
    // With another window of the program in front, hiding the main one would strand it.
    if (!window_.isActiveForm()) return;
    window_.setWindowState(WindowState::Minimized);
}

void MainWindowModes::WindowResized() {
    const WindowState s = window_.windowState();
    // Without a tray the window stays on the task bar: hidden, nothing could bring it back.
    if (s == WindowState::Minimized && trayIcon_.TrayShown) window_.setVisible(false);
    const bool normal = s == WindowState::Normal;
    window_.setEnabled(Command::TrayShow, !normal);
    window_.setEnabled(Command::TrayHide, normal);
    stateChanged_();
}

} // namespace tarvo
