#pragma once

#include "ports.h"

#include <QPointer>
#include <QTimer>

namespace tarvo {

// The process as the core sees it, and the modules of the program that are not built yet.
class ProgramServices : public CoreServices {
  public:
    QString programFolder() const override;
    QString dataFolder() const override { return dataFolder_; }
    QString localHostName() const override;
    // The process's own shutdown privilege, where the system has one: each system's session end
    // defines it (win32/win32_session_end.cpp, linux/logind_session_end.cpp).
    void enableShutdownPrivilege() override;
    void stopMainTimer() override;
    void terminateNow() override;
    void quit() override;

    void setMainTimer(QTimer *timer) { mainTimer_ = timer; }
    // Chosen once at start-up (ChooseDataFolder).
    void setDataFolder(const QString &folder) { dataFolder_ = folder; }

  private:
    QString dataFolder_ = programFolder();
    QPointer<QTimer> mainTimer_;
};

} // namespace tarvo
