#pragma once
// Undo and redo of the picture's edits. A pass is stored as what it changed, not as a picture: the
// changed runs of each row, each pixel as the XOR of its old and new value, so the same record
// takes the picture back and forward and a pass that changes 2 % of a page costs about 2 % of it.
// An open stores the whole picture it replaced, and swaps it back and forth.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "colour/bitmap32.h"

namespace orbasel {

class UndoHistory {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t{1} << 30;

    // Steps are dropped oldest first once they hold more than budget bytes; the newest step is
    // always kept, however large.
    explicit UndoHistory(std::size_t budget = kDefaultBudget) : budget_(budget) {}

    // A pass turned before into after (same size). Nothing is recorded when no pixel changed.
    // Returns whether a step was recorded. Clears what could be redone.
    bool RecordEdit(const TBitmap32& before, const TBitmap32& after);
    // An open replaced the picture; the replaced one moves into the history.
    void RecordReplace(TBitmap32&& replaced);

    bool CanUndo() const noexcept { return done_ > 0; }
    bool CanRedo() const noexcept { return done_ < steps_.size(); }
    // Each returns whether the picture's size may have changed (an open was undone or redone).
    bool Undo(TBitmap32& picture);
    bool Redo(TBitmap32& picture);

    void Clear() noexcept;
    std::size_t Bytes() const noexcept { return bytes_; }
    std::size_t Steps() const noexcept { return steps_.size(); }
    std::size_t Budget() const noexcept { return budget_; }

private:
    struct Step {
        // An edit: for each run the unchanged pixels before it and its length, as variable-length
        // numbers, and the runs' XOR values back to back.
        std::vector<std::uint8_t> runs;
        std::vector<std::uint32_t> deltas;
        // An open: the other picture of the two.
        std::unique_ptr<TBitmap32> picture;
        bool Replaces() const noexcept { return picture != nullptr; }
        std::size_t Bytes() const noexcept;
    };

    static void ApplyEdit(const Step& step, TBitmap32& picture) noexcept;
    void SwapPicture(Step& step, TBitmap32& picture) noexcept;
    // An edit's XOR is its own inverse and an open swaps: both ways are the same. True for an open.
    bool Apply(Step& step, TBitmap32& picture) noexcept;
    void Push(Step&& step);

    std::deque<Step> steps_;
    std::size_t done_ = 0;  // steps_[0, done_) can be undone, the rest redone
    std::size_t bytes_ = 0;
    std::size_t budget_;
};

}  // namespace orbasel
