/*
 * Paints a pixel buffer at a zoom, turns mouse positions back into buffer pixels, and drives the
 * zoom of a picture and its frame together. Axis holds the arithmetic for one direction; sizing,
 * painting, hit testing and the crosshair all go through it, so they agree on which screen pixel
 * shows which buffer pixel. PictureZoom turns Ctrl and the wheel into steps, changes both views,
 * lays them out, then scrolls so that the anchor stays put. The remaining functions draw the
 * progress bar and make opaque images and previews.
 */
#include "ui/picture_view.h"

#include <cmath>
#include <exception>

#include <algorithm>
#include <cstring>

#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "picture/picture_file.h"

namespace orbasel {

namespace {

// Alpha never changes what is shown: the display path gets 0xFF whatever the buffer holds.
void CopyOpaque(const TBitmap32& buffer, const QRect& r, QImage& target) {
    // The part r of the buffer lands at the target's top left corner. r must lie within the buffer
    // and the target must be at least as large as r.
    for (int y = 0; y < r.height(); ++y) {
        const TColor32* src = buffer.Row(r.top() + y) + r.left();
        auto* dst = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        for (int x = 0; x < r.width(); ++x) dst[x] = src[x].value | 0xFF000000u;
    }
}

// One axis of a view: n buffer pixels with `border` of them at each end, at a zoom.
struct Axis {
    int n;
    int border;
    ZoomFactor z;

    // Zoomed out, the length is rounded up so that a last incomplete group still gets a screen
    // pixel: 10 pixels at 1:4 give (10 + 3) / 4 = 3, showing pixels 0, 4 and 8.
    int InnerLength(int len) const { return z.den == 1 ? len * z.num : (len + z.den - 1) / z.den; }
    // Zoomed out, the border shrinks but never vanishes: 2 pixels at 1:16 give max(1, 0) = 1. At
    // 3:1 they take 6.
    int ScreenBorder() const {
        if (border == 0) return 0;
        return z.den == 1 ? border * z.num : std::max(1, border / z.den);
    }
    int Inner() const { return std::max(0, n - 2 * border); }
    int Total() const { return InnerLength(Inner()) + 2 * ScreenBorder(); }

