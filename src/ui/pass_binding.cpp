#include "ui/pass_binding.h"

#include <QCheckBox>
#include <QCoreApplication>

#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"

namespace orbasel {

namespace {
// Anti Escape fills the cell below the position it reports, so a row's update shows one more row.
constexpr int kRowsWrittenAhead = 1;
}  // namespace

ControlFrame::ControlFrame(TMainForm& form, const FrameVariant& variant)
    : PassFrame(form.terminate_requested), form_(form), variant_(variant) {}

void ControlFrame::Begin() {
    if (variant_.locks_itself && !variant_.bar_before_lock) form_.SetControlsEnabled(false);
    if (variant_.has_bar) {
        ProgressShape* bar = form_.shp_progress;
        if (!variant_.bar_follows_row) bar->move(0, -(bar->height() / 2));
        if (variant_.census_colours) bar->SetColours(clYellow, clOlive);
        bar->setVisible(form_.ProgressPanel->isChecked());
    }
    if (variant_.locks_itself && variant_.bar_before_lock) form_.SetControlsEnabled(false);
}

void ControlFrame::RowStep(int y) {
    if (!variant_.has_bar) return;
    ProgressShape* bar = form_.shp_progress;
    if (variant_.bar_follows_row)
        bar->move(0, y + form_.img_work->y() - bar->height() / 2);
    else
        bar->move(0, bar->y() + 1);
}

void ControlFrame::UpdatePoint(int y) {
    if (!form_.ProgressPanel->isChecked()) return;
    const int rate = std::max(1, form_.ActRate->value());
    if (y % rate != 0) return;
    if (on_update_) on_update_();
    Repaint(y + kRowsWrittenAhead);
    ProcessEvents(y);
}

void ControlFrame::PassDone() {
    next_row_ = 0;
    Repaint(form_.img_work->Buffer().Height() - 1);
    QCoreApplication::processEvents();
}

void ControlFrame::End(const std::function<void()>& before_unlock) {
    if (on_update_) on_update_();
    Repaint(form_.img_work->Buffer().Height() - 1);
    ProcessEvents(-1);
    if (variant_.has_bar) {
        form_.shp_progress->hide();
        form_.shp_progress->SetColours(clRed, clMaroon);
    }
    if (before_unlock) before_unlock();
    if (variant_.locks_itself) form_.SetControlsEnabled(true);
}

void ControlFrame::Repaint(int last_row) {
    if (variant_.repaint_work) {
        // Only the rows written since the last update point; the bar repaints itself where it moved.
        form_.img_work->RepaintRows(next_row_, last_row);
        next_row_ = std::max(next_row_, last_row - kRowsWrittenAhead + 1);
    }
    if (variant_.repaint_frame) form_.img_frame->repaint();
}

void ControlFrame::ProcessEvents(int row) {
    QCoreApplication::processEvents();
    if (form_.update_point_observer) form_.update_point_observer(row);
}

}  // namespace orbasel
