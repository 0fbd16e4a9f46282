/*
 * Runs one RFC 2136 publication at a time for its owner. start copies the DNS settings into an
 * rfc2136::Request and runs it on a detached thread through a shared Worker. The Worker posts its
 * Report back through context_ as a queued call, so done runs on the owner's thread. The
 * delivering lambda compares worker_ with its own Worker, so a cancelled or replaced run is
 * dropped. Rfc2136Outcome turns the Report into a DnsOutcome, and why supplies the text for
 * failures.
 */
#include "rfc2136_method.h"

#include <QDateTime>
#include <QMetaObject>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarvo {

namespace {

// Gives the user's text for each failing Result. BadTime shows serverTime, in seconds since 1970,
// as a local date and time. Updated and AlreadyCurrent fall through to an empty string.
QString why(rfc2136::Result result, std::int64_t serverTime) {
    using rfc2136::Result;
    switch (result) {
    case Result::BadSettings:
        return QStringLiteral("設定に誤りがあります");
    case Result::Refused:
        return QStringLiteral("サーバーが更新を拒否しました (REFUSED)");
    case Result::NotAuth:
        return QStringLiteral("サーバーはこのゾーンのプライマリではありません (NOTAUTH)");
    case Result::NotZone:
        return QStringLiteral("ホスト名がゾーンの外にあります (NOTZONE)");
    case Result::BadSig:
        return QStringLiteral("サーバーが鍵を拒否しました: 秘密鍵が違います (BADSIG)");
    case Result::BadKey:
        return QStringLiteral("サーバーが鍵を拒否しました: 鍵の名前か方式が違います (BADKEY)");
    case Result::BadTime:
        return QStringLiteral("時計がずれています。サーバーの時刻は %1 (BADTIME)")
            .arg(QDateTime::fromSecsSinceEpoch(serverTime)
                     .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    case Result::AnswerNotSigned:
        return QStringLiteral("サーバーの答えの署名を確かめられません");
    case Result::NoZone:
        return QStringLiteral("ホスト名のゾーンが見つかりません");
    case Result::OtherRcode:
        return QStringLiteral("サーバーが更新を受け付けません");
    case Result::NoAnswer:
        return QStringLiteral("サーバーから応答がありません");
    case Result::ServerFailure:
        return QStringLiteral("サーバーの障害です (SERVFAIL)");
    case Result::NotConfirmed:
        return QStringLiteral("更新したはずのレコードがアドレスを持っていません");
    case Result::Updated:
    case Result::AlreadyCurrent:
        break;
    }
    return QString();
}

} // namespace

DnsOutcome Rfc2136Outcome(const rfc2136::Report &report, const QString &host,
                          const QString &address) {
    using rfc2136::Result;
    switch (report.result) {
    case Result::Updated:
        return DnsPublished(host, address);
    case Result::AlreadyCurrent:
        return DnsAlreadyCurrent(host, address);
    default:
        break;
    }
    const QString text = why(report.result, report.serverTime);
    // Failures that stop publishing become DnsRefused; NoAnswer, ServerFailure and NotConfirmed
    // become DnsFailed and are tried again.
    return rfc2136::IsRefusal(report.result) ? DnsRefused(address, text) : DnsFailed(address, text);
}

// One run of PublishAddress on a thread of its own. It holds copies of all it uses, so that an
// owner that is gone (or has cancelled) is simply not told.
struct Rfc2136Method::Worker {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    QObject *context = nullptr; // cleared under `mutex` when the owner lets go
    std::function<void(rfc2136::Report)> deliver;

    void run(const rfc2136::Request &request) {
        rfc2136::Report report = rfc2136::PublishAddress(request);
        // Checking context and posting happen under the same lock that release() takes, so once
        // release() has returned no delivery can be queued.
        std::lock_guard<std::mutex> lock(mutex);
        if (context) {
            // The call is queued on context_'s thread; context_ is the owner's member, and Qt
            // drops calls still queued for an object once that object is destroyed.
            QMetaObject::invokeMethod(
                context, [deliver = deliver, report] { deliver(report); }, Qt::QueuedConnection);
        }
        finished = true;
        ended.notify_all();
    }

    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        context = nullptr;
    }

    bool waitFinished(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return ended.wait_for(lock, limit, [this] { return finished; });
    }
};

Rfc2136Method::Rfc2136Method(int timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {}

// release() comes before the wait, so a report finished during the wait is not posted to a
// context_ that is about to be destroyed.
Rfc2136Method::~Rfc2136Method() {
    if (!worker_) return;
    worker_->release();
    worker_->waitFinished(kExitWait);
}

void Rfc2136Method::start(DnsJob job, Done done) {
    // Only one job runs at a time: a running one is released and its thread finishes unobserved.
    cancel();
    const settings::DnsKeys &k = job.keys;
    rfc2136::Request request;
    request.server = k.DNSServer;
    request.host = k.DNSHost;
    request.zone = k.DNSZone;
    request.keyName = k.DNSKeyName;
    request.keyAlgorithm = k.DNSKeyAlgorithm;
    request.keySecret = k.DNSKeySecret;
    request.address = job.address.toStdString();
    // A TTL of zero or below falls back to 60; for example, DNSTTL -1 gives a ttl of 60.
    request.ttl = k.DNSTTL > 0 ? static_cast<std::uint32_t>(k.DNSTTL) : 60;
    request.timeoutSeconds = timeoutSeconds_;

    auto worker = std::make_shared<Worker>();
    worker->context = &context_;
    const QString host = QString::fromStdString(k.DNSHost);
    const QString address = job.address;
    // A raw pointer identifies this run without the Worker owning itself through its own deliver,
    // which a captured shared_ptr would do.
    Worker *raw = worker.get();
    worker->deliver = [this, raw, host, address, done](const rfc2136::Report &report) {
        // A job cancelled or replaced since is not reported.
        if (worker_.get() != raw) return;
        // worker_ is cleared before done, so done may call start again without its new run being
        // taken for a stale one.
        worker_.reset();
        done(Rfc2136Outcome(report, host, address));
    };
    worker_ = worker;
    // The thread holds its own shared_ptr, so the Worker outlives cancel and the owner.
    std::thread([worker, request] { worker->run(request); }).detach();
}

void Rfc2136Method::cancel() {
    if (!worker_) return;
    worker_->release();
    worker_.reset();
}

} // namespace tarvo
