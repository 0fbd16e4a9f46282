#pragma once

#include "line_queue.h"

#include <QObject>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace tarvo {

// The one thread that makes the library's blocking calls, so that the window, the tray and the
// timers answer while a router is slow or silent. Calls run one at a time in the order given;
// their answers come back as events of the thread that made this object.
class LineWorkerThread : public LineWorker {
  public:
    // `clock` times the calls for the end; it is read on the worker thread too.
    explicit LineWorkerThread(const Clock &clock);
    ~LineWorkerThread() override;
    LineWorkerThread(const LineWorkerThread &) = delete;
    LineWorkerThread &operator=(const LineWorkerThread &) = delete;

    void run(Call call, int boundMs,
             std::function<void(std::int32_t, std::exception_ptr)> done) override;
    void close(int marginMs) override;
    void closeThen(int marginMs, std::function<void()> closed) override;

  private:
    const Clock &clock_;
    QThread thread_;
    QObject *worker_;  // lives on thread_
    QObject receiver_; // lives on the user-interface thread
    std::mutex mutex_;
    std::condition_variable idle_;
    // The call the worker is in, if any: when it started and how long it may take.
    bool calling_ = false;
    std::int64_t callStartedMs_ = 0;
    int callBoundMs_ = 0;
    bool closed_ = false;
    // closeThen's continuation while the call in progress still runs.
    std::function<void()> whenIdle_;
    // When the process may wait no longer for the call in progress; none while no close asked.
    std::int64_t closeDeadlineMs_ = -1;

    void runWhenIdle();
};

} // namespace tarvo
