// Drives the TFTP transfers with a stream of arbitrary datagrams from arbitrary senders and
// checks that they never leave their documented states or send anything malformed.
#include "class3/tftp_transfer.h"

#include <cstdlib>
#include <vector>

using namespace qs::class3;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void checkOutgoing(const std::optional<Outgoing> &o) {
    if (!o) return;
    check(o->bytes.size() >= 4 && o->bytes.size() <= 4 + kBlockSize);
}

bool knownStatus(int s) {
    return s == kTransferRunning || s == kTransferDone || s == kTransferUnexpected ||
           s == kTransferNoAnswer;
}

} // namespace

// Input: a sequence of records [kind][address byte][port byte][length][bytes...].
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto read = UnicastTransfer::read(0x0A000001, "getstatus///");
    auto write =
        UnicastTransfer::write(0x0A000001, "connect///", std::vector<uint8_t>(size % 1100, 0x5A));
    BroadcastRead broadcast("search///");
    read.start();
    write.start();
    broadcast.start();
    std::vector<TransferResult> settled;
    size_t i = 0;
    while (i + 4 <= size) {
        const uint8_t kind = data[i];
        const Endpoint from{0x0A000000u | data[i + 1] % 4, static_cast<uint16_t>(data[i + 2] % 3)};
        size_t n = data[i + 3];
        i += 4;
        if (n > size - i) n = size - i;
        std::span<const uint8_t> d(data + i, n);
        i += n;
        if (kind % 4 == 0) {
            checkOutgoing(read.onSilence());
            checkOutgoing(write.onSilence());
            continue;
        }
        // A wait restarts on progress only, so one datagram may move a transfer on once at most.
        const uint32_t before[] = {read.progress(), write.progress(), broadcast.progress()};
        checkOutgoing(read.onDatagram(from, d));
        checkOutgoing(write.onDatagram(from, d));
        checkOutgoing(broadcast.onDatagram(from, d));
        check(read.progress() - before[0] <= 1 && write.progress() - before[1] <= 1 &&
              broadcast.progress() - before[2] <= 1);
        check(knownStatus(read.status()) && knownStatus(write.status()));
        check(read.result().bytes.size() <= kTftpMaxData);
        for (auto &r : broadcast.takeSettled())
            settled.push_back(std::move(r));
    }
    broadcast.onSilence();
    for (auto &r : broadcast.takeSettled())
        settled.push_back(std::move(r));
    // What was handed out early, and the rest at the end, is the completed list: each sender
    // once, in the same order, with the same answer.
    const auto completed = broadcast.completed();
    check(completed.size() <= kTftpMaxSenders && settled.size() == completed.size());
    for (size_t k = 0; k < settled.size(); ++k)
        check(settled[k].sender == completed[k].sender && settled[k].bytes == completed[k].bytes &&
              settled[k].isError == completed[k].isError);
    return 0;
}
