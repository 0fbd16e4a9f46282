#include "curl_ftp_transfer.h"

#include "curl_session_sockets.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <functional>
#include <mutex>

namespace tarvo {

namespace {
void wipe(std::string &secret) {
    // Through a volatile pointer, so that the compiler cannot drop the stores as dead.
    volatile char *p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t readFile(char *buffer, std::size_t size, std::size_t count, void *file) {
    return std::fread(buffer, size, count, static_cast<std::FILE *>(file));
}
} // namespace

// How the worker reaches its owner: not at all once the owner is gone.
struct CurlFtpTransfer::Link {
    std::mutex mutex;
    CurlFtpTransfer *owner = nullptr;

    void post(std::function<void(CurlFtpTransfer &)> call) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!owner) return;
        CurlFtpTransfer *o = owner;
        QMetaObject::invokeMethod(
            o, [o, call = std::move(call)] { call(*o); }, Qt::QueuedConnection);
    }
};

struct CurlFtpTransfer::Job {
    FtpStore request;
    long timeoutSeconds = 60;
    CurlSessionSockets sockets;

    ~Job() {
        wipe(request.password);
        if (multi) curl_multi_cleanup(multi);
    }

    bool open() {
        multi = curl_multi_init();
        return multi != nullptr;
    }

    // From any thread: ends the session now, whatever libcurl waits for. The progress callback
    // stops a store between its steps, the wake-up ends the worker's own wait, and cutting the
    // sockets ends the waits inside libcurl (an answer to a command, the 226 after the data,
    // the answer to QUIT).
    void stop() {
        {
            // Set under the lock, so that a wait that has just checked it cannot miss it.
            std::lock_guard<std::mutex> lock(mutex);
            abort = true;
            if (multi) curl_multi_wakeup(multi);
        }
        changed.notify_all();
        sockets.cut();
    }

    // From the owner's thread, after the store: end the connection politely.
    void close() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
        }
        changed.notify_all();
    }

    // The worker has ended, or `limit` has passed.
    bool waitFinished(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this] { return finished; });
    }

    // Runs on the worker.
    void run(Link &link) {
        bool reachedEnd = false;
        const bool stored = store(reachedEnd);
        if (reachedEnd && !abort) {
            link.post([stored](CurlFtpTransfer &t) { t.storeEnded(stored); });
            // The connection stays until CLOSE.
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return abort.load() || closing; });
        }
        sayGoodbye();
        link.post([](CurlFtpTransfer &t) { t.sessionEnded(); });
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        changed.notify_all();
    }

  private:
    static int progress(void *job, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Job *>(job)->abort.load() ? 1 : 0;
    }

    // True when the server took the file whole; `reachedEnd` when the store ended by itself
    // (stored or refused) rather than by stop().
    bool store(bool &reachedEnd) {
        std::FILE *file = std::fopen(request.localFile.c_str(), "rb");
        CURL *easy = file ? curl_easy_init() : nullptr;
        if (!easy) {
            if (file) std::fclose(file);
            reachedEnd = true;
            return false;
        }
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::rewind(file);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        // The folder goes to the server as the user wrote it: "../up" is the server's business,
        // not a dot segment for libcurl to remove.
        curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
        curl_easy_setopt(easy, CURLOPT_USE_SSL,
                         static_cast<long>(request.requireTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, readFile);
        curl_easy_setopt(easy, CURLOPT_READDATA, file);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        // The folder must be there already: the page goes where the user said or nowhere.
        curl_easy_setopt(easy, CURLOPT_FTP_CREATE_MISSING_DIRS,
                         static_cast<long>(CURLFTP_CREATE_DIR_NONE));
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Job::progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
#if LIBCURL_VERSION_NUM >= 0x075700
        // An abandoned host lookup is left to finish on its own instead of being waited for.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
        sockets.attach(easy);
        // Silence, not duration, ends a store: no answer to a command, no connection, or no
        // byte moving for the whole time-out.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeoutSeconds);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
        curl_multi_add_handle(multi, easy);

        bool stored = false;
        int running = 1;
        while (!abort.load()) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                reachedEnd = true;
                break;
            }
            if (running == 0) {
                int left = 0;
                while (CURLMsg *msg = curl_multi_info_read(multi, &left))
                    if (msg->msg == CURLMSG_DONE) stored = msg->data.result == CURLE_OK;
                reachedEnd = true;
                break;
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // A store still running is abandoned: libcurl drops such a connection without QUIT.
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        std::fclose(file);
        return stored && !abort.load();
    }

    // Closes the connection libcurl kept after the store: QUIT and its answer, for at most
    // kGoodbye; a server that keeps silent is cut off then.
    void sayGoodbye() {
        CURLM *ending = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = multi;
            multi = nullptr;
        }
        std::thread guard;
        if (!abort.load()) {
            guard = std::thread([this] {
                std::unique_lock<std::mutex> lock(mutex);
                if (!changed.wait_for(lock, kGoodbye,
                                      [this] { return goodbyeSaid || abort.load(); })) {
                    lock.unlock();
                    stop();
                }
            });
        }
        curl_multi_cleanup(ending);
        {
            std::lock_guard<std::mutex> lock(mutex);
            goodbyeSaid = true;
        }
        changed.notify_all();
        if (guard.joinable()) guard.join();
    }

    std::atomic<bool> abort{false};
    std::mutex mutex;
    std::condition_variable changed;
    CURLM *multi = nullptr; // guarded by `mutex` once the worker runs
    bool closing = false;
    bool goodbyeSaid = false;
    bool finished = false;
};

