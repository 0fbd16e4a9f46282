#pragma once

#include "https_get.h"

#include <QObject>
#include <chrono>
#include <memory>

namespace tarvo {

// The HTTPS GET on libcurl, on a worker thread of its own, the certificate verified against the
// system's trust store as the FTPS upload does. The answer comes back on the owner's thread.
class CurlHttpsGet : public HttpsGet {
  public:
    CurlHttpsGet();
    // Cuts a request still running and waits for it at most kExitWait.
    ~CurlHttpsGet() override;

    void get(HttpsGetRequest request, Done done) override;
    void cancel() override;

    static constexpr std::chrono::milliseconds kExitWait{2000};

  private:
    struct Job;
    QObject context_;
    std::shared_ptr<Job> job_;
};

} // namespace tarvo
