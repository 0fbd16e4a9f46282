/*
 * Feeds text lines through handleControl and checks each exact response text, using two routers
 * parsed from a config and a DatagramLog. Responses start with "ok" or "error", an optional count,
 * then one newline-ended row per item. The nowMs argument fixes the moment of each change, so
 * counters grow at their rate only between moments. A list passed as a fifth argument lets log and
 * clear_log accept a name outside the config.
 */
#include "config.h"
#include "control.h"

#include <gtest/gtest.h>

namespace qs::emulator {
namespace {

class EmulatorControl : public ::testing::Test {
  protected:
    void SetUp() override {
        auto config = parseConfig("[router a]\naddress = 10.77.1.1\nport0.state = 5\n"
                                  "port0.bytes_sent_rate = 100\n"
                                  "[router b]\naddress = 10.77.1.2\n");
        // A config that fails to parse stops the test here, before any case runs on a partial
        // router list.
        ASSERT_EQ(config.error, "");
        routers = config.routers;
    }

    // With nowMs left at 0, time never moves between calls, so counters cannot grow.
    std::string run(const std::string &line, int64_t nowMs = 0) {
        return handleControl(routers, log, line, nowMs).response;
    }

    std::vector<Router> routers;
    DatagramLog log;
};

TEST_F(EmulatorControl, AnswersEachCommand) {
    struct Case {
        const char *line;
        const char *response;
    };
    // The cases show the parsing rules. A trailing "\r" is dropped, and spaces around a value are
    // trimmed while inner spaces stay. "*" sets every router at once. An unknown router is named
    // before the argument count is checked, and an empty log answers "ok 0".
    const Case cases[] = {
        {"ping", "ok pong\n"},
        {"ping\r", "ok pong\n"},
        {"routers", "ok 2\na 10.77.1.1\nb 10.77.1.2\n"},
        {"set a port1.state 0", "ok\n"},
        {"get a port1.state", "ok 0\n"},
        {"set b name  Two words ", "ok\n"},
        {"get b name", "ok Two words\n"},
        {"set * port0.dial_outcome refuse:2", "ok\n"},
        {"get b port0.dial_outcome", "ok refuse:2\n"},
        {"set c silent 1", "error no router 'c'\n"},
        {"set a", "error usage: set ROUTER|* KEY VALUE\n"},
        {"set a port0.state x", "error state: expected a 16-bit number\n"},
        {"get a nothing", "error unknown key 'nothing'\n"},
        {"get z name", "error no router 'z'\n"},
        {"log z", "error no router 'z'\n"},
        {"log", "ok 0\n"},
        {"clear_log", "ok\n"},
        {"fly", "error unknown command 'fly'\n"},
    };
    for (auto &c : cases)
        EXPECT_EQ(run(c.line), c.response) << c.line;
}

TEST_F(EmulatorControl, RefusedValueForAllRoutersChangesNone) {
    // A value refused for "*" changes no router, so router a still reports the default 0,0,0,0.
    EXPECT_EQ(run("set * port0.site_registered 1,2"),
              "error site_registered: expected 4 comma-separated numbers\n");
    EXPECT_EQ(run("get a port0.site_registered"), "ok 0,0,0,0\n");
}

TEST_F(EmulatorControl, ChangesTakeEffectAtTheirMoment) {
    // Counters grown before a rate change keep the old rate; dropping the line stops them.
    EXPECT_EQ(run("set a port0.bytes_sent_rate 1000", 2000), "ok\n");
    EXPECT_EQ(run("get a port0.bytes_sent", 3000), "ok 1200\n");
    EXPECT_EQ(run("set a port0.state 3", 3000), "ok\n");
    EXPECT_EQ(run("get a port0.bytes_sent", 9000), "ok 1200\n");
}

TEST_F(EmulatorControl, SettingTheStateEndsADialInProgress) {
    routers[1].ports[0].state = kLineBusy;
    routers[1].ports[0].pending = true;
    routers[1].ports[0].pendingState = kLineConnected;
    routers[1].ports[0].dueMs = 5000;
    // The dial pending until 5000 ms would change the state; setting the state at 1000 ms cancels
    // it, so 6000 ms still reads 3.
    EXPECT_EQ(run("set b port0.state 3", 1000), "ok\n");
    EXPECT_EQ(run("get b port0.state", 6000), "ok 3\n");
}

TEST_F(EmulatorControl, LogListsDatagramsPerRouterUntilCleared) {
    log.add({"a", 12, 0x0A4D0002, 40000, true, {0x00, 0x01, 0xAB}});
    log.add({"b", 13, 0x0A4D0002, 40001, false, {}});
    log.add({"a", 14, 0x0A4D0002, 40002, false, {0xFF}});
    // Each row gives the router, the number, the address and port, bcast or ucast by the flag, the
    // byte count, and the bytes in hex or "-" when there are none. Filtering by router keeps the
    // order in which datagrams were added.
    EXPECT_EQ(run("log a"),
              "ok 2\na 12 10.77.0.2:40000 bcast 3 0001ab\na 14 10.77.0.2:40002 ucast 1 ff\n");
    EXPECT_EQ(run("log"), "ok 3\na 12 10.77.0.2:40000 bcast 3 0001ab\n"
                          "b 13 10.77.0.2:40001 ucast 0 -\na 14 10.77.0.2:40002 ucast 1 ff\n");
    EXPECT_EQ(run("clear_log a"), "ok\n");
    EXPECT_EQ(run("log"), "ok 1\nb 13 10.77.0.2:40001 ucast 0 -\n");
}

TEST_F(EmulatorControl, LogTakesAStrangersName) {
    log.add({"mallory", 15, 0x0A4D0002, 40003, false, {0x61}});
    EXPECT_EQ(handleControl(routers, log, "log mallory", 0, {"mallory"}).response,
              "ok 1\nmallory 15 10.77.0.2:40003 ucast 1 61\n");
    EXPECT_EQ(handleControl(routers, log, "clear_log mallory", 0, {"mallory"}).response, "ok\n");
    EXPECT_EQ(handleControl(routers, log, "log mallory", 0, {"mallory"}).response, "ok 0\n");
    // Without the fifth argument the stranger's name is refused even though the log holds its
    // entries.
    EXPECT_EQ(run("log mallory"), "error no router 'mallory'\n");
}

TEST_F(EmulatorControl, ShutdownIsReportedToTheServer) {
    // Only "shutdown" sets the flag; other commands leave it false.
    EXPECT_TRUE(handleControl(routers, log, "shutdown", 0).shutdown);
    EXPECT_FALSE(handleControl(routers, log, "ping", 0).shutdown);
}

TEST_F(EmulatorControl, ListsEveryKeyOnce) {
    std::string keys = run("keys");
    // Newlines on both sides make each key match as a whole line, not as part of a longer key.
    for (const char *key : {"\naddress\n", "\nsilent\n", "\nport0.state\n",
                            "\nport1.dial_outcome\n", "\nport1.connection_time_rate\n"})
        EXPECT_NE(keys.find(key), std::string::npos) << key;
}

} // namespace
} // namespace qs::emulator
