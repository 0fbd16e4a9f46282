#include "line_worker_thread.h"

#include <QPointer>
#include <chrono>

namespace tarvo {

LineWorkerThread::LineWorkerThread(const Clock &clock) : clock_(clock), worker_(new QObject) {
    thread_.setObjectName(QStringLiteral("line worker"));
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

LineWorkerThread::~LineWorkerThread() {
    close(0);
    // A call that outlasted its bound is still inside the library; the thread ends with it.
    thread_.quit();
    thread_.wait();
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
            if (closed) return;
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

void LineWorkerThread::close(int marginMs) {
    std::unique_lock lock(mutex_);
    closed_ = true;
    if (!calling_) return;
    // The call returns by its own time-out; past that (plus the margin) the end goes on without
    // it rather than freezing.
    const std::int64_t left =
        CallWaitLeftMs(callStartedMs_, callBoundMs_, marginMs, clock_.nowMs());
    idle_.wait_for(lock, std::chrono::milliseconds(left), [this] { return !calling_; });
}

} // namespace tarvo
