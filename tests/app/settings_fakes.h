// A record of every effect a load has on the program, and a private folder for the settings file.
#pragma once

#include "settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace settings_test {

using namespace tarvo::settings;

// Records each SettingsEffects call instead of acting on it, appending to one list or counter per
// kind in call order, so a test can check exactly what a load did.
struct FakeEffects : SettingsEffects {
    std::vector<StartMenuView> startMenus;
    int timeServerFills = 0;
    // Arms and stops share one list, so the order of calls on each timer can be checked.
    std::vector<std::pair<WatchTimer, bool>> timerCalls; // true: armed, false: stopped
    std::vector<PopupMenuView> popupMenus;
    std::vector<MonitorGeometry> geometries;
    std::vector<int> historyRecreations;
    std::vector<std::pair<std::string, FileRefusal>> refusals;

    void showStartMenu(const StartMenuView &view) override { startMenus.push_back(view); }
    void fillTimeServerList() override { ++timeServerFills; }
    void armWatchTimer(WatchTimer t) override { timerCalls.emplace_back(t, true); }
    void stopWatchTimer(WatchTimer t) override { timerCalls.emplace_back(t, false); }
    void showPopupMenus(const PopupMenuView &view) override { popupMenus.push_back(view); }
    void setMonitorGeometry(const MonitorGeometry &g) override { geometries.push_back(g); }
    void recreateTrafficHistory(int lastIndex) override { historyRecreations.push_back(lastIndex); }
    void settingsFileRefused(const std::string &path, FileRefusal why) override {
        refusals.emplace_back(path, why);
    }

    // True when nothing but refusals was recorded. A load that only refused the settings file
    // still counts as untouched.
    bool untouched() const {
        return startMenus.empty() && timeServerFills == 0 && timerCalls.empty() &&
               popupMenus.empty() && geometries.empty() && historyRecreations.empty();
    }
};

class TempFolder {
  public:
    // The tag, the process id and a per-process counter keep folders apart, both within one run
    // and across runs in parallel. remove_all clears any leftover from an earlier process that had
    // the same id.
    explicit TempFolder(const std::string &tag) {
        path_ =
            std::filesystem::temp_directory_path() /
            ("tarvo_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    // Owner permissions are added back first, so a test that took write access away cannot stop
    // remove_all. The error_code overloads keep the destructor from throwing.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path &path() const { return path_; }

  private:
    // A function-local static, shared by every TempFolder in the process.
    static int &counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

// Reads the whole file as binary; a missing file reads as an empty string.
inline std::string readBytes(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode means bytes are written without newline translation; an existing file is truncated.
inline void writeBytes(const std::filesystem::path &p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace settings_test
