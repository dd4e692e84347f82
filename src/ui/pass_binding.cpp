#include "ui/pass_binding.h"

#include <QCheckBox>
#include <QCoreApplication>

#include "ui/control_lock.h"
#include "ui/controls.h"
#include "ui/picture_view.h"
#include "ui/workspace.h"

namespace orbasel {

namespace {

// Anti Escape fills the cell below the position it reports, so a row's update shows one more row.
constexpr int kRowsWrittenAhead = 1;

class ControlFrame final : public PassFrame {
public:
    ControlFrame(const PassControls& controls, const FrameVariant& variant, PassRunner& runner)
        : PassFrame(controls.terminate), c_(controls), variant_(variant), runner_(runner) {}

    void SetOnUpdate(const std::function<void()>& on_update) { on_update_ = on_update; }

    void Begin() {
        if (variant_.locks_itself && !variant_.bar_before_lock) c_.lock.SetControlsEnabled(false);
        if (variant_.has_bar) {
            ProgressShape* bar = c_.view.shp_progress;
            if (!variant_.bar_follows_row) bar->move(0, -(bar->height() / 2));
            bar_rows_ = 0;
            if (variant_.census_colours) bar->SetColours(clYellow, clOlive);
            bar->setVisible(c_.config.ProgressPanel->isChecked());
        }
        if (variant_.locks_itself && variant_.bar_before_lock) c_.lock.SetControlsEnabled(false);
    }

    void RowStep(int y) override {
        if (!variant_.has_bar) return;
        ProgressShape* bar = c_.view.shp_progress;
        // One picture row a step, as many screen rows as the zoom gives it.
        const PictureView& work = *c_.view.img_work;
        if (variant_.bar_follows_row)
            bar->move(0, work.ScreenRect(QRect(0, y, 1, 1)).y() + work.y() - bar->height() / 2);
        else
            bar->move(0, work.ScreenRect(QRect(0, ++bar_rows_, 1, 1)).y() - bar->height() / 2);
    }

    void UpdatePoint(int y) override {
        if (!c_.config.ProgressPanel->isChecked()) return;
        const int rate = std::max(1, c_.config.ActRate->value());
        if (y % rate != 0) return;
        if (on_update_) on_update_();
        Repaint(y + kRowsWrittenAhead);
        ProcessEvents(y);
    }

    void PassDone() override {
        next_row_ = 0;
        Repaint(c_.view.img_work->Buffer().Height() - 1);
        QCoreApplication::processEvents();
    }

    void End(const std::function<void()>& before_unlock) {
        if (on_update_) on_update_();
        Repaint(c_.view.img_work->Buffer().Height() - 1);
        ProcessEvents(-1);
        if (variant_.has_bar) {
            c_.view.shp_progress->hide();
            c_.view.shp_progress->SetColours(clRed, clMaroon);
        }
        if (before_unlock) before_unlock();
        if (variant_.locks_itself) c_.lock.SetControlsEnabled(true);
    }

private:
    void Repaint(int last_row) {
        if (variant_.repaint_work) {
            // Only the rows written since the last update point; the bar repaints itself where it moved.
            c_.view.img_work->RepaintRows(next_row_, last_row);
            next_row_ = std::max(next_row_, last_row - kRowsWrittenAhead + 1);
        }
        if (variant_.repaint_frame) c_.view.img_frame->repaint();
    }

    void ProcessEvents(int row) {
        QCoreApplication::processEvents();
        emit runner_.UpdatePointDone(row);
    }

    const PassControls& c_;
    FrameVariant variant_;
    PassRunner& runner_;
    int bar_rows_ = 0;  // rows the bar has gone down since the pass began
    int next_row_ = 0;  // first picture row not repainted since the pass began
    std::function<void()> on_update_;
};

}  // namespace

PassResult PassRunner::Run(const FrameVariant& variant, const std::function<PassResult(PassFrame&)>& pass,
                           const std::function<void()>& on_update, const std::function<void()>& before_unlock) {
    ControlFrame frame(controls_, variant, *this);
    frame.SetOnUpdate(on_update);
    frame.Begin();
    PassResult result;
    try {
        result = pass(frame);
    } catch (...) {
        // The controls come back even when the pass fails; what follows a finished pass does not run.
        frame.End({});
        throw;
    }
    frame.End(before_unlock);
    return result;
}

}  // namespace orbasel
