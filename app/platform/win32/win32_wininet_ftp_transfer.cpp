/*
 * Stores one local file on an FTP server through WinInet on a worker thread. ParseFtpUrl splits
 * the address; start() hands a Job holding the request to a new thread, whose run() connects and
 * puts the file, then posts the result to the owner's thread, where workerEnded() joins the thread
 * and reports through stateChanged. The session moves from Idle to Running to Done and back to
 * Idle; close() while Running stops the Job by closing its root handle and turns the report into a
 * disconnect. The password is zeroed once the store no longer needs it.
 */
#include "win32_wininet_ftp_transfer.h"

#include <QMetaObject>
#include <atomic>
#include <mutex>

#include <windows.h>
#include <wininet.h>

namespace tarvo {

namespace {
void wipe(std::string &secret) {
    // Through a volatile pointer, so that the compiler cannot drop the stores as dead.
    volatile char *p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

std::optional<FtpTarget> ParseFtpUrl(const std::string &url) {
    constexpr std::string_view kScheme = "ftp://";
    if (url.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
    std::size_t pos = kScheme.size();
    FtpTarget target;
    std::size_t hostEnd;
    if (pos < url.size() && url[pos] == '[') {
        hostEnd = url.find(']', pos);
        if (hostEnd == std::string::npos) return std::nullopt;
        target.host = url.substr(pos + 1, hostEnd - pos - 1);
        ++hostEnd;
    } else {
        // An unbracketed host ends at the first ':' or '/'; an address with neither after the host
        // has no path and is refused.
        hostEnd = url.find_first_of(":/", pos);
        if (hostEnd == std::string::npos) return std::nullopt;
        target.host = url.substr(pos, hostEnd - pos);
    }
    if (target.host.empty()) return std::nullopt;
    pos = hostEnd;
    if (pos < url.size() && url[pos] == ':') {
        const std::size_t slash = url.find('/', pos);
        // The port needs one to five digits before the '/': "host:/a" and "host:123456/a" are
        // refused, and the value must still fall within 1 to 65535.
        if (slash == std::string::npos || slash == pos + 1 || slash - pos - 1 > 5)
            return std::nullopt;
        unsigned long port = 0;
        for (std::size_t i = pos + 1; i < slash; ++i) {
            if (url[i] < '0' || url[i] > '9') return std::nullopt;
            port = port * 10 + static_cast<unsigned long>(url[i] - '0');
        }
        if (port < 1 || port > 65535) return std::nullopt;
        target.port = static_cast<unsigned short>(port);
        pos = slash;
    }
    if (pos >= url.size() || url[pos] != '/') return std::nullopt;
    // The first '/' only ends the address; a second one makes the path absolute.
    for (std::size_t i = pos + 1; i < url.size(); ++i) {
        if (url[i] != '%') {
            target.path += url[i];
            continue;
        }
        // Both hex digits must be present: a trailing "%4" gives high -1 and so low -1, which
        // refuses the address; "%41" adds 'A'.
        const int high = i + 2 < url.size() ? hexValue(url[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(url[i + 2]) : -1;
        if (low < 0) return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        // A NUL would cut the path short where the server sees it.
        if (byte == '\0') return std::nullopt;
        target.path += byte;
        i += 2;
    }
    if (target.path.empty() || target.path.back() == '/') return std::nullopt;
    return target;
}

struct WinInetFtpTransfer::Job {
    FtpStore request;
    DWORD timeoutMs = 60000;
    std::atomic<bool> abort{false};

    ~Job() { wipe(request.password); }

    // From the owner's thread: closing the root handle ends every call blocked under it.
    void stop() {
        // The flag is set before taking the lock, so run() sees it even when it has not yet
        // published its root handle.
        abort = true;
        std::lock_guard<std::mutex> lock(mutex);
        if (internet) {
            InternetCloseHandle(internet);
            internet = nullptr;
        }
    }

    // Runs on the worker: true when the server took the file whole.
    bool run() {
        const std::optional<FtpTarget> target = ParseFtpUrl(request.url);
        if (!target || request.requireTls) return false;
        HINTERNET root = InternetOpenA("Tarvo", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        if (!root) return false;
        {
            // A stop that came before the root was published found no handle to close; checking
            // abort here, under the same lock, catches it.
            std::lock_guard<std::mutex> lock(mutex);
            if (abort) {
                InternetCloseHandle(root);
                return false;
            }
            internet = root;
        }
        // Silence ends a store: no connection, no answer to a command, no byte moving.
        for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                             INTERNET_OPTION_RECEIVE_TIMEOUT})
            InternetSetOptionA(root, option, &timeoutMs, sizeof timeoutMs);
        bool stored = false;
        HINTERNET connection = InternetConnectA(root, target->host.c_str(), target->port,
                                                request.user.c_str(), request.password.c_str(),
                                                INTERNET_SERVICE_FTP, INTERNET_FLAG_PASSIVE, 0);
        if (connection) {
            stored = FtpPutFileA(connection, request.localFile.c_str(), target->path.c_str(),
                                 FTP_TRANSFER_TYPE_BINARY, 0) != FALSE;
            InternetCloseHandle(connection);
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (internet) {
            InternetCloseHandle(internet);
            internet = nullptr;
        }
        // A store that finished while being stopped still counts as failed.
        return stored && !abort.load();
    }

  private:
    std::mutex mutex;
    HINTERNET internet = nullptr;
};

WinInetFtpTransfer::WinInetFtpTransfer(std::chrono::seconds requestTimeout, QObject *parent)
    : QObject(parent), timeout_(requestTimeout) {}

WinInetFtpTransfer::~WinInetFtpTransfer() {
    if (job_) job_->stop();
    if (worker_.joinable()) worker_.join();
}

bool WinInetFtpTransfer::start(FtpStore request) {
    if (session_ != Session::Idle) {
        wipe(request.password);
        return false;
    }
    // Joins a worker that has already reported, so that the std::thread can be reassigned;
    // assigning to a joinable std::thread would terminate the program.
    finishWorker();
    auto job = std::make_shared<Job>();
    job->request = std::move(request);
    // At least one second: a zero timeout becomes 1000 ms, the default 60 s becomes 60000 ms.
    job->timeoutMs = static_cast<DWORD>(std::max<long long>(1, timeout_.count()) * 1000);
    job_ = job;
    session_ = Session::Running;
    closeRequested_ = false;
    // The worker holds its own shared_ptr to the Job, and its result comes back queued, so
    // workerEnded always runs on the owner's thread.
    worker_ = std::thread([job, this] {
        const bool stored = job->run();
        wipe(job->request.password);
        QMetaObject::invokeMethod(
            this, [this, stored] { workerEnded(stored); }, Qt::QueuedConnection);
    });
    return true;
}

void WinInetFtpTransfer::finishWorker() {
    if (worker_.joinable()) worker_.join();
    job_.reset();
}

void WinInetFtpTransfer::workerEnded(bool stored) {
    finishWorker();
    // A close() during the run turns the result into a disconnect, whatever the store did.
    if (closeRequested_) {
        session_ = Session::Idle;
        if (stateChanged) stateChanged(FTP_DISCONNECTED);
        return;
    }
    session_ = Session::Done;
    if (stateChanged) stateChanged(stored ? FTP_COMPLETED : FTP_ERROR);
}

bool WinInetFtpTransfer::close() {
    switch (session_) {
    case Session::Idle:
        return true;
    case Session::Running:
        closeRequested_ = true;
        job_->stop();
        return true;
    case Session::Done:
        session_ = Session::Idle;
        // Reported later, not from within close(), as the running case also reports later.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (stateChanged) stateChanged(FTP_DISCONNECTED);
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

} // namespace tarvo
