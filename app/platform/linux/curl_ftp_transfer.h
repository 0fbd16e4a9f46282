#pragma once

#include "ftp_transfer.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <thread>

namespace tarvo {

// The FTP store on libcurl, on a worker thread of its own so that a slow or silent server never
// holds up the window. States are reported on the thread that owns this object.
//
// The connection stays open after the store has ended, as the publishing sequence expects,
// until close(). close() during a store abandons it at once (no QUIT, no waiting for any answer);
// close() after it says QUIT and waits for the answer at most `goodbye`. Destroying the object
// ends whatever runs and waits for the worker at most `exitWait`: the program's end is never
// held up by a server.
class CurlFtpTransfer : public QObject, public FtpTransfer {
    Q_OBJECT
  public:
    // `requestTimeout`: how long the server may stay silent (no reply to a command, no byte
    // moving) before the store ends as an error. A transfer that keeps moving has no limit.
    explicit CurlFtpTransfer(std::chrono::seconds requestTimeout = std::chrono::seconds(60),
                             QObject *parent = nullptr);
    ~CurlFtpTransfer() override;

    bool start(FtpStore request) override;
    bool close() override;

    static constexpr std::chrono::milliseconds kGoodbye{500};
    static constexpr std::chrono::milliseconds kExitWait{2000};

  private:
    struct Job;
    struct Link;
    enum class Session { Idle, Running, Done };

    void storeEnded(bool stored);
    void sessionEnded();
    void finishWorker();

    std::chrono::seconds timeout_;
    Session session_ = Session::Idle;
    bool closeRequested_ = false;
    std::shared_ptr<Job> job_;
    std::shared_ptr<Link> link_;
    std::thread worker_;
};

} // namespace tarvo
