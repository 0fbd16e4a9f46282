#pragma once

#include "application_process.h"

#include <functional>
#include <utility>

namespace tarvo::service {

// The service's process: it is there for every night, so the end after the scheduled hang-up is
// the service's to decide (`scheduledEnd`), not the end action's alone.
class ServiceProcess final : public ApplicationProcess {
  public:
    ServiceProcess(QString dataFolder, QTimer &mainTimer, std::function<void()> scheduledEnd)
        : ApplicationProcess(std::move(dataFolder), mainTimer),
          scheduledEnd_(std::move(scheduledEnd)) {}

    bool takeScheduledEnd() override {
        scheduledEnd_();
        return true;
    }

  private:
    std::function<void()> scheduledEnd_;
};

} // namespace tarvo::service
