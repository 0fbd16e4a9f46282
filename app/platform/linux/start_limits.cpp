/*
 * Records every resource limit of the process once, during static initialisation before main, so
 * later code can read or restore the limits the process started with. StartLimit returns a pointer
 * into that record, or null for an out-of-range or unreadable resource. RestoreStartLimits sets
 * back each limit that getrlimit could read and ignores setrlimit failures.
 */
#include "start_limits.h"

#include <array>

namespace tarvo {

namespace {
struct Limits {
    std::array<rlimit, RLIM_NLIMITS> value{};
    std::array<bool, RLIM_NLIMITS> known{};

    Limits() {
        for (int r = 0; r < RLIM_NLIMITS; ++r)
            known[static_cast<std::size_t>(r)] =
                ::getrlimit(static_cast<__rlimit_resource_t>(r),
                            &value[static_cast<std::size_t>(r)]) == 0;
    }
};

// Filled by the static initialisation of this file, before main().
const Limits atStart;
} // namespace

const rlimit *StartLimit(int resource) {
    if (resource < 0 || resource >= RLIM_NLIMITS) return nullptr;
    const auto i = static_cast<std::size_t>(resource);
    return atStart.known[i] ? &atStart.value[i] : nullptr;
}

void RestoreStartLimits() noexcept {
    for (int r = 0; r < RLIM_NLIMITS; ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (atStart.known[i]) ::setrlimit(static_cast<__rlimit_resource_t>(r), &atStart.value[i]);
    }
}

} // namespace tarvo