    // The buffer pixel shown at screen position s. Beyond the view the positions go on at the
    // zoom's rate, so a position outside stays outside, as at 1:1.
    int ToBuffer(int s) const {
        const int total = Total();
        // Counting from -1 outwards keeps the division from rounding a position just outside to
        // pixel 0. At 2:1 both -1 and -2 give -1, and -3 gives -2; at 1:4, -2 gives -5.
        if (s < 0) return -1 - (-1 - s) * z.den / z.num;
        if (s >= total) return n + (s - total) * z.den / z.num;
        const int sb = ScreenBorder();
        // With a border of 2 shown 1 wide, position 0 gives pixel 0, the outermost line; pixel 1
        // is not shown.
        if (s < sb) return s * border / sb;
        const int inner = InnerLength(Inner());
        if (s < sb + inner) {
            const int t = s - sb;
            return border + (z.den == 1 ? t / z.num : t * z.den);
        }
        // The far border counts from the outside in, so its outermost line is the one that stays.
        return n - 1 - (total - 1 - s) * border / sb;
    }
    // First screen position of buffer pixel b, and the position after its last.
    int Start(int b) const {
        if (b < 0) return b;
        if (b >= n) return Total() + (b - n);
        const int sb = ScreenBorder();
        if (b < border) return b * sb / border;
        if (b < n - border) {
            const int t = b - border;
            // A pixel skipped when zooming out gets the screen pixel of its group: at 1:4, inner
            // pixel 5 starts at 5 / 4 = 1, where pixel 4 is shown, and End gives 2. A repaint of
            // that row or a crosshair on it therefore still has a place.
            return sb + (z.den == 1 ? t * z.num : t / z.den);
        }
        return Total() - sb + (b - (n - border)) * sb / border;
    }
    int End(int b) const {
        if (b < 0 || b >= n) return Start(b) + 1;
        const int sb = ScreenBorder();
        // Rounded up where Start rounds down, so no border pixel comes out empty: with a border of
        // 2 shown 1 wide, pixels 0 and 1 both span 0 to 1.
        if (b < border) return ((b + 1) * sb + border - 1) / border;
        if (b < n - border) {
            const int t = b - border + 1;
            return sb + InnerLength(t);
        }
        return Total() - sb + ((b - (n - border) + 1) * sb + border - 1) / border;
    }
};

}  // namespace

const std::vector<ZoomFactor>& ZoomSteps() {
    // kZoomOneStep is the position of {1, 1} in this list, so a step added before it must move
    // that constant as well. The list is built once, and the reference handed out stays valid.
    static const std::vector<ZoomFactor> steps{{1, 16}, {1, 8}, {1, 4}, {1, 2}, {1, 1}, {2, 1}, {3, 1},
                                               {4, 1},  {6, 1}, {8, 1}, {12, 1}, {16, 1}, {24, 1}, {32, 1}};
    return steps;
}

QColor ToQColor(TColor c) {
    const TColor32 p = WinColorToColor32(c);
    return QColor(static_cast<int>(Color32Red(p)), static_cast<int>(Color32Green(p)), static_cast<int>(Color32Blue(p)));
}

// The shifts bind before the ors: red is the low byte, then green, then blue. Red 255, green 128,
// blue 0 give 255 + 128 * 256 = 33023.
TColor FromQColor(const QColor& c) { return TColor{c.red() | c.green() << 8 | c.blue() << 16}; }

PictureView::PictureView(const TBitmap32& buffer, QWidget* parent, int border)
    : QWidget(parent), buffer_(buffer), border_(border) {
    // Qt no longer clears the background, so paintEvent has to fill all of the exposed region
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt would send moves only while a button is held.
    setMouseTracking(true);
    resize(0, 0);
}

QSize PictureView::ScreenSize(QSize size) const {
    return {Axis{size.width(), border_, zoom_}.Total(), Axis{size.height(), border_, zoom_}.Total()};
}

void PictureView::BufferChanged() {
    // An empty buffer leaves shown_ and the widget's size as they were; the area is then painted
    // black.
    if (!buffer_.Empty()) {
        shown_ = QSize(buffer_.Width(), buffer_.Height());
        resize(ScreenSize(shown_));
    }
    update();
}

void PictureView::SetZoom(ZoomFactor zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    // An empty buffer keeps the size of the picture before, as at 1:1.
    if (!shown_.isEmpty()) resize(ScreenSize(shown_));
    update();
}

int PictureView::ScreenBorder() const noexcept { return Axis{0, border_, zoom_}.ScreenBorder(); }

QPoint PictureView::BufferPoint(QPointF at) const {
    // Floor, not a plain cast: -0.5 must become -1, outside the view, where a cast would give 0.
    const int sx = static_cast<int>(std::floor(at.x()));
    const int sy = static_cast<int>(std::floor(at.y()));
    return {Axis{buffer_.Width(), border_, zoom_}.ToBuffer(sx), Axis{buffer_.Height(), border_, zoom_}.ToBuffer(sy)};
}

QRect PictureView::ScreenRect(const QRect& pixels) const {
    const Axis ax{buffer_.Width(), border_, zoom_};
    const Axis ay{buffer_.Height(), border_, zoom_};
    const int x0 = ax.Start(pixels.left());
    const int y0 = ay.Start(pixels.top());
    // Kept at least one pixel wide and high, since an empty rectangle would drop the row or line
    // altogether.
    const int x1 = std::max(x0 + 1, ax.End(pixels.right()));
    const int y1 = std::max(y0 + 1, ay.End(pixels.bottom()));
    return {x0, y0, x1 - x0, y1 - y0};
}

void PictureView::RepaintRows(int first, int last) {
    if (first < 0) first = 0;
    if (last >= buffer_.Height()) last = buffer_.Height() - 1;
    if (last < first || buffer_.Empty() || !isVisible()) return;
    // Zoomed in, the rows may lie far outside the scroll box: only what can be seen is painted.
    const QRect rows = ScreenRect(QRect(0, first, buffer_.Width(), last - first + 1)) & visibleRegion().boundingRect();
    // repaint paints before it returns, unlike update, so the rows show even while a pass keeps
    // the event loop waiting.
    if (!rows.isEmpty()) repaint(rows);
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const Axis ax{buffer_.Width(), border_, zoom_};
    const Axis ay{buffer_.Height(), border_, zoom_};
    // For an empty buffer this is a null rectangle, so the whole exposed part falls to the black
    // fill below.
    const QRect picture = buffer_.Empty() ? QRect() : QRect(0, 0, ax.Total(), ay.Total());
    const bool one_to_one = zoom_ == ZoomFactor{};
    for (const QRect& exposed : event->region()) {
        const QRect inside = exposed & picture;
        if (inside != exposed) {
            for (const QRect& rest : QRegion(exposed).subtracted(QRegion(inside))) painter.fillRect(rest, Qt::black);
        }
        if (inside.isEmpty()) continue;
        // The scratch image only grows, each side on its own, which saves an allocation for most
        // paints. It can thus be larger than the exposed part, and drawImage below names the piece
        // to take.
        if (scratch_.width() < inside.width() || scratch_.height() < inside.height())
            scratch_ = QImage(std::max(inside.width(), scratch_.width()), std::max(inside.height(), scratch_.height()),
                              QImage::Format_RGB32);
        if (one_to_one) {
            CopyOpaque(buffer_, inside, scratch_);
        } else {
            // The scaled rows are built here, not by the painter, so no pixel is ever blended.
            columns_.resize(static_cast<std::size_t>(inside.width()));
            for (int i = 0; i < inside.width(); ++i)
                columns_[static_cast<std::size_t>(i)] = ax.ToBuffer(inside.left() + i);
            const int* columns = columns_.data();
            const std::size_t row_bytes = static_cast<std::size_t>(inside.width()) * sizeof(std::uint32_t);
            // No buffer row matches -1, so the first screen row is always built and the copy from
            // row j - 1 never reaches above the image.
            int previous = -1;
            for (int j = 0; j < inside.height(); ++j) {
                const int by = ay.ToBuffer(inside.top() + j);
                auto* dst = reinterpret_cast<std::uint32_t*>(scratch_.scanLine(j));
                // Zoomed in, neighbouring screen rows show the same buffer row: at 3:1 one is
                // built and up to two are copied from it.
                if (by == previous) {
                    std::memcpy(dst, scratch_.constScanLine(j - 1), row_bytes);
                    continue;
                }
                previous = by;
                const TColor32* src = buffer_.Row(by);
                for (int i = 0; i < inside.width(); ++i) dst[i] = src[columns[i]].value | 0xFF000000u;
            }
        }
        painter.drawImage(inside.topLeft(), scratch_, QRect(QPoint(0, 0), inside.size()));
    }
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    // While a button is held Qt keeps sending moves from outside the view, so the positions in
    // these signals can lie outside the buffer.
    const QPoint p = BufferPoint(event->position());
    emit MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = BufferPoint(event->position());
    emit MouseMove(event->modifiers(), p.x(), p.y());
}

void PictureView::enterEvent(QEnterEvent* event) {
    const QPoint p = BufferPoint(event->position());
    emit MouseEnter(p.x(), p.y());
}

void PictureView::leaveEvent(QEvent*) { emit MouseLeave(); }

PictureZoom::PictureZoom(QScrollArea& box, PictureView& frame, PictureView& work, QWidget& bar, QWidget& cross_hor,
                         QWidget& cross_ver, std::function<bool()> allowed)
    : QObject(&box),
      box_(box),
      frame_(frame),
      work_(work),
      bar_(bar),
      cross_hor_(cross_hor),
      cross_ver_(cross_ver),
      allowed_(std::move(allowed)) {
    // The wheel over the picture, over its frame or over the empty box around them.
    for (QWidget* w : {box_.viewport(), static_cast<QWidget*>(&frame_), static_cast<QWidget*>(&work_)})
        w->installEventFilter(this);
}

void PictureZoom::StepBy(int steps, QPoint anchor) {
    // Without an allowed_ function zooming is always permitted. The clamp below stops at the ends
    // of the list, and ZoomTo does nothing when the step stays the same.
    if (steps == 0 || (allowed_ && !allowed_())) return;
    ZoomTo(std::clamp(step_ + steps, 0, static_cast<int>(ZoomSteps().size()) - 1), anchor);
}

void PictureZoom::StepBy(int steps) { StepBy(steps, box_.viewport()->rect().center()); }

void PictureZoom::Reset() {
    if (allowed_ && !allowed_()) return;
    ZoomTo(kZoomOneStep, box_.viewport()->rect().center());
}

void PictureZoom::Layout() {
    const int border = frame_.ScreenBorder();
    work_.move(border, border);
    // Two wider than the picture, so that inside a one-pixel outline the fill is just as wide as
    // the picture.
    bar_.resize(work_.width() + 2, bar_.height());
}

void PictureZoom::ZoomTo(int step, QPoint anchor) {
    if (step == step_) return;
    const ZoomFactor before = Factor();
    // The frame pixel under the anchor, with its fraction, stays under the anchor.
    const QPointF on_frame = QPointF(anchor - frame_.pos()) * before.den / before.num;
    const TBitmap32& picture = work_.Buffer();
    // Read before the views change their zoom, because BufferPoint translates with the current
    // one. The vertical line supplies x, the horizontal one y.
    const QPoint cross(work_.BufferPoint(cross_ver_.pos()).x(), work_.BufferPoint(cross_hor_.pos()).y());

    step_ = step;
    const ZoomFactor after = Factor();
    frame_.SetZoom(after);
    work_.SetZoom(after);
    Layout();
    if (!picture.Empty()) PlaceCrosshair(work_, cross_ver_, cross_hor_, cross.x(), cross.y());
    // Going from 1:1 to 2:1 with the anchor at 100 and the frame at -50, on_frame is 150 and the
    // new scroll value is 150 * 2 - 100 = 200. Set last, since a scroll bar clamps the value to
    // its current range.
    const QPointF moved = on_frame * after.num / after.den - QPointF(anchor);
    box_.horizontalScrollBar()->setValue(static_cast<int>(std::lround(moved.x())));
    box_.verticalScrollBar()->setValue(static_cast<int>(std::lround(moved.y())));
}

bool PictureZoom::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Not consumed, so a plain wheel goes on to scroll the box.
    if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
    QWidget* viewport = box_.viewport();
    auto* over = static_cast<QWidget*>(watched);
    // Ctrl with the wheel zooms and never scrolls, also while zooming is refused.
    const int delta = wheel->angleDelta().y();
    // Turning back discards the part of a notch gathered the other way. A notch is 120: three
    // turns of 40 make one step on the third, and a single 300 makes two steps and leaves 60.
    if ((delta > 0) != (wheel_rest_ > 0)) wheel_rest_ = 0;
    wheel_rest_ += delta;
    const int steps = wheel_rest_ / QWheelEvent::DefaultDeltasPerStep;
    wheel_rest_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    // StepBy wants viewport coordinates, while the event's position is relative to the widget it
    // was sent to.
    StepBy(steps, over == viewport ? wheel->position().toPoint() : over->mapTo(viewport, wheel->position().toPoint()));
    wheel->accept();
    return true;
}

