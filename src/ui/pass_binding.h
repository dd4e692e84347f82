#pragma once
// The frame of a long pass bound to the window's controls: lock, progress bar, update points,
// terminate request. What differs between the tools is data (FrameVariant), not another loop.

#include <functional>

#include "passes/pass_frame.h"

namespace orbasel {

class TMainForm;

struct FrameVariant {
    bool locks_itself = true;     // otherwise its callers lock around it
    bool bar_before_lock = false;  // Color Changer: the bar is set up first, then the controls locked
    bool has_bar = true;
    bool bar_follows_row = false;  // Anti Escape: each row places the bar afresh, one pixel lower
    bool census_colours = false;   // yellow bar with olive outline, standard colours set back at the end
    bool repaint_work = true;
    bool repaint_frame = false;
};

namespace frame_variants {
inline constexpr FrameVariant kCensus{.census_colours = true, .repaint_work = false};
inline constexpr FrameVariant kMarking{.locks_itself = false, .repaint_frame = true};
inline constexpr FrameVariant kColorChanger{.bar_before_lock = true};
inline constexpr FrameVariant kAntiEscape{.bar_follows_row = true, .repaint_frame = true};
inline constexpr FrameVariant kBlackWhite{};
inline constexpr FrameVariant kMultiplier{.census_colours = true};
inline constexpr FrameVariant kAntiLine{.locks_itself = false, .has_bar = false};
}  // namespace frame_variants

class ControlFrame final : public PassFrame {
public:
    ControlFrame(TMainForm& form, const FrameVariant& variant);

    // Setup: lock and bar in the variant's order.
    void Begin();
    void RowStep(int y) override;
    void UpdatePoint(int y) override;
    void PassDone() override;
    // End: repaint, process events, hide the bar, colours back, before_unlock, unlock.
    void End(const std::function<void()>& before_unlock);

    // Runs at every update point and at the end, before events are processed (the census shows its count).
    void SetOnUpdate(std::function<void()> on_update) { on_update_ = std::move(on_update); }

private:
    void Repaint(int last_row);
    void ProcessEvents(int row);

    TMainForm& form_;
    FrameVariant variant_;
    int next_row_ = 0;  // first picture row not repainted since the pass began
    std::function<void()> on_update_;
};

}  // namespace orbasel
