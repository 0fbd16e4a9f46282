#pragma once

#include "line_queue.h"

#include <QObject>
#include <QTimer>
#include <algorithm>

namespace tarvo {

// The line's deadlines as precise single-shot Qt timers of the main loop.
class QtAlarm : public Alarm {
  public:
    explicit QtAlarm(const Clock &clock) : clock_(clock) {}
    void at(std::int64_t timeMs, std::function<void()> action) override {
        const auto delay = std::clamp<std::int64_t>(timeMs - clock_.nowMs(), 0, INT32_MAX);
        QTimer::singleShot(static_cast<int>(delay), Qt::PreciseTimer, &context_, std::move(action));
    }

  private:
    const Clock &clock_;
    QObject context_;
};

} // namespace tarvo
