/*
 * Performs one HTTPS GET with Basic credentials through WinInet on a worker thread. get() first
 * cancels any earlier request, then either queues a NotHttps answer or starts a thread running a
 * Job, whose run() cracks the URL, connects, sends the request and reads a capped body; the answer
 * is posted back through context_ and delivered only if that Job was neither stopped nor replaced.
 * cancel(), also called by the destructor, stops the Job by closing its root handle and waits for
 * the thread.
 */
#include "win32_wininet_https_get.h"

#include <QByteArray>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <string>

#include <windows.h>
#include <wininet.h>

namespace tarvo {

namespace {
void wipe(std::string &secret) {
    volatile char *p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

// The WinInet errors counted as the server's certificate being refused rather than as a network
// failure.
bool certificateError(DWORD error) {
    switch (error) {
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SEC_CERT_NO_REV:
        return true;
    default:
        return false;
    }
}

bool isHttps(const std::string &url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() <= kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))) != kScheme[i])
            return false;
    return true;
}
} // namespace

struct WinInetHttpsGet::Job {
    HttpsGetRequest request;
    Done done;
    std::atomic<bool> abort{false};

    ~Job() { wipe(request.password); }

    // From the owner's thread: closing the root handle ends every call blocked under it.
    void stop() {
        abort = true;
        std::lock_guard<std::mutex> lock(mutex);
        if (internet) {
            InternetCloseHandle(internet);
            internet = nullptr;
        }
    }

    HttpsGetAnswer run() {
        HttpsGetAnswer answer;
        URL_COMPONENTSA parts{};
        parts.dwStructSize = sizeof parts;
        char host[256] = {};
        char path[2048] = {};
        char extra[2048] = {};
        parts.lpszHostName = host;
        parts.dwHostNameLength = sizeof host;
        parts.lpszUrlPath = path;
        parts.dwUrlPathLength = sizeof path;
        parts.lpszExtraInfo = extra;
        parts.dwExtraInfoLength = sizeof extra;
        // Fills host, path and query into the fixed buffers; a URL whose parts do not fit, or
        // whose scheme is not https, gets NotHttps.
        if (!InternetCrackUrlA(request.url.c_str(), 0, 0, &parts) ||
            parts.nScheme != INTERNET_SCHEME_HTTPS) {
            answer.result = HttpsGetAnswer::Result::NotHttps;
            return answer;
        }
        HINTERNET root = InternetOpenA(request.userAgent.c_str(), INTERNET_OPEN_TYPE_DIRECT,
                                       nullptr, nullptr, 0);
        if (!root) {
            answer.detail = "InternetOpen failed";
            return answer;
        }
        {
            // A stop that came before the root was published found no handle; checking abort under
            // the same lock closes the root here instead.
            std::lock_guard<std::mutex> lock(mutex);
            if (abort) {
                InternetCloseHandle(root);
                return answer;
            }
            internet = root;
        }
        // At least one second per phase, e.g. 0 or -5 seconds become 1000 ms, 30 seconds become
        // 30000 ms.
        DWORD timeoutMs = static_cast<DWORD>(std::max(1, request.timeoutSeconds)) * 1000;
        for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                             INTERNET_OPTION_RECEIVE_TIMEOUT})
            InternetSetOptionA(root, option, &timeoutMs, sizeof timeoutMs);
        if (HINTERNET connection = InternetConnectA(root, host, parts.nPort, nullptr, nullptr,
                                                    INTERNET_SERVICE_HTTP, 0, 0)) {
            // The query string goes with the path, e.g. "/a" and "?b=1" make "/a?b=1".
            const std::string target = std::string(path) + extra;
            // NO_AUTO_REDIRECT hands a 3xx back as the status; RELOAD and NO_CACHE_WRITE keep the
            // cache out in both directions, and NO_UI keeps dialogs away.
            const DWORD flags = INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD |
                                INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES |
                                INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT;
            if (HINTERNET http = HttpOpenRequestA(connection, "GET", target.c_str(), nullptr,
                                                  nullptr, nullptr, flags, 0)) {
                // Sent with the first request: the answer to an unauthenticated one would be
                // a refusal, not a challenge, at some providers.
                std::string credentials = request.user + ':' + request.password;
                // E.g. user "a" and password "b" give "Authorization: Basic YTpi".
                std::string header =
                    "Authorization: Basic " +
                    QByteArray::fromStdString(credentials).toBase64().toStdString() + "\r\n";
                wipe(credentials);
                if (HttpSendRequestA(http, header.c_str(), static_cast<DWORD>(header.size()),
                                     nullptr, 0)) {
                    DWORD status = 0;
                    DWORD size = sizeof status;
                    // A status that cannot be read stays 0.
                    HttpQueryInfoA(http, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                                   &size, nullptr);
                    char buffer[1024];
                    DWORD read = 0;
                    std::string body;
                    bool whole = true;
                    // Reads in 1024-byte pieces until the end or the cap; the last piece can pass
                    // the cap by up to 1023 bytes, which the resize cuts off.
                    while (body.size() < HttpsGetAnswer::kMaxBody) {
                        if (!InternetReadFile(http, buffer, sizeof buffer, &read)) {
                            whole = false;
                            break;
                        }
                        if (read == 0) break;
                        body.append(buffer, read);
                    }
                    if (body.size() > HttpsGetAnswer::kMaxBody)
                        body.resize(HttpsGetAnswer::kMaxBody);
                    // A body cut at the cap is still Answered; only a failed read marks the answer
                    // as broken off.
                    if (whole) {
                        answer.result = HttpsGetAnswer::Result::Answered;
                        answer.status = static_cast<int>(status);
                        answer.body = std::move(body);
                    } else {
                        answer.detail = "the answer broke off";
                    }
                } else {
                    const DWORD error = GetLastError();
                    // Other send failures keep the answer's default result and carry only the
                    // error number.
                    if (certificateError(error))
                        answer.result = HttpsGetAnswer::Result::CertificateRefused;
                    answer.detail = "WinInet error " + std::to_string(error);
                }
                // The header holds the credentials in base64, so it is zeroed too.
                wipe(header);
                InternetCloseHandle(http);
            }
            InternetCloseHandle(connection);
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (internet) {
            InternetCloseHandle(internet);
            internet = nullptr;
        }
        return answer;
    }

  private:
    std::mutex mutex;
    HINTERNET internet = nullptr;
};

