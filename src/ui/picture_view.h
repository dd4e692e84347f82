#pragma once
// The picture view: shows a TBitmap32 1:1 and opaque, and the shape of the row progress bar.

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "colour/bitmap32.h"
#include "picture/picture_file.h"

namespace orbasel {

// An image control showing a buffer it does not own, 1:1 and opaque. Whoever changes the buffer
// tells the view: BufferChanged after a change of size or of many pixels, RepaintRows during a pass.
class PictureView final : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(const TBitmap32& buffer, QWidget* parent = nullptr);

    const TBitmap32& Buffer() const noexcept { return buffer_; }

    // Takes the buffer's size unless it is empty, and repaints later.
    void BufferChanged();
    // Paints picture rows first..last (inclusive, clipped) now; nothing while the view is hidden.
    void RepaintRows(int first, int last);

signals:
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
    const TBitmap32& buffer_;
    QImage scratch_;  // the exposed part with its alpha forced opaque; reused between paints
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

// How the screen showing `widget` reads pictures: its logical pixels per inch size metafiles, its
// colour depth picks the icon image.
PictureOptions ScreenPictureOptions(const QWidget* widget);

// The picture of a file scaled to fit `size`, read with the program's own readers; empty when unreadable.
QPixmap PicturePreview(const QString& path, QSize size, const PictureOptions& options);

}  // namespace orbasel
