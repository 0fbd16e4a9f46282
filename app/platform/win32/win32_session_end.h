#pragma once

#include "ports.h"

namespace tarvo {

// The end actions on Windows: ExitWindowsEx, with the shutdown privilege the program enabled
// at start-up.
class Win32SessionEnd : public SessionEndPort {
  public:
    void request(EndRequest what) override;
    // The ExitWindowsEx flags of each request.
    static unsigned int exitFlags(EndRequest what);
};

// Enables SeShutdownPrivilege in the process's own token (the token stays open for the run).
void EnableShutdownPrivilege();

} // namespace tarvo
