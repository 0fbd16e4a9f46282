#include "line_worker_thread.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tarvo {

LineWorkerThread::LineWorkerThread(const Clock &clock) : clock_(clock), worker_(new QObject) {
    thread_.setObjectName(QStringLiteral("line worker"));
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

LineWorkerThread::~LineWorkerThread() {
    std::int64_t deadline = 0;
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        deadline =
            closeDeadlineMs_ >= 0
                ? closeDeadlineMs_
                : clock_.nowMs() + CallWaitLeftMs(callStartedMs_, callBoundMs_, 0, clock_.nowMs());
    }
    thread_.quit();
    // The margin lets a call that has just returned see its thread out.
    const std::int64_t left =
        std::max<std::int64_t>(0, deadline - clock_.nowMs()) + kLibraryCallMarginMs;
    if (thread_.wait(QDeadlineTimer(left))) return;
    // A call that outlasted its bound is still inside the library: the process ends without it,
    // and the system releases the library with the process. Waiting further would hold the
    // single-instance name and the data folder for as long as the router stays silent.
    std::fflush(nullptr);
    std::_Exit(0);
}

void LineWorkerThread::run(Call call, int boundMs,
                           std::function<void(std::int32_t, std::exception_ptr)> done) {
    {
        const std::lock_guard lock(mutex_);
        if (closed_) return;
    }
    QPointer<QObject> receiver(&receiver_);
    QMetaObject::invokeMethod(
        worker_, [this, call = std::move(call), boundMs, done = std::move(done), receiver] {
            {
                const std::lock_guard lock(mutex_);
                // Calls still queued when the program ends never reach the library.
                if (closed_) return;
                calling_ = true;
                callStartedMs_ = clock_.nowMs();
                callBoundMs_ = boundMs;
            }
            std::int32_t result = 0;
            std::exception_ptr error;
            try {
                result = call();
            } catch (...) {
                error = std::current_exception();
            }
            bool closed = false;
            {
                const std::lock_guard lock(mutex_);
                calling_ = false;
                closed = closed_;
            }
            idle_.notify_all();
            if (closed) {
                // The end awaits this return on the user-interface thread.
                QMetaObject::invokeMethod(
                    &receiver_, [this] { runWhenIdle(); }, Qt::QueuedConnection);
                return;
            }
            // Back to the user-interface thread; dropped there once the worker is closed.
            QMetaObject::invokeMethod(
                &receiver_,
                [this, done, result, error] {
                    bool closedNow = false;
                    {
                        const std::lock_guard lock(mutex_);
                        closedNow = closed_;
                    }
                    if (!closedNow) done(result, error);
                },
                Qt::QueuedConnection);
        });
}

void LineWorkerThread::closeThen(int marginMs, std::function<void()> closed) {
    {
        std::unique_lock lock(mutex_);
        closed_ = true;
        const std::int64_t left =
            calling_ ? CallWaitLeftMs(callStartedMs_, callBoundMs_, marginMs, clock_.nowMs()) : 0;
        closeDeadlineMs_ = clock_.nowMs() + left;
        if (calling_ && left > 0) {
            whenIdle_ = std::move(closed);
            // Past the bound the end goes on without the call; the worker's return may come first.
            QTimer::singleShot(static_cast<int>(left), Qt::PreciseTimer, &receiver_,
                               [this] { runWhenIdle(); });
            return;
        }
    }
    closed();
}

void LineWorkerThread::runWhenIdle() {
    std::function<void()> then;
    {
        const std::lock_guard lock(mutex_);
        then = std::exchange(whenIdle_, nullptr);
    }
    if (then) then();
}

void LineWorkerThread::close(int marginMs) {
    std::unique_lock lock(mutex_);
    closed_ = true;
    if (!calling_) return;
    // The call returns by its own time-out; past that (plus the margin) the end goes on without
    // it rather than freezing.
    const std::int64_t left =
        CallWaitLeftMs(callStartedMs_, callBoundMs_, marginMs, clock_.nowMs());
    closeDeadlineMs_ = clock_.nowMs() + left;
    idle_.wait_for(lock, std::chrono::milliseconds(left), [this] { return !calling_; });
}

} // namespace tarvo
