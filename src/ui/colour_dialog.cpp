#include "ui/colour_dialog.h"

namespace orbasel {

TColorForm::TColorForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ColorForm"));
    setWindowTitle(QStringLiteral("Farbe wählen"));
    setFixedSize(330, 473);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

}  // namespace orbasel
