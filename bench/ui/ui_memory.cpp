// The window's memory with a 36-megapixel page: opens it and uses every tool once, printing the
// resident memory after each step beside the picture buffer's size and what the undo history holds.
// Run it under /usr/bin/time -v for the peak of the whole run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include "picture/picture_file.h"
#include "bench_seams.h"
#include "ui/main_window.h"
#include "ui/picture_document.h"

namespace {

using namespace orbasel;

using orbasel::bench::AnsweringDialogs;
using orbasel::bench::NoDesktop;

// Resident and peak resident memory in MB (VmRSS, VmHWM).
std::pair<double, double> Resident() {
    // /proc/self/status is a Linux file with one field a line; if it cannot be opened, the loop
    // never runs and both figures stay 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    double rss = 0, hwm = 0;
    while (std::getline(status, line)) {
        // rfind from position 0 matches only at the start of the line. The label is six characters
        // long, and atof skips the blanks after it and stops at the unit, so "VmRSS: 204800 kB"
        // gives 204800 / 1024 = 200 MB.
        if (line.rfind("VmRSS:", 0) == 0) rss = std::atof(line.c_str() + 6) / 1024;
        if (line.rfind("VmHWM:", 0) == 0) hwm = std::atof(line.c_str() + 6) / 1024;
    }
    return {rss, hwm};
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while it is constructed; a
    // value already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kWidth = 7360, kHeight = 4912;  // 36 megapixels
    QTemporaryDir dir;
    AnsweringDialogs dialogs;
    NoDesktop desktop;
    dialogs.file = dir.filePath(QStringLiteral("page.bmp"));
    {
        // Line art: paper, strokes, a few flat areas.
        TBitmap32 page;
        // This page goes out of scope before the base is measured, but it still counts in the peak
        // column, because VmHWM never falls.
        page.SetSize(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            TColor32* row = page.Row(y);
            for (int x = 0; x < kWidth; ++x) {
                std::uint32_t v = 0xFFFFFFFF;
                // Cells of 620 x 660 pixels, coloured where column plus row divides by 3: at y = 0
                // that is x from 0 to 619, then from 1860 to 2479.
                if ((x / 620 + y / 660) % 3 == 0) v = 0xFFE8C090;
                // Strokes are tested last and so cover the flat areas. Without the 100000, 3 * x -
                // y would drop to -4911 at x = 0, and a negative remainder is below 3, which would
                // blacken whole stretches.
                if ((x + 2 * y) % 397 < 4 || (3 * x - y + 100000) % 523 < 3) v = 0xFF000000;
                row[x] = TColor32{v};
            }
        }
        SavePictureFile(page, QFile::encodeName(dialogs.file).toStdString());
    }
    const double picture_mb = double{kWidth} * kHeight * 4 / (1024 * 1024);

    TMainForm window(dialogs, desktop);
    window.resize(1600, 1000);
    window.show();
    // Lets the window's first events run now, so that their memory falls into the base instead of
    // the open step.
    QCoreApplication::processEvents();
    const double base = Resident().first;
    std::printf("picture buffer %.1f MB; window before opening %.1f MB resident\n", picture_mb, base);
    std::printf("%-28s %10s %10s %12s %14s\n", "step", "RSS MB", "peak MB", "undo MB", "(RSS-base)/pic");

    // Pending events run before the reading, so a step includes the repaints it causes. The flush
    // keeps the finished rows if a later click aborts.
    const auto step = [&](const char* name, auto&& action) {
        action();
        QCoreApplication::processEvents();
        const auto [rss, hwm] = Resident();
        const double undo = static_cast<double>(window.Document().History().Bytes()) / (1024 * 1024);
        std::printf("%-28s %10.1f %10.1f %12.1f %14.2f\n", name, rss, hwm, undo, (rss - base) / picture_mb);
        std::fflush(stdout);
    };
    const auto click = [&](const char* name) {
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
        if (button == nullptr) std::abort();
        button->click();
    };
    step("open", [&] { click("btn_open"); });
    step("Color Analyzer", [&] { click("BtnToolCA"); });
    step("mark a colour", [&] {
        QWidget* work = window.findChild<QWidget*>(QStringLiteral("img_work"));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), work->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(work, &press);
    });
    step("Color Changer replace", [&] { click("BtnToolCC"); click("BtnColorReplace"); });
    // No tool button is clicked here: the step builds on the Color Changer chosen in the one
    // before.
    step("Color Changer swap", [&] { click("BtnColorSwap"); });
    step("Anti Line (one direction)", [&] { click("BtnToolAL"); click("RightBtn"); });
    step("Anti Escape", [&] { click("BtnToolAE"); click("BtnAntiEscapeStart"); });
    step("S/W Maker", [&] { click("BtnToolSW"); click("MakeSW"); });
    step("Multiplizierer", [&] { click("BtnToolMultiply"); click("BtnLetMultiply"); });
    step("Sonstiges", [&] { click("BtnToolMisc"); });
    step("Color Analyzer again", [&] { click("BtnToolCA"); });
    const auto [rss, hwm] = Resident();
    std::printf("peak %.1f MB = %.2f x picture; above the window before opening: %.1f MB = %.2f x picture\n", hwm,
                hwm / picture_mb, hwm - base, (hwm - base) / picture_mb);
    return 0;
}
