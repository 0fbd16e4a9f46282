#include "win32_wininet_ftp_transfer.h"

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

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
    constexpr std::string_view scheme = "ftp://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::size_t pos = scheme.size();
    FtpTarget target;
    std::size_t hostEnd;
    if (pos < url.size() && url[pos] == '[') {
        hostEnd = url.find(']', pos);
        if (hostEnd == std::string::npos) return std::nullopt;
        target.host = url.substr(pos + 1, hostEnd - pos - 1);
        ++hostEnd;
    } else {
        hostEnd = url.find_first_of(":/", pos);
        if (hostEnd == std::string::npos) return std::nullopt;
        target.host = url.substr(pos, hostEnd - pos);
    }
    if (target.host.empty()) return std::nullopt;
    pos = hostEnd;
    if (pos < url.size() && url[pos] == ':') {
        const std::size_t slash = url.find('/', pos);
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

    // From the owner's thread: closing the root handle ends every call blocked under it, where
    // WinInet can end it; the store's own timeouts end the rest.
    void stop() {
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
        wipe(request.password);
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
        return stored && !abort.load();
    }

    // Runs on the worker at its end: the owner hears of it while it still listens.
    void report(const std::shared_ptr<Job> &self, bool stored) {
        std::lock_guard<std::mutex> lock(reportMutex);
        ended = true;
        if (owner)
            QMetaObject::invokeMethod(
                owner, [o = owner, self, stored] { o->storeEnded(self, stored); },
                Qt::QueuedConnection);
        endedChanged.notify_all();
    }

    // From the owner's thread: stops the store and hears no more of it. Waits at most `wait`
    // for the worker's end; a worker still in WinInet after that ends on its own later.
    void abandon(std::chrono::milliseconds wait) {
        stop();
        std::unique_lock<std::mutex> lock(reportMutex);
        owner = nullptr;
        endedChanged.wait_for(lock, wait, [this] { return ended; });
    }

    WinInetFtpTransfer *owner = nullptr;

  private:
    std::mutex mutex;
    HINTERNET internet = nullptr;
    std::mutex reportMutex;
    std::condition_variable endedChanged;
    bool ended = false;
};

WinInetFtpTransfer::WinInetFtpTransfer(std::chrono::seconds requestTimeout, QObject *parent)
    : QObject(parent), timeout_(requestTimeout) {}

WinInetFtpTransfer::~WinInetFtpTransfer() {
    if (job_) job_->abandon(kExitWait);
}

bool WinInetFtpTransfer::start(FtpStore request) {
    if (session_ != Session::Idle) {
        wipe(request.password);
        return false;
    }
    auto job = std::make_shared<Job>();
    job->request = std::move(request);
    job->timeoutMs = static_cast<DWORD>(std::max<long long>(1, timeout_.count()) * 1000);
    job->owner = this;
    job_ = job;
    session_ = Session::Running;
    // Detached: the job is all it uses, and it may outlive this object by a store's timeout.
    std::thread([job] { job->report(job, job->run()); }).detach();
    return true;
}

void WinInetFtpTransfer::storeEnded(const std::shared_ptr<Job> &job, bool stored) {
    // A report of a store abandoned meanwhile: nobody waits for it.
    if (job != job_ || session_ != Session::Running) return;
    job_.reset();
    session_ = Session::Done;
    if (stateChanged) stateChanged(stored ? FTP_COMPLETED : FTP_ERROR);
}

bool WinInetFtpTransfer::close() {
    switch (session_) {
    case Session::Idle:
        return true;
    case Session::Running:
        // Abandoned at once: the window never waits for a server that does not answer.
        job_->abandon(std::chrono::milliseconds(0));
        job_.reset();
        [[fallthrough]];
    case Session::Done:
        session_ = Session::Idle;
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
