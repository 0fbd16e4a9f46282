// Renders the tray pictures (SVG) to PNG files for the Windows build, whose Qt has no SVG
// support. Runs natively with the system's Qt and its SVG image plugin.
//
//   render_tray_pictures SVG_FOLDER OUT_FOLDER SIZE...
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_tray_pictures SVG_FOLDER OUT_FOLDER SIZE...\n");
        return 2;
    }
    const QDir in(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    const QStringList pictures = in.entryList({QStringLiteral("*.svg")}, QDir::Files);
    if (pictures.isEmpty()) {
        std::fprintf(stderr, "render_tray_pictures: no SVG files in %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QString folder = out.filePath(QString::number(size));
        QDir().mkpath(folder);
        for (const QString &name : pictures) {
            QImageReader reader(in.filePath(name), "svg");
            reader.setScaledSize(QSize(size, size));
            const QImage image = reader.read();
            const QString target =
                folder + QLatin1Char('/') + QFileInfo(name).baseName() + QStringLiteral(".png");
            if (image.isNull() || !image.save(target, "PNG")) {
                std::fprintf(stderr, "render_tray_pictures: %s: %s\n", qPrintable(name),
                             qPrintable(reader.errorString()));
                return 1;
            }
        }
    }
    return 0;
}
