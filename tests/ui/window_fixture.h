#pragma once
// The window under test: a main window with scripted dialogs and desktop, shown offscreen, and a
// folder of its own for the picture files a test writes. A test class derives from QObject first
// and from this, calls Start in init() (or Prepare, and Show for a window it makes itself) and
// Finish in cleanup().
#include <functional>
#include <memory>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "fakes.h"
#include "picture/picture_file.h"
#include "ui/main_window.h"

namespace orbasel::testing {

class WindowFixture {
protected:
    FakeDialogs* dialogs = nullptr;
    FakeDesktop* desktop = nullptr;
    TMainForm* window = nullptr;
    std::unique_ptr<QTemporaryDir> dir;

    // Whether the window came up.
    bool Start(QSize size = QSize()) {
        Prepare();
        return Show(new TMainForm(*dialogs, *desktop), size);
    }

    // The folder, dialogs and desktop, for a test that makes its window itself.
    void Prepare() {
        dir = std::make_unique<QTemporaryDir>();
        dialogs = new FakeDialogs;
        desktop = new FakeDesktop;
    }

    // Shows a window made over the fixture's dialogs and desktop, and owns it; whether it came up.
    bool Show(TMainForm* made, QSize size = QSize()) {
        window = made;
        if (size.isValid()) window->resize(size);
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }

    // What went wrong with the dialogs: one that was not expected, or one expected and not shown.
    QString Finish() {
        QStringList problems = dialogs->unexpected;
        if (!dialogs->Done()) problems << QStringLiteral("an expected dialog was not shown");
        EndWindow();
        delete dialogs;
        delete desktop;
        dir.reset();
        return problems.join(QLatin1Char('\n'));
    }

    // The window goes as the program ends without a close: no close event.
    void EndWindow() {
        delete window;
        window = nullptr;
    }

    template <class T = QWidget>
    T* W(const char* name) const {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        if (w == nullptr) qFatal("no control %s", name);
        return w;
    }
    QPushButton* B(const char* name) const { return W<QPushButton>(name); }

    // A picture file of w x h pixels in the test's folder; pixel (x, y) from the function.
    QString WritePicture(const QString& name, int w, int h, const std::function<TColor32(int, int)>& pixel) const {
        TBitmap32 b;
        b.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.WritePixel(x, y, pixel(x, y));
        const QString path = dir->filePath(name);
        SavePictureFile(b, QFile::encodeName(path).toStdString());
        return path;
    }

    // Opens the file through "Bild öffnen", the dialog answered with it.
    void Open(const QString& path) {
        dialogs->ExpectFile(QStringLiteral("dlg_open"), path);
        QTest::mouseClick(W<QPushButton>("btn_open"), Qt::LeftButton);
    }
};

}  // namespace orbasel::testing
