// Windows' side of the ports that differ between the systems: the Windows calls themselves.
#pragma once

#include "win32_help_viewer.h"
#include "win32_program_launcher.h"
#include "win32_session_end.h"
#include "win32_single_instance.h"
#include "win32_system_clock.h"
#include "win32_system_facts.h"
#include "win32_wininet_ftp_transfer.h"
#include "win32_wininet_https_get.h"

#include "dns_update_method.h"

#include <optional>

namespace tarvo {

// One program per user: a mutex and a hidden window found by its title.
using NativeSingleInstance = Win32SingleInstance;

struct NativePlatform {
    static constexpr char kLibraryFile[] = "Quaystone.dll";

    ShellHelpViewer help;
    Win32SessionEnd sessionEnd;
    Win32LocalClock systemClock;
    Win32ProgramLauncher launcher;
    WinInetFtpTransfer ftp;
    WinInetHttpsGet https;
    Win32SystemFacts systemFacts;
    Win32SystemInfoTool sysInfoTool;

    static std::optional<QString> ftpsUnavailable() {
        return QStringLiteral("Windows 版は FTPS(TLS) での転送に対応していません。");
    }
    // ldns is not built for this target.
    DnsUpdateMethod *rfc2136() { return nullptr; }
    static std::optional<QString> rfc2136Unavailable() {
        return QStringLiteral("Windows 版は RFC 2136 による更新に対応していません"
                              "（dyndns2 は使えます）。");
    }
};

} // namespace tarvo
