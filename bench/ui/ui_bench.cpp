// The window's long work beside the same work alone, measured in one run:
// - the S/W pass on a 26-megapixel picture from the window, with the progress bar and an update
//   every 10 rows against no updates at all; and the frame of a pass alone;
// - the colour census of a 26-megapixel picture with about 300,000 colours, from the switch to the
//   Color Analyzer until list and count are painted, beside the census pass alone and the copy of
//   bmp_reference the switch makes; the pointer over a picture of a million colours;
// - opening a 36-megapixel picture of each kind, from the confirmed dialog until the picture is
//   painted, beside its reader alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "passes/colour_list.h"
#include "picture/picture_file.h"
#include "../bench_pictures.h"
#include "../jpeg_writer.h"
#include "bench_seams.h"
#include "bench_window.h"
#include "ui/main_window.h"
#include "ui/pass_binding.h"
#include "ui/picture_document.h"
#include "ui/picture_view.h"

namespace {

using namespace orbasel;

using orbasel::bench::AnsweringDialogs;
using orbasel::bench::NoDesktop;
using orbasel::bench::PaintCounter;

struct Setup {
    AnsweringDialogs dialogs;
    NoDesktop desktop;
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> window;
    TBitmap32 original;

    Setup() {
        bench::DrawScan(original);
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

// Events until the widget has been painted since `before` paints (and nothing is left to do).
void PaintedAfter(const PaintCounter& counter, long before) {
    for (int i = 0; i < 100 && counter.paints == before; ++i) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

template <class T>
T* Child(const char* name) {
    T* child = Shared().window->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) std::abort();
    return child;
}

// ---- The census ----

constexpr int kCensusWidth = 6240, kCensusHeight = 4160;

// Flat tiles of tile_w x tile_h pixels, every tile its own colour (a bijection of its number).
void Tiles(TBitmap32& b, int tile_w, int tile_h) {
    b.SetSize(kCensusWidth, kCensusHeight);
    const int across = (kCensusWidth + tile_w - 1) / tile_w;
    for (int y = 0; y < kCensusHeight; ++y) {
        TColor32* row = b.Row(y);
        for (int x = 0; x < kCensusWidth; ++x) {
            const auto n = static_cast<std::uint32_t>((y / tile_h) * across + x / tile_w);
            row[x] = TColor32{0xFF000000u | ((n * 2654435761u) & 0xFFFFFFu)};
        }
    }
}

// The census picture opened twice, so that undo and redo give it back as a changed picture.
struct CensusPictures {
    QString file, million_file;
    TBitmap32 picture, million;
    std::size_t colours = 0, million_colours = 0;
    CensusPictures() {
        Tiles(picture, 8, 11);  // about 296,000 tiles
        Tiles(million, 4, 6);   // about 1,080,000
        file = Shared().dir.filePath(QStringLiteral("census.bmp"));
        million_file = Shared().dir.filePath(QStringLiteral("million.bmp"));
        SavePictureFile(picture, QFile::encodeName(file).toStdString());
        SavePictureFile(million, QFile::encodeName(million_file).toStdString());
        ColorList list;
        NullFrame frame;
        AnalyzeColors(picture, list, frame);
        colours = list.size();
        AnalyzeColors(million, list, frame);
        million_colours = list.size();
    }
};

CensusPictures& Census() {
    static CensusPictures pictures;
    return pictures;
}

void Open(const QString& file) {
    Setup& s = Shared();
    s.dialogs.file = file;
    Child<QPushButton>("btn_open")->click();
    QCoreApplication::processEvents();
}

void BM_CensusAlone(benchmark::State& state) {
    CensusPictures& c = Census();
    ColorList list;
    for (auto _ : state) {
        NullFrame frame;
        AnalyzeColors(c.picture, list, frame);
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["colours"] = static_cast<double>(list.size());
}
BENCHMARK(BM_CensusAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the switch to the Color Analyzer does before its census: bmp_reference becomes a copy.
void BM_ReferenceCopy(benchmark::State& state) {
    CensusPictures& c = Census();
    TBitmap32 reference;
    reference.CopyFrom(c.picture);
    for (auto _ : state) {
        reference.CopyFrom(c.picture);
        benchmark::DoNotOptimize(reference.Row(0));
    }
}
BENCHMARK(BM_ReferenceCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Leaves the Color Analyzer and makes the picture count as changed (redo or undo of the same picture).
void PictureChangedElsewhere(bool& redo) {
    Setup& s = Shared();
    Child<QPushButton>("BtnToolCC")->click();
    if (redo)
        s.window->Document().Redo();
    else
        s.window->Document().Undo();
    redo = !redo;
    QCoreApplication::processEvents();
}

// From the click on "Color Analyzer" until the list and the count are painted. Arg: progress bar on.
void BM_CensusInWindow(benchmark::State& state) {
    Setup& s = Shared();
    CensusPictures& c = Census();
    s.window->findChild<QCheckBox*>(QStringLiteral("ProgressPanel"))->setChecked(state.range(0) != 0);
    Child<QPushButton>("BtnToolCC")->click();
    Open(c.file);
    Open(c.file);
    QListView* list = Child<QListView>("listbox");
    PaintCounter counter;
    list->viewport()->installEventFilter(&counter);
    bool redo = false;
    for (auto _ : state) {
        state.PauseTiming();
        PictureChangedElsewhere(redo);
        const long before = counter.paints;
        state.ResumeTiming();
        Child<QPushButton>("BtnToolCA")->click();
        PaintedAfter(counter, before);
    }
    list->viewport()->removeEventFilter(&counter);
    const QString count = Child<QLabel>("lbl_farben_value")->text();
    if (count.toULongLong() != c.colours || list->model()->rowCount() != static_cast<int>(c.colours)) std::abort();
    state.counters["colours"] = static_cast<double>(c.colours);
    state.SetLabel(state.range(0) != 0 ? "progress bar, update every 10 rows, with the bmp_reference copy"
                                       : "no progress bar, with the bmp_reference copy");
}
BENCHMARK(BM_CensusInWindow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void Hover(PictureView* view, int x, int y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x + 0.5, y + 0.5), view->mapToGlobal(QPointF(x + 0.5, y + 0.5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
}

// The pointer over a picture of a million colours: one move to another colour, until painted.
// Arg 1: the first move after a census.
void BM_HoverMillionColours(benchmark::State& state) {
    Setup& s = Shared();
    CensusPictures& c = Census();
    s.window->findChild<QCheckBox*>(QStringLiteral("ProgressPanel"))->setChecked(true);
    Child<QPushButton>("BtnToolCC")->click();
    Open(c.million_file);
    Open(c.million_file);
    Child<QPushButton>("BtnToolCA")->click();
    QCoreApplication::processEvents();
    auto* work = Child<PictureView>("img_work");
    QListView* list = Child<QListView>("listbox");
    if (list->model()->rowCount() != static_cast<int>(c.million_colours)) std::abort();
    bool redo = false;
    int step = 0;
    for (auto _ : state) {
        if (state.range(0) != 0) {
            state.PauseTiming();
            PictureChangedElsewhere(redo);
            Child<QPushButton>("BtnToolCA")->click();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        // Down the picture in strides that meet a new tile, and so a new colour, every time.
        ++step;
        Hover(work, (step * 4097) % kCensusWidth, (step * 3001) % kCensusHeight);
        QCoreApplication::processEvents();
    }
    if (!list->currentIndex().isValid()) std::abort();
    state.SetLabel(state.range(0) != 0 ? "first move after a census" : "later moves");
}
BENCHMARK(BM_HoverMillionColours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Opening ----

// The line art in its colours.
std::string Jpeg() {
    std::vector<unsigned char> row(std::size_t{bench::kLineArtWidth} * 3);
    return bench::EncodeJpeg({.width = bench::kLineArtWidth, .height = bench::kLineArtHeight}, [&](int y) {
        for (int x = 0; x < bench::kLineArtWidth; ++x) {
            const std::uint32_t v = bench::PaletteColour(bench::PaletteIndex(x, y, 256));
            row[3 * x] = static_cast<unsigned char>(v >> 16), row[3 * x + 1] = static_cast<unsigned char>(v >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(v);
        }
        return static_cast<const unsigned char*>(row.data());
    });
}

enum OpenKind { kBmp1, kBmp4, kBmp8, kBmp24, kBmp32, kRle4, kRle8, kJpeg, kKinds };
const char* const kKindNames[] = {"bmp1", "bmp4", "bmp8", "bmp24", "bmp32", "rle4", "rle8", "jpeg"};

const QString& OpenFile(int kind) {
    static QString files[kKinds];
    QString& file = files[kind];
    if (!file.isEmpty()) return file;
    std::string bytes;
    switch (kind) {
        case kBmp1: bytes = bench::UncompressedBmp(1); break;
        case kBmp4: bytes = bench::UncompressedBmp(4); break;
        case kBmp8: bytes = bench::UncompressedBmp(8); break;
        case kBmp24: bytes = bench::UncompressedBmp(24); break;
        case kBmp32: bytes = bench::UncompressedBmp(32); break;
        case kRle4: bytes = bench::RleBmp(4); break;
        case kRle8: bytes = bench::RleBmp(8); break;
        default: bytes = Jpeg(); break;
    }
    file = Shared().dir.filePath(QString::fromLatin1(kKindNames[kind]) + (kind == kJpeg ? ".jpg" : ".bmp"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        std::abort();
    return file;
}

void BM_ReaderAlone(benchmark::State& state) {
    const std::string file = QFile::encodeName(OpenFile(static_cast<int>(state.range(0)))).toStdString();
    const PictureOptions options = ScreenPictureOptions(Shared().window.get());
    for (auto _ : state) {
        TBitmap32 b;
        LoadPictureFile(b, file, options);
        benchmark::DoNotOptimize(b.Row(0));
    }
    state.SetLabel(kKindNames[state.range(0)]);
}

// From the confirmed dialog until the new picture has been painted; the S/W panel is shown, so no
// census follows.
void BM_OpenInWindow(benchmark::State& state) {
    Setup& s = Shared();
    const QString& file = OpenFile(static_cast<int>(state.range(0)));
    Child<QPushButton>("BtnToolSW")->click();
    s.dialogs.file = file;
    auto* work = Child<PictureView>("img_work");
    QPushButton* open = Child<QPushButton>("btn_open");
    PaintCounter counter;
    work->installEventFilter(&counter);
    for (auto _ : state) {
        const long before = counter.paints;
        open->click();
        PaintedAfter(counter, before);
    }
    work->removeEventFilter(&counter);
    if (s.window->Document().Picture().Width() != bench::kLineArtWidth) std::abort();
    state.SetLabel(kKindNames[state.range(0)]);
}

// What an open does beyond reading: the frame behind the picture sized and cleared to black.
void BM_FrameClear(benchmark::State& state) {
    TBitmap32 frame;
    frame.SetSize(bench::kLineArtWidth + 4, bench::kLineArtHeight + 4);
    for (auto _ : state) {
        frame.Clear();
        benchmark::DoNotOptimize(frame.Row(0));
    }
}
BENCHMARK(BM_FrameClear)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenKinds(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < kKinds; ++kind) b->Arg(kind);
    // The warm-up lets the pictures the undo history holds reach the memory the opens recycle: the
    // first touch of memory new to a virtual machine costs several times its clearing.
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(2.0)->MinTime(2.0);
}
BENCHMARK(BM_ReaderAlone)->Apply(OpenKinds);
BENCHMARK(BM_OpenInWindow)->Apply(OpenKinds);

}  // namespace

int main(int argc, char** argv) {
    return orbasel::bench::RunWindowBenchmarks(argc, argv, [] { Shared().window.reset(); });
}
