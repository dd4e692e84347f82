// Writes the program's drawn icon as the PNG files of the desktop's icon theme, so that the menu,
// "Öffnen mit" and the software centre show the same picture as the window.
//
// Usage: orbasel_render_icon ICON_NAME THEME_FOLDER SIZE...
// Writes THEME_FOLDER/<size>x<size>/apps/ICON_NAME.png for each size.

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "resources/icons.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: orbasel_render_icon ICON_NAME THEME_FOLDER SIZE...\n");
        return 2;
    }
    const QString name = args[1];
    const QString theme = args[2];
    const QIcon icon = orbasel::ApplicationIcon();
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "orbasel_render_icon: not a size: %s\n", qPrintable(args[i]));
            return 2;
        }
        // QIcon scales larger pictures down but never smaller ones up. The icon is flat colour
        // areas, so the nearest pixel keeps their edges sharp where smoothing would blur them.
        QPixmap pixmap = icon.pixmap(QSize(size, size));
        if (pixmap.isNull()) {
            std::fprintf(stderr, "orbasel_render_icon: the icon is empty\n");
            return 1;
        }
        if (pixmap.size() != QSize(size, size))
            pixmap = pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(theme).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(folder, name);
        if (!QDir().mkpath(folder) || !pixmap.save(file, "PNG")) {
            std::fprintf(stderr, "orbasel_render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
