// The address the system would send from towards an IPv4 host: the one system call that differs
// between the platforms in finding the PC's LAN address.
#pragma once

#include <QString>

namespace tarvo {

// The source address the kernel picks for a datagram to `router` (host byte order), found by
// connecting a UDP socket, which sends nothing; empty when no route leads there.
QString SourceAddressTowards(quint32 router);

} // namespace tarvo
