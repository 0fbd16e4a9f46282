/*
 * Runs one HTTPS GET at a time with libcurl on a detached worker thread, and hands the answer back
 * through a queued call on `context_`, so it arrives on the owner's thread. get() first cancels
 * any earlier request. It then creates a Job holding the request, its sockets, an abort flag and
 * the delivery callback, and shares that Job between `job_` and the thread, so the Job lives until
 * both let go. An answer is delivered only while `job_` still points at the Job that produced it.
 * cancel() and the destructor stop a Job by clearing its context, setting abort and cutting its
 * sockets.
 */
#include "curl_https_get.h"

#include "curl_session_sockets.h"

#include <QMetaObject>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>
#include <thread>

namespace tarvo {

namespace {

// curl_global_init must run before any easy handle is made; call_once runs it once however many
// instances are made.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void wipe(std::string &secret) {
    // Writing through a volatile pointer keeps the zeroing from being dropped as dead stores
    // before clear().
    volatile char *p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

bool isHttps(const std::string &url) {
    static constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    return true;
}

std::size_t collect(char *data, std::size_t size, std::size_t count, void *target) {
    auto *body = static_cast<std::string *>(target);
    const std::size_t n = size * count;
    // The room left is clamped at zero. Bytes past kMaxBody are dropped, but the full n is still
    // returned so libcurl does not treat the shortfall as a write error. Example: with 10 bytes of
    // room and n = 100, 10 are kept and 100 is returned.
    const std::size_t room =
        HttpsGetAnswer::kMaxBody - std::min(body->size(), HttpsGetAnswer::kMaxBody);
    body->append(data, std::min(n, room));
    return n;
}

} // namespace

// One request on a thread of its own, holding copies of all it uses.
struct CurlHttpsGet::Job {
    HttpsGetRequest request;
    CurlSessionSockets sockets;
    std::atomic<bool> abort{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    QObject *context = nullptr; // cleared under `mutex` when the owner lets go
    std::function<void(HttpsGetAnswer)> deliver;

    ~Job() { wipe(request.password); }

    // A nonzero return makes libcurl abort the transfer, which stop() triggers through the abort
    // flag.
    static int progress(void *job, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Job *>(job)->abort.load() ? 1 : 0;
    }

    HttpsGetAnswer perform() {
        HttpsGetAnswer answer;
        CURL *easy = curl_easy_init();
        if (!easy) return answer;
        char error[CURL_ERROR_SIZE] = {};
        // Zero or negative becomes 1 second, because 0 would mean no timeout to libcurl.
        const long timeout = std::max(1, request.timeoutSeconds);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        // A 3xx response is not followed; it comes back as an answered status.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // The system's trust store, as for FTPS: libcurl's defaults, stated so that they stay.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer.body);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        // Keeps libcurl from using signals for its timeouts, which matters on a worker thread.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Without this, the transfer-info callback that checks abort is never called.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Job::progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, timeout);
#if LIBCURL_VERSION_NUM >= 0x075700
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
        sockets.attach(easy);
        const CURLcode code = curl_easy_perform(easy);
        long status = 0;
        // The status must be read before cleanup frees the handle.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(easy);
        // The error buffer, when libcurl filled it, is more specific than the generic text for the
        // code.
        answer.detail = error[0] ? error : curl_easy_strerror(code);
        switch (code) {
        case CURLE_OK:
            answer.result = HttpsGetAnswer::Result::Answered;
            answer.status = static_cast<int>(status);
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            answer.result = HttpsGetAnswer::Result::CertificateRefused;
            answer.body.clear();
            break;
        // Timeouts, aborts and every other failure land here; the partial body is discarded.
        default:
            answer.result = HttpsGetAnswer::Result::NoAnswer;
            answer.body.clear();
        }
        return answer;
    }

    void run() {
        HttpsGetAnswer answer = perform();
        // Wiped as soon as the transfer ends, not only when the Job is destroyed.
        wipe(request.password);
        std::lock_guard<std::mutex> lock(mutex);
        // The check and the post happen under the mutex, so once stop() has cleared the context
        // nothing more is posted.
        if (context && !abort.load())
            QMetaObject::invokeMethod(
                context, [deliver = deliver, answer] { deliver(answer); }, Qt::QueuedConnection);
        // Set after posting so the destructor's wait sees the end.
        finished = true;
        ended.notify_all();
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Cleared first and under the lock, so a run() that is past perform() cannot post an
            // answer.
            context = nullptr;
        }
        abort = true;
        sockets.cut();
    }
};

CurlHttpsGet::CurlHttpsGet() {
    globalInit();
}

CurlHttpsGet::~CurlHttpsGet() {
    if (!job_) return;
    auto job = job_;
    job_.reset();
    job->stop();
    std::unique_lock<std::mutex> lock(job->mutex);
    // Gives up after kExitWait. The worker still holds its own shared pointer, so the Job outlives
    // this object.
    job->ended.wait_for(lock, kExitWait, [&] { return job->finished; });
}

void CurlHttpsGet::get(HttpsGetRequest request, Done done) {
    cancel();
    if (!isHttps(request.url)) {
        wipe(request.password);
        HttpsGetAnswer refused;
        refused.result = HttpsGetAnswer::Result::NotHttps;
        // Later, as every answer comes, and only while no other request or cancel came since.
        auto job = std::make_shared<Job>();
        job->finished = true; // no worker: nothing to wait for
        job_ = job;
        QMetaObject::invokeMethod(
            &context_,
            [this, raw = job.get(), done, refused] {
                if (job_.get() != raw) return;
                job_.reset();
                done(refused);
            },
            Qt::QueuedConnection);
        return;
    }
    auto job = std::make_shared<Job>();
    job->request = std::move(request);
    // Zeroes whatever the moved-from string still holds.
    wipe(request.password);
    job->context = &context_;
    Job *raw = job.get();
    // The raw pointer is only compared with `job_`, never dereferenced, so a stale answer is
    // ignored.
    job->deliver = [this, raw, done](const HttpsGetAnswer &answer) {
        if (job_.get() != raw) return;
        job_.reset();
        done(answer);
    };
    job_ = job;
    // The thread's copy of the shared pointer keeps the Job alive after cancel() resets `job_`.
    std::thread([job] { job->run(); }).detach();
}

void CurlHttpsGet::cancel() {
    if (!job_) return;
    // An answer already queued is dropped by the identity check once `job_` is reset.
    job_->stop();
    job_.reset();
}

} // namespace tarvo
