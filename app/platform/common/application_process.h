#pragma once

#include "process_port.h"

#include <QString>
#include <utility>

class QTimer;

namespace tarvo {

// The running process as the core sees it: the program's folder, the data folder chosen at
// start-up, the main timer, the end.
class ApplicationProcess : public ProcessPort {
  public:
    // `dataFolder` is chosen once at start-up (ChooseDataFolder, or the service's settings
    // file's folder); `mainTimer` is the schedule's one-second tick and outlives the process port.
    ApplicationProcess(QString dataFolder, QTimer &mainTimer)
        : dataFolder_(std::move(dataFolder)), mainTimer_(mainTimer) {}

    QString programFolder() const override;
    QString dataFolder() const override { return dataFolder_; }
    QString localHostName() const override;
    // The process's own shutdown privilege, where the system has one: each system's session end
    // defines it (win32/win32_session_end.cpp, linux/logind_session_end.cpp).
    void enableShutdownPrivilege() override;
    void stopMainTimer() override;
    // The desktop program asks for the end action and ends.
    bool takeScheduledEnd() override { return false; }
    void terminateNow() override;
    void quit() override;

  private:
    QString dataFolder_;
    QTimer &mainTimer_;
};

} // namespace tarvo
