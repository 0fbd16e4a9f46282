#pragma once

#include "clock_ports.h"

namespace tarvo {

// Sets the PC's clock with SetLocalTime, after enabling the system-time privilege it needs.
class Win32LocalClock : public SystemClock {
  public:
    void setLocal(const QDate &date, const QTime &time, Done done) override;
};

} // namespace tarvo
