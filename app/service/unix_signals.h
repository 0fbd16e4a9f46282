#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace tarvo::service {

// SIGHUP, SIGTERM and SIGINT delivered on the event loop: the handler only writes the signal's
// number into a pipe, whose reading end the loop watches.
class UnixSignals : public QObject {
    Q_OBJECT
  public:
    UnixSignals();
    ~UnixSignals() override;
    UnixSignals(const UnixSignals &) = delete;
    UnixSignals &operator=(const UnixSignals &) = delete;

  signals:
    void hangUp();
    // SIGTERM or SIGINT.
    void terminate();

  private:
    void readPending();

    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tarvo::service
