/*
 * Turns each change of the picture into a step and applies steps back and forward. RecordEdit
 * compares the picture before and after a pass and packs the changed runs, RecordReplace takes
 * over a whole picture, and both end in Push, which drops the redo steps and keeps the budget.
 * Undo and Redo move done_ along steps_ and apply the step they pass. An edit step fits only the
 * picture state it was recorded against, so steps run strictly in order and a write that bypasses
 * the history makes later steps produce wrong pixels.
 */
#include "ui/undo_history.h"

#include <cstring>
#include <utility>

namespace orbasel {

namespace {

// Unchanged pixels this close to a run are stored inside it: a run's header costs about as much
// as three pixels.
constexpr std::size_t kJoinGap = 3;
// Pixels compared by one memcmp, which skips long equal stretches quickly; the pixel loop then
// finds the exact place.
constexpr std::size_t kBlock = 64;

// The first index at or after i where a and b differ, or n.
std::size_t NextDifference(const TColor32* a, const TColor32* b, std::size_t i, std::size_t n) noexcept {
    while (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock * sizeof(TColor32)) == 0) i += kBlock;
    while (i < n && a[i].value == b[i].value) ++i;
    return i;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
void PutNumber(std::vector<std::uint8_t>& out, std::size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(n));
}

// Moves in past the number. There is no end check: it relies on reading exactly what PutNumber
// wrote.
std::size_t GetNumber(const std::uint8_t*& in) noexcept {
    std::size_t n = 0;
    for (unsigned shift = 0;; shift += 7) {
        const std::uint8_t byte = *in++;
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return n;
    }
}

}  // namespace

// Counts capacity, not size, because that is the memory held. The sum must be the same when a step
// is added and when it is removed, or bytes_ drifts.
std::size_t UndoHistory::Step::Bytes() const noexcept {
    return sizeof(Step) + runs.capacity() + deltas.capacity() * sizeof(std::uint32_t) +
           (picture ? picture->PixelCount() * sizeof(TColor32) : 0);
}

namespace {

// Calls run(start, end) for each run of changed pixels, nearby runs joined.
template <class Run>
void ForEachRun(const TColor32* a, const TColor32* b, std::size_t n, Run run) {
    std::size_t i = NextDifference(a, b, 0, n);
    while (i < n) {
        std::size_t end = i + 1;
        // Looks past the run for another change. With 10 and 14 changed, j stops at 14 after three
        // equal pixels and the run becomes 10 to 15; with 15 instead of 14 the run ends at 11.
        for (;;) {
            std::size_t j = end;
            while (j < n && j - end < kJoinGap && a[j].value == b[j].value) ++j;
            if (j >= n || a[j].value == b[j].value) break;
            end = j + 1;
        }
        run(i, end);
        i = NextDifference(a, b, end, n);
    }
}

// Must agree with PutNumber byte for byte, since RecordEdit reserves by it.
std::size_t NumberBytes(std::size_t n) noexcept {
    std::size_t bytes = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

}  // namespace

bool UndoHistory::RecordEdit(const TBitmap32& before, const TBitmap32& after) {
    if (before.Width() != after.Width() || before.Height() != after.Height() || after.Empty()) return false;
    const std::size_t n = after.PixelCount();
    // Row(0) is used as the start of all pixels in one block, so a run may cross from one row into
    // the next.
    const TColor32* a = before.Row(0);
    const TColor32* b = after.Row(0);

    // Measured first, so the step takes its memory once and never twice its size while growing.
    std::size_t code_bytes = 0, delta_count = 0, done = 0;
    ForEachRun(a, b, n, [&](std::size_t start, std::size_t end) {
        code_bytes += NumberBytes(start - done) + NumberBytes(end - start);
        delta_count += end - start;
        done = end;
    });
    if (delta_count == 0) return false;

    Step step;
    step.runs.reserve(code_bytes);
    step.deltas.reserve(delta_count);
    done = 0;
    ForEachRun(a, b, n, [&](std::size_t start, std::size_t end) {
        PutNumber(step.runs, start - done);
        PutNumber(step.runs, end - start);
        // Equal pixels joined into a run give 0 here and stay unchanged when the step is applied.
        for (std::size_t k = start; k < end; ++k) step.deltas.push_back(a[k].value ^ b[k].value);
        done = end;
    });
    Push(std::move(step));
    return true;
}

void UndoHistory::RecordReplace(TBitmap32&& replaced) {
    Step step;
    step.picture = std::make_unique<TBitmap32>();
    step.picture->TakeFrom(replaced);
    Push(std::move(step));
}

void UndoHistory::Push(Step&& step) {
    // Steps beyond done_ belong to a future that the new change has replaced.
    while (steps_.size() > done_) {
        bytes_ -= steps_.back().Bytes();
        steps_.pop_back();
    }
    bytes_ += step.Bytes();
    steps_.push_back(std::move(step));
    ++done_;
    while (bytes_ > budget_ && steps_.size() > 1) {
        bytes_ -= steps_.front().Bytes();
        steps_.pop_front();
        // Removing the oldest step shifts all indexes down by one, so done_ follows.
        --done_;
    }
}

void UndoHistory::SwapPicture(Step& step, TBitmap32& picture) noexcept {
    // The two pictures may differ in size, so the step is taken out of the sum before the swap and
    // counted again after it.
    bytes_ -= step.Bytes();
    TBitmap32 other;
    other.TakeFrom(*step.picture);
    step.picture->TakeFrom(picture);
    picture.TakeFrom(other);
    bytes_ += step.Bytes();
}

void UndoHistory::ApplyEdit(const Step& step, TBitmap32& picture) noexcept {
    TColor32* p = picture.Row(0);
    const std::uint32_t* delta = step.deltas.data();
    const std::uint8_t* code = step.runs.data();
    const std::uint8_t* const code_end = code + step.runs.size();
    while (code != code_end) {
        p += GetNumber(code);
        const std::size_t length = GetNumber(code);
        for (std::size_t k = 0; k < length; ++k) p[k].value ^= delta[k];
        p += length;
        delta += length;
    }
}

bool UndoHistory::Apply(Step& step, TBitmap32& picture) noexcept {
    if (!step.Replaces()) {
        ApplyEdit(step, picture);
        return false;
    }
    SwapPicture(step, picture);
    return true;
}

// CanUndo comes first: at 0 the decrement would wrap round. The step below done_ is the one to
// take back, while Redo applies the one at done_.
bool UndoHistory::Undo(TBitmap32& picture) { return CanUndo() && Apply(steps_[--done_], picture); }

bool UndoHistory::Redo(TBitmap32& picture) { return CanRedo() && Apply(steps_[done_++], picture); }

void UndoHistory::Clear() noexcept {
    steps_.clear();
    done_ = 0;
    bytes_ = 0;
}

}  // namespace orbasel
