#pragma once
// The window's look in one place: fonts, black panels, and the helpers that make its controls.

#include <QFont>
#include <QRect>
#include <QString>

#include "colour/colour.h"

class QLabel;
class QPushButton;
class QWidget;

namespace orbasel {

class ColorSwatch;
class SpinEdit;

inline constexpr int kRightColumnWidth = 185;

// Tahoma where it is installed, else the narrow sans fonts of the same width class.
QFont TahomaFont(int points, bool bold);
QFont PixelFont(int pixels, bool bold);

// Black with white text, filled.
void MakeBlack(QWidget* w);
QWidget* Panel(QWidget* parent, const char* name);
// A hidden tool panel with its title at the top left. It keeps its geometry while hidden, so the
// colour list can follow every resize.
QWidget* TitledPanel(QWidget* parent, const char* name, const char* title_name, const QString& title);

QLabel* Label(QWidget* parent, const char* name, const QString& text, int x, int y, const QFont& font);
// Right-aligned label whose right edge stays where a left-aligned one of design width would end.
QLabel* RightLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width, const QFont& font);
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, QRect geometry, const QFont& font);
ColorSwatch* Swatch(QWidget* parent, const char* name, const QString& hint, TColor color, QRect geometry);
SpinEdit* Spin(QWidget* parent, const char* name, int min, int max, int value, QRect geometry);

}  // namespace orbasel
