// How long the five loads of start-up take, and one save, on a usual settings file and on the
// largest file the program still reads (1 MiB) in its worst shapes. Prints figures; asserts
// nothing.
//   settings_load_bench
#include "settings.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace tarvo::settings;

// Every effect the store asks for is ignored, so the timings cover only reading and writing the
// file.
struct NoEffects : SettingsEffects {
    void showStartMenu(const StartMenuView &) override {}
    void fillTimeServerList() override {}
    void armWatchTimer(WatchTimer) override {}
    void stopWatchTimer(WatchTimer) override {}
    void showPopupMenus(const PopupMenuView &) override {}
    void setMonitorGeometry(const MonitorGeometry &) override {}
    void recreateTrafficHistory(int) override {}
    void settingsFileRefused(const std::string &, FileRefusal) override {}
};

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Writes the given bytes as InitData.ini in a temporary folder named with this process's id, so
// concurrent runs do not share a file, then times the loads and a save on it.
void measure(const char *name, const std::string &bytes) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tarvo_settings_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "InitData.ini", std::ios::binary) << bytes;
    NoEffects effects;
    Settings store(folder.string(), ProgramVersion{1, 2, 0}, effects);
    constexpr int kRounds = 5;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        store.LoadStandard();
        store.LoadConnectionStart();
        store.LoadWatch();
        store.LoadPopMun();
        store.LoadOther();
    }
    // The five loads run five times and the figure is the mean of one pass.
    const double load = msSince(start) / kRounds;
    start = std::chrono::steady_clock::now();
    store.SaveConnectionStart();
    const double save = msSince(start);
    std::printf("%-40s %9zu bytes  five loads %9.2f ms  one save %9.2f ms\n", name, bytes.size(),
                load, save);
    // The folder and the file the save wrote are deleted before the next shape is measured.
    std::filesystem::remove_all(folder);
}

} // namespace

int main() {
    const std::string usual = "[Standard]\r\nCount=3\r\nIP=192.168.0.1\r\n[Watch]\r\nWatch=1\r\n"
                              "[Other]\r\nMonitorPoint=120\r\n[ConnectionStart]\r\nFTP=1\r\n";
    measure("usual file", usual);
    std::string lineEnds = usual;
    // Pads the usual file with line feeds to exactly 1 MiB.
    lineEnds.resize(1024 * 1024, '\n');
    measure("1 MiB, mostly line ends", lineEnds);
    std::string keys = usual + "[Watch]\r\n";
    // Each piece is 5 bytes and one is added only while the size plus 8 stays within 1 MiB, so the
    // file ends just under 1 MiB and never above it.
    while (keys.size() + 8 <= 1024 * 1024)
        keys += "k=v\r\n";
    measure("1 MiB, one section of short keys", keys);
    std::string sections = usual;
    while (sections.size() + 8 <= 1024 * 1024)
        sections += "[s]\r\n";
    measure("1 MiB, many sections", sections);
    return 0;
}
