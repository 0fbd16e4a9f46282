#include "curl_session_sockets.h"

#include <sys/socket.h>
#include <unistd.h>

namespace tarvo {

void CurlSessionSockets::attach(CURL *easy) {
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlSessionSockets::open);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlSessionSockets::close);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

curl_socket_t CurlSessionSockets::open(void *self, curlsocktype, curl_sockaddr *address) {
    auto &s = *static_cast<CurlSessionSockets *>(self);
    std::lock_guard<std::mutex> lock(s.mutex_);
    if (s.cut_) return CURL_SOCKET_BAD;
    // Close-on-exec: the registered programs Tarvo starts must not hold the FTP connection.
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    s.open_.insert(fd);
    return fd;
}

int CurlSessionSockets::close(void *self, curl_socket_t socket) {
    auto &s = *static_cast<CurlSessionSockets *>(self);
    // Under the lock: once the number is free it may name someone else's file, which cut()
    // must never shut down.
    std::lock_guard<std::mutex> lock(s.mutex_);
    s.open_.erase(socket);
    return ::close(socket);
}

void CurlSessionSockets::cut() {
    std::lock_guard<std::mutex> lock(mutex_);
    cut_ = true;
    for (curl_socket_t fd : open_)
        ::shutdown(fd, SHUT_RDWR);
}

bool CurlSessionSockets::wasCut() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cut_;
}

std::size_t CurlSessionSockets::openCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.size();
}

} // namespace tarvo
