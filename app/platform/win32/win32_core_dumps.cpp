#include "core_dumps.h"

#include <windows.h>

namespace tarvo {

void DisableCoreDumps() {
    // Windows Error Reporting would otherwise offer a crashed program's memory, the FTP password
    // with it, for sending or keep a dump of it.
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
}

} // namespace tarvo
