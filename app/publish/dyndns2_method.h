// The dyndns2 protocol: one HTTPS GET with Basic authentication, sent only when the state file
// says the provider does not hold the address yet.
#pragma once

#include "dns_update_method.h"
#include "https_get.h"
#include "ports.h"

#include <memory>
#include <string>

namespace tarvo {

class Dyndns2Method : public DnsUpdateMethod {
  public:
    // `stateFile` is DNS.state beside the settings; `userAgent` "Tarvo/<version>". `wall` dates
    // the state file's entries.
    Dyndns2Method(HttpsGet &http, const WallClock &wall, std::string stateFile,
                  std::string userAgent);
    ~Dyndns2Method() override;

    void start(DnsJob job, Done done) override;
    void cancel() override;

    // The request's URL: `server` with hostname and myip added; empty when `server` is not an
    // https:// URL.
    static std::string updateUrl(const std::string &server, const std::string &host,
                                 const std::string &address);

  private:
    void answered(const DnsJob &job, const HttpsGetAnswer &answer, const Done &done);
    std::int64_t nowSeconds() const;

    HttpsGet &http_;
    const WallClock &wall_;
    std::string stateFile_;
    std::string userAgent_;
    std::shared_ptr<int> generation_;
};

} // namespace tarvo
