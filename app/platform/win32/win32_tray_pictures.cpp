// The tray pictures on Windows. The Qt for Windows has no SVG support, so the build renders the
// pictures to PNG files in the sizes the tray and the title bar use (tools/win32/).
#include "tray_pictures.h"

#include <QString>

static void initPictures() {
    static const bool done = [] {
        Q_INIT_RESOURCE(tarvo_win32);
        return true;
    }();
    (void)done;
}

namespace tarvo {

QIcon TrayPicture(int index) {
    initPictures();
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 98:
    case 99: {
        QIcon icon;
        for (int size : {16, 32, 48})
            icon.addFile(QStringLiteral(":/tray/%1/tray_%2.png").arg(size).arg(index),
                         QSize(size, size));
        return icon;
    }
    default:
        return {};
    }
}

} // namespace tarvo
