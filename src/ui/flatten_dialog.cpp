/*
 * Asks for a line colour and a gap width, previews on a shrunken picture which gaps FlattenRegions
 * would close, and on OK runs the same pass on the document's picture. Each change of input
 * restarts a short timer; when it runs out, StartPreview ends the previous worker thread, copies
 * the picture and starts a new worker. The worker touches no widget: it posts its closures to the
 * window's thread, where ShowPreview draws them unless a newer request has been numbered since.
 * Worker and window share only the atomic cancel_, and the worker is joined before a new one
 * starts, before the dialog closes and before it is destroyed.
 */
#include "ui/flatten_dialog.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "ui/control_lock.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/pass_binding.h"
#include "ui/picture_document.h"
#include "ui/picture_view.h"
#include "ui/workspace.h"

namespace orbasel {

namespace {
// A long pass like Black/White: the window locks itself, the bar moves, Esc terminates.
constexpr FrameVariant kFlattenFrame{};
// Both the label's minimum size and the box the picture is scaled into, so an unscaled thumbnail
// always fits the label.
constexpr QSize kPreviewBox(480, 360);
// In thumbnail pixels, not picture pixels: a closure drawn shorter than twice this, 10 pixels,
// gets a ring.
constexpr double kMarkRadius = 5;
// Typing "12" passes through "1": only the value the user pauses on is computed.
constexpr int kPreviewDelayMs = 150;

// Only 1 takes the singular; 0 reads "0 Lücken werden geschlossen".
QString GapCount(std::size_t n) {
    return n == 1 ? QStringLiteral("1 Lücke wird geschlossen") : QStringLiteral("%1 Lücken werden geschlossen").arg(n);
}

// Lets the window's thread stop a pass running on another one: the pass reads its own plain flag,
// refreshed from the shared one at every row step.
class CancellableFrame final : public PassFrame {
public:
    explicit CancellableFrame(const std::atomic<bool>& cancel) noexcept : PassFrame(stop_), cancel_(cancel) {}
    // Relaxed order is enough: the flag carries no other data, and the join in StopPreview orders
    // everything else.
    void RowStep(int) override { stop_ = cancel_.load(std::memory_order_relaxed); }

private:
    bool stop_ = false;
    const std::atomic<bool>& cancel_;
};

}  // namespace

FlattenDialog::FlattenDialog(Workspace& ws, TColor line, QWidget* parent) : QDialog(parent), ws_(ws) {
    setObjectName(QStringLiteral("FlattenDialog"));
    setWindowTitle(QStringLiteral("Flächen füllen"));
    auto* grid = new QGridLayout(this);

    grid->addWidget(new QLabel(QStringLiteral("Linienfarbe:"), this), 0, 0);
    line_ = new ColorSwatch(this);
    line_->setObjectName(QStringLiteral("ColorFlattenLine"));
    line_->setFixedSize(41, 41);
    line_->SetColor(line);
    line_->SetFontColor(ToQColor(ContrastColor(line)));
    line_->setToolTip(QStringLiteral("Klicken, um die Linienfarbe zu wählen"));
    grid->addWidget(line_, 0, 1, Qt::AlignLeft);

    grid->addWidget(new QLabel(QStringLiteral("Lückenbreite (1..32):"), this), 1, 0);
    gap_ = new SpinEdit(this);
    gap_->setObjectName(QStringLiteral("FlattenGap"));
    gap_->setRange(kFlattenGapMin, kFlattenGapMax);
    gap_->setValue(kFlattenGapDefault);
    grid->addWidget(gap_, 1, 1, Qt::AlignLeft);

    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("LblFlattenPreview"));
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(kPreviewBox);
    grid->addWidget(preview_, 2, 0, 1, 2);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("LblFlattenCount"));
    grid->addWidget(count_, 3, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnFlattenOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnFlattenCancel"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 4, 0, 1, 2);

    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(kPreviewDelayMs);
    connect(debounce_, &QTimer::timeout, this, [this] { ws_.Guard([this] { StartPreview(); }); });
    // The field takes its value only when it is left; the preview follows the text as it is typed.
    connect(gap_->findChild<QLineEdit*>(), &QLineEdit::textChanged, debounce_, qOverload<>(&QTimer::start));
    // start() on a running timer begins the delay anew, so a burst of changes leads to one
    // preview.
    connect(gap_, &QSpinBox::valueChanged, debounce_, qOverload<>(&QTimer::start));
    connect(line_, &ColorSwatch::Clicked, this, [this] { ws_.Guard([this] { SwatchClick(); }); });

    // Without a picture thumbnail_ stays null, and StartPreview and ShowPreview both cope with
    // that.
    const TBitmap32& picture = ws_.document.Picture();
    if (!picture.Empty())
        thumbnail_ = QPixmap::fromImage(OpaqueImage(picture).scaled(kPreviewBox, Qt::KeepAspectRatio, Qt::FastTransformation));
    preview_->setPixmap(thumbnail_);
    StartPreview();
}

FlattenDialog::~FlattenDialog() { StopPreview(); }

