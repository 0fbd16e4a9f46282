// The lab's stranger: how it is configured, and what it does with what it overhears.
#include "config.h"
#include "stranger.h"

#include <gtest/gtest.h>

namespace qs::emulator {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads a big-endian 16-bit value at `at`; d.at throws std::out_of_range instead of reading past
// the end, so a reply shorter than expected fails the test. For example, bytes 01 02 give 0x0102.
uint16_t be16(const Bytes &d, size_t at) {
    return static_cast<uint16_t>(d.at(at) << 8 | d.at(at + 1));
}
// Joins two big-endian halves, so bytes 0A 4D 09 09 at `at` read as 0x0A4D0909.
uint32_t be32(const Bytes &d, size_t at) {
    return uint32_t{be16(d, at)} << 16 | be16(d, at + 2);
}

// A class 2 request: header with sequence number and command word, then the payload.
Bytes request(uint16_t sequence, uint16_t commandWord, Bytes payload) {
    // Sixteen zeroed header bytes: the sequence goes at 0–1, the command word at 4–5 and the
    // payload length at 7; every other header byte stays zero.
    Bytes d(16, 0);
    d[0] = static_cast<uint8_t>(sequence >> 8);
    d[1] = static_cast<uint8_t>(sequence);
    d[4] = static_cast<uint8_t>(commandWord >> 8);
    d[5] = static_cast<uint8_t>(commandWord);
    // Only the low byte of the size is stored, so payloads built here must stay under 256 bytes;
    // kSearch's 16 bytes give d[7] = 16.
    d[7] = static_cast<uint8_t>(payload.size());
    for (uint8_t b : payload)
        d.push_back(b);
    return d;
}

// Each request the stranger can overhear has its own sequence number, so a reply can be matched
// back to the request it answers.
const Bytes kSearch =
    request(0x0102, 0x4101, {'Q', 'H', 'D', '4', ' ', 'C', 'h', 'e', 'c', 'k', 0, 1, 0, 2, 0, 3});
const Bytes kStatus = request(0x0A0B, 0x0164, {10, 77, 1, 1, 0, 0, 0, 0});
const Bytes kInformation = request(0x0C0D, 0x4104, {10, 77, 9, 9});

// A non-empty error is recorded as a test failure without stopping the test, and the config is
// still returned so callers can inspect it.
Config configOf(const std::string &text) {
    auto c = parseConfig(text);
    EXPECT_EQ(c.error, "");
    return c;
}

} // namespace

TEST(EmulatorStranger, ReadsItsSection) {
    auto c = configOf("[router office]\naddress = 10.77.1.1\n"
                      "[stranger mallory]\naddress = 10.77.9.9\nname = Not a router\n"
                      "watch = office\nanswer_search = 1\ndrip_at = requests\n"
                      "drip_interval_ms = 250\ndrip_for_ms = 9000\ndrip_port = 5000\n"
                      "drip_bytes = 00 ff 4A\nforge_status = router_address\nforge_state = 21\n"
                      "forge_port = 41000\n");
    ASSERT_EQ(c.strangers.size(), 1u);
    const Stranger &s = c.strangers[0];
    EXPECT_EQ(s.id, "mallory");
    EXPECT_EQ(s.address, 0x0A4D0909u);
    EXPECT_EQ(s.name, "Not a router");
    EXPECT_EQ(s.watch, "office");
    EXPECT_TRUE(s.answerSearch);
    EXPECT_EQ(s.dripAt, Stranger::DripAt::Requests);
    EXPECT_EQ(s.dripIntervalMs, 250u);
    EXPECT_EQ(s.dripForMs, 9000u);
    EXPECT_EQ(s.dripPort, 5000);
    EXPECT_EQ(s.dripBytes, (Bytes{0x00, 0xFF, 0x4A}));
    EXPECT_EQ(s.forgeStatus, Stranger::Forge::RouterAddress);
    EXPECT_EQ(s.forgeState, 21);
    EXPECT_EQ(s.forgePort, 41000);

    // A section with only an address falls back to the section's id for the name and leaves search
    // answers, drips and forging off.
    auto plain = configOf("[stranger s]\naddress = 10.77.9.9\n");
    ASSERT_EQ(plain.strangers.size(), 1u);
    EXPECT_EQ(plain.strangers[0].name, "s");
    EXPECT_FALSE(plain.strangers[0].answerSearch);
    EXPECT_EQ(plain.strangers[0].dripAt, Stranger::DripAt::Nothing);
    EXPECT_EQ(plain.strangers[0].forgeStatus, Stranger::Forge::Nothing);
}

