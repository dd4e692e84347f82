#pragma once
// The picture view: shows a TBitmap32 opaque at a zoom (1:1 unless the user zooms), the zoom
// shared by the picture and its frame, and the shape of the row progress bar.

#include <functional>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "colour/bitmap32.h"
#include "picture/picture_file.h"

class QScrollArea;

namespace orbasel {

// Screen pixels per buffer pixel: num / den, one of the two 1. Zooming out keeps every den-th
// pixel of a row and column, zooming in repeats each pixel num times: no pixel is ever blended.
struct ZoomFactor {
    int num = 1;
    int den = 1;
    friend bool operator==(ZoomFactor, ZoomFactor) = default;
};

// The steps of the zoom, smallest first; index kZoomOneStep is 1:1.
const std::vector<ZoomFactor>& ZoomSteps();
inline constexpr int kZoomOneStep = 4;

// An image control showing a buffer it does not own, opaque, at a zoom. Whoever changes the buffer
// tells the view: BufferChanged after a change of size or of many pixels, RepaintRows during a pass.
// `border` buffer pixels along every edge (the frame's two) stay at least one screen pixel wide
// however far the view zooms out, so the ticks on the frame's outer line can still be seen.
class PictureView final : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(const TBitmap32& buffer, QWidget* parent = nullptr, int border = 0);

    const TBitmap32& Buffer() const noexcept { return buffer_; }

    // Takes the buffer's size at the zoom unless it is empty, and repaints later.
    void BufferChanged();
    // Paints picture rows first..last (inclusive, clipped) now; nothing while the view is hidden.
    void RepaintRows(int first, int last);

    ZoomFactor Zoom() const noexcept { return zoom_; }
    // Takes the size of the buffer at that zoom (or of the last buffer that was not empty).
    void SetZoom(ZoomFactor zoom);
    // How wide the border shows on screen at the zoom.
    int ScreenBorder() const noexcept;
    // The buffer pixel shown at a point of the view; outside the view, a position outside the buffer.
    QPoint BufferPoint(QPointF at) const;
    // The part of the view that shows these buffer pixels (at least one screen pixel each way).
    QRect ScreenRect(const QRect& pixels) const;

signals:
    // Positions are in the buffer's pixels, whatever the zoom.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseMove(Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseEnter(int x, int y);  // where the pointer came in
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QSize ScreenSize(QSize buffer) const;

    const TBitmap32& buffer_;
    const int border_;
    ZoomFactor zoom_;
    QSize shown_;     // the buffer size the view was last sized for
    QImage scratch_;  // the exposed part with its alpha forced opaque; reused between paints
    std::vector<int> columns_;  // buffer column of each exposed screen column; reused between paints
};

// The zoom of the picture: the picture and its frame at one factor, the picture lying on the
// frame's scaled border, the crosshair and the progress bar following, the scroll bars taking the
// zoomed size. A zoom keeps the picture point under the anchor (the pointer, or the middle of the
// scroll box) where it was.
class PictureZoom final : public QObject {
    Q_OBJECT
public:
    // allowed: whether the user may zoom now (not during a long pass).
    PictureZoom(QScrollArea& box, PictureView& frame, PictureView& work, QWidget& bar, QWidget& cross_hor,
                QWidget& cross_ver, std::function<bool()> allowed);

    int Step() const noexcept { return step_; }
    ZoomFactor Factor() const noexcept { return ZoomSteps()[static_cast<std::size_t>(step_)]; }

    // Steps up (positive) or down; anchor in the scroll box's viewport.
    void StepBy(int steps, QPoint anchor);
    void StepBy(int steps);  // around the middle of the scroll box
    // Back to 1:1 around the middle of the scroll box.
    void Reset();
    // The picture took a new size: frame, picture and bar laid out again at the zoom.
    void Layout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ZoomTo(int step, QPoint anchor);

    QScrollArea& box_;
    PictureView& frame_;
    PictureView& work_;
    QWidget& bar_;
    QWidget& cross_hor_;
    QWidget& cross_ver_;
    std::function<bool()> allowed_;
    int step_ = kZoomOneStep;
    int wheel_rest_ = 0;  // the part of a notch a fine-grained wheel has turned so far
};

// The rectangle shape of the progress bar: a one-pixel outline around the fill.
class ProgressShape final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressShape(QWidget* parent = nullptr);
    void SetColours(TColor fill, TColor outline);
    TColor Fill() const noexcept { return fill_; }
    TColor Outline() const noexcept { return outline_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor fill_ = clRed;
    TColor outline_ = clMaroon;
};

QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

// An opaque copy of part of a buffer, for previews and snapshots.
QImage OpaqueImage(const TBitmap32& buffer);

// The crosshair's two lines through picture pixel (x, y) of the view, at its zoom.
void PlaceCrosshair(const PictureView& work, QWidget& ver, QWidget& hor, int x, int y);

// How the screen showing `widget` reads pictures: its logical pixels per inch size metafiles, its
// colour depth picks the icon image.
PictureOptions ScreenPictureOptions(const QWidget* widget);

// The picture of a file scaled to fit `size`, read with the program's own readers; empty when unreadable.
QPixmap PicturePreview(const QString& path, QSize size, const PictureOptions& options);

}  // namespace orbasel
