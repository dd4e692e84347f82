// orbasel: the window program.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include "colour/colour.h"
#include "resources/icons.h"
#include "settings/reg_file_store.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/system_colours.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbasel"));
    // No display name: Qt would append it to every window and box title.
    QApplication::setDesktopFileName(QStringLiteral("org.orbasel.Orbasel"));
    QApplication::setWindowIcon(orbasel::ApplicationIcon());

    // Qt's own dialogs speak German like the rest of the program.
    QTranslator qt_translator;
    if (qt_translator.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_translator);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    orbasel::SetSystemColorProvider(orbasel::PaletteSystemColor);

    orbasel::QtDialogs dialogs;
    orbasel::QtDesktop desktop;
    orbasel::RegFileStore settings(orbasel::DefaultSettingsFilePath());
    orbasel::TMainForm window(dialogs, desktop, settings);
    // Without a window manager nothing maximises; the screen's work area is the same size.
    if (const QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    // orbasel FILE opens the file as if chosen in "Bild öffnen", once the window is up.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        const QString file = arguments.at(arguments.at(1) == QStringLiteral("--") && arguments.size() > 2 ? 2 : 1);
        QTimer::singleShot(0, &window, [&window, file] { window.OpenPicture(file); });
    }
    return QApplication::exec();
}