TEST(EmulatorStranger, RefusesFaultySections) {
    // Each text is faulty in one way: no address, an address shared with a router, a watch naming
    // no router, a model key, unknown drip_at and forge_status words, a zero drip interval, a
    // drip_bytes value that does not parse, and a repeated id.
    const char *faulty[] = {
        "[stranger s]\nname = no address\n",
        "[router r]\naddress = 10.77.1.1\n[stranger s]\naddress = 10.77.1.1\n",
        "[stranger s]\naddress = 10.77.9.9\nwatch = nobody\n",
        "[stranger s]\naddress = 10.77.9.9\nmodel = 0x23090\n",
        "[stranger s]\naddress = 10.77.9.9\ndrip_at = everywhere\n",
        "[stranger s]\naddress = 10.77.9.9\ndrip_interval_ms = 0\n",
        "[stranger s]\naddress = 10.77.9.9\ndrip_bytes = 123\n",
        "[stranger s]\naddress = 10.77.9.9\nforge_status = maybe\n",
        "[stranger s]\naddress = 10.77.9.9\n[stranger s]\naddress = 10.77.9.8\n",
    };
    for (const char *text : faulty) {
        SCOPED_TRACE(text);
        auto c = parseConfig(text);
        EXPECT_NE(c.error, "");
        // A faulty section leaves no strangers at all, not a partly filled list.
        EXPECT_TRUE(c.strangers.empty());
    }
}

TEST(EmulatorStranger, AnswersTheSearchAsARouterAndThenNothing) {
    // Designated initializers leave every other field at its default, so only the class 2 search
    // answer is switched on.
    Stranger s{.id = "m", .address = 0x0A4D0909, .name = "mute", .answerSearch = true};
    auto r = strangerHears(s, Heard::Search2, kSearch, nullptr, 0);
    ASSERT_EQ(r.answers.size(), 1u);
    const Bytes &a = r.answers[0].bytes;
    // The answer leaves from the stranger's own address, not the router's.
    EXPECT_FALSE(r.answers[0].fromRouterAddress);
    // A search answer is 56 bytes long: the stranger's own address sits at offset 16 and its
    // configured name starts at 24.
    ASSERT_EQ(a.size(), 56u);
    EXPECT_EQ(be16(a, 0), 0x0102); // the search's sequence number
    EXPECT_EQ(be32(a, 16), 0x0A4D0909u);
    EXPECT_EQ(std::string(a.begin() + 24, a.begin() + 28), "mute");
    EXPECT_FALSE(r.drip);
    // The information request that follows goes to its own address and is never answered;
    // requests it overhears are not answered either.
    EXPECT_TRUE(strangerHears(s, Heard::Request2, kInformation, nullptr, 0).answers.empty());
}

TEST(EmulatorStranger, ForgesTheWatchedRoutersStatusButForTheLineState) {
    // The watched router is silent, has a wrong_length fault, and its port 0 holds state 3 and
    // site 2. This shows that the forgery copies the router's record but not its faults.
    auto c = configOf("[router office]\naddress = 10.77.1.1\nmodel = 0x23090\nsilent = 1\n"
                      "wrong_length = 5\nport0.state = 3\nport0.site = 2\n"
                      "[stranger m]\naddress = 10.77.9.9\nwatch = office\nforge_status = own\n");
    // The stranger is copied, so changing forgeStatus in the loop leaves the parsed config
    // untouched.
    Stranger s = c.strangers[0];
    // Both forge modes must give the same bytes; they differ only in fromRouterAddress.
    for (auto forge : {Stranger::Forge::Own, Stranger::Forge::RouterAddress}) {
        s.forgeStatus = forge;
        auto r = strangerHears(s, Heard::Request2, kStatus, &c.routers[0], 0);
        ASSERT_EQ(r.answers.size(), 1u);
        EXPECT_EQ(r.answers[0].fromRouterAddress, forge == Stranger::Forge::RouterAddress);
        const Bytes &a = r.answers[0].bytes;
        ASSERT_EQ(a.size(), 372u); // a well-formed long reply, whatever the router's faults
        EXPECT_EQ(be16(a, 0), 0x0A0B);
        // Port 0's line state at offset 34 is forced to 5. Its site, eight bytes further on at 42,
        // is copied from the router's port0.site = 2.
        EXPECT_EQ(be16(a, 34), 5); // connected, where the router says idle
        EXPECT_EQ(be16(a, 34 + 8), 2);
    }
    // The router is passed by pointer, but strangerHears only reads it.
    EXPECT_EQ(c.routers[0].ports[0].state, 3); // the router itself is left as it was
    // Nothing but the status request is forged.
    EXPECT_TRUE(strangerHears(s, Heard::Request2, kInformation, &c.routers[0], 0).answers.empty());
}

