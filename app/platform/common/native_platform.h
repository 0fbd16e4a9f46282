// The ports whose implementations differ between the systems, gathered for the program's wiring.
#pragma once

#ifdef _WIN32
#include "win32_platform_kit.h"
#else
#include "linux_platform_kit.h"
#endif
