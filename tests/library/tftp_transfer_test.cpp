// The TFTP transfer engine, driven packet by packet.
#include "class3/tftp_transfer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qs::class3;

namespace {

constexpr uint32_t kRouter = 0x0A4D0031;
// The router's address on a port other than 69. The tests treat this as the endpoint the router
// answers a transfer from.
const Endpoint kPeer{kRouter, 50001};

std::vector<uint8_t> block(size_t n, uint8_t fill) {
    return std::vector<uint8_t>(n, fill);
}

// Opcode in bytes 0–1 and block number in bytes 2–3, both big-endian.
uint16_t opcodeOf(const Outgoing &o) {
    return static_cast<uint16_t>(o.bytes[0] << 8 | o.bytes[1]);
}
uint16_t numberOf(const Outgoing &o) {
    return static_cast<uint16_t>(o.bytes[2] << 8 | o.bytes[3]);
}

} // namespace

TEST(TftpRead, RequestNamesFileInOctetMode) {
    auto t = UnicastTransfer::read(kRouter, "getstatus/u/x/");
    Outgoing o = t.start();
    EXPECT_EQ(o.to, (Endpoint{kRouter, 69}));
    // Opcode 1, the file name, NUL, "octet". sizeof includes the literal's own terminator, and the
    // length-taking std::string constructor keeps the embedded NULs.
    const char raw[] = "\0\1getstatus/u/x/\0octet";
    const std::string expected(raw, sizeof raw); // with the final NUL
    EXPECT_EQ(std::string(o.bytes.begin(), o.bytes.end()), expected);
}

// A 512-byte block means more follows; 452 bytes is short and ends the read. The total is 512 +
// 452 = 964, so byte 600 falls in block 2.
TEST(TftpRead, MultiBlockFileAcknowledgedToThePeer) {
    auto t = UnicastTransfer::read(kRouter, "f");
    t.start();
    auto ack1 = t.onDatagram(kPeer, makeData(1, block(512, 1)));
    ASSERT_TRUE(ack1);
    EXPECT_EQ(ack1->to, kPeer);
    EXPECT_EQ(opcodeOf(*ack1), kAck);
    EXPECT_EQ(numberOf(*ack1), 1);
    EXPECT_EQ(t.status(), kTransferRunning);
    auto ack2 = t.onDatagram(kPeer, makeData(2, block(452, 2)));
    ASSERT_TRUE(ack2);
    EXPECT_EQ(numberOf(*ack2), 2);
    EXPECT_EQ(t.status(), kTransferDone);
    EXPECT_EQ(t.result().bytes.size(), 964u);
    EXPECT_EQ(t.result().bytes[600], 2);
    EXPECT_FALSE(t.result().isError);
    EXPECT_EQ(t.result().sender, kRouter);
}

// With exactly 512 bytes, only an empty block 2 can end the read, and it adds nothing.
TEST(TftpRead, ExactMultipleOfABlockEndsWithAnEmptyBlock) {
    auto t = UnicastTransfer::read(kRouter, "f");
    t.start();
    t.onDatagram(kPeer, makeData(1, block(512, 1)));
    EXPECT_EQ(t.status(), kTransferRunning);
    t.onDatagram(kPeer, makeData(2, {}));
    EXPECT_EQ(t.status(), kTransferDone);
    EXPECT_EQ(t.result().bytes.size(), 512u);
}

// Block 2 before block 1 draws no acknowledgement and is not stored. Block 1 at 10 bytes is short,
// so it alone completes the file.
TEST(TftpRead, OutOfOrderBlockIsIgnored) {
    auto t = UnicastTransfer::read(kRouter, "f");
    t.start();
    EXPECT_FALSE(t.onDatagram(kPeer, makeData(2, block(10, 2))));
    EXPECT_EQ(t.status(), kTransferRunning);
    ASSERT_TRUE(t.onDatagram(kPeer, makeData(1, block(10, 1))));
    EXPECT_EQ(t.status(), kTransferDone);
    EXPECT_EQ(t.result().bytes, block(10, 1));
}

