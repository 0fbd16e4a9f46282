// Settings loaded from a whole file of any bytes: every group loads or reports -1 without a fault,
// and a group that loaded and saves reads back exactly what it saved. The file lies in a folder of
// the target's own, in memory where /dev/shm allows.
#include "password_codec.h"
#include "settings.h"
#include "settings_effects.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

struct NoEffects : tarvo::settings::SettingsEffects {
    void showStartMenu(const tarvo::settings::StartMenuView &) override {}
    void fillTimeServerList() override {}
    void armWatchTimer(tarvo::settings::WatchTimer) override {}
    void stopWatchTimer(tarvo::settings::WatchTimer) override {}
    void showPopupMenus(const tarvo::settings::PopupMenuView &) override {}
    void setMonitorGeometry(const tarvo::settings::MonitorGeometry &) override {}
    void recreateTrafficHistory(int) override {}
    void settingsFileRefused(const std::string &, tarvo::settings::FileRefusal) override {}
};

// Every field of the groups, as text.
struct Dump {
    std::vector<std::string> values;
    void int16(std::string_view, std::int16_t &f, std::int16_t) {
        values.push_back(std::to_string(f));
    }
    void int32(std::string_view, std::int32_t &f, std::int32_t) {
        values.push_back(std::to_string(f));
    }
    void text(std::string_view, std::string &f, std::string_view) { values.push_back(f); }
    // A password of codes below 0x10 cannot be stored whole; its stored form can.
    void password(std::string_view, std::string &f) {
        values.push_back(tarvo::settings::EncodePassword(f));
    }
    void sparseInt16(std::string_view, std::int16_t &f, std::int16_t) {
        values.push_back(std::to_string(f));
    }
    void sparseInt32(std::string_view, std::int32_t &f, std::int32_t) {
        values.push_back(std::to_string(f));
    }
    void sparseText(std::string_view k, std::string &f, std::string_view d) { text(k, f, d); }
    void sparsePassword(std::string_view k, std::string &f) { password(k, f); }
};

// Never destroyed, so that the exit handler can still remove it.
const std::filesystem::path &folder() {
    static const std::filesystem::path *const path = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        auto *p =
            new std::filesystem::path(base / ("tarvo_settings_fuzz_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*p);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder(), ignored);
        });
        return p;
    }();
    return *path;
}

template <class Keys, class... Extra> std::vector<std::string> dump(Keys &keys, Extra... extra) {
    Dump d;
    visitKeys(keys, d, extra...);
    return d.values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace tarvo::settings;
    const std::filesystem::path file = folder() / "InitData.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    NoEffects effects;
    Settings settings(folder().string(), ProgramVersion{1, 2, 0}, effects);
    const std::string programFolder = folder().string();
    // Each group: loaded, saved when it loaded, and read back into a second store.
    const auto roundTrip = [&](auto load, auto save, auto fields) {
        const std::int16_t loaded = (settings.*load)();
        check(loaded == 0 || loaded == -1);
        if (loaded != 0 || (settings.*save)() != 0) return;
        Settings again(folder().string(), ProgramVersion{1, 2, 0}, effects);
        check((again.*load)() == 0);
        check(fields(settings) == fields(again));
    };
    roundTrip(&Settings::LoadStandard, &Settings::SaveStandard,
              [](Settings &s) { return dump(s.Standard); });
    roundTrip(&Settings::LoadConnectionStart, &Settings::SaveConnectionStart, [&](Settings &s) {
        return dump(s.ConnectionStart, std::string_view(programFolder));
    });
    roundTrip(&Settings::LoadWatch, &Settings::SaveWatch,
              [](Settings &s) { return dump(s.Watch); });
    roundTrip(&Settings::LoadPopMun, &Settings::SavePopMun,
              [](Settings &s) { return dump(s.PopMun); });
    roundTrip(&Settings::LoadOther, &Settings::SaveOther,
              [](Settings &s) { return dump(s.Other); });
    roundTrip(&Settings::LoadDns, &Settings::SaveDns, [](Settings &s) { return dump(s.Dns); });
    return 0;
}