ProgressShape::ProgressShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse events pass through the bar to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProgressShape::SetColours(TColor fill, TColor outline) {
    if (fill == fill_ && outline == outline_) return;
    fill_ = fill;
    outline_ = outline;
    update();
}

void ProgressShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(outline_));
    // At two pixels or fewer either way the outline takes up everything and no fill is drawn.
    if (width() > 2 && height() > 2) painter.fillRect(rect().adjusted(1, 1, -1, -1), ToQColor(fill_));
}

void PlaceCrosshair(const PictureView& work, QWidget& ver, QWidget& hor, int x, int y) {
    const TBitmap32& picture = work.Buffer();
    // The line covers the whole zoomed pixel: without a border, x = 10 is 4 wide from 40 at 4:1,
    // and 1 wide from 2 at 1:4.
    ver.setGeometry(work.ScreenRect(QRect(x, 0, 1, picture.Height())));
    hor.setGeometry(work.ScreenRect(QRect(0, y, picture.Width(), 1)));
}

QImage OpaqueImage(const TBitmap32& buffer) {
    // PicturePreview relies on this null image to recognise an empty picture.
    if (buffer.Empty()) return {};
    QImage image(buffer.Width(), buffer.Height(), QImage::Format_RGB32);
    CopyOpaque(buffer, QRect(0, 0, buffer.Width(), buffer.Height()), image);
    return image;
}

PictureOptions ScreenPictureOptions(const QWidget* widget) {
    PictureOptions options;
    const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
    // Falls back to the primary screen, and without any screen to the defaults of PictureOptions.
    // A value that is not positive leaves its default in place too.
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return options;
    if (const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInch())); dpi > 0) options.screen_dpi = dpi;
    if (screen->depth() > 0) options.screen_bits_per_pixel = screen->depth();
    return options;
}

QPixmap PicturePreview(const QString& path, QSize size, const PictureOptions& options) {
    try {
        TBitmap32 picture;
        LoadPictureFile(picture, QFile::encodeName(path).toStdString(), options);
        const QImage image = OpaqueImage(picture);
        if (image.isNull()) return {};
        // Small pictures are never enlarged. Larger ones keep their proportions, 800 x 600
        // becoming 200 x 150 in a 200 x 200 box, and are smoothed, unlike in the view.
        if (image.width() <= size.width() && image.height() <= size.height()) return QPixmap::fromImage(image);
        return QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace orbasel
