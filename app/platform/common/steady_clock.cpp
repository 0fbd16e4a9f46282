/*
 * Milliseconds since this object was made, read from a started QElapsedTimer.
 */
#include "steady_clock.h"

namespace tarvo {

SteadyClock::SteadyClock() {
    started_.start();
}

std::int64_t SteadyClock::nowMs() const {
    return started_.elapsed();
}

} // namespace tarvo
