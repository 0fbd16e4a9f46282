/*
 * Turns successive 32-bit counter readings into byte steps, plans reading times, and formats byte
 * counts and rates in decimal units.
 */
#include "traffic_sampler.h"

#include <cmath>
#include <cstdio>

namespace qscli {

TrafficStep CounterSampler::next(uint32_t counter) {
    TrafficStep step;
    if (previous_) {
        step.counted = true;
        // Unsigned arithmetic gives the step forward modulo 2^32, which is what a wrap moved.
        const uint32_t forward = counter - *previous_;
        // A fall counts as a wrap when its forward step is at most 2^24: previous 0xFFFFFF00 and
        // counter 0x100 give 512 bytes. A fall to 0, or from 5000000 to 100, is a reset and counts
        // 0.
        if (counter < *previous_ && (counter == 0 || forward > kMaxWrapStep))
            step.reset = true;
        else
            step.bytes = forward;
    }
    previous_ = counter;
    return step;
}

std::chrono::steady_clock::time_point nextReading(std::chrono::steady_clock::time_point planned,
                                                  std::chrono::steady_clock::duration interval,
                                                  std::chrono::steady_clock::time_point now) {
    const auto next = planned + interval;
    return next >= now ? next : now + interval;
}

namespace {
std::string scaled(double value, const char *unit) {
    static const char *const prefixes[] = {"", "k", "M", "G", "T"};
    int i = 0;
    while (std::fabs(value) >= 1000.0 && i < 4) {
        value /= 1000.0;
        ++i;
    }
    char text[64];
    if (i == 0)
        std::snprintf(text, sizeof text, "%.0f %s", value, unit);
    else
        std::snprintf(text, sizeof text, "%.1f %s%s", value, prefixes[i], unit);
    std::string s = text;
    // A .0 left after scaling is removed, so 1000 gives 1.0 kB and then 1 kB, while 5432 stays 5.4
    // kB.
    if (const auto dot = s.find(".0 "); dot != std::string::npos) s.erase(dot, 2);
    return s;
}
} // namespace

std::string humanBytes(double bytes) {
    return scaled(bytes, "B");
}

std::string humanRate(double bytesPerSecond) {
    return scaled(bytesPerSecond, "B/s") + " (" + scaled(bytesPerSecond * 8, "bit/s") + ")";
}

} // namespace qscli
