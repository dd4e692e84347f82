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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor color_ = clBlack;
    QString caption_;
    QColor font_color_ = Qt::white;
};

// An integer field whose typed value is pulled into the range, and whose text, when it is not a
// number, reads as the minimum.
class SpinEdit final : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);
    // The value after interpreting whatever text the field holds now.
    int CurrentValue();

protected:
    void fixup(QString& input) const override;
};

}  // namespace orbasel
