// The cost of showing progress: the S/W pass on a 26-megapixel picture run from the window, with
// the progress bar and an update every 10 rows against no updates at all; and the frame of a pass alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "picture/picture_file.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/pass_binding.h"
#include "ui/picture_document.h"

namespace {

using namespace orbasel;

// Answers every file dialog with one file and every message with OK.
class AnsweringDialogs final : public Dialogs {
public:
    QString file;
    std::optional<QString> FileDialog(QWidget*, const FileDialogSpec&) override { return file; }
    void Message(QWidget*, MessageIcon, const QString&, const QString&) override {}
    void ErrorReport(QWidget*, const QString& text) override {
        fprintf(stderr, "error: %s\n", qPrintable(text));
        std::abort();
    }
    std::optional<QString> InputText(QWidget*, const QString&, const QString&, int) override { return std::nullopt; }
    std::optional<TColor> SystemColor(QWidget*, TColor) override { return std::nullopt; }
};

class NoDesktop final : public Desktop {
public:
    void Open(const QUrl&) override {}
};

struct Setup {
    AnsweringDialogs dialogs;
    NoDesktop desktop;
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> window;
    TBitmap32 original;

    Setup() {
        constexpr int kWidth = 6240, kHeight = 4160;  // 26 megapixels, a 600 dpi A4 scan
        original.SetSize(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            TColor32* row = original.Row(y);
            for (int x = 0; x < kWidth; ++x)
                row[x] = PackColor32(static_cast<unsigned>(x * 7 + y), static_cast<unsigned>(x ^ y), static_cast<unsigned>(y * 3), 0xFF);
        }
        dialogs.file = dir.filePath(QStringLiteral("scan.bmp"));
        SavePictureFile(original, QFile::encodeName(dialogs.file).toStdString());
        window = std::make_unique<TMainForm>(dialogs, desktop);
        window->resize(1600, 1000);
        window->show();
        QCoreApplication::processEvents();
        window->findChild<QPushButton*>(QStringLiteral("btn_open"))->click();
        window->findChild<QPushButton*>(QStringLiteral("BtnToolSW"))->click();
        window->findChild<QSpinBox*>(QStringLiteral("ActRate"))->setValue(10);
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_BlackWhiteFromWindow(benchmark::State& state) {
    Setup& s = Shared();
    s.window->findChild<QCheckBox*>(QStringLiteral("ProgressPanel"))->setChecked(state.range(0) != 0);
    QPushButton* make = s.window->findChild<QPushButton*>(QStringLiteral("MakeSW"));
    TBitmap32& work = s.window->Document().Picture();
    for (auto _ : state) {
        state.PauseTiming();
        work.CopyFrom(s.original);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        make->click();
    }
    state.SetLabel(state.range(0) != 0 ? "progress bar, update every 10 rows" : "no progress bar");
}
BENCHMARK(BM_BlackWhiteFromWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// What the frame of a pass costs by itself: lock (input gate, focus, busy cursor), bar, the end's
// repaint and events, unlock, around a pass with no rows.
void BM_EmptyPassFrame(benchmark::State& state) {
    Setup& s = Shared();
    s.window->findChild<QCheckBox*>(QStringLiteral("ProgressPanel"))->setChecked(true);
    for (auto _ : state)
        s.window->Passes().Run(frame_variants::kBlackWhite, [](PassFrame&) { return PassResult{}; });
}
BENCHMARK(BM_EmptyPassFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Shared().window.reset();
    return 0;
}
