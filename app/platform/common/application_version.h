#pragma once

#include "settings.h"

namespace tarvo {

// The running program's version ("1.2.0", as set on the application) in the form the settings
// file records it.
settings::ProgramVersion ApplicationProgramVersion();

} // namespace tarvo
