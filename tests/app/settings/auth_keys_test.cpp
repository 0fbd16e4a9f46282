// [Auth], the credentials of a router that asks for them: kept out of the file while unset, the
// password stored with the FTP password's codec, and gone again when cleared.
#include "settings_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace settings_test;

// "ﾊﾞｰｼﾞｮﾝ 1.2.0" in CP932, as every save writes it.
const std::string kVer = "[Standard]\r\nVer=\xCA\xDE\xB0\xBC\xDE\xAE\xDD 1.2.0\r\n";
const std::string kOther = "[Other]\r\nLOG=1\r\n";

class AuthKeys : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return folder_.path() / "InitData.ini"; }
    TempFolder folder_{"auth"};
    FakeEffects effects_;
    Settings settings_{folder_.path().string(), ProgramVersion{1, 2, 0}, effects_};
};

TEST_F(AuthKeys, UnsetStaysOutOfTheFile) {
    writeBytes(file(), kVer + kOther);
    ASSERT_EQ(settings_.LoadAuth(), 0);
    EXPECT_EQ(settings_.Auth.Router, "");
    EXPECT_EQ(settings_.Auth.User, "");
    EXPECT_EQ(settings_.Auth.Password, "");
    ASSERT_EQ(settings_.SaveAuth(), 0);
    EXPECT_EQ(readBytes(file()), kVer + kOther);
}

TEST_F(AuthKeys, SetGoesInEncodedReadsBackAndClearedGoesOut) {
    writeBytes(file(), kVer + kOther);
    settings_.Auth = {"10.77.1.3", "admin", "abc"};
    ASSERT_EQ(settings_.SaveAuth(), 0);
    // "abc" is stored as the FTP password's codec stores it: 126366 (worked out by hand in the
    // FTPTLS test's file).
    EXPECT_EQ(readBytes(file()),
              kVer + kOther + "[Auth]\r\nRouter=10.77.1.3\r\nUser=admin\r\nPassword=126366\r\n");

    settings_.Auth = {};
    ASSERT_EQ(settings_.LoadAuth(), 0);
    EXPECT_EQ(settings_.Auth.Router, "10.77.1.3");
    EXPECT_EQ(settings_.Auth.User, "admin");
    EXPECT_EQ(settings_.Auth.Password, "abc");

    settings_.Auth = {};
    ASSERT_EQ(settings_.SaveAuth(), 0);
    const std::string after = readBytes(file());
    EXPECT_EQ(after.find("Router="), std::string::npos) << after;
    EXPECT_EQ(after.find("User="), std::string::npos) << after;
    EXPECT_EQ(after.find("Password="), std::string::npos) << after;
}

TEST_F(AuthKeys, AStoredPasswordThatDoesNotDecodeReadsAsNone) {
    writeBytes(file(), kVer + "[Auth]\r\nRouter=10.77.1.3\r\nUser=admin\r\nPassword=zz\r\n");
    EXPECT_EQ(settings_.LoadAuth(), -1);
    EXPECT_EQ(settings_.Auth.User, "admin");
    EXPECT_EQ(settings_.Auth.Password, "");
}

} // namespace
