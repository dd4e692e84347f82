#pragma once
// The frame of a long pass bound to the window's controls: lock, progress bar, update points,
// terminate request. What differs between the tools is data (FrameVariant), not another loop.

#include <functional>

#include <QObject>

#include "passes/pass_frame.h"

namespace orbasel {

class ControlLock;
struct ConfigControls;
struct PictureControls;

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

// What a pass touches in the window. The structs are filled in while the window builds itself.
struct PassControls {
    const PictureControls& view;   // img_work, img_frame, shp_progress
    const ConfigControls& config;  // ProgressPanel, ActRate
    ControlLock& lock;
    const bool& terminate;         // the terminate request
};

class PassRunner final : public QObject {
    Q_OBJECT
public:
    explicit PassRunner(const PassControls& controls) : controls_(controls) {}

    // Runs the pass in the frame of its variant: setup (lock and bar in the variant's order), the
    // pass, end (repaint, events, bar hidden and its colours back, before_unlock, unlock). on_update
    // runs at every update point and at the end, before events are processed (the census shows its
    // count). A pass that throws still gets its end, without before_unlock.
    PassResult Run(const FrameVariant& variant, const std::function<PassResult(PassFrame&)>& pass,
                   const std::function<void()>& on_update = {}, const std::function<void()>& before_unlock = {});

signals:
    // An update point's events were processed: its row, or -1 at the end of a pass.
    void UpdatePointDone(int row);

private:
    PassControls controls_;
};

}  // namespace orbasel
