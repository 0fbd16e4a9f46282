#include "bas_main.h"
#include "data_folder.h"
#include "data_folder_lock.h"
#include "native_platform.h"
#include "tarvo_program.h"

using SingleInstance = tarvo::NativeSingleInstance;

#include <QApplication>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTextStream>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(tarvo::kApplicationTitle);
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVO_VERSION));
    // The program lives in the tray with its window hidden; only its shutdown ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start only brings the first one forward: no settings read, no library touched.
    SingleInstance instance(tarvo::kApplicationTitle);
    if (instance.activateRunning()) return 0;

    // The service (tarvod) on the same folder would dial and hang up from the same schedule.
    // The same choice as the program's own, made a moment earlier.
    QString folderRefusal;
    const QString dataFolder =
        tarvo::ChooseDataFolder(QCoreApplication::applicationDirPath(),
                                QProcessEnvironment::systemEnvironment(), &folderRefusal);
    tarvo::DataFolderLock folderLock(dataFolder, QStringLiteral("Tarvo"));
    if (folderLock.heldByOther()) {
        QTextStream(stderr) << "Tarvo: " << folderLock.refusalText() << "\n";
        QMessageBox box(QMessageBox::Warning, tarvo::kWarningTitle, folderLock.refusalText(),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    instance.listen();

    tarvo::TarvoProgram::Options options;
    options.dataFolder = dataFolder;
    tarvo::TarvoProgram program(options);
    // Start-up runs in the main loop; a second start before it has shown the window (the
    // discovery wait, the missing-library box) is ignored, since the settings are not loaded yet.
    program.start();
    if (!folderRefusal.isEmpty()) {
        // Said once, beside the window: the program goes on as with no data folder.
        auto *box = new QMessageBox(QMessageBox::Warning, tarvo::kWarningTitle, folderRefusal,
                                    QMessageBox::Ok);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     [&program] { program.activate(); });
    return QApplication::exec();
}
