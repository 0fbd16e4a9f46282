// The profile functions on real files: creation, modes, failures and what a read returns.
#include "profile_file.h"
#include "settings_fakes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace settings_test;

// Returns the permission bits of p, including the setuid, setgid and sticky bits (mask 07777), so
// a comparison with 0600 also fails if any special bit is set; a failing stat is recorded as a
// test failure and returns 0 from the zeroed struct.
mode_t modeOf(const std::filesystem::path &p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Gives each test a fresh temporary folder and a file path inside it that does not yet exist;
// file_ is declared after folder_, so it is initialized from an already built folder.
class ProfileFile : public ::testing::Test {
  protected:
    TempFolder folder_{"profile"};
    std::filesystem::path file_ = folder_.path() / "InitData.ini";
};

TEST_F(ProfileFile, ReadsOfAMissingFileGiveDefaultsAndCreateNothing) {
    EXPECT_EQ(readProfileInt(file_, "Watch", "WatchTime", 600), 600);
    EXPECT_EQ(readProfileString(file_, "Standard", "IP", "0.0.0.0", 80), "0.0.0.0");
    // An absent key makes readProfileValue return something that tests as false, not an empty
    // value.
    EXPECT_FALSE(readProfileValue(file_, "Standard", "IP"));
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(ProfileFile, FirstWriteCreatesAnOwnerOnlyFileWhateverTheUmask) {
    // With umask 0 a new file would get whatever mode its creator asks for, so expecting 0600
    // shows the write sets the mode itself. The umask is restored before the assertion so a failed
    // write cannot leave it at 0 for later tests.
    mode_t old = ::umask(0);
    bool written = writeProfileString(file_, "ConnectionStart", "FTPPassword", "126366");
    ::umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(modeOf(file_), 0600u);
    EXPECT_EQ(readBytes(file_), "[ConnectionStart]\r\nFTPPassword=126366\r\n");
}

// A write replaces the file by a new one (a new inode), which must look like the old to its user,
// except that nobody but its owner may read it any more.
TEST_F(ProfileFile, ExistingFileKeepsItsOwnerAndIsTightenedToTheOwnerAlone) {
    writeBytes(file_, "[a]\r\nx=1\r\n");
    ::chmod(file_.c_str(), 0640);
    // Only root can give the file to another owner; otherwise it stays with the test user, and the
    // check still compares owner and group before and after.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file_.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file_.c_str(), &before), 0);
    ASSERT_TRUE(writeProfileString(file_, "a", "x", "2"));
    EXPECT_EQ(modeOf(file_), 0600u);
    struct stat after {};
    ASSERT_EQ(::stat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(readBytes(file_), "[a]\r\nx=2\r\n");
}

TEST_F(ProfileFile, ALinkedFileStaysLinkedAndItsTargetChanges) {
    std::filesystem::create_directories(folder_.path() / "real");
    const auto target = folder_.path() / "real" / "settings.ini";
    writeBytes(target, "[a]\r\nx=1\r\n");
    // The link target is relative, resolved from the link's folder; the write must follow the link
    // and not replace it with a regular file.
    std::filesystem::create_symlink("real/settings.ini", file_);
    ASSERT_TRUE(writeProfileString(file_, "a", "x", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(file_));
    EXPECT_EQ(readBytes(target), "[a]\r\nx=2\r\n");
}

TEST_F(ProfileFile, DeletingAKeyRemovesItsLineOnly) {
    writeBytes(file_, "[ConnectionStart]\r\nFTP=1\r\nFTPTLS=1\r\nFTPHOST=h\r\n");
    // Keys match without regard to case, so "ftptls" removes FTPTLS and leaves FTP and FTPHOST,
    // which share its prefix.
    ASSERT_TRUE(deleteProfileKey(file_, "ConnectionStart", "ftptls"));
    EXPECT_EQ(readBytes(file_), "[ConnectionStart]\r\nFTP=1\r\nFTPHOST=h\r\n");
    // Deleting a key that is no longer there still reports success.
    EXPECT_TRUE(deleteProfileKey(file_, "ConnectionStart", "FTPTLS")) << "already gone";
}

TEST_F(ProfileFile, ShorterValueLeavesNoStaleTail) {
    writeBytes(file_, "[a]\r\nx=a-long-old-value\r\ny=1\r\n");
    ASSERT_TRUE(writeProfileString(file_, "a", "x", "s"));
    EXPECT_EQ(readBytes(file_), "[a]\r\nx=s\r\ny=1\r\n");
}

TEST_F(ProfileFile, UnwritableFileReportsFailureAndStaysAsItWas) {
    // Root can write a 0400 file, so the failure cannot be provoked.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    writeBytes(file_, "[a]\r\nx=1\r\n");
    ::chmod(file_.c_str(), 0400);
    EXPECT_FALSE(writeProfileString(file_, "a", "x", "2"));
    EXPECT_EQ(readBytes(file_), "[a]\r\nx=1\r\n");
}

TEST_F(ProfileFile, MissingFolderReportsFailure) {
    EXPECT_FALSE(writeProfileString(folder_.path() / "gone" / "InitData.ini", "a", "x", "1"));
}

TEST_F(ProfileFile, ValueThatWouldInjectLinesIsRefused) {
    writeBytes(file_, "[Standard]\r\nIP=0.0.0.0\r\n");
    // The value holds CR LF and a section header; written, it would put a second IP line under
    // [Standard]. The write is refused as a whole and the file stays byte for byte.
    EXPECT_FALSE(writeProfileString(file_, "Other", "LOG", "1\r\n[Standard]\r\nIP=6.6.6.6"));
    EXPECT_EQ(readBytes(file_), "[Standard]\r\nIP=0.0.0.0\r\n");
}

// The size counts a terminating NUL, so size n gives at most n-1 bytes: 5 gives "0123". With size
// 4 three bytes fit, but the third would start a two-byte pair, so the cut falls before it and
// leaves "ab". Size 0 gives empty, even for a default.
TEST_F(ProfileFile, TextReadsFitTheCallersBuffer) {
    writeBytes(file_, "[a]\r\nv=0123456789\r\nw=ab\x82\xa0\r\n");
    EXPECT_EQ(readProfileString(file_, "a", "v", "", 80), "0123456789");
    EXPECT_EQ(readProfileString(file_, "a", "v", "", 5), "0123");
    EXPECT_EQ(readProfileString(file_, "a", "w", "", 4), "ab");
    EXPECT_EQ(readProfileString(file_, "a", "none", "fallback", 5), "fall");
    EXPECT_EQ(readProfileString(file_, "a", "v", "", 0), "");
}

// Reads an optional sign and decimal digits and stops at the first other character; no digits
// gives 0, and "0x10" stops after its 0. The 64-bit result keeps "4294967296" and "-32769" whole,
// so callers see them as out of 16 or 32 bits instead of wrapped.
TEST(LeadingNumber, DecimalDigitsWithTheirSign) {
    const struct {
        const char *text;
        std::int64_t value;
    } cases[] = {
        {"", 0},
        {"-7", -7},
        {"42A", 42},
        {"+1", 1},
        {"-", 0},
        {"abc", 0},
        {"0x10", 0},
        {"70000", 70000},
        {"-32769", -32769},
        {"4294967296", 4294967296},
        {"99999999999999999999999", 9223372036854775790}, // saturates: still out of range
    };
    for (const auto &c : cases)
        EXPECT_EQ(leadingNumber(c.text), c.value) << c.text;
}

} // namespace
