#include "ui/controls.h"

#include <algorithm>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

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
    emit ColorChanged();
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

namespace {

// A whole number as typed, sign included.
bool IsWholeNumber(const QString& trimmed) {
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    return digits.match(trimmed).hasMatch();
}

// The typed number pulled into [min, max]; text that is not a number gives min. Digits beyond
// what an int holds still mean "above the range".
int PulledValue(const QString& text, int min, int max) {
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong typed = t.toLongLong(&ok);
    if (ok) return static_cast<int>(std::clamp<qlonglong>(typed, min, max));
    if (IsWholeNumber(t)) return t.startsWith(QLatin1Char('-')) ? min : max;
    return min;
}

}  // namespace

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(false);
    // The panels are black with white text; the field keeps its own light look, so that the
    // arrows, drawn in the text colour, stand out.
    QPalette pal = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
        pal.setColor(group, QPalette::WindowText, Qt::black);
        pal.setColor(group, QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
        pal.setColor(group, QPalette::ButtonText, Qt::black);
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
    }
    pal.setColor(QPalette::Disabled, QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    pal.setColor(QPalette::Disabled, QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    setAutoFillBackground(true);
}

int SpinEdit::CurrentValue() {
    interpretText();
    return value();
}

QValidator::State SpinEdit::validate(QString& input, int&) const {
    const QString t = input.trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+")) return QValidator::Intermediate;
    if (!IsWholeNumber(t)) return QValidator::Invalid;
    bool ok = false;
    const qlonglong typed = t.toLongLong(&ok);
    // Outside the range is still typing, not a wrong key: the bound is applied when the field is left.
    return ok && typed >= minimum() && typed <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void SpinEdit::fixup(QString& input) const { input = QString::number(PulledValue(input, minimum(), maximum())); }

int SpinEdit::valueFromText(const QString& text) const { return PulledValue(text, minimum(), maximum()); }

}  // namespace orbasel