CurlFtpTransfer::CurlFtpTransfer(std::chrono::seconds requestTimeout, QObject *parent)
    : QObject(parent), timeout_(requestTimeout), link_(std::make_shared<Link>()) {
    link_->owner = this;
    globalInit();
}

CurlFtpTransfer::~CurlFtpTransfer() {
    {
        std::lock_guard<std::mutex> lock(link_->mutex);
        link_->owner = nullptr;
    }
    if (!worker_.joinable()) return;
    job_->stop();
    // Bounded: should libcurl still be busy after its sockets were cut, the worker is left to
    // end on its own; it holds everything it uses and reports to nobody.
    if (job_->waitFinished(kExitWait))
        worker_.join();
    else
        worker_.detach();
}

bool CurlFtpTransfer::start(FtpStore request) {
    if (session_ != Session::Idle) {
        wipe(request.password);
        return false;
    }
    finishWorker();
    auto job = std::make_shared<Job>();
    job->request = std::move(request);
    job->timeoutSeconds = std::max<long>(1, static_cast<long>(timeout_.count()));
    if (!job->open()) return false;
    job_ = job;
    session_ = Session::Running;
    closeRequested_ = false;
    worker_ = std::thread([job, link = link_] {
        job->run(*link);
        wipe(job->request.password);
    });
    return true;
}

void CurlFtpTransfer::finishWorker() {
    if (worker_.joinable()) worker_.join();
    job_.reset();
}

void CurlFtpTransfer::storeEnded(bool stored) {
    // A close that overtook the report has ended the session already.
    if (session_ != Session::Running || closeRequested_) return;
    session_ = Session::Done;
    if (stateChanged) stateChanged(stored ? FTP_COMPLETED : FTP_ERROR);
}

void CurlFtpTransfer::sessionEnded() {
    finishWorker();
    session_ = Session::Idle;
    closeRequested_ = false;
    if (stateChanged) stateChanged(FTP_DISCONNECTED);
}

bool CurlFtpTransfer::close() {
    switch (session_) {
    case Session::Idle:
        return true;
    case Session::Running:
        closeRequested_ = true;
        job_->stop();
        return true;
    case Session::Done:
        // A second close (the watchdog's) does not wait for the goodbye any longer.
        if (closeRequested_)
            job_->stop();
        else
            job_->close();
        closeRequested_ = true;
        return true;
    }
    return false;
}

} // namespace tarvo
