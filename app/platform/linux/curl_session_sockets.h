#pragma once

#include <curl/curl.h>
#include <mutex>
#include <set>

namespace tarvo {

// The sockets of one libcurl session, opened and closed through libcurl's socket callbacks so
// that another thread can cut them all at once. libcurl has waits that neither a wake-up nor a
// progress callback ends in time (the answer to QUIT while a connection closes, the lookup of a
// host); a socket that is shut down ends every one of them at its next look at the socket.
class CurlSessionSockets {
  public:
    // Installs the callbacks on `easy`; every connection it makes goes through this object,
    // which must outlive the connections (also those libcurl keeps after the handle is gone).
    void attach(CURL *easy);

    // From any thread: shuts down every open socket and refuses new ones. Idempotent.
    void cut();
    bool wasCut() const;
    std::size_t openCount() const;

  private:
    static curl_socket_t open(void *self, curlsocktype purpose, curl_sockaddr *address);
    static int close(void *self, curl_socket_t socket);

    mutable std::mutex mutex_;
    std::set<curl_socket_t> open_;
    bool cut_ = false;
};

} // namespace tarvo
