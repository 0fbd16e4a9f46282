// qs-router-emulator: plays the routers of a configuration file, class 2 on UDP port 4449 and
// class 3 on UDP port 69 (TFTP).
#include "config.h"
#include "fields.h"
#include "server.h"

#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr const char *kUsage =
    "usage: qs-router-emulator --config FILE [--control SOCKET] [--port N] [--tftp-port N]\n"
    "       qs-router-emulator --config FILE --print-addresses\n";

} // namespace

int main(int argc, char **argv) {
    std::string configPath;
    bool printAddresses = false;
    qs::emulator::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An option whose value is missing falls through to the usage error.
        bool hasValue = i + 1 < argc;
        if (arg == "--config" && hasValue) {
            configPath = argv[++i];
        } else if (arg == "--control" && hasValue) {
            options.controlPath = argv[++i];
        } else if ((arg == "--port" || arg == "--tftp-port") && hasValue) {
            // A reference to the chosen field lets from_chars write the port in place. If the
            // option is repeated, the last value wins.
            uint16_t &port = arg == "--port" ? options.port : options.tftpPort;
            std::string_view v = argv[++i];
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
            // The port is refused if parsing fails, if characters trail ("69x"), if it is out of
            // range ("70000" does not fit uint16_t), or if it is 0.
            if (ec != std::errc{} || end != v.data() + v.size() || port == 0) {
                std::cerr << "qs-router-emulator: bad port '" << v << "'\n";
                return 2;
            }
        } else if (arg == "--print-addresses") {
            printAddresses = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    // --config is required even with --print-addresses.
    if (configPath.empty()) {
        std::cerr << kUsage;
        return 2;
    }

    auto config = qs::emulator::loadConfig(configPath);
    // A bad or unreadable configuration exits with 2, the same code as a usage error.
    if (!config.error.empty()) {
        std::cerr << "qs-router-emulator: " << configPath << ": " << config.error << "\n";
        return 2;
    }
    if (printAddresses) {
        // Strangers are hosts of the lab too: they need their addresses as much as routers do.
        for (auto &r : config.routers)
            std::cout << qs::emulator::formatAddress(r.address) << "\n";
        for (auto &s : config.strangers)
            std::cout << qs::emulator::formatAddress(s.address) << "\n";
        return 0;
    }
    // The server's return value becomes the process exit code.
    return qs::emulator::runServer(std::move(config.routers), std::move(config.strangers), options);
}
