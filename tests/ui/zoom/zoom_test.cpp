// Zooming the picture view: Ctrl with the wheel or with + - 0, every picture pixel kept exact on
// screen, and the picture's mouse handlers hitting the pixel they would hit at 1:1.
#include <functional>
#include <memory>

#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include "../window_fixture.h"
#include "picture/picture_file.h"
#include "ui/main_window.h"
#include "ui/pass_binding.h"
#include "ui/picture_view.h"

using namespace orbasel;
using orbasel::testing::FakeDesktop;
using orbasel::testing::FakeDialogs;

namespace {

// Every pixel its own colour; one column with alpha 0, which must still show opaque.
TColor32 PixelAt(int x, int y) {
    return PackColor32(static_cast<unsigned>(x * 23 + 7), static_cast<unsigned>(y * 41 + 3),
                       static_cast<unsigned>((x * 5 + y * 11) & 0xFF), x == 1 ? 0x00 : 0xFF);
}

QImage Shown(QWidget* w) {
    QImage image(w->size(), QImage::Format_RGB32);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

QRgb Opaque(TColor32 c) { return c.value | 0xFF000000u; }

}  // namespace

class ZoomTest : public QObject, private orbasel::testing::WindowFixture {
    Q_OBJECT

private:

    PictureView* Work() { return W<PictureView>("img_work"); }
    PictureView* Frame() { return W<PictureView>("img_frame"); }
    QString MakeBmp(const QString& name, int w, int h) { return WritePicture(name, w, h, PixelAt); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(window, key, modifiers);
    }
    void Wheel(QWidget* target, QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QWheelEvent wheel(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
    // Zoomed in n steps (n > 0) or out.
    void Steps(int n) {
        for (int i = 0; i < std::abs(n); ++i) Key(n > 0 ? Qt::Key_Plus : Qt::Key_Minus);
    }
    void ColorAnalyzer() { QTest::mouseClick(W<QPushButton>("BtnToolCA"), Qt::LeftButton); }

private slots:
    void init() { QVERIFY(Start()); }

    void cleanup() {
        const QString problems = Finish();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // At 4x each picture pixel is an exact 4 x 4 block of its own colour, opaque; the frame's
    // border is 8 pixels of black around it.
    void zoomInShowsExactBlocks() {
        Open(MakeBmp(QStringLiteral("a.bmp"), 7, 5));
        Steps(3);  // 2, 3, 4
        QCOMPARE(Work()->size(), QSize(28, 20));
        QCOMPARE(Work()->pos(), QPoint(8, 8));
        QCOMPARE(Frame()->size(), QSize(44, 36));
        const QImage shown = Work()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(28, 20));
        for (int sy = 0; sy < 20; ++sy)
            for (int sx = 0; sx < 28; ++sx)
                QCOMPARE(shown.pixel(sx, sy), Opaque(PixelAt(sx / 4, sy / 4)));
        const QImage frame = Shown(Frame());
        for (const QPoint p : {QPoint(0, 0), QPoint(7, 20), QPoint(43, 35), QPoint(36, 7)})
            QCOMPARE(frame.pixel(p), qRgb(0, 0, 0));
    }

    // Every key steps once, up or down the scale; Ctrl+0 goes back to 1:1 from anywhere.
    void keysStepTheZoom() {
        Open(MakeBmp(QStringLiteral("a.bmp"), 16, 8));
        struct Case {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QSize work;
        };
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers pad = Qt::ControlModifier | Qt::KeypadModifier;
        const Case cases[] = {
            {Qt::Key_Plus, ctrl, {32, 16}},   {Qt::Key_Equal, ctrl, {48, 24}}, {Qt::Key_Plus, pad, {64, 32}},
            {Qt::Key_0, ctrl, {16, 8}},       {Qt::Key_Minus, ctrl, {8, 4}},   {Qt::Key_Minus, pad, {4, 2}},
            {Qt::Key_Minus, ctrl, {2, 1}},    {Qt::Key_Minus, ctrl, {1, 1}},   {Qt::Key_Minus, ctrl, {1, 1}},
            {Qt::Key_0, ctrl, {16, 8}},       {Qt::Key_Plus, Qt::NoModifier, {16, 8}},
        };
        for (const Case& c : cases) {
            Key(c.key, c.modifiers);
            QCOMPARE(Work()->size(), c.work);
        }
        QCOMPARE(Work()->pos(), QPoint(2, 2));
        QCOMPARE(Frame()->size(), QSize(20, 12));
        // Up to 32x and no further.
        Steps(20);
        QCOMPARE(Work()->size(), QSize(16 * 32, 8 * 32));
    }

    // At 1/2 the view is half the size and shows every second pixel of every second row.
    void zoomOutHalvesTheView() {
        Open(MakeBmp(QStringLiteral("a.bmp"), 10, 6));
        Steps(-1);
        QCOMPARE(Work()->size(), QSize(5, 3));
        QCOMPARE(Frame()->size(), QSize(7, 5));
        QCOMPARE(Work()->pos(), QPoint(1, 1));
        const QImage shown = Shown(Work());
        for (int sy = 0; sy < 3; ++sy)
            for (int sx = 0; sx < 5; ++sx) QCOMPARE(shown.pixel(sx, sy), Opaque(PixelAt(2 * sx, 2 * sy)));
        Key(Qt::Key_0);
        QCOMPARE(Work()->size(), QSize(10, 6));
        QCOMPARE(Shown(Work()).pixel(9, 5), Opaque(PixelAt(9, 5)));
    }

    // Ctrl with the wheel zooms around the pointer: the picture pixel under it stays under it.
    // Without Ctrl the wheel does not zoom.
    void wheelZoomsAroundThePointer() {
        Open(MakeBmp(QStringLiteral("a.bmp"), 800, 600));
        auto* box = W<QScrollArea>("image_scrollbox");
        QWidget* viewport = box->viewport();
        const QPoint at(150, 100);  // in the viewport
        const auto under = [&] {
            return Work()->BufferPoint(Work()->mapFrom(viewport, QPointF(at) + QPointF(0.5, 0.5)));
        };
        const QPoint before = under();
        QCOMPARE(before, QPoint(148, 98));
        Wheel(Work(), Work()->mapFrom(viewport, at), 120);
        QCOMPARE(Work()->size(), QSize(1600, 1200));
        QCOMPARE(under(), before);
        Wheel(Work(), Work()->mapFrom(viewport, at), 240);
        QCOMPARE(Work()->size(), QSize(3200, 2400));
        QCOMPARE(under(), before);
        QVERIFY(box->horizontalScrollBar()->value() > 0);
        QCOMPARE(box->verticalScrollBar()->maximum(), 2400 + 16 - viewport->height());
        // Half notches add up to one step.
        Wheel(Work(), Work()->mapFrom(viewport, at), -60);
        QCOMPARE(Work()->size(), QSize(3200, 2400));
        Wheel(Work(), Work()->mapFrom(viewport, at), -60);
        QCOMPARE(Work()->size(), QSize(2400, 1800));
        QCOMPARE(under(), before);
        const int scrolled = box->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        Wheel(viewport, at, 120, Qt::NoModifier);
        QCOMPARE(Work()->size(), QSize(2400, 1800));
        QVERIFY(box->verticalScrollBar()->value() < scrolled);
    }

    // A click at a zoomed position marks the colour of the picture pixel shown there, and the
    // frame's ticks grow with the picture.
    void clickMarksThePixelShown() {
        const QString file = MakeBmp(QStringLiteral("a.bmp"), 9, 7);
        struct Case {
            int steps;
            QPoint click;  // in img_work
            QPoint pixel;
        };
        const Case cases[] = {{3, QPoint(4 * 5 + 3, 4 * 2 + 0), QPoint(5, 2)},
                              {1, QPoint(2 * 8 + 1, 2 * 6 + 1), QPoint(8, 6)},
                              {-1, QPoint(3, 2), QPoint(6, 4)},
                              {-3, QPoint(0, 0), QPoint(0, 0)}};
        Open(file);
        ColorAnalyzer();
        for (const Case& c : cases) {
            Key(Qt::Key_0);
            Steps(c.steps);
            QTest::mouseClick(Work(), Qt::LeftButton, {}, c.click);
            const TBitmap32& picture = window->Document().Picture();
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x)
                    QCOMPARE(picture.ReadPixel(x, y).value == 0xFFFF0000u, QPoint(x, y) == c.pixel);
            QCOMPARE(W<QListView>("listbox")->currentIndex().row(), c.pixel.y() * 9 + c.pixel.x());
            if (c.steps == 3) {
                // The left tick of row y lies at frame pixel (0, y + 2): a 4 x 4 block at 4x.
                const QImage frame = Shown(Frame());
                const int top = (c.pixel.y() + 2) * 4;
                QCOMPARE(frame.pixel(0, top), qRgb(0, 255, 0));
                QCOMPARE(frame.pixel(3, top + 3), qRgb(0, 255, 0));
                QCOMPARE(frame.pixel(4, top), qRgb(0, 0, 0));
                QCOMPARE(frame.pixel(0, top - 1), qRgb(0, 0, 0));
            }
            if (c.steps == -3) {
                // Zoomed far out the outer line of the frame stays one pixel wide, ticks and all.
                QCOMPARE(Frame()->ScreenBorder(), 1);
                QCOMPARE(Shown(Frame()).pixel(0, 1), qRgb(0, 255, 0));
            }
        }
    }

    // Hovering selects the colour of the pixel under the pointer and puts the crosshair over that
    // pixel, one picture pixel wide; moving along a line takes the other line to the pixel.
    void hoverAndCrosshairFollowTheZoom() {
        Open(MakeBmp(QStringLiteral("a.bmp"), 9, 7));
        ColorAnalyzer();
        Steps(3);
        auto* list = W<QListView>("listbox");
        QWidget* hor = W("pnl_cross_hor");
        QWidget* ver = W("pnl_cross_ver");
        // In at the top left, where the lines appear under the pointer; then off both lines.
        QTest::mouseMove(Work(), QPoint(1, 1));
        QVERIFY(ver->isVisible());
        QTest::mouseMove(Work(), QPoint(4 * 6 + 2, 4 * 3 + 1));
        QCOMPARE(list->currentIndex().row(), 3 * 9 + 6);
        QCOMPARE(ver->geometry(), QRect(24, 0, 4, 28));
        QCOMPARE(hor->geometry(), QRect(0, 12, 36, 4));
        // Over the horizontal line, 3 picture pixels to the right of the vertical one.
        QTest::mouseMove(hor, QPoint(4 * 2 + 3, 2));
        QCOMPARE(ver->x(), 8);
        // A zoom keeps the lines over their pixel.
        Key(Qt::Key_Minus);
        QCOMPARE(ver->geometry(), QRect(6, 0, 3, 21));
        QCOMPARE(hor->geometry(), QRect(0, 9, 27, 3));
        // The frame reports its own pixels: over the border the crosshair goes to the nearest picture pixel.
        Key(Qt::Key_Plus);
        QTest::mouseMove(Frame(), QPoint(1, 8 + 4 * 5 + 2));
        QCOMPARE(ver->geometry(), QRect(0, 0, 4, 28));
        QCOMPARE(hor->geometry(), QRect(0, 20, 36, 4));
        QCOMPARE(list->currentIndex().row(), 5 * 9);
    }

    // Opening a picture shows it at 1:1, whatever the zoom before.
    void openingResetsToOneToOne() {
        const QString file = MakeBmp(QStringLiteral("a.bmp"), 12, 10);
        for (const int steps : {4, -2}) {
            Open(file);
            Steps(steps);
            QVERIFY(Work()->size() != QSize(12, 10));
            Open(MakeBmp(QStringLiteral("b.bmp"), 5, 3));
            QCOMPARE(Work()->size(), QSize(5, 3));
            QCOMPARE(Work()->pos(), QPoint(2, 2));
            QCOMPARE(Frame()->size(), QSize(9, 7));
            QCOMPARE(Shown(Work()).pixel(4, 2), Opaque(PixelAt(4, 2)));
        }
    }

    // The progress bar spans the zoomed picture and goes down one picture row a row.
    void progressBarFollowsTheZoom() {
        Open(MakeBmp(QStringLiteral("a.bmp"), 40, 30));
        dialogs->ExpectMessage();
        QTest::mouseClick(W<QPushButton>("BtnToolSW"), Qt::LeftButton);
        struct Case {
            int steps;
            int width;
            std::function<int(int)> top;  // the bar's top after row y
        };
        const Case cases[] = {{3, 4 * 40 + 2, [](int y) { return 4 * (y + 1) - 2; }},
                              {-1, 20 + 2, [](int y) { return (y + 1) / 2 - 2; }}};
        for (const Case& c : cases) {
            Key(Qt::Key_0);
            Steps(c.steps);
            QWidget* bar = W("shp_progress");
            QCOMPARE(bar->width(), c.width);
            QList<int> rows;
            const auto connection =
                QObject::connect(&window->Passes(), &PassRunner::UpdatePointDone, window, [&](int row) {
                    if (row < 0) return;
                    rows << row;
                    QCOMPARE(bar->y(), c.top(row));
                });
            QTest::mouseClick(W<QPushButton>("MakeSW"), Qt::LeftButton);
            QObject::disconnect(connection);
            QCOMPARE(rows, (QList<int>{0, 10, 20}));
        }
    }

    // While a long pass runs, neither the keys nor the wheel zoom.
    void noZoomDuringAPass() {
        Open(MakeBmp(QStringLiteral("a.bmp"), 40, 30));
        bool tried = false;
        QObject::connect(&window->Passes(), &PassRunner::UpdatePointDone, window, [&](int row) {
            if (row != 0) return;
            tried = true;
            Key(Qt::Key_Plus);
            Key(Qt::Key_Minus);
            Key(Qt::Key_Minus);
            Wheel(Frame(), QPoint(1, 1), 120);
            Wheel(Work(), QPoint(5, 5), 120);
            QCOMPARE(Work()->size(), QSize(40, 30));
        });
        dialogs->ExpectMessage();
        QTest::mouseClick(W<QPushButton>("BtnToolSW"), Qt::LeftButton);
        QTest::mouseClick(W<QPushButton>("MakeSW"), Qt::LeftButton);
        QVERIFY(tried);
        QCOMPARE(Work()->size(), QSize(40, 30));
        Key(Qt::Key_Plus);
        QCOMPARE(Work()->size(), QSize(80, 60));
    }
};

QTEST_MAIN(ZoomTest)
#include "zoom_test.moc"