TEST(TftpRead, RepeatedBlockIsAcknowledgedAgainWithoutBeingStoredTwice) {
    // The router repeats block 1 because our acknowledgement was lost; each repeat must be
    // answered, or the router gives up and the read ends with no answer.
    auto t = UnicastTransfer::read(kRouter, "f");
    t.start();
    ASSERT_TRUE(t.onDatagram(kPeer, makeData(1, block(512, 1))));
    for (int repeat = 0; repeat < 5; ++repeat) {
        auto again = t.onDatagram(kPeer, makeData(1, block(512, 1)));
        ASSERT_TRUE(again) << repeat;
        EXPECT_EQ(again->to, kPeer);
        // Opcode 4 (acknowledgement) and block 1.
        EXPECT_EQ(again->bytes, (std::vector<uint8_t>{0, 4, 0, 1}));
    }
    EXPECT_EQ(t.status(), kTransferRunning);
    auto last = t.onDatagram(kPeer, makeData(2, block(452, 2)));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->bytes, (std::vector<uint8_t>{0, 4, 0, 2}));
    EXPECT_EQ(t.status(), kTransferDone);
    EXPECT_EQ(t.result().bytes.size(), 964u);
    // Bytes 511 and 512 lie on either side of the block boundary. The total of 964 shows that the
    // five repeats of block 1 added no bytes.
    EXPECT_EQ(t.result().bytes[511], 1);
    EXPECT_EQ(t.result().bytes[512], 2);
}

TEST(TftpRead, OnlyTheBlockAcknowledgedLastIsAcknowledgedAgain) {
    auto t = UnicastTransfer::read(kRouter, "f");
    t.start();
    // Nothing acknowledged yet: block 0 is no block at all.
    EXPECT_FALSE(t.onDatagram(kPeer, makeData(0, block(4, 0))));
    t.onDatagram(kPeer, makeData(1, block(512, 1)));
    t.onDatagram(kPeer, makeData(2, block(512, 2)));
    // Block 1 is older than the last acknowledgement; the transfer has moved past it.
    EXPECT_FALSE(t.onDatagram(kPeer, makeData(1, block(512, 1))));
    auto again = t.onDatagram(kPeer, makeData(2, block(512, 2)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bytes, (std::vector<uint8_t>{0, 4, 0, 2}));
    EXPECT_EQ(t.result().bytes.size(), 1024u);
    // Repeats from a stranger are dropped like anything else of theirs.
    EXPECT_FALSE(t.onDatagram(Endpoint{kRouter, 50002}, makeData(2, block(512, 2))));
}

// Opcode 5 with code 7 and a message that has no terminating NUL. The error discards the 512 bytes
// already received. The result holds only the five message characters, yet length() reports 6.
TEST(TftpRead, ErrorPacketReplacesDataAndMayLackItsNul) {
    auto t = UnicastTransfer::read(kRouter, "f");
    t.start();
    t.onDatagram(kPeer, makeData(1, block(512, 1)));
    std::vector<uint8_t> err = {0, 5, 0, 7, '0', '0', '0', '1', '/'}; // no terminator
    t.onDatagram(kPeer, err);
    EXPECT_EQ(t.status(), kTransferDone);
    EXPECT_TRUE(t.result().isError);
    EXPECT_EQ(t.result().errorCode, 7);
    EXPECT_EQ(std::string(t.result().bytes.begin(), t.result().bytes.end()), "0001/");
    EXPECT_EQ(t.result().length(), 6u);
}

// From the peer, an acknowledgement, a bare read-request opcode and an empty datagram each end a
// read as unexpected, unlike the strangers' packets below.
TEST(TftpRead, UnexpectedPacketFromThePeerEndsTheTransfer) {
    for (std::vector<uint8_t> odd :
         {makeAck(1), std::vector<uint8_t>{0, 1}, std::vector<uint8_t>{}}) {
        auto t = UnicastTransfer::read(kRouter, "f");
        t.start();
        t.onDatagram(kPeer, odd);
        EXPECT_EQ(t.status(), kTransferUnexpected);
    }
}

TEST(TftpTransferIds, StrangersAreDroppedWithoutCost) {
    auto t = UnicastTransfer::read(kRouter, "f");
    t.start();
    // Before the first answer only the router's address counts, on any port.
    EXPECT_FALSE(t.onDatagram(Endpoint{0x0A4D0099, 50001}, makeData(1, block(512, 9))));
    EXPECT_EQ(t.status(), kTransferRunning);
    ASSERT_TRUE(t.onDatagram(kPeer, makeData(1, block(512, 1))));
    // From then on only that address and port.
    EXPECT_FALSE(t.onDatagram(Endpoint{kRouter, 50002}, makeData(2, block(3, 9))));
    EXPECT_FALSE(t.onDatagram(Endpoint{kRouter, 50002}, makeError(7, "x")));
    EXPECT_EQ(t.status(), kTransferRunning);
    // A stranger's packet costs no retransmission: still three to go.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t.onSilence());
    EXPECT_FALSE(t.onSilence());
    EXPECT_EQ(t.status(), kTransferNoAnswer);
}

// onSilence resends whatever went out last, first the request and then the acknowledgement. All
// three resends come from one count for the whole transfer.
TEST(TftpRetransmission, LastPacketAgainThreeTimesPerTransfer) {
    auto t = UnicastTransfer::read(kRouter, "f");
    Outgoing request = t.start();
    auto again = t.onSilence();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bytes, request.bytes);
    EXPECT_EQ(again->to, request.to);
    auto ack = t.onDatagram(kPeer, makeData(1, block(512, 1)));
    auto resent = t.onSilence();
    ASSERT_TRUE(resent);
    EXPECT_EQ(resent->bytes, ack->bytes); // the acknowledgement, to the peer
    EXPECT_EQ(resent->to, kPeer);
    EXPECT_TRUE(t.onSilence()); // the count is never reset: this is the third
    EXPECT_FALSE(t.onSilence());
    EXPECT_EQ(t.status(), kTransferNoAnswer);
}

