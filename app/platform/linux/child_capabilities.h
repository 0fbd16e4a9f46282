// The rights a process passes on to the programs it starts. tarvod is given CAP_SYS_TIME as an
// ambient capability by its unit, and an ambient capability survives execve: every registered
// program would run with the right to set the clock.
#pragma once

#include <QString>

namespace tarvo {

// Empties the ambient and inheritable capability sets, so that nothing this process starts gets a
// capability from it; its own permitted and effective sets stay as they are. Empty on success,
// otherwise what failed.
QString ClearCapabilitiesForChildren();

} // namespace tarvo
