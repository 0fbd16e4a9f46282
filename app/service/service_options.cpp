/*
 * Turns tarvod's command line into ServiceOptions and supplies the usage text that main prints.
 * Parsing stops at the first problem: it sets error and returns at once, with the fields read so
 * far kept. main checks error before help and version, so a bad argument wins over --help.
 */
#include "service_options.h"

namespace tarvo::service {

ServiceOptions ParseServiceOptions(const QStringList &arguments) {
    ServiceOptions o;
    const QString configEq = QStringLiteral("--config=");
    bool configSeen = false;
    // Index 0 is the program name and is skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        QString file;
        // Help and version only set flags, so they may repeat and may be mixed with --config.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
            continue;
        }
        if (a == QLatin1String("--version")) {
            o.version = true;
            continue;
        }
        if (a == QLatin1String("--config")) {
            if (i + 1 >= arguments.size()) {
                o.error = QStringLiteral("--config needs a file name");
                return o;
            }
            // The next argument is taken whatever it is: "--config --help" names a file called
            // "--help".
            file = arguments[++i];
        } else if (a.startsWith(configEq)) {
            file = a.mid(configEq.size());
        } else {
            o.error = QStringLiteral("unknown argument: %1").arg(a);
            return o;
        }
        // "--config=" with nothing after it lands here with an empty name, the same error as a
        // missing one.
        if (file.isEmpty()) {
            o.error = QStringLiteral("--config needs a file name");
            return o;
        }
        // Checked after the empty name, so "--config a --config=" reports the missing name rather
        // than the repeat.
        if (configSeen) {
            o.error = QStringLiteral("--config given twice");
            return o;
        }
        configSeen = true;
        o.configFile = file;
    }
    return o;
}

QString ServiceUsage() {
    return QStringLiteral(
        "Usage: tarvod [--config FILE]\n"
        "Runs Tarvo's schedule, watches, log and publishing without a desktop.\n"
        "\n"
        "Options:\n"
        "  --config FILE  the settings file (made with Tarvo's options dialog); the log and\n"
        "                 the IP page go to its folder. Default: InitData.ini in the folder\n"
        "                 the desktop program uses for this user.\n"
        "  -h, --help     this text\n"
        "  --version      the version\n"
        "\n"
        "SIGHUP reloads the settings, SIGTERM ends it.\n"
        "\n"
        "Exit status:\n"
        "  0  ended by SIGTERM, or --help and --version\n"
        "  1  the data folder is in use by Tarvo or another tarvod\n"
        "  2  a command line it does not understand\n"
        "  5  the router library is missing\n"
        "  6  the settings file is missing or cannot be read\n");
}

} // namespace tarvo::service
