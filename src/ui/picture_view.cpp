#include "ui/picture_view.h"

#include <cmath>
#include <exception>

#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>

#include "picture/picture_file.h"

namespace orbasel {

namespace {

// Alpha never changes what is shown: the display path gets 0xFF whatever the buffer holds.
void CopyOpaque(const TBitmap32& buffer, const QRect& r, QImage& target) {
    for (int y = 0; y < r.height(); ++y) {
        const TColor32* src = buffer.Row(r.top() + y) + r.left();
        auto* dst = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        for (int x = 0; x < r.width(); ++x) dst[x] = src[x].value | 0xFF000000u;
    }
}

}  // namespace

QColor ToQColor(TColor c) {
    const TColor32 p = WinColorToColor32(c);
    return QColor(static_cast<int>(Color32Red(p)), static_cast<int>(Color32Green(p)), static_cast<int>(Color32Blue(p)));
}

TColor FromQColor(const QColor& c) { return TColor{c.red() | c.green() << 8 | c.blue() << 16}; }

PictureView::PictureView(const TBitmap32& buffer, QWidget* parent) : QWidget(parent), buffer_(buffer) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(0, 0);
}

void PictureView::BufferChanged() {
    if (!buffer_.Empty()) resize(buffer_.Width(), buffer_.Height());
    update();
}

void PictureView::RepaintRows(int first, int last) {
    if (first < 0) first = 0;
    if (last >= buffer_.Height()) last = buffer_.Height() - 1;
    if (last < first || buffer_.Empty()) return;
    repaint(QRect(0, first, buffer_.Width(), last - first + 1));
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect picture(0, 0, buffer_.Width(), buffer_.Height());
    for (const QRect& exposed : event->region()) {
        const QRect inside = exposed & picture;
        if (inside != exposed) {
            for (const QRect& rest : QRegion(exposed).subtracted(QRegion(inside))) painter.fillRect(rest, Qt::black);
        }
        if (inside.isEmpty()) continue;
        if (scratch_.width() < inside.width() || scratch_.height() < inside.height())
            scratch_ = QImage(std::max(inside.width(), scratch_.width()), std::max(inside.height(), scratch_.height()),
                              QImage::Format_RGB32);
        CopyOpaque(buffer_, inside, scratch_);
        painter.drawImage(inside.topLeft(), scratch_, QRect(QPoint(0, 0), inside.size()));
    }
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit MouseDown(event->button(), event->modifiers(), static_cast<int>(std::floor(p.x())),
                   static_cast<int>(std::floor(p.y())));
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit MouseMove(event->modifiers(), static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

void PictureView::enterEvent(QEnterEvent* event) {
    const QPointF p = event->position();
    emit MouseEnter(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

void PictureView::leaveEvent(QEvent*) { emit MouseLeave(); }

ProgressShape::ProgressShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    if (width() > 2 && height() > 2) painter.fillRect(rect().adjusted(1, 1, -1, -1), ToQColor(fill_));
}

QImage OpaqueImage(const TBitmap32& buffer) {
    if (buffer.Empty()) return {};
    QImage image(buffer.Width(), buffer.Height(), QImage::Format_RGB32);
    CopyOpaque(buffer, QRect(0, 0, buffer.Width(), buffer.Height()), image);
    return image;
}

PictureOptions ScreenPictureOptions(const QWidget* widget) {
    PictureOptions options;
    const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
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
        if (image.width() <= size.width() && image.height() <= size.height()) return QPixmap::fromImage(image);
        return QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace orbasel
