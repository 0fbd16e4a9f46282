// The [DNS] section: every key stored only while it is not its default, the secrets in the FTP
// password's stored form, and values read whole however long they are.
#include "settings_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace settings_test;

// "ﾊﾞｰｼﾞｮﾝ" is CA DE B0 BC DE AE DD in CP932.
const std::string kVer = "[Standard]\r\nVer=\xCA\xDE\xB0\xBC\xDE\xAE\xDD 1.2.0\r\n";

// fresh() builds a second Settings on the same folder, so a load proves what reached the file and
// not what is held in memory.
class DnsKeysTest : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return folder_.path() / "InitData.ini"; }
    Settings fresh() {
        return Settings(folder_.path().string(), ProgramVersion{1, 2, 0}, effects_);
    }
    TempFolder folder_{"dnskeys"};
    FakeEffects effects_;
    Settings settings_ = fresh();
};

// With no [DNS] section every key reads as its default, the algorithm hmac-sha256 and TTL 60 among
// them; saving those defaults leaves the file unchanged byte for byte, and the fake effects record
// nothing.
TEST_F(DnsKeysTest, DefaultsStayOutOfTheFile) {
    const std::string original = kVer + "[PopMun]\r\nStart=1\r\n";
    writeBytes(file(), original);
    ASSERT_EQ(settings_.LoadDns(), 0);
    EXPECT_EQ(settings_.Dns, DnsKeys{});
    EXPECT_EQ(settings_.Dns.DNSKeyAlgorithm, "hmac-sha256");
    EXPECT_EQ(settings_.Dns.DNSTTL, 60);
    ASSERT_EQ(settings_.SaveDns(), 0);
    EXPECT_EQ(readBytes(file()), original);
    EXPECT_TRUE(effects_.untouched());
}

// Each non-default key is written in declaration order in a new [DNS] section appended after the
// existing ones; both DNSKeySecret and DNSPassword go through the password codec, so "abc" is
// stored as 126366.
TEST_F(DnsKeysTest, RoundTripsInItsStoredFormAndBackToDefaultLeavesTheFile) {
    const std::string original = kVer + "[PopMun]\r\nStart=1\r\n";
    writeBytes(file(), original);
    DnsKeys &k = settings_.Dns;
    k.DNS = 1;
    k.DNSHost = "gw.dial.test";
    k.DNSServer = "ns.dial.test:5353";
    k.DNSZone = "dial.test";
    k.DNSKeyName = "tarvo-key";
    k.DNSKeyAlgorithm = "hmac-sha512";
    k.DNSKeySecret = "QUJD";
    k.DNSUser = "user";
    k.DNSPassword = "abc";
    k.DNSTTL = 300;
    ASSERT_EQ(settings_.SaveDns(), 0);
    // "QUJD": codes from last to first 44 4A 55 51, "444A5551", shuffled (1<->8, 2<->6).
    EXPECT_EQ(readBytes(file()), original +
                                     "[DNS]\r\nDNS=1\r\nDNSHost=gw.dial.test\r\n"
                                     "DNSServer=ns.dial.test:5353\r\nDNSZone=dial.test\r\n"
                                     "DNSKeyName=tarvo-key\r\nDNSKeyAlgorithm=hmac-sha512\r\n"
                                     "DNSKeySecret=154A5454\r\nDNSUser=user\r\n"
                                     "DNSPassword=126366\r\nDNSTTL=300\r\n");
    // A separate instance reads back every field, including the decoded secret and password.
    Settings again = fresh();
    ASSERT_EQ(again.LoadDns(), 0);
    EXPECT_EQ(again.Dns, k);

    // Once every key is back at its default, all of them leave the file, but the [DNS] header line
    // stays.
    k = DnsKeys{};
    ASSERT_EQ(settings_.SaveDns(), 0);
    EXPECT_EQ(readBytes(file()), original + "[DNS]\r\n");
}

TEST_F(DnsKeysTest, LongValuesAreReadWhole) {
    // A 256-bit secret in base64 is 44 characters, 88 stored; a URL as long.
    const std::string secret = "VYaiESX0gR5H2W2a7Cr9A3VMyP3R7WYB6nmCI5W+wBu=";
    const std::string url =
        "https://members.dyndns.example.lab/a/rather/long/path/to/the/provider/nic/update";
    // DNS=2 is not the default, so the section is written at all.
    settings_.Dns.DNS = 2;
    settings_.Dns.DNSKeySecret = secret;
    settings_.Dns.DNSServer = url;
    ASSERT_EQ(settings_.SaveDns(), 0);
    Settings again = fresh();
    ASSERT_EQ(again.LoadDns(), 0);
    EXPECT_EQ(again.Dns.DNSKeySecret, secret);
    EXPECT_EQ(again.Dns.DNSServer, url);
}

// For each case, LoadDns returns -1 and the bad key falls back to its default, while DNSHost on
// the following line is still read.
TEST_F(DnsKeysTest, BadValuesGiveTheirDefaultAndTheRestIsRead) {
    const struct {
        const char *line;
        const char *why;
    } cases[] = {
        {"DNS=70000\r\n", "out of range"},
        {"DNSTTL=99999999999\r\n", "out of range"},
        {"DNSKeySecret=XYZ\r\n", "not hexadecimal"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        writeBytes(file(), kVer + "[DNS]\r\n" + c.line + "DNSHost=gw.dial.test\r\n");
        // A new Settings per case, so nothing read in an earlier case can mask the fallback to the
        // default.
        Settings s = fresh();
        EXPECT_EQ(s.LoadDns(), -1) << c.why;
        EXPECT_EQ(s.Dns.DNSHost, "gw.dial.test");
        EXPECT_EQ(s.Dns.DNS, 0);
        EXPECT_EQ(s.Dns.DNSTTL, 60);
        EXPECT_EQ(s.Dns.DNSKeySecret, "");
    }
}

} // namespace
