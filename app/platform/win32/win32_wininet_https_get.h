#pragma once

#include "https_get.h"

#include <QObject>
#include <memory>
#include <thread>

namespace tarvo {

// The HTTPS GET through WinInet (InternetOpen, HttpOpenRequest with INTERNET_FLAG_SECURE), on a
// worker thread of its own so that a slow or silent server never holds up the window. The
// certificate is checked by Windows against its own trust store; nothing is ignored.
class WinInetHttpsGet : public HttpsGet {
  public:
    WinInetHttpsGet();
    // Closes the request in flight, which ends every call blocked under it, and waits for it.
    ~WinInetHttpsGet() override;

    void get(HttpsGetRequest request, Done done) override;
    void cancel() override;

  private:
    struct Job;
    void finishWorker();

    QObject context_;
    std::shared_ptr<Job> job_;
    std::thread worker_;
};

} // namespace tarvo
