// Saves the window with a small picture and each tool panel as FOLDER/<tool button>.png, for
// looking at the layout. scripts/ui-screenshots.sh runs it.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "fakes.h"
#include "picture/picture_file.h"
#include "ui/main_window.h"

using namespace orbasel;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // The source picture goes to a temporary folder that is removed on exit, so only the
    // screenshots end up in the output folder.
    QTemporaryDir dir;
    TBitmap32 picture;
    picture.SetSize(30, 25);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 30; ++x)
            picture.WritePixel(x, y, PackColor32(static_cast<unsigned>(x * 9), static_cast<unsigned>(y * 9), 100, 0xFF));
    const QString path = dir.filePath(QStringLiteral("grey.bmp"));
    SavePictureFile(picture, QFile::encodeName(path).toStdString());

    // Declared before the window, so that they are destroyed after it: the window is built over
    // both.
    testing::FakeDialogs dialogs;
    testing::FakeDesktop desktop;
    TMainForm window(dialogs, desktop);
    window.resize(1100, 700);
    window.show();
    // A window that never gets exposed ends the run with 1 before any screenshot is written.
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    // The answer is queued before the click, because mouseClick delivers the event before it
    // returns and the open dialog is asked for on the way.
    dialogs.ExpectFile(QStringLiteral("dlg_open"), path);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btn_open")), Qt::LeftButton);
    int failed = 0;
    for (const char* tool : {"BtnToolCA", "BtnToolCC", "BtnToolAL", "BtnToolAE", "BtnToolSW", "BtnToolMultiply",
                             "BtnToolMisc"}) {
        const QByteArray name(tool);
        // These two tools show a message when chosen. It is announced first, since an unannounced
        // one would count as unexpected and turn the exit code to 1.
        if (name == "BtnToolAE" || name == "BtnToolSW") dialogs.ExpectMessage();
        QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(tool)), Qt::LeftButton);
        const QString file = folder + QLatin1Char('/') + QLatin1String(tool) + QStringLiteral(".png");
        if (!window.grab().save(file)) {
            // A failed save is only counted, so the remaining tools still get their pictures.
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failed;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    return failed == 0 && dialogs.unexpected.isEmpty() ? 0 : 1;
}