// Acknowledgement 0 answers the write request and draws block 1 (opcode 3). Acknowledgement 1
// completes a block shorter than 512, with nothing left to send.
TEST(TftpWrite, FourBytePayloadIsOneBlock) {
    auto t = UnicastTransfer::write(kRouter, "connect/u/x/", {1, 2, 3, 4});
    EXPECT_EQ(opcodeOf(t.start()), kWriteRequest);
    auto data = t.onDatagram(kPeer, makeAck(0));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->to, kPeer);
    EXPECT_EQ(data->bytes, (std::vector<uint8_t>{0, 3, 0, 1, 1, 2, 3, 4}));
    EXPECT_FALSE(t.onDatagram(kPeer, makeAck(1)));
    EXPECT_EQ(t.status(), kTransferDone);
    EXPECT_FALSE(t.result().isError);
}

// 516 = 4 header bytes + 512 data bytes. A full block signals that more follows, so an empty block
// 2 (header only) must follow before acknowledgement 2 ends the write.
TEST(TftpWrite, FullBlockIsFollowedByAnEmptyOne) {
    auto t = UnicastTransfer::write(kRouter, "w", block(512, 7));
    t.start();
    auto first = t.onDatagram(kPeer, makeAck(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bytes.size(), 516u);
    // A repeated acknowledgement never sends data again.
    EXPECT_FALSE(t.onDatagram(kPeer, makeAck(0)));
    auto second = t.onDatagram(kPeer, makeAck(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bytes, (std::vector<uint8_t>{0, 3, 0, 2}));
    EXPECT_FALSE(t.onDatagram(kPeer, makeAck(1)));
    t.onDatagram(kPeer, makeAck(2));
    EXPECT_EQ(t.status(), kTransferDone);
}

// A writer ignores a data packet without failing, whereas a reader treats unexpected packets as
// the end. An error packet, here with code 0, completes the write.
TEST(TftpWrite, ErrorAnswerCompletesAndOtherTypesAreIgnored) {
    auto t = UnicastTransfer::write(kRouter, "w", {1, 2, 3, 4});
    t.start();
    t.onDatagram(kPeer, makeAck(0));
    EXPECT_FALSE(t.onDatagram(kPeer, makeData(1, block(4, 0))));
    EXPECT_EQ(t.status(), kTransferRunning);
    t.onDatagram(kPeer, makeError(0, "0001/00301400/active port"));
    EXPECT_EQ(t.status(), kTransferDone);
    EXPECT_TRUE(t.result().isError);
    EXPECT_EQ(t.result().errorCode, 0);
}

// Sent to 0xFFFFFFFF, port 69. Senders 1, 2 and 3 take three of the 64 places, so of addresses 10
// to 79 only 10 to 70 (61 of them) get in. Sender 3 never finishes, which leaves 2 + 61 completed
// answers, ending with 70. Sender 1 holds 512 + 5 = 517 bytes; its block 3 arrived out of order
// and was ignored.
TEST(TftpBroadcast, OneTransferPerSenderUpToSixtyFour) {
    BroadcastRead b("search///");
    EXPECT_EQ(b.start().to, (Endpoint{0xFFFFFFFF, 69}));
    // Sender 1 needs two blocks; sender 2 answers with an error; sender 3 never finishes.
    auto ack = b.onDatagram({1, 7000}, makeData(1, block(512, 1)));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->to, (Endpoint{1, 7000}));
    b.onDatagram({2, 7001}, makeError(7, "0001/00301400/abcd"));
    b.onDatagram({3, 7002}, makeData(1, block(512, 3)));
    b.onDatagram({1, 7000}, makeData(3, block(5, 1))); // out of order: ignored
    b.onDatagram({1, 7000}, makeData(2, block(5, 1)));
    b.onDatagram({2, 7001}, makeData(1, block(5, 2))); // completed senders take nothing more
    for (uint32_t a = 10; a < 80; ++a)
        b.onDatagram({a, 7000}, makeData(1, block(68, 4)));
    // Silence ends the broadcast read and leaves unfinished senders out of the completed list.
    b.onSilence();
    EXPECT_EQ(b.status(), kTransferDone);
    auto done = b.completed();
    ASSERT_EQ(done.size(), 2u + 61u); // 64 senders in all, one of them unfinished
    EXPECT_EQ(done[0].sender, 1u);
    EXPECT_EQ(done[0].bytes.size(), 517u);
    EXPECT_EQ(done[1].sender, 2u);
    EXPECT_TRUE(done[1].isError);
    EXPECT_EQ(done.back().sender, 70u);
}

// A sender whose answer is already complete still gets its repeated last block acknowledged, so it
// can stop resending.
TEST(TftpBroadcast, RepeatedBlocksAreAcknowledgedAgainAlsoAfterTheLast) {
    BroadcastRead b("search///");
    b.start();
    auto ack = b.onDatagram({1, 7000}, makeData(1, block(68, 1)));
    ASSERT_TRUE(ack);
    // The sender's only block is complete, but it repeats it until an acknowledgement arrives.
    auto again = b.onDatagram({1, 7000}, makeData(1, block(68, 1)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->to, (Endpoint{1, 7000}));
    EXPECT_EQ(again->bytes, (std::vector<uint8_t>{0, 4, 0, 1}));
    b.onSilence();
    auto done = b.completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].bytes.size(), 68u);
}

