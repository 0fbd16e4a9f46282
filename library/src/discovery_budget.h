// How one discovery shares out its time.
#pragma once

#include <cstdint>

namespace qs {

// Tarvo gives discovery ten seconds at start-up, and anyone on the LAN may answer it or keep
// sending. So each stage ends by a moment fixed when the search began, whatever arrives: the
// class 2 collection, the information exchanges with the hosts that answered it (run all at
// once) and the class 3 collection. Routers answer within milliseconds; the stages only run to
// their ends when something on the LAN keeps talking or a host answers and then falls silent.
struct DiscoveryBudget {
    static constexpr int64_t kCollectionMs = 2000;
    // The information exchanges' own bound is four sends a second apart.
    static constexpr int64_t kInformationMs = kCollectionMs + 4000;
    // Leaves the class 3 collection at least one and a half seconds, and the caller half a
    // second of the eight the whole search may take.
    static constexpr int64_t kTotalMs = 7500;

    int64_t startMs = 0;

    int64_t collectionEnd() const { return startMs + kCollectionMs; }
    int64_t informationEnd() const { return startMs + kInformationMs; }
    int64_t end() const { return startMs + kTotalMs; }
};

} // namespace qs
