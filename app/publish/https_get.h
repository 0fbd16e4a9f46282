// One HTTPS GET with Basic authentication and the server's certificate verified against the
// system's trust store: libcurl on Linux, WinInet on Windows.
#pragma once

#include <functional>
#include <string>

namespace tarvo {

struct HttpsGetRequest {
    std::string url; // https:// only; anything else is refused without a connection
    std::string user;
    std::string password;
    std::string userAgent;
    int timeoutSeconds = 30; // how long the server may keep silent
};

struct HttpsGetAnswer {
    enum class Result {
        Answered,           // `status` and `body` hold what the server said
        NoAnswer,           // no connection, no answer in time, a broken transfer
        CertificateRefused, // the server's certificate is not one the trust store vouches for
        NotHttps,           // the URL is not https://
    };
    Result result = Result::NoAnswer;
    int status = 0;
    std::string body;   // at most kMaxBody bytes, the rest dropped
    std::string detail; // the transport's own words, for the log

    static constexpr std::size_t kMaxBody = 4096;
};

class HttpsGet {
  public:
    virtual ~HttpsGet() = default;
    using Done = std::function<void(HttpsGetAnswer)>;
    // Starts the request and returns at once; `done` is called once, later, on the caller's
    // thread, unless cancel() comes first. One request at a time.
    virtual void get(HttpsGetRequest request, Done done) = 0;
    // Abandons the request in flight: its `done` is not called.
    virtual void cancel() = 0;
};

} // namespace tarvo
