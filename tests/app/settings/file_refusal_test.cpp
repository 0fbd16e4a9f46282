// What lies at the settings path may not be a settings file at all: a FIFO, a folder, or a file
// far too large. None of them is read or replaced, none holds the program up, and the program
// hears of it once.
#include "settings_fakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

using namespace settings_test;

constexpr std::size_t kMiB = 1024 * 1024;

// A [Watch] section that turns the watch on, then line ends up to `size` bytes.
std::string watchFileOfSize(std::size_t size) {
    std::string bytes = "[Watch]\r\nWatch=1\r\nWatchTime=7\r\n";
    bytes.resize(size, '\n');
    return bytes;
}

class FileRefusal_ : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return folder_.path() / "InitData.ini"; }
    std::int16_t loadAll() {
        return static_cast<std::int16_t>(settings_.LoadStandard() |
                                         settings_.LoadConnectionStart() | settings_.LoadWatch() |
                                         settings_.LoadPopMun() | settings_.LoadOther());
    }

    TempFolder folder_{"refusal"};
    FakeEffects effects_;
    Settings settings_{folder_.path().string(), ProgramVersion{1, 2, 0}, effects_};
};

TEST_F(FileRefusal_, NeitherReadNorReplacedAndSaidOnce) {
    const struct {
        const char *name;
        std::function<void(const std::filesystem::path &)> make;
        FileRefusal why;
    } cases[] = {
        {"FIFO", [](const auto &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         FileRefusal::NotRegularFile},
        {"folder", [](const auto &p) { std::filesystem::create_directory(p); },
         FileRefusal::NotRegularFile},
        {"10 MiB of line ends", [](const auto &p) { writeBytes(p, watchFileOfSize(10 * kMiB)); },
         FileRefusal::TooLarge},
        {"one byte over 1 MiB", [](const auto &p) { writeBytes(p, watchFileOfSize(kMiB + 1)); },
         FileRefusal::TooLarge},
    };
    for (const auto &c : cases) {
        TempFolder folder("refusal_case");
        const std::filesystem::path path = folder.path() / "InitData.ini";
        c.make(path);
        const auto kindBefore = std::filesystem::symlink_status(path).type();
        const auto sizeBefore = kindBefore == std::filesystem::file_type::regular
                                    ? std::filesystem::file_size(path)
                                    : 0;
        FakeEffects effects;
        Settings store(folder.path().string(), ProgramVersion{1, 2, 0}, effects);
        // Not blocked by a FIFO: each load returns, with the defaults.
        EXPECT_EQ(store.LoadWatch(), 0) << c.name;
        EXPECT_EQ(store.Watch.Watch, 0) << c.name;
        EXPECT_EQ(store.Watch.WatchTime, 600) << c.name;
        EXPECT_EQ(store.LoadOther(), 0) << c.name;
        EXPECT_EQ(store.Other.MonitorPoint, 80) << c.name;
        EXPECT_EQ(effects.timeServerFills, 1) << c.name << ": the defaults take effect";
        store.Watch.Watch = 1;
        EXPECT_EQ(store.SaveWatch(), -1) << c.name;
        EXPECT_EQ(store.SaveOther(), -1) << c.name;
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), kindBefore) << c.name;
        if (kindBefore == std::filesystem::file_type::regular) {
            EXPECT_EQ(std::filesystem::file_size(path), sizeBefore) << c.name;
        }
        ASSERT_EQ(effects.refusals.size(), 1u) << c.name;
        EXPECT_EQ(effects.refusals[0].first, path.string()) << c.name;
        EXPECT_EQ(effects.refusals[0].second, c.why) << c.name;
    }
}

TEST_F(FileRefusal_, AFileOfUpToOneMiBIsStillASettingsFile) {
    writeBytes(file(), watchFileOfSize(kMiB));
    EXPECT_EQ(loadAll(), 0);
    EXPECT_EQ(settings_.Watch.Watch, 1);
    EXPECT_EQ(settings_.Watch.WatchTime, 7);
    // Room for what the save adds ([Standard] with Ver, the rest of [Watch]).
    writeBytes(file(), watchFileOfSize(kMiB - 1000));
    settings_.Watch.WatchTime = 8;
    EXPECT_EQ(settings_.SaveWatch(), 0);
    EXPECT_EQ(settings_.LoadWatch(), 0);
    EXPECT_EQ(settings_.Watch.WatchTime, 8);
    EXPECT_TRUE(effects_.refusals.empty());
}

TEST_F(FileRefusal_, AFileThatStopsBeingRefusedIsUsedAgainWithoutASecondWord) {
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_EQ(settings_.LoadWatch(), 0);
    std::filesystem::remove(file());
    writeBytes(file(), "[Watch]\r\nWatch=1\r\n");
    EXPECT_EQ(settings_.LoadWatch(), 0);
    EXPECT_EQ(settings_.Watch.Watch, 1);
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    EXPECT_EQ(settings_.LoadWatch(), 0);
    EXPECT_EQ(effects_.refusals.size(), 1u);
}

} // namespace
