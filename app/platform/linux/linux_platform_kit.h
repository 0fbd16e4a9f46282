// Linux's side of the ports that differ between the systems (see win32_platform_kit.h).
#pragma once

#include "curl_ftp_transfer.h"
#include "curl_https_get.h"
#include "desktop_help_viewer.h"
#include "linux_program_launcher.h"
#include "logind_session_end.h"
#include "rfc2136_method.h"
#include "single_instance.h"
#include "system_clocks.h"
#include "system_facts.h"

#include <QDBusConnection>
#include <optional>

namespace tarvo {

// One program per user: a local socket in the user's runtime folder.
using NativeSingleInstance = SingleInstance;

struct NativePlatform {
    // The library's file beside the program.
    static constexpr char kLibraryFile[] = "libQuaystone.so";

    DesktopHelpViewer help;
    LogindSessionEnd sessionEnd{QDBusConnection::systemBus()};
    FallbackClock systemClock{std::make_unique<TimedatedClock>(QDBusConnection::systemBus()),
                              std::make_unique<KernelClock>()};
    LinuxProgramLauncher launcher;
    CurlFtpTransfer ftp;
    CurlHttpsGet https;
    LinuxSystemFacts systemFacts;
    DesktopSystemInfoTool sysInfoTool;
    Rfc2136Method rfc2136Update;

    static std::optional<QString> ftpsUnavailable() { return std::nullopt; }
    DnsUpdateMethod *rfc2136() { return &rfc2136Update; }
    static std::optional<QString> rfc2136Unavailable() { return std::nullopt; }
};

} // namespace tarvo
