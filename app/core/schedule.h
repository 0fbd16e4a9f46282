#pragma once

#include "bas_main.h"
#include "settings_effects.h"

#include <QTime>
#include <array>
#include <cstdint>
#include <memory>

namespace tarvo {

// The flat-rate night hours run from 23:00 to 07:55:59, whatever StartTime and EndTime say.
bool InFlatRateHours(const QTime &now);

// What the program does on its own: the scheduled connect and hang-up with the end that may
// follow, and the three minute watches (connection, clock, router search).
class Schedule {
  public:
    struct Ports {
        BasMain &core;
        MainWindowPort &window;
        CancelWindowPort &cancelWindow;
        CoreSettings &settings;
        WallClock &clock;
        ProcessPort &process;
        LineModules &modules;
        SessionEndPort &sessionEnd;
        // A look at the start of the next minute, between two ticks.
        Alarm &alarm;
        const Clock &steadyClock;
    };
    using WatchTimer = settings::WatchTimer;

    explicit Schedule(Ports ports) : p_(ports) {}
    ~Schedule() { *alive_ = false; }
    Schedule(const Schedule &) = delete;
    Schedule &operator=(const Schedule &) = delete;

    bool InFlatRateHours() const;

    // The one-second tick of `Timer`. A tick in the last second of a minute also looks again
    // as the next minute begins: the tick itself may come up to a second into it.
    void ScheduleTick();

    // Loading the watch settings started the timer: its minute counter begins at 1.
    void ArmCounter(WatchTimer timer);
    // A minute tick of TimerWatch, TimerWatch2 or TimerWatch5.
    void WatchTick(WatchTimer timer);

    // Each queues its job on the line, unless the same one still waits there or runs.
    void WatchConnection();
    void WatchClock();
    void RouterWatch();
    void EndWindows();

    std::int16_t WatchCount = 0;
    std::int16_t ClockCorrectionTick = 0;
    std::int16_t WatchCount5 = 0;

  private:
    std::int16_t &counter(WatchTimer timer);
    int interval(WatchTimer timer) const;
    void runWatch(WatchTimer timer);
    void checkMinute();
    void lookAtNextMinute();
    QCoro::Task<> scheduledConnect();
    QCoro::Task<> scheduledHangUp();
    QCoro::Task<> connectionWatch();
    QCoro::Task<> clockWatch();
    void endAndShutDown();

    Ports p_;
    bool minuteLookArmed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tarvo
