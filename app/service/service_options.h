#pragma once

#include <QString>
#include <QStringList>

namespace tarvo::service {

// Exit statuses, in the LSB init-script meaning that systemd shows next to them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;       // also: the data folder is another program's
inline constexpr int kExitUsage = 2;         // a command line it does not understand
inline constexpr int kExitNotInstalled = 5;  // the router library is missing
inline constexpr int kExitNotConfigured = 6; // the settings file is missing or unreadable

struct ServiceOptions {
    // The settings file; empty: InitData.ini in the desktop program's data folder.
    QString configFile;
    bool help = false;
    bool version = false;
    // Set when the command line was not understood.
    QString error;
};

// tarvod [--config FILE] | --help | --version ("--config=FILE" too).
ServiceOptions ParseServiceOptions(const QStringList &arguments);

QString ServiceUsage();

} // namespace tarvo::service
