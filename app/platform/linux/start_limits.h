#pragma once

#include <sys/resource.h>

namespace tarvo {

// The resource limits this process was started with, taken before main() runs (before the
// program, or Qt, changed any). The programs it starts get these back, not what it set for
// itself: its own core-dump limit of 0 is for its own memory only.
const rlimit *StartLimit(int resource);

// Gives the calling process the limits taken at start. Only async-signal-safe calls: made in a
// child between fork and exec. Limits that cannot be restored stay as they are.
void RestoreStartLimits() noexcept;

} // namespace tarvo
