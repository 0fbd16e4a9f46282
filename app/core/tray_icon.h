#pragma once

#include "ports.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace tarvo {

inline const QString kTrayTip = QStringLiteral("Tarvo");

inline constexpr int kTrayFailed = 0;
inline constexpr int kTrayRequest = 1;
inline constexpr int kTrayConnected = 2;
inline constexpr int kTrayUploading = 3;
inline constexpr int kTrayUnknown = 98;
inline constexpr int kTrayIdle = 99;

// The task-tray icon: the picture of the line, the clicks on it, and the retries while the
// desktop has no tray to put it in.
class TrayIcon {
  public:
    // `requestPoll` asks the line for the picture of the moment once the icon is back.
    TrayIcon(TrayPort &tray, MainWindowPort &window, std::function<void()> requestPoll)
        : tray_(tray), window_(window), requestPoll_(std::move(requestPoll)) {}

    bool TrayAdd(int picture, const QString &tip);
    bool TraySetPicture(int picture);
    bool TrayDelete();
    // The tip from now on, also for an icon added later.
    void TraySetTip(const QString &tip);
    void ShowTrayMenu();
    void TrayMouse(std::int32_t wParam, std::int32_t lParam);
    // The tick of the retry timer.
    void TimerIconTick();

    int TrayRetryCount = 0;
    int TrayPicture = -1;
    // A tray icon is on show: only then may a minimised main window leave the task bar.
    bool TrayShown = false;

  private:
    TrayPort &tray_;
    MainWindowPort &window_;
    std::function<void()> requestPoll_;
    QString tip_ = kTrayTip;
};

} // namespace tarvo
