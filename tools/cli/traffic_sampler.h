// Bytes per interval from a router's ever-growing traffic counters.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace qscli {

// A fall of the 32-bit counter that is at most this far forward around 2^32 is a wrap, not a
// clear: far more than these routers' lines carry between two readings, and little enough that a
// cleared counter is seldom taken for a wrap (and then counts a plausible amount).
inline constexpr uint32_t kMaxWrapStep = uint32_t{1} << 24;

struct TrafficStep {
    bool counted = false; // false for the first reading: it only gives the starting point
    uint64_t bytes = 0;
    // The counter fell to 0 or far below where it was (cleared, or a new connection): 0 for
    // this interval. A wrap past 2^32 counts its step forward instead.
    bool reset = false;
};

class CounterSampler {
  public:
    TrafficStep next(uint32_t counter);

  private:
    std::optional<uint32_t> previous_;
};

// When to read next: one interval after the planned reading, or one interval from now when
// the readings fell behind (a router that kept us waiting), so that a late reading is never
// followed by a burst of readings to catch up.
std::chrono::steady_clock::time_point nextReading(std::chrono::steady_clock::time_point planned,
                                                  std::chrono::steady_clock::duration interval,
                                                  std::chrono::steady_clock::time_point now);

// "5.4 kB" and "43.2 kbit/s": decimal units, one decimal at most.
std::string humanBytes(double bytes);
std::string humanRate(double bytesPerSecond);

} // namespace qscli