WinInetHttpsGet::WinInetHttpsGet() = default;

WinInetHttpsGet::~WinInetHttpsGet() {
    cancel();
}

void WinInetHttpsGet::finishWorker() {
    if (worker_.joinable()) worker_.join();
    job_.reset();
}

void WinInetHttpsGet::cancel() {
    if (job_) job_->stop();
    finishWorker();
}

void WinInetHttpsGet::get(HttpsGetRequest request, Done done) {
    // Waits for any earlier request's thread, so at most one worker runs and the older answer is
    // never delivered.
    cancel();
    if (!isHttps(request.url)) {
        wipe(request.password);
        // Answered later through context_, never from within get(), like every other answer.
        HttpsGetAnswer answer;
        answer.result = HttpsGetAnswer::Result::NotHttps;
        // Later, as promised, never from within the call.
        QMetaObject::invokeMethod(
            &context_, [done = std::move(done), answer] { done(answer); }, Qt::QueuedConnection);
        return;
    }
    auto job = std::make_shared<Job>();
    job->request = std::move(request);
    job->done = std::move(done);
    job_ = job;
    worker_ = std::thread([job, this] {
        HttpsGetAnswer answer = job->run();
        wipe(job->request.password);
        QMetaObject::invokeMethod(
            &context_,
            [this, job, answer = std::move(answer)] {
                // Cancelled meanwhile, or replaced by a newer request: not reported.
                if (job->abort || job_ != job) return;
                // The worker has posted this and is ending, so joining it here is short.
                finishWorker();
                if (job->done) job->done(answer);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tarvo
