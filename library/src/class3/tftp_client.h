// Runs TFTP transfers over the OS layer's sockets.
#pragma once

#include "class3/tftp_transfer.h"
#include "os/platform.h"

#include <functional>
#include <limits>

namespace qs::class3 {

constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();

// Both return the transfer's final status. A wait ends a second after the transfer last moved
// on (or after the last retransmission); datagrams that do not move it on, a stranger's
// included, neither end a wait nor make it longer. The broadcast read also ends at `endMs`, and
// hands each sender's completed transfer to `settled` as soon as BroadcastRead::takeSettled()
// gives it out, the last ones when the read ends.
using SettledSink = std::function<void(const TransferResult &)>;
int runTransfer(Network &net, Clock &clock, UnicastTransfer &transfer);
int runBroadcast(Network &net, Clock &clock, BroadcastRead &read, int64_t endMs = kNoDeadline,
                 const SettledSink &settled = {});

} // namespace qs::class3
