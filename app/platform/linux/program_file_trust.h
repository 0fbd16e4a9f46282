#pragma once

#include <QString>

namespace tarvo {

// Why a registered program may not be started by a process with rights of its own (tarvod):
// whoever can change the file, or swap it in its folder, would run with those rights. The file
// (and what a link names) must be owned by root or this user and writable by nobody else; every
// folder above it, by the path as given and as resolved, must be root's or this user's and
// writable by nobody else (a sticky folder such as /tmp excepted, where nobody else can rename
// or remove another's entry). Empty when the program may be started.
QString UntrustedProgramReason(const QString &path);

} // namespace tarvo
