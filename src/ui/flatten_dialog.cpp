#include "ui/flatten_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "colour/colour.h"
#include "ui/controls.h"
#include "ui/pass_binding.h"
#include "ui/picture_document.h"
#include "ui/picture_view.h"
#include "ui/workspace.h"

namespace orbasel {

namespace {
// The standard frame: the window locks itself, the bar moves, the picture repaints.
constexpr FrameVariant kFlattenFrame{};
}  // namespace

FlattenDialog::FlattenDialog(Workspace& ws, QWidget* parent) : QDialog(parent), ws_(ws) {
    setObjectName(QStringLiteral("FlattenDialog"));
    setWindowTitle(QStringLiteral("Flächen füllen"));
    auto* grid = new QGridLayout(this);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("LblFlattenLine"));
    grid->addWidget(new QLabel(QStringLiteral("Linienfarbe (wie Anti Line):"), this), 0, 0);
    grid->addWidget(line_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Lückenbreite (1..32):"), this), 1, 0);
    gap_ = new QSpinBox(this);
    gap_->setObjectName(QStringLiteral("FlattenGap"));
    gap_->setRange(kFlattenGapMin, kFlattenGapMax);
    gap_->setValue(kFlattenGapDefault);
    grid->addWidget(gap_, 1, 1);
    start_ = new QPushButton(QStringLiteral("Flächen füllen"), this);
    start_->setObjectName(QStringLiteral("BtnFlattenStart"));
    start_->setAutoDefault(false);
    grid->addWidget(start_, 2, 0, 1, 2);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("LblFlattenResult"));
    grid->addWidget(result_, 3, 0, 1, 2);
    ws.On(start_, &QPushButton::clicked, [this] { StartClick(); });
}

TColor32 FlattenDialog::LineColour() const {
    const auto* swatch = ws_.window.findChild<ColorSwatch*>(QStringLiteral("ColorAntiLine"));
    return WinColorToColor32(swatch ? swatch->Color() : clBlack);
}

void FlattenDialog::StartClick() {
    // While another pass runs the window is locked; this window is not part of its lock.
    if (ws_.view.img_work == nullptr || !ws_.view.img_work->isEnabled()) return;
    const TColor32 line = LineColour();
    line_->setText(QString::fromStdString(ColorToText(Color32ToWinColor(line))));
    const int gap = gap_->value();
    // The pass processes events while it runs: this window has no place in the window's lock.
    start_->setEnabled(false);
    gap_->setEnabled(false);
    closures_.clear();
    const PassResult r = ws_.EditPicture(kFlattenFrame, [&](TBitmap32& picture, PassFrame& frame) {
        return FlattenRegions(picture, line, gap, frame, &closures_);
    });
    start_->setEnabled(true);
    gap_->setEnabled(true);
    result_->setText(r.terminated ? QStringLiteral("Abgebrochen")
                                  : QStringLiteral("%1 Lücken geschlossen").arg(closures_.size()));
}

}  // namespace orbasel
