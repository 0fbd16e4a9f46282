#include "bas_main.h"
#include "single_instance.h"
#include "tarvo_program.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(tarvo::kApplicationTitle);
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVO_VERSION));
    // The program lives in the tray with its window hidden; only its shutdown ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start only brings the first one forward: no settings read, no library touched.
    tarvo::SingleInstance instance(tarvo::kApplicationTitle);
    if (instance.activateRunning()) return 0;
    instance.listen();

    tarvo::TarvoProgram program;
    // Start-up runs in the main loop; a second start before it has shown the window (the
    // discovery wait, the missing-library box) is ignored, since the settings are not loaded yet.
    program.start();
    QObject::connect(&instance, &tarvo::SingleInstance::activationRequested, &app,
                     [&program] { program.activate(); });
    return QApplication::exec();
}
