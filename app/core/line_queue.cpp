/*
 * Runs line jobs one at a time. command, commandOnce and poll queue entries; startNext takes
 * commands before the merged poll, and run drives one job's coroutine, then clears running_ and
 * starts the next. Jobs suspend through CallAwaiter, a library call on the worker resumed by its
 * done callback, or WaitAwaiter, a condition checked at each look with an optional deadline alarm.
 * generation_ and the weak alive_ flag drop answers and alarms that come too late. stop empties
 * the queue and resumes the suspended job so that its await throws LineStopped.
 */
#include "line_queue.h"

#include <QDebug>

namespace tarvo {

void LineQueue::command(Job job) {
    // Once stopped, a new job is dropped without notice.
    if (stopped_) return;
    commands_.push_back(Entry{std::move(job), {}, {}});
    startNext();
}

void LineQueue::reportFailure(const std::string &what) const {
    if (failureReport_) {
        try {
            failureReport_(what);
            return;
        } catch (...) {
        }
    }
    qWarning("A line job failed: %s", what.c_str());
}

bool LineQueue::commandOnce(const std::string &key, Job job) {
    // A duplicate key discards the job; run frees the key when the queued job ends.
    if (stopped_ || onceKeys_.contains(key)) return false;
    onceKeys_.insert(key);
    commands_.push_back(Entry{std::move(job), {}, key});
    startNext();
    return true;
}

void LineQueue::poll(std::function<void()> after) {
    if (stopped_) return;
    // Polls asked for before one starts share it: all their callbacks run after that single poll.
    if (after) pollAfter_.push_back(std::move(after));
    pollQueued_ = true;
    startNext();
}

void LineQueue::startNext() {
    // A job that ends without awaiting ends inside run(): the loop here starts the next one
    // instead of nesting ever deeper.
    if (starting_) return;
    starting_ = true;
    while (!running_ && !stopped_ && (!commands_.empty() || pollQueued_)) {
        Entry next;
        if (!commands_.empty()) {
            next = std::move(commands_.front());
            commands_.pop_front();
        } else {
            // The poll takes every pending callback, so a poll asked for later waits for the next
            // one.
            next = Entry{pollJob_, std::exchange(pollAfter_, {}), {}};
            pollQueued_ = false;
        }
        running_ = true;
        progressed();
        // Runs up to its first await; dropping the task leaves the job to free itself at its end.
        QCoro::Task<> task = run(std::move(next));
    }
    starting_ = false;
}

QCoro::Task<> LineQueue::run(Entry entry) {
    bool finished = false;
    // A job that fails ends there; the line goes on with the next one.
    try {
        if (entry.job) co_await entry.job();
        // Only a job that returned normally runs its callbacks; a failed or stopped one skips
        // them.
        finished = true;
    } catch (const LineStopped &) {
    } catch (const std::exception &e) {
        reportFailure(e.what());
    } catch (...) {
        reportFailure("unknown exception");
    }
    running_ = false;
    awaitDeadlineMs_.reset();
    if (!entry.onceKey.empty()) onceKeys_.erase(entry.onceKey);
    if (finished && !stopped_) {
        for (const auto &after : entry.after) {
            try {
                after();
            } catch (const std::exception &e) {
                reportFailure(e.what());
            } catch (...) {
                reportFailure("unknown exception");
            }
        }
    }
    startNext();
}

void LineQueue::CallAwaiter::await_suspend(std::coroutine_handle<> h) {
    LineQueue &q = queue;
    q.calling_ = h;
    // GetCondition, for one, has a 28000 ms bound, so stalled reports it 28500 ms after the call
    // starts.
    q.awaitDeadlineMs_ = q.clock_.nowMs() + boundMs;
    q.awaitMarginMs_ = kLibraryCallMarginMs;
    // stop and later awaits raise the generation, so an answer for this call that comes after them
    // is ignored.
    const std::uint64_t generation = ++q.generation_;
    q.worker_.run(std::move(call), boundMs,
                  [this, &q, generation,
                   alive = std::weak_ptr<bool>(q.alive_)](std::int32_t r, std::exception_ptr e) {
                      const auto queueAlive = alive.lock();
                      if (!queueAlive || !*queueAlive) return;
                      if (generation != q.generation_ || !q.calling_) return;
                      result = r;
                      error = e;
                      q.progressed();
                      std::exchange(q.calling_, nullptr).resume();
                  });
}

std::int32_t LineQueue::CallAwaiter::await_resume() {
    // A call ended by stop resumes with no real result, so the job unwinds instead.
    if (queue.stopped_) throw LineStopped{};
    if (error) std::rethrow_exception(error);
    return result;
}

bool LineQueue::WaitAwaiter::await_ready() {
    if (queue.stopped_) return true;
    if (each) each();
    // done and the deadline are checked once before suspending; a wait already over never
    // suspends.
    return queue.waitOver(Waiter{{}, done, deadlineMs, nullptr});
}

void LineQueue::WaitAwaiter::await_suspend(std::coroutine_handle<> h) {
    LineQueue &q = queue;
    q.waiter_ = Waiter{h, std::move(done), deadlineMs, std::move(each)};
    // A wait with no deadline counts as stalled after kUnawaitedBoundMs, with no margin.
    q.awaitDeadlineMs_ = deadlineMs ? *deadlineMs : q.clock_.nowMs() + kUnawaitedBoundMs;
    q.awaitMarginMs_ = deadlineMs ? marginMs : 0;
    const std::uint64_t generation = ++q.generation_;
    if (deadlineMs)
        q.alarm_.at(*deadlineMs, [&q, generation, alive = std::weak_ptr<bool>(q.alive_)] {
            const auto queueAlive = alive.lock();
            if (queueAlive && *queueAlive && generation == q.generation_) q.look();
        });
}

void LineQueue::WaitAwaiter::await_resume() const {
    if (queue.stopped_) throw LineStopped{};
}

bool LineQueue::waitOver(const Waiter &w) const {
    if (w.done && w.done()) return true;
    return w.deadlineMs && *w.deadlineMs <= clock_.nowMs();
}

void LineQueue::poke() {
    // At most one look is posted at a time; further pokes before it runs merge into it.
    if (!waiter_ || lookPosted_) return;
    lookPosted_ = true;
    alarm_.at(clock_.nowMs(), [this, alive = std::weak_ptr<bool>(alive_)] {
        const auto queueAlive = alive.lock();
        if (!queueAlive || !*queueAlive) return;
        lookPosted_ = false;
        look();
    });
}

void LineQueue::look() {
    // `each` may show or hide a window, which may report back here.
    if (!waiter_ || poking_) return;
    poking_ = true;
    if (waiter_->each) waiter_->each();
    poking_ = false;
    // waiter_ is tested again because the call to each can end the wait, and stop resumes it as
    // well.
    if (waiter_ && (stopped_ || waitOver(*waiter_))) resumeWaiter();
}

void LineQueue::resumeWaiter() {
    // Raising the generation makes this wait's pending deadline alarm a no-op.
    ++generation_;
    const std::coroutine_handle<> h = waiter_->handle;
    // Cleared before resuming, since the resumed job may set a new waiter at once.
    waiter_.reset();
    progressed();
    h.resume();
}

void LineQueue::progressed() {
    awaitDeadlineMs_.reset();
    progressMs_ = clock_.nowMs();
}

bool LineQueue::stalled(std::int64_t nowMs) const {
    if (!running_) return false;
    if (awaitDeadlineMs_) return nowMs > *awaitDeadlineMs_ + awaitMarginMs_;
    return nowMs > progressMs_ + kUnawaitedBoundMs;
}

void LineQueue::stop(int marginMs, std::function<void()> closed) {
    if (stopped_) return;
    stopped_ = true;
    commands_.clear();
    onceKeys_.clear();
    pollAfter_.clear();
    pollQueued_ = false;
    // The running job unwinds from where it waits; it calls nothing in the library any more.
    if (calling_) {
        // The job resumes and its await throws LineStopped; the worker's later answer then fails
        // the generation check.
        ++generation_;
        progressed();
        std::exchange(calling_, nullptr).resume();
    } else if (waiter_) {
        resumeWaiter();
    }
    worker_.closeThen(
        marginMs, closed ? std::move(closed) : [] {});
}

} // namespace tarvo
