#pragma once

#include "ports.h"

#include <QElapsedTimer>

namespace tarvo {

// Milliseconds since the program started, never set back: the line's deadlines and the dial
// pauses must not move when the PC's calendar clock is corrected.
class SteadyClock : public Clock {
  public:
    SteadyClock();
    std::int64_t nowMs() const override;

  private:
    QElapsedTimer started_;
};

} // namespace tarvo
