/*
 * Builds the Anti Escape panel with its chart, two colour swatches and start button, and runs the
 * pass when the button is clicked. The constructor creates the controls, registers the three that
 * can be operated with the lock, and connects them through the Workspace. A click reads both
 * swatches and hands the pass to EditPicture, which supplies the picture and the frame.
 */
#include "ui/panels/anti_escape.h"

#include <QLabel>
#include <QPushButton>

#include "passes/passes.h"
#include "resources/anti_escape_chart.h"
#include "ui/control_lock.h"
#include "ui/controls.h"
#include "ui/pass_binding.h"
#include "ui/widgets_factory.h"
#include "ui/workspace.h"

namespace orbasel {

AntiEscapePanel::AntiEscapePanel(Workspace& ws, QWidget* parent) : ws_(ws) {
    QWidget* panel = TitledPanel(parent, "pnl_antiescape", "TitleAntiEscape", QStringLiteral("Anti Escape"));
    w_.pnl_antiescape = panel;
    auto* chart = new QLabel(panel);
    chart->setObjectName(QStringLiteral("ImgAntiEscapeMatrix"));
    chart->setToolTip(QStringLiteral("Verfügbare Matrizzen"));
    chart->setGeometry(20, 56, 145, 107);
    chart->setAlignment(Qt::AlignCenter);
    // Scaled proportionally, pixel for pixel: the cells must stay sharp.
    const QImage image = AntiEscapeChart();
    // KeepAspectRatio fits the image inside 145 x 107 without distortion, so one side may come out
    // shorter and the centred alignment shares out the rest. A smooth transformation would blur
    // the cell edges.
    chart->setPixmap(QPixmap::fromImage(image.scaled(145, 107, Qt::KeepAspectRatio, Qt::FastTransformation)));

    const QFont font = TahomaFont(8, false);
    Label(panel, "LblLinienfarbe", QStringLiteral("Linienfarbe"), 16, 184, font);
    RightLabel(panel, "LblEscapeFarbe", QStringLiteral("Escapefarbe"), 99, 184, 70, font);
    w_.ColorEscapeLinie = Swatch(panel, "ColorEscapeLinie", QStringLiteral("Linienfarbe"), clBlack, QRect(16, 208, 41, 41));
    w_.ColorEscapeColor = Swatch(panel, "ColorEscapeColor", QStringLiteral("Escapefarbe"), clRed, QRect(128, 208, 41, 41));
    w_.BtnAntiEscapeStart = Button(panel, "BtnAntiEscapeStart", QStringLiteral("Anti Escape"), QRect(16, 272, 153, 41),
                                   TahomaFont(8, true));

    // Chart and labels stay out of the lock because they take no input that could disturb a pass.
    for (QWidget* control :
         std::initializer_list<QWidget*>{w_.BtnAntiEscapeStart, w_.ColorEscapeColor, w_.ColorEscapeLinie})
        ws.lock.Add(LockPlace::AntiEscape, control);
    ws.On(w_.BtnAntiEscapeStart, &QPushButton::clicked, [this] { BtnAntiEscapeStartClick(); });
    ws.ConnectSwatch(w_.ColorEscapeLinie);
    ws.ConnectSwatch(w_.ColorEscapeColor);
}

// The colours are read before the pass starts, so one pair holds for the whole picture.
void AntiEscapePanel::BtnAntiEscapeStartClick() {
    const TColor32 line = WinColorToColor32(w_.ColorEscapeLinie->Color());
    const TColor32 escape = WinColorToColor32(w_.ColorEscapeColor->Color());
    ws_.EditPicture(frame_variants::kAntiEscape,
                    [&](TBitmap32& picture, PassFrame& frame) { return AntiEscape(picture, line, escape, frame); });
}

}  // namespace orbasel
