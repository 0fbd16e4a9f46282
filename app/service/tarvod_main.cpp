#include "child_capabilities.h"
#include "core_dumps.h"
#include "data_folder.h"
#include "service_log.h"
#include "service_options.h"
#include "tarvo_service.h"
#include "unix_signals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvod"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVO_VERSION));
    // The settings hold the FTP password.
    tarvo::DisableCoreDumps();

    using namespace tarvo::service;
    const ServiceOptions options = ParseServiceOptions(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        QTextStream(stderr) << "tarvod: " << options.error << "\n" << ServiceUsage();
        return kExitUsage;
    }
    if (options.help) {
        QTextStream(stdout) << ServiceUsage();
        return kExitOk;
    }
    if (options.version) {
        QTextStream(stdout) << "tarvod " << QCoreApplication::applicationVersion() << "\n";
        return kExitOk;
    }
    QString folderRefusal;
    const QString settingsFile =
        !options.configFile.isEmpty()
            ? options.configFile
            : tarvo::ChooseDataFolder(QCoreApplication::applicationDirPath(),
                                      QProcessEnvironment::systemEnvironment(), &folderRefusal) +
                  QStringLiteral("/InitData.ini");
    if (!folderRefusal.isEmpty()) ServiceLog().write(Priority::Warning, OneLine(folderRefusal));
    // The unit names the file; its folder is systemd's (StateDirectoryMode=0700), the files in it
    // are ours to close before the FTP password is read.
    if (!options.configFile.isEmpty()) tarvo::TightenDataFiles(QFileInfo(settingsFile).path());

    // CAP_SYS_TIME, given as an ambient capability, is ours to set the clock with, not something
    // for the registered programs to inherit.
    const QString capabilities = tarvo::ClearCapabilitiesForChildren();
    if (!capabilities.isEmpty()) {
        ServiceLog().write(Priority::Error,
                           QStringLiteral("子プロセスの権限を落とせません: ") + capabilities);
        return kExitFailure;
    }

    // Before start-up: a SIGTERM during the discovery wait must end the service cleanly too.
    UnixSignals unixSignals;
    TarvoService::Options serviceOptions;
    serviceOptions.settingsFile = settingsFile;
    TarvoService service(serviceOptions);
    QObject::connect(&unixSignals, &UnixSignals::hangUp, &app, [&service] { service.reload(); });
    QObject::connect(&unixSignals, &UnixSignals::terminate, &app, [&service] { service.stop(); });
    const int status = service.start();
    if (status >= 0) return status;
    QCoreApplication::exec();
    return service.exitStatus();
}
