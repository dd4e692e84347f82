#include "ui/controls.h"

#include <algorithm>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "ui/picture_view.h"

namespace orbasel {

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::SetColor(TColor color) {
    color_ = color;
    update();
}

void ColorSwatch::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void ColorSwatch::SetFontColor(const QColor& color) {
    font_color_ = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.fillRect(contentsRect(), ToQColor(color_));
        if (!caption_.isEmpty()) {
            painter.setPen(font_color_);
            painter.setFont(font());
            painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
        }
    }
    QFrame::paintEvent(event);
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(false);
}

int SpinEdit::CurrentValue() {
    interpretText();
    return value();
}

void SpinEdit::fixup(QString& input) const {
    bool ok = false;
    const int typed = input.trimmed().toInt(&ok);
    if (!ok)
        input = QString::number(minimum());
    else
        input = QString::number(std::clamp(typed, minimum(), maximum()));
}

}  // namespace orbasel