TEST(TftpProgress, OnlyWhatMovesTheTransferOnCounts) {
    // The driver restarts its one-second wait on progress only, so nothing else may count.
    auto t = UnicastTransfer::read(kRouter, "f");
    t.start();
    // Each step's count is cumulative. Only the first and last blocks advance it: a repeat is
    // acknowledged but does not move the transfer on.
    struct Step {
        const char *name;
        Endpoint from;
        std::vector<uint8_t> packet;
        uint32_t progress;
    } steps[] = {
        {"another host", {0x0A4D0099, 50001}, makeData(1, block(512, 9)), 0},
        {"out of order", kPeer, makeData(2, block(512, 1)), 0},
        {"first block", kPeer, makeData(1, block(512, 1)), 1},
        {"the same block again", kPeer, makeData(1, block(512, 1)), 1},
        {"the router's address, another port", {kRouter, 50002}, makeData(2, block(3, 9)), 1},
        {"last block", kPeer, makeData(2, block(3, 2)), 2},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        t.onDatagram(s.from, s.packet);
        EXPECT_EQ(t.progress(), s.progress);
    }
    EXPECT_EQ(t.status(), kTransferDone);

    // Acknowledgement 1 arrives before the awaited 0, so it adds nothing. Acknowledgement 0 is the
    // first that counts.
    auto w = UnicastTransfer::write(kRouter, "connect///", block(4, 1));
    w.start();
    w.onDatagram(kPeer, makeAck(1)); // not the one awaited
    EXPECT_EQ(w.progress(), 0u);
    w.onDatagram(kPeer, makeAck(0));
    EXPECT_EQ(w.progress(), 1u);
}

