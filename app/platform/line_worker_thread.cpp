/*
 * Runs blocking calls one at a time on a dedicated Qt thread and hands each result back to the
 * thread that owns receiver_. run() counts the call in flight under mutex_ and queues it to
 * worker_. The worker catches any exception into an exception_ptr, then posts `done` back through
 * a queued call. closed_ is checked before the call, after it and again on delivery, so once
 * close() has set it no further call starts and no `done` fires. close() waits at most timeoutMs
 * for the in-flight count to reach zero.
 */
#include "line_worker_thread.h"

#include <QPointer>
#include <chrono>

namespace tarvo {

LineWorkerThread::LineWorkerThread() : worker_(new QObject) {
    thread_.setObjectName(QStringLiteral("line worker"));
    worker_->moveToThread(&thread_);
    // After moveToThread, worker_ lives on thread_, so it is deleted there once the loop ends.
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

LineWorkerThread::~LineWorkerThread() {
    // With a zero wait, closed_ is set without blocking; wait() below still lets a running call
    // finish.
    close(0);
    thread_.quit();
    thread_.wait();
}

void LineWorkerThread::run(Call call, std::function<void(std::int32_t, std::exception_ptr)> done) {
    {
        const std::lock_guard lock(mutex_);
        // After close the call is dropped and `done` never runs.
        if (closed_) return;
        ++inFlight_;
    }
    QPointer<QObject> receiver(&receiver_);
    QMetaObject::invokeMethod(worker_,
                              [this, call = std::move(call), done = std::move(done), receiver] {
                                  std::int32_t result = 0;
                                  std::exception_ptr error;
                                  bool skip = false;
                                  {
                                      const std::lock_guard lock(mutex_);
                                      // A call queued before close() but reached after it is not
                                      // run.
                                      skip = closed_;
                                  }
                                  if (!skip) {
                                      try {
                                          result = call();
                                      } catch (...) {
                                          error = std::current_exception();
                                      }
                                  }
                                  {
                                      const std::lock_guard lock(mutex_);
                                      --inFlight_;
                                      // Read again, since close() may have come while the call
                                      // ran.
                                      skip = closed_;
                                  }
                                  // Notified after the decrement, so close()'s predicate sees
                                  // inFlight_ reach zero.
                                  idle_.notify_all();
                                  if (skip) return;
                                  // Back to the user-interface thread; dropped there once the
                                  // worker is closed.
                                  QMetaObject::invokeMethod(
                                      &receiver_,
                                      [this, done, result, error] {
                                          bool closed = false;
                                          {
                                              const std::lock_guard lock(mutex_);
                                              closed = closed_;
                                          }
                                          // A close() between posting and delivery still
                                          // suppresses `done`.
                                          if (!closed) done(result, error);
                                      },
                                      Qt::QueuedConnection);
                              });
}

void LineWorkerThread::close(int timeoutMs) {
    std::unique_lock lock(mutex_);
    closed_ = true;
    // The call in progress returns by its own time-out; waiting longer would freeze the end.
    idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return inFlight_ == 0; });
}

} // namespace tarvo
