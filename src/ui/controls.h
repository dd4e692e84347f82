#pragma once
// Small controls of the window: the colour swatch and the clamping number field.

#include <QFrame>
#include <QSpinBox>

#include "colour/colour.h"

namespace orbasel {

// A lowered panel whose background is a tool's colour; a click asks for a new one.
class ColorSwatch final : public QFrame {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);
    TColor Color() const noexcept { return color_; }
    void SetColor(TColor color);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetFontColor(const QColor& color);

signals:
    void Clicked();
    // Whenever SetColor runs, chosen or loaded: what depends on the colour follows it.
    void ColorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor color_ = clBlack;
    QString caption_;
    QColor font_color_ = Qt::white;
};

// An integer field. Any whole number may be typed, also one outside the range; it is pulled to the
// nearer bound when the field is left or Enter is pressed, and text that is not a number reads as
// the minimum. A white field with dark arrows, whatever the panel behind it.
class SpinEdit final : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);
    // The value after interpreting whatever text the field holds now, pulled into the range.
    int CurrentValue();
    // The value the text typed so far stands for, with the text left as it is.
    int TypedValue() const { return valueFromText(cleanText()); }

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
};

}  // namespace orbasel
