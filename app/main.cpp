#include "bas_main.h"
#include "tarvo_program.h"

#ifdef _WIN32
#include "win32_single_instance.h"
using SingleInstance = tarvo::Win32SingleInstance;
#else
#include "single_instance.h"
using SingleInstance = tarvo::SingleInstance;
#endif

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(tarvo::kApplicationTitle);
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVO_VERSION));
    // The program lives in the tray with its window hidden; only its shutdown ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start only brings the first one forward: no settings read, no library touched.
    SingleInstance instance(tarvo::kApplicationTitle);
    if (instance.activateRunning()) return 0;
    instance.listen();

    tarvo::TarvoProgram program;
    // Start-up runs in the main loop; a second start before it has shown the window (the
    // discovery wait, the missing-library box) is ignored, since the settings are not loaded yet.
    program.start();
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     [&program] { program.activate(); });
    return QApplication::exec();
}