// OK and Abbrechen both end here. The worker is joined before exec() returns, so the real pass
// never runs beside a preview.
void FlattenDialog::done(int result) {
    debounce_->stop();
    StopPreview();
    QDialog::done(result);
}

TColor32 FlattenDialog::LineColour() const { return WinColorToColor32(line_->Color()); }

int FlattenDialog::Gap() { return gap_->CurrentValue(); }

void FlattenDialog::SwatchClick() {
    // A cancelled colour choice leaves the swatch as it was and needs no new preview.
    if (ws_.ColorSelect(line_)) debounce_->start();
}

void FlattenDialog::StopPreview() {
    // A thread that has finished its work is still joinable until joined. Skipping the join would
    // end the program, since assigning to or destroying a joinable std::thread calls
    // std::terminate.
    if (!worker_.joinable()) return;
    cancel_ = true;
    worker_.join();
    // Lowered only after the join: earlier, the old worker could miss the request and compute to
    // its end, and left raised it would stop the next worker at its first row step.
    cancel_ = false;
}

void FlattenDialog::StartPreview() {
    debounce_->stop();
    StopPreview();
    // Counted on the window's thread alone, so it needs no atomic; the worker carries its number
    // as a copy.
    const unsigned generation = ++generation_;
    const TBitmap32& picture = ws_.document.Picture();
    if (picture.Empty()) return;
    // FlattenRegions changes the bitmap it is given, so the worker gets a copy of its own and the
    // document stays untouched until OK.
    auto copy = std::make_unique<TBitmap32>();
    try {
        copy->CopyFrom(picture);
    } catch (const std::exception& e) {
        ShowPreview(generation, {}, QString::fromUtf8(e.what()));
        return;
    }
    count_->setText(QStringLiteral("Lücken werden gesucht …"));
    // Colour and gap are read here because widgets may be used only on the window's thread.
    const TColor32 line = LineColour();
    const int gap = gap_->TypedValue();
    worker_ = std::thread([this, generation, line, gap, copy = std::move(copy)] {
        std::vector<Closure> closures;
        QString text;
        try {
            CancellableFrame frame(cancel_);
            // A cancelled pass posts nothing; whoever called StopPreview is waiting in join.
            if (FlattenRegions(*copy, line, gap, frame, &closures).terminated) return;
            text = GapCount(closures.size());
        } catch (const std::exception& e) {
            // Too many regions for the colours: OK would report the same through the error report.
            closures.clear();
            text = QString::fromUtf8(e.what());
        }
        // With the dialog as context object, Qt runs the call on the dialog's thread and drops it
        // if the dialog is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, generation, closures = std::move(closures), text]() mutable { ShowPreview(generation, std::move(closures), text); },
            Qt::QueuedConnection);
    });
}

void FlattenDialog::ShowPreview(unsigned generation, std::vector<Closure> closures, const QString& text) {
    // Cancelling can come too late: if preview 4 has already queued its result when StartPreview
    // counts to 5, the result of 4 arrives here and is dropped.
    if (generation != generation_) return;  // a later request is under way
    closures_ = std::move(closures);
    // The marks go on a copy, so thumbnail_ stays unmarked for the next preview.
    QPixmap shown = thumbnail_;
    if (!shown.isNull()) {
        const TBitmap32& picture = ws_.document.Picture();
        // Whole-pixel rounding can make the two scales differ: a 1000 x 3 picture becomes 480 x 1,
        // giving 0.48 across and 0.33 down.
        const double sx = double(shown.width()) / picture.Width();
        const double sy = double(shown.height()) / picture.Height();
        QPainter painter(&shown);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // On a page shrunk many times a closure is smaller than a pixel: a ring around each one
        // shows where it is.
        painter.setPen(QPen(Qt::red, std::max(1.0, std::min(sx, sy))));
        for (const Closure& c : closures_) {
            // The half pixel aims at the pixel's centre: at scale 10, x0 = 3 covers 30 to 39 and
            // is drawn at 35.
            const QPointF a((c.x0 + 0.5) * sx, (c.y0 + 0.5) * sy), b((c.x1 + 0.5) * sx, (c.y1 + 0.5) * sy);
            painter.drawLine(a, b);
            if (QLineF(a, b).length() < 2 * kMarkRadius) painter.drawEllipse((a + b) / 2, kMarkRadius, kMarkRadius);
        }
    }
    preview_->setPixmap(shown);
    count_->setText(text);
}

bool FlattenPossible(const Workspace& ws) {
    return !ws.lock.Locked() && ws.document.PictureLoaded() && !ws.document.Picture().Empty();
}

bool RunFlattenDialog(Workspace& ws, TColor start) {
    if (!FlattenPossible(ws)) return false;
    FlattenDialog dialog(ws, start, &ws.window);
    if (ws.dialogs.ExecModal(dialog) != QDialog::Accepted) return false;
    // The dialog is closed but still exists, so its fields can be read after exec.
    const TColor32 line = dialog.LineColour();
    const int gap = dialog.Gap();
    ws.EditPicture(kFlattenFrame, [&](TBitmap32& picture, PassFrame& frame) {
        return FlattenRegions(picture, line, gap, frame);
    });
    // True says that the pass was started, also when it was terminated early.
    return true;
}

}  // namespace orbasel
