#pragma once

#include "ftp_transfer.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace tarvo {

// An FTP address split for WinInet: host, port, and the remote path as the server gets it
// (percent escapes undone, so CP932 bytes).
struct FtpTarget {
    std::string host;
    unsigned short port = 21;
    std::string path;
};
// Nothing for anything but "ftp://host:port/path" with a host and a path.
std::optional<FtpTarget> ParseFtpUrl(const std::string &url);

// The FTP store through WinInet (InternetOpen, InternetConnect, FtpPutFile), the library the
// Windows Internet transfer control is built on, on a worker thread of its own so that a slow or
// silent server never holds up the window. Plain FTP only: WinInet has no explicit TLS for FTP,
// so a store that insists on TLS is refused rather than sent in the clear.
class WinInetFtpTransfer : public QObject, public FtpTransfer {
    Q_OBJECT
  public:
    explicit WinInetFtpTransfer(std::chrono::seconds requestTimeout = std::chrono::seconds(60),
                                QObject *parent = nullptr);
    ~WinInetFtpTransfer() override;

    bool start(FtpStore request) override;
    bool close() override;

  private:
    struct Job;
    enum class Session { Idle, Running, Done };
    void workerEnded(bool stored);
    void finishWorker();

    std::chrono::seconds timeout_;
    Session session_ = Session::Idle;
    bool closeRequested_ = false;
    std::shared_ptr<Job> job_;
    std::thread worker_;
};

} // namespace tarvo
