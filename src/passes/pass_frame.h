#pragma once
// What a long pass asks of its surroundings. The window binds it to the progress bar, the repaint
// and the event loop; the batch tool to a terminal line or nothing. A pass calls only the hooks its
// variant calls, in the places its variant calls them.

#include <cstdint>

namespace orbasel {

class PassFrame {
public:
    virtual ~PassFrame() = default;

    // The terminate request. A plain flag read: the per-pixel tests must cost nothing.
    bool Terminated() const noexcept { return *terminate_; }

    // Row y begins (after the row test): the progress bar moves.
    virtual void RowStep(int /*y*/) {}
    // Row y is done: repaint and process events when the update rate says so.
    virtual void UpdatePoint(int /*y*/) {}
    // One pass of a multi-pass run (Anti Line) is done: repaint and process events.
    virtual void PassDone() {}

protected:
    explicit PassFrame(const bool& terminate) noexcept : terminate_(&terminate) {}

private:
    const bool* terminate_;
};

// A frame that shows nothing and is never terminated.
class NullFrame final : public PassFrame {
public:
    NullFrame() noexcept : PassFrame(kNever) {}

private:
    static constexpr bool kNever = false;
};

// What a pass did; the caller sets colors_changed when pixels_written > 0.
struct PassResult {
    std::uint64_t pixels_written = 0;
    bool terminated = false;
};

}  // namespace orbasel
