#include "traffic_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvo {

std::int64_t CounterValue(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // "nan" and "inf" parse as numbers; neither is a counter, and NaN must not reach the cast.
    if (!ok || !std::isfinite(v) || v <= 0) return 0;
    constexpr double kMax = 4294967295.0;
    return static_cast<std::int64_t>(std::min(v, kMax));
}

std::int64_t CounterStep(std::int64_t previous, std::int64_t current) {
    if (current >= previous) return current - previous;
    constexpr std::int64_t kRange = std::int64_t{1} << 32;
    const std::int64_t forward = current + kRange - previous;
    if (current == 0 || forward > kMaxWrapStep) return 0;
    return forward;
}

void TrafficHistory::recreate(int points) {
    points_ = std::max(points, 0);
    received_.assign(static_cast<std::size_t>(points_) + 1, 0);
    sent_.assign(static_cast<std::size_t>(points_) + 1, 0);
}

void TrafficHistory::reset() {
    zero();
    previousReceived_ = 0;
    previousSent_ = 0;
}

void TrafficHistory::zero() {
    std::fill(received_.begin(), received_.end(), 0);
    std::fill(sent_.begin(), sent_.end(), 0);
    highest_ = 0;
}

void TrafficHistory::sample(const QString &receivedText, const QString &sentText) {
    sampleOne(receivedText, received_, previousReceived_);
    sampleOne(sentText, sent_, previousSent_);
}

void TrafficHistory::sampleOne(const QString &text, std::vector<std::int32_t> &ring,
                               std::int64_t &previous) {
    const std::int64_t c = CounterValue(text);
    if (c == 0 || previous != 0) {
        // Never negative; a step beyond the ring's range (a router that jumps by more than 2 GiB
        // in a second) stops at its top.
        const auto d = static_cast<std::int32_t>(std::min<std::int64_t>(
            CounterStep(previous, c), std::numeric_limits<std::int32_t>::max()));
        highest_ = std::max(highest_, d);
        previous = c;
        // Newest at index 0; the oldest falls off the end.
        std::rotate(ring.rbegin(), ring.rbegin() + 1, ring.rend());
        ring.front() = d;
    } else {
        previous = c;
    }
}

void TrafficHistory::recomputeHighest() {
    std::int32_t top = 0;
    for (const auto *ring : {&received_, &sent_})
        for (std::int32_t v : *ring)
            top = std::max(top, v);
    highest_ = top;
}

} // namespace tarvo
