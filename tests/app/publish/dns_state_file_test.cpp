// DNS.state: what makes an address go out again, and what a damaged file gives.
#include "dns_state_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarvo::dnsstate {
namespace {

// Seconds, since the state times are kept in seconds.
constexpr std::int64_t kDay = 24 * 60 * 60;
// The fixed current time every case measures from.
constexpr std::int64_t kNow = 1'800'000'000;

// Every case asks about this configuration; a case that changes one of its fields checks that any
// difference means sending.
const Configuration kHome{2, "https://members.dial.test/nic/update", "gw.dial.test", "user"};

TEST(DnsStateRules, SendsOnlyWhatTheProviderDoesNotHoldOrMayHaveForgotten) {
    const struct {
        const char *name;
        Configuration configuration;
        const char *address;
        std::int64_t sentAt;
        const char *answer;
        bool send;
    } cases[] = {
        {"same address, good, a day ago", kHome, "192.0.2.1", kNow - kDay, "good", false},
        {"same address, nochg", kHome, "192.0.2.1", kNow - kDay, "nochg", false},
        {"another address", kHome, "192.0.2.2", kNow - kDay, "good", true},
        {"just under 25 days", kHome, "192.0.2.1", kNow - 25 * kDay + 1, "good", false},
        {"25 days", kHome, "192.0.2.1", kNow - 25 * kDay, "good", true},
        {"last answer badauth", kHome, "192.0.2.1", kNow - kDay, "badauth", true},
        {"last answer 911", kHome, "192.0.2.1", kNow - kDay, "911", true},
        {"dated tomorrow and more: the clock went back", kHome, "192.0.2.1", kNow + kDay + 1,
         "good", true},
        {"another host",
         {2, kHome.server, "home.dial.test", "user"},
         "192.0.2.1",
         kNow,
         "good",
         true},
        {"another account",
         {2, kHome.server, kHome.host, "other"},
         "192.0.2.1",
         kNow,
         "good",
         true},
        {"another server",
         {2, "https://b.test/nic/update", kHome.host, "user"},
         "192.0.2.1",
         kNow,
         "good",
         true},
        {"another method", {1, kHome.server, kHome.host, "user"}, "192.0.2.1", kNow, "good", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Entry> entries;
        // Each case records one entry holding address .1, with the case's configuration, time and
        // answer.
        Record(entries, {c.configuration, "192.0.2.1", c.sentAt, c.answer});
        // When the configuration differs, the asked address stays .1 so that only the
        // configuration differs.
        const std::string address = c.configuration == kHome ? c.address : "192.0.2.1";
        EXPECT_EQ(NeedsSending(entries, kHome, address, kNow), c.send);
    }
    // With nothing recorded, the address must be sent.
    EXPECT_TRUE(NeedsSending({}, kHome, "192.0.2.1", kNow));
}

TEST(DnsStateFile, RoundTripsAnyTextAndSkipsLinesThatDoNotRead) {
    std::vector<Entry> entries;
    Record(entries, {kHome, "192.0.2.1", kNow, "good"});
    // The server, host and account hold a tab, a percent sign, CR LF and a space, to exercise the
    // escaping.
    Record(entries, {{2, "https://x.test/u?a=1\t%", "h\r\nx", "u s"}, "192.0.2.2", 7, "911"});
    const std::string text = FormatStateFile(entries);
    // After the first entry's line comes the second's: tab, percent, CR and LF become percent
    // escapes, the space stays, and the seven fields are separated by tabs.
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "2\thttps://x.test/u?a=1%09%25\th%0D%0Ax\tu s\t192.0.2.2\t7\t911\n");
    const std::vector<Entry> back = ParseStateFile(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].configuration.server, "https://x.test/u?a=1\t%");
    EXPECT_EQ(back[1].configuration.host, "h\r\nx");
    EXPECT_EQ(back[0].sentAt, kNow);

    const char *broken[] = {
        "2\ts\th\ta\t192.0.2.1\t5",             // six fields
        "2\ts\th\ta\t192.0.2.1\t5\tgood\tmore", // eight
        "x\ts\th\ta\t192.0.2.1\t5\tgood",       // method not a number
        "2\ts\th\ta\t192.0.2.1\t5x\tgood",      // time not a number
        "2\ts\th\ta\t192.0.2.1\t99999999999999999999\tgood",
        "2\ts%4\th\ta\t192.0.2.1\t5\tgood", // an escape cut short
        "2\ts%zz\th\ta\t192.0.2.1\t5\tgood",
        "2\ts\th\ta\t192.0.2.1\t5\tgood%",
    };
    // A wrong field count, a non-number, a time too large or a broken escape gives no entry, and
    // good lines after it still read.
    for (const char *line : broken) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(ParseStateFile(line).empty());
        EXPECT_EQ(ParseStateFile(std::string(line) + "\n" + text).size(), 2u);
    }
}

TEST(DnsStateFile, KeepsOneEntryPerConfigurationAndDropsTheOldest) {
    std::vector<Entry> entries;
    Record(entries, {kHome, "192.0.2.1", 100, "good"});
    Record(entries, {kHome, "192.0.2.2", 200, "nochg"});
    // Recording the same configuration again replaces its entry rather than adding one.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].address, "192.0.2.2");
    // Filling to kMaxEntries with other configurations pushes out the kHome entry, the earliest
    // recorded.
    for (std::size_t i = 0; i < kMaxEntries; ++i)
        Record(entries, {{2, "s", "h" + std::to_string(i), "a"},
                         "192.0.2.3",
                         static_cast<std::int64_t>(1000 + i),
                         "good"});
    EXPECT_EQ(entries.size(), kMaxEntries);
    for (const Entry &e : entries)
        EXPECT_FALSE(e.configuration == kHome);
}

TEST(DnsStateFile, IsWrittenForItsOwnerOnly) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QStringLiteral("DNS.state")).toStdString();
    // A file that is not there loads as no entries.
    EXPECT_TRUE(LoadStateFile(file).empty());
    std::vector<Entry> entries;
    Record(entries, {kHome, "192.0.2.1", kNow, "good"});
    ASSERT_TRUE(SaveStateFile(file, entries));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Read and write for the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::vector<Entry> back = LoadStateFile(file);
    ASSERT_EQ(back.size(), 1u);
    // The reloaded entry still keeps the same address from being sent again.
    EXPECT_FALSE(NeedsSending(back, kHome, "192.0.2.1", kNow));
}

} // namespace
} // namespace tarvo::dnsstate
