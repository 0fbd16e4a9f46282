#pragma once

#include "ports.h"
#include "tray_icon.h"

#include <functional>

namespace tarvo {

// The main window shown, minimised into the tray, or left on the task bar where there is no tray.
class MainWindowModes {
  public:
    // `stateChanged` tells the line: a dial keeps its cancel window only while the main window is
    // normal.
    MainWindowModes(MainWindowPort &window, const TrayIcon &trayIcon,
                    std::function<void()> stateChanged)
        : window_(window), trayIcon_(trayIcon), stateChanged_(std::move(stateChanged)) {}

    void ShowWindowNormal();
    void HideToTray();
    void WindowResized();

  private:
    MainWindowPort &window_;
    const TrayIcon &trayIcon_;
    std::function<void()> stateChanged_;
};

} // namespace tarvo
