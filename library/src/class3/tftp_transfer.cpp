/*
 * Runs the client side of TFTP as state machines that never touch a socket: start() gives the
 * first datagram, onDatagram() takes each reply and returns what to send back, and onSilence() is
 * called for each second with nothing to read. UnicastTransfer reads or writes one file with one
 * router and resends its last packet when the router falls silent. BroadcastRead sends one read
 * request to everybody and keeps a separate block-by-block read for each address that answers. In
 * both, status moves from running to a final code, and progress counts only packets that advanced
 * a transfer.
 */
#include "class3/tftp_transfer.h"

namespace qs::class3 {

namespace {

// The IPv4 limited broadcast address, 255.255.255.255.
constexpr uint32_t kBroadcast = 0xFFFFFFFF;

} // namespace

UnicastTransfer UnicastTransfer::read(uint32_t router, const std::string &fileName) {
    UnicastTransfer t(true, router, makeRequest(kReadRequest, fileName));
    // A read waits for data block 1 first; acked_ stays 0, so nothing counts as a repeated block
    // until block 1 has been acknowledged.
    t.expected_ = 1;
    return t;
}

UnicastTransfer UnicastTransfer::write(uint32_t router, const std::string &fileName,
                                       std::vector<uint8_t> payload) {
    UnicastTransfer t(false, router, makeRequest(kWriteRequest, fileName));
    t.payload_ = std::move(payload);
    // The router's first answer to a write request acknowledges block 0, and that acknowledgement
    // releases block 1.
    t.expected_ = 0;
    return t;
}

Outgoing UnicastTransfer::start() {
    // Going through send() stores the request in last_, so onSilence() can resend it while the
    // router stays silent.
    return send(Endpoint{router_, kTftpPort}, request_);
}

Outgoing UnicastTransfer::send(Endpoint to, std::vector<uint8_t> bytes) {
    // Every packet sent is kept, so onSilence() always repeats the latest one: the request, the
    // last acknowledgement or the last data block.
    last_ = Outgoing{to, std::move(bytes)};
    return last_;
}

bool UnicastTransfer::accepts(Endpoint from) const {
    // Before the first accepted answer any port on the router's address is let in, since the
    // router may answer from a port other than kTftpPort; after that, only the exact endpoint
    // recorded in peer_.
    return peer_ ? from == *peer_ : from.address == router_;
}

std::optional<Outgoing> UnicastTransfer::onDatagram(Endpoint from,
                                                    std::span<const uint8_t> datagram) {
    // Datagrams that arrive after the transfer has ended, or from other endpoints, change neither
    // the state nor progress.
    if (status_ != kTransferRunning || !accepts(from)) return std::nullopt;
    Packet p = parsePacket(datagram);
    if (p.opcode == kError) {
        peer_ = from;
        result_.sender = from.address;
        result_.isError = true;
        result_.errorCode = p.number;
        result_.bytes.assign(p.body.begin(), p.body.end());
        // An error packet ends the transfer as done, not as failed; callers tell the two apart by
        // result().isError.
        status_ = kTransferDone;
        ++progress_;
        return std::nullopt;
    }
    return reading_ ? onRead(from, p) : onWrite(from, p);
}

std::optional<Outgoing> UnicastTransfer::onRead(Endpoint from, const Packet &p) {
    if (p.opcode != kData) {
        // Any packet but data, such as an acknowledgement, ends a read as unexpected.
        status_ = kTransferUnexpected;
        return std::nullopt;
    }
    // The block acknowledged last, again: our acknowledgement was lost, and the router repeats
    // the block until one arrives. Acknowledge it again (without storing it twice), or the
    // router keeps repeating and gives up while the transfer waits for a block it never sends.
    if (acked_ != 0 && p.number == acked_) return send(from, makeAck(acked_));
    if (p.number != expected_) return std::nullopt; // out of order: wait for the right one
    peer_ = from;
    // For example, with 65500 bytes held, a 100-byte block would make 65600, more than
    // kTftpMaxData (65536), and the read stops there.
    if (result_.bytes.size() + p.body.size() > kTftpMaxData) {
        status_ = kTransferUnexpected;
        return std::nullopt;
    }
    result_.sender = from.address;
    result_.bytes.insert(result_.bytes.end(), p.body.begin(), p.body.end());
    ++progress_;
    // Set before the acknowledgement goes out, so a repeat of this block is answered by the check
    // above.
    acked_ = expected_;
    Outgoing ack = send(from, makeAck(expected_));
    // A block shorter than kBlockSize, an empty one included, ends the file; its acknowledgement
    // is still returned so the router can finish.
    if (p.body.size() < kBlockSize)
        status_ = kTransferDone;
    else
        ++expected_;
    return ack;
}

size_t UnicastTransfer::blockLength(uint16_t block) const {
    // Block n covers the bytes from (n - 1) * kBlockSize. A payload of exactly two full blocks
    // gives block 3 a length of 0, so an empty block tells the router the file has ended.
    const size_t offset = static_cast<size_t>(block - 1) * kBlockSize;
    if (offset >= payload_.size()) return 0;
    return std::min(kBlockSize, payload_.size() - offset);
}

std::optional<Outgoing> UnicastTransfer::onWrite(Endpoint from, const Packet &p) {
    // A repeated acknowledgement is ignored, so a block is never sent twice because of it.
    if (p.opcode != kAck || p.number != expected_) return std::nullopt;
    peer_ = from;
    result_.sender = from.address;
    ++progress_;
    // The acknowledgement of block 0 always goes on to block 1; the acknowledgement of a short or
    // empty block ends the write.
    if (expected_ != 0 && blockLength(expected_) < kBlockSize) {
        status_ = kTransferDone;
        return std::nullopt;
    }
    ++expected_;
    // The offset is clamped to the payload size, so an empty last block points at the end of the
    // data rather than past it.
    const size_t offset = static_cast<size_t>(expected_ - 1) * kBlockSize;
    std::span<const uint8_t> block(payload_.data() + std::min(offset, payload_.size()),
                                   blockLength(expected_));
    return send(from, makeData(expected_, block));
}

std::optional<Outgoing> UnicastTransfer::onSilence() {
    if (status_ != kTransferRunning) return std::nullopt;
    // The count covers the whole transfer. After three resends, the next silent second ends it as
    // kTransferNoAnswer.
    if (retransmissions_ == kTftpRetransmissions) {
        status_ = kTransferNoAnswer;
        return std::nullopt;
    }
    ++retransmissions_;
    return last_;
}

BroadcastRead::BroadcastRead(const std::string &fileName)
    : request_(makeRequest(kReadRequest, fileName)) {}

Outgoing BroadcastRead::start() {
    // Nothing is stored for resending: one silent second ends the whole broadcast read.
    return Outgoing{Endpoint{kBroadcast, kTftpPort}, request_};
}

std::optional<Outgoing> BroadcastRead::onDatagram(Endpoint from,
                                                  std::span<const uint8_t> datagram) {
    if (status_ != kTransferRunning) return std::nullopt;
    Packet p = parsePacket(datagram);
    Sender *s = nullptr;
    for (auto &known : senders_)
        if (known.result.sender == from.address) s = &known;
    if (!s) {
        // Only what can begin an answer gets a place: junk from many addresses must not take
        // the places of the routers.
        const bool begins = p.opcode == kError || (p.opcode == kData && p.number == 1);
        if (!begins || senders_.size() == kTftpMaxSenders) return std::nullopt;
        // s is taken after push_back, so the vector's reallocation cannot leave it pointing at
        // freed memory.
        senders_.push_back(Sender{});
        s = &senders_.back();
        s->result.sender = from.address;
    }
    // An abandoned sender gets no answer at all, not even a repeated acknowledgement.
    if (s->abandoned) return std::nullopt;
    // A repeated block whose acknowledgement was lost is acknowledged again, also after the
    // sender's last block: the router is still waiting for that acknowledgement.
    if (p.opcode == kData && s->acked != 0 && p.number == s->acked)
        return Outgoing{from, makeAck(s->acked)};
    if (s->complete) return std::nullopt;
    if (p.opcode == kError) {
        s->result.isError = true;
        s->result.errorCode = p.number;
        s->result.bytes.assign(p.body.begin(), p.body.end());
        s->complete = true;
        ++progress_;
        return std::nullopt;
    }
    // Out-of-order blocks and other opcodes are dropped without ending anything, unlike a unicast
    // read.
    if (p.opcode != kData || p.number != s->expected) return std::nullopt;
    if (s->result.bytes.size() + p.body.size() > kTftpMaxData) {
        // An abandoned sender shows up in neither completed() nor takeSettled().
        s->abandoned = true;
        return std::nullopt;
    }
    s->result.bytes.insert(s->result.bytes.end(), p.body.begin(), p.body.end());
    ++progress_;
    s->acked = s->expected;
    Outgoing ack{from, makeAck(s->expected)};
    if (p.body.size() < kBlockSize)
        s->complete = true;
    else
        ++s->expected;
    return ack;
}

std::vector<TransferResult> BroadcastRead::completed() const {
    std::vector<TransferResult> out;
    for (const auto &s : senders_)
        if (s.complete) out.push_back(s.result);
    return out;
}

std::vector<TransferResult> BroadcastRead::takeSettled() {
    std::vector<TransferResult> out;
    const bool done = status_ != kTransferRunning;
    // Example: A is complete, B is still in transfer and C is complete. While the read runs, this
    // returns A and stops at B with handed_ at 1. Once the read is done, B is passed over and C is
    // returned. Abandoned senders move handed_ on without adding anything.
    for (; handed_ < senders_.size(); ++handed_) {
        const Sender &s = senders_[handed_];
        if (!done && !s.complete && !s.abandoned) break;
        if (s.complete) out.push_back(s.result);
    }
    return out;
}

} // namespace qs::class3