TEST(TftpBroadcast, JunkFromManyAddressesTakesNoPlace) {
    BroadcastRead b("search///");
    b.start();
    // Three kinds of junk from 100 addresses leave progress at zero. Sender 1 still gets a place
    // afterwards, so none of the 64 places went to junk.
    for (uint32_t a = 100; a < 200; ++a) {
        b.onDatagram({a, 7000}, block(20, 1));             // no TFTP packet
        b.onDatagram({a, 7000}, makeData(2, block(5, 1))); // not the start of an answer
        b.onDatagram({a, 7000}, makeAck(1));
    }
    EXPECT_EQ(b.progress(), 0u);
    b.onDatagram({1, 7000}, makeData(1, block(68, 1)));
    EXPECT_EQ(b.progress(), 1u);
    b.onSilence();
    auto done = b.completed();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].sender, 1u);
}

TEST(TftpBroadcast, SettledAnswersAreHandedOutInArrivalOrderOnce) {
    // A sender still in transfer holds back those that came after it, so the early hand-out
    // gives the same order as the list made at the end; an abandoned or silent one does not
    // hold anything back for ever.
    using Action = std::function<void(BroadcastRead &)>;
    auto data = [](uint32_t from, uint16_t n, size_t size) -> Action {
        return [=](BroadcastRead &b) { b.onDatagram({from, 7000}, makeData(n, block(size, 1))); };
    };
    struct Step {
        const char *name;
        Action action;
        std::vector<uint32_t> handed;
    } steps[] = {
        {"1 starts a two-block answer", data(1, 1, 512), {}},
        {"2 answers in one block: held back by 1", data(2, 1, 68), {}},
        {"3 answers with an error: held back too",
         [](BroadcastRead &b) {
             b.onDatagram({3, 7000}, makeError(7, "0001/00301400/abcd"));
         },
         {}},
        {"1 completes: 1, 2 and 3 in arrival order", data(1, 2, 5), {1, 2, 3}},
        {"4 starts an answer", data(4, 1, 512), {}},
        {"5 answers: held back by 4", data(5, 1, 10), {}},
        {"4 outgrows the bound and is dropped: 5 goes",
         [](BroadcastRead &b) {
             // Together with block 1, blocks 2 to 129 come to 129 · 512 = 66048 bytes. The test
             // expects sender 4 to pass the bound within that span and be dropped, which releases
             // sender 5.
             for (uint16_t n = 2; n <= 129; ++n)
                 b.onDatagram({4, 7000}, makeData(n, block(512, 4)));
         },
         {5}},
        {"6 starts and never finishes", data(6, 1, 512), {}},
        {"7 answers: held back by 6", data(7, 1, 10), {}},
        {"silence: 7 goes, 6 never", [](BroadcastRead &b) { b.onSilence(); }, {7}},
        {"nothing twice", [](BroadcastRead &) {}, {}},
    };
    BroadcastRead b("search///");
    b.start();
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        s.action(b);
        std::vector<uint32_t> handed;
        // takeSettled hands out each settled answer once, so the last step's empty call shows
        // nothing comes twice.
        for (const auto &r : b.takeSettled())
            handed.push_back(r.sender);
        EXPECT_EQ(handed, s.handed);
    }
    // completed() still lists the answers already taken. Sender 4 (dropped) and sender 6
    // (unfinished) are absent from it.
    std::vector<uint32_t> all;
    for (const auto &r : b.completed())
        all.push_back(r.sender);
    EXPECT_EQ(all, (std::vector<uint32_t>{1, 2, 3, 5, 7}));
}
