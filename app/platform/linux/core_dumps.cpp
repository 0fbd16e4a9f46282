#include "core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace tarvo {

void DisableCoreDumps() {
    // The soft limit only: the hard one stays, so that the programs Tarvo starts can be given
    // the limit Tarvo was started with (start_limits.h). Nothing in Tarvo raises it again.
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) != 0) core.rlim_max = 0;
    core.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &core);
    // Also keeps core handlers that ignore the limit (systemd-coredump, apport) away.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace tarvo