TEST(EmulatorStranger, AnswersTheClass3SearchAsALockedRouter) {
    // The challenge key id, seed and model make up the error text that the stranger sends back in
    // place of an answer.
    auto c = configOf("[stranger harvester]\naddress = 10.77.9.5\nanswer_search3 = 1\n"
                      "challenge_key_id = 0\nchallenge_seed = 0x1234\n"
                      "challenge_model = 0x301400\n");
    ASSERT_EQ(c.strangers.size(), 1u);
    const Stranger &s = c.strangers[0];
    EXPECT_TRUE(s.answerSearch3);
    // This builds a read request: opcode 0 1, the name "search///", a zero byte, the mode "octet"
    // and a final zero. The explicit length 15 keeps the embedded zero inside the std::string.
    Bytes search{0, 1};
    for (char ch : std::string("search///\0octet", 15))
        search.push_back(static_cast<uint8_t>(ch));
    search.push_back(0);
    auto r = strangerHears(s, Heard::Search3, search, nullptr, 0);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_TRUE(r.answers[0].fromTransferPort);
    // Error 7 with key id, model and the seed rotated (0x1234: low nine bits 0x034 -> 0x068,
    // top four 0x1 -> 0x2): "0000/00301400/2268".
    Bytes challenge{0, 5, 0, 7};
    for (char ch : std::string("0000/00301400/2268"))
        challenge.push_back(static_cast<uint8_t>(ch));
    challenge.push_back(0);
    EXPECT_EQ(r.answers[0].bytes, challenge);
    // Nothing else is answered: not the class 2 search, not a request it overhears.
    EXPECT_TRUE(strangerHears(s, Heard::Search2, kSearch, nullptr, 0).answers.empty());
    EXPECT_TRUE(strangerHears(s, Heard::Request3, search, nullptr, 0).answers.empty());
    // The flag is refused when it is the word yes instead of a number.
    EXPECT_NE(parseConfig("[stranger s]\naddress = 10.77.9.9\nanswer_search3 = yes\n").error, "");
}

TEST(EmulatorStranger, DripsWhereItIsTold) {
    // Each case names a drip place and which of the four kinds of heard traffic should start a
    // drip there; Requests covers the requests of both classes.
    struct Case {
        Stranger::DripAt at;
        bool search2, search3, request2, request3;
    } cases[] = {
        {Stranger::DripAt::Nothing, false, false, false, false},
        {Stranger::DripAt::Search, true, false, false, false},
        {Stranger::DripAt::Search3, false, true, false, false},
        {Stranger::DripAt::Requests, false, false, true, true},
    };
    for (const auto &c : cases) {
        // A fresh stranger is made per case. kSearch and kStatus are passed under every Heard
        // kind, so the drip decision here follows the Heard kind alone.
        Stranger s{.id = "d", .address = 0x0A4D0909};
        s.dripAt = c.at;
        EXPECT_EQ(strangerHears(s, Heard::Search2, kSearch, nullptr, 0).drip, c.search2);
        EXPECT_EQ(strangerHears(s, Heard::Search3, kSearch, nullptr, 0).drip, c.search3);
        EXPECT_EQ(strangerHears(s, Heard::Request2, kStatus, nullptr, 0).drip, c.request2);
        EXPECT_EQ(strangerHears(s, Heard::Request3, kStatus, nullptr, 0).drip, c.request3);
    }
}

} // namespace qs::emulator
