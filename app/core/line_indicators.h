#pragma once

#include "core_state.h"
#include "line_modules.h"
#include "ports.h"
#include "tray_icon.h"

#include <initializer_list>
#include <optional>

namespace tarvo {

// What the window, the tray and the menus show of the line after a poll: the tray's picture, the
// commands the line allows, the caption, and the connection's texts.
class LineIndicators {
  public:
    LineIndicators(CoreState &state, MainWindowPort &window, TrayIcon &trayIcon,
                   LineModules &modules)
        : state_(state), window_(window), trayIcon_(trayIcon), modules_(modules) {}

    // The line in `condition` (a router's line state, or anything else for unknown); `ex` is the
    // extended condition read for a connected line.
    void ShowLine(int condition, const std::optional<ConditionExRecord> &ex);
    void UpdateConnectionInfo();
    void enable(std::initializer_list<Command> commands, bool enabled);

  private:
    CoreState &state_;
    MainWindowPort &window_;
    TrayIcon &trayIcon_;
    LineModules &modules_;
};

} // namespace tarvo
