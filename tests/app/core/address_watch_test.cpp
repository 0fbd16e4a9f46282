// When the line's global address goes to the DNS publication: after a completed connection,
// whatever the IP page's settings say, and when a poll finds the up line on another address.
#include "core_fakes.h"

#include <gtest/gtest.h>

namespace tarvo::testing {
namespace {

using Publications = std::vector<QString>;

class AddressWatchTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(f.startUp(), 0); }
    void connect() {
        f.core.CommandConnect(true, false);
        f.settle();
        ASSERT_TRUE(f.core.state.LineUpFlag);
    }
    void poll() {
        f.core.RequestPoll();
        f.settle();
    }
    CoreFixture f;
};

struct ConnectCase {
    int start, ftp, terehoStartFtp;
    bool flatRate;
};

TEST_F(AddressWatchTest, EveryCompletedConnectionPublishesOnceWhateverTheIpPageSettings) {
    // FTP off, programs off, the upload held back outside the flat-rate hours: none of them
    // keeps the name from following the line.
    const ConnectCase cases[] = {
        {0, 0, 0, false},
        {1, 1, 1, false},
        {1, 1, 0, true},
    };
    for (const ConnectCase &c : cases) {
        CoreFixture g;
        ASSERT_EQ(g.startUp(), 0);
        g.settings.start = c.start;
        g.settings.ftp = c.ftp;
        g.settings.terehoStartFtp = c.terehoStartFtp;
        g.services.flatRate = c.flatRate;
        g.library.ex.global_address = 0xCB007105; // 203.0.113.5
        g.core.CommandConnect(true, false);
        g.settle();
        // The connect sequence polls several times; only the completion publishes.
        EXPECT_EQ(g.services.publications, Publications{QStringLiteral("connected 203.0.113.5")})
            << &c - cases;
    }
}

TEST_F(AddressWatchTest, AFailedConnectionPublishesNothing) {
    f.library.connects = false;
    f.core.CommandConnect(true, false);
    f.settle();
    EXPECT_TRUE(f.services.publications.empty());
}

TEST_F(AddressWatchTest, APollThatFindsAnotherAddressOnTheUpLinePublishesIt) {
    f.library.ex.global_address = 0xCB007105;
    connect();
    f.services.publications.clear();

    poll(); // same address: nothing
    EXPECT_TRUE(f.services.publications.empty());

    // The router dialled again on its own and got another address.
    f.library.ex.global_address = 0xCB007109;
    poll();
    poll();
    EXPECT_EQ(f.services.publications, Publications{QStringLiteral("changed 203.0.113.9")});
}

TEST_F(AddressWatchTest, ALineSeenDownPublishesNothingAndTellsThePublicationOnce) {
    f.library.ex.global_address = 0xCB007105;
    connect();
    f.services.publications.clear();

    // Down, with a stale address in the router's record: not published.
    f.library.line = LINE_IDLE;
    f.library.ex.global_address = 0xCB007109;
    poll();
    poll();
    EXPECT_EQ(f.services.publications, Publications{QStringLiteral("down")});

    // Up again without our dial (the router's own): the new address is published.
    f.library.line = LINE_CONNECTED;
    poll();
    EXPECT_EQ(f.services.publications,
              (Publications{QStringLiteral("down"), QStringLiteral("changed 203.0.113.9")}));
}

TEST_F(AddressWatchTest, AnUpLineFoundAtFirstIsPublishedButNotAnAddressOfZeros) {
    // 0.0.0.0: the router has no address yet.
    f.library.line = LINE_CONNECTED;
    f.library.ex.global_address = 0;
    poll();
    EXPECT_TRUE(f.services.publications.empty());

    f.library.ex.global_address = 0xC6336407; // 198.51.100.7
    poll();
    EXPECT_EQ(f.services.publications, Publications{QStringLiteral("changed 198.51.100.7")});
}

} // namespace
} // namespace tarvo::testing
