/*
 * Checks the undo history against full pixel copies of the picture, kept beside it as the
 * reference. Edits made in place are recorded from a copy taken before and the picture after,
 * while opening another picture hands the old one over to the history. One test walks a random mix
 * of both back to the start and forward again; the others hold the memory cost of an edit, the
 * dropping of redo steps and the budget to their limits.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "passes/passes.h"
#include "ui/undo_history.h"

namespace orbasel {
namespace {

constexpr TColor32 kBlack{0xFF000000};
constexpr TColor32 kWhite{0xFFFFFFFF};
constexpr TColor32 kRed{0xFFFF0000};

std::vector<std::uint32_t> Pixels(const TBitmap32& b) {
    std::vector<std::uint32_t> v;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) v.push_back(b.ReadPixel(x, y).value);
    return v;
}

// A line drawing of a few colours, so that the passes find something to change.
void Scribble(TBitmap32& b, int w, int h, std::mt19937& rng) {
    b.SetSize(w, h);
    const TColor32 inks[] = {kBlack, kWhite, kRed, TColor32{0xFF00FF00}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.WritePixel(x, y, inks[rng() % 4]);
}

TEST(UndoHistory, RandomPassesUndoToTheOriginalAndRedoToTheEnd) {
    // The fixed seed repeats the same sequence of passes on each run, so a failing state number
    // can be reproduced.
    std::mt19937 rng(7);
    TBitmap32 picture;
    Scribble(picture, 61, 37, rng);
    UndoHistory history;
    std::vector<std::vector<std::uint32_t>> states{Pixels(picture)};
    // One entry shorter than states: resized[k - 1] belongs to the step from states[k - 1] to
    // states[k], and is true for an open.
    std::vector<bool> resized;
    NullFrame frame;

    for (int i = 0; i < 60; ++i) {
        TBitmap32 before;
        // The passes change the picture in place, so the copy has to be taken before the switch.
        before.CopyFrom(picture);
        switch (rng() % 6) {
        case 0: ReplaceColor(picture, kBlack, kRed, frame); break;
        case 1: SwapColors(picture, kWhite, kRed, frame); break;
        case 2: MakeBlackWhite(picture, static_cast<int>(rng() % 256), frame); break;
        case 3: AntiLinePass(picture, 1, -1, kBlack, frame); break;
        case 4: AntiEscape(picture, kBlack, kRed, frame); break;
        case 5: {  // an open of a picture of another size
            TBitmap32 opened;
            Scribble(opened, 5 + static_cast<int>(rng() % 50), 3 + static_cast<int>(rng() % 40), rng);
            // The old picture is moved into the history, so it must be refilled from the opened
            // one before it is read again. The continue then skips RecordEdit, as this step is
            // already recorded.
            history.RecordReplace(std::move(picture));
            picture.TakeFrom(opened);
            states.push_back(Pixels(picture));
            resized.push_back(true);
            continue;
        }
        }
        // A pass may find nothing to change. Then no step exists and no state is pushed, which
        // keeps both lists aligned with the history.
        if (history.RecordEdit(before, picture)) {
            states.push_back(Pixels(picture));
            resized.push_back(false);
        } else {
            EXPECT_EQ(Pixels(before), Pixels(picture)) << "a pass that changed pixels was not recorded";
        }
    }
    ASSERT_GT(states.size(), 20u);

    for (std::size_t k = states.size() - 1; k > 0; --k) {
        ASSERT_TRUE(history.CanUndo());
        EXPECT_EQ(history.Undo(picture), resized[k - 1]);
        ASSERT_EQ(Pixels(picture), states[k - 1]) << "undo to state " << k - 1;
    }
    EXPECT_FALSE(history.CanUndo());
    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(history.CanRedo());
        history.Redo(picture);
        ASSERT_EQ(Pixels(picture), states[k]) << "redo to state " << k;
    }
    EXPECT_FALSE(history.CanRedo());
}

TEST(UndoHistory, AnEditCostsAboutWhatItChanged) {
    TBitmap32 before;
    before.SetSize(1000, 1000);
    before.Fill(kWhite);
    TBitmap32 after;
    after.CopyFrom(before);
    // 2 % of the page: scattered single pixels, the dearest case, and whole rows.
    for (int y = 0; y < 1000; y += 20)
        for (int x = 0; x < 1000; x += 5) after.WritePixel(x, y, kBlack);
    for (int y = 5; y < 1000; y += 100)
        for (int x = 0; x < 1000; ++x) after.WritePixel(x, y, kRed);
    UndoHistory history;
    ASSERT_TRUE(history.RecordEdit(before, after));
    // At four bytes a pixel the page is 4,000,000 bytes and the limit 160,000. The 10,000
    // scattered pixels and 10 rows of 1000 make 20,000 changed pixels, so each may cost under 8
    // bytes on average.
    const std::size_t page = before.PixelCount() * sizeof(TColor32);
    EXPECT_LT(history.Bytes(), page * 4 / 100) << history.Bytes();
    EXPECT_FALSE(history.RecordEdit(after, after)) << "an edit that changed nothing is no step";
}

TEST(UndoHistory, NewEditDropsTheRedoStepsAndTheBudgetDropsTheOldest) {
    // Room for the pixels of three pages, while the loop below records six.
    UndoHistory history(3 * 100 * 100 * sizeof(TColor32));
    TBitmap32 picture;
    picture.SetSize(100, 100);
    picture.Fill(kWhite);
    for (int i = 0; i < 6; ++i) {
        TBitmap32 next;
        next.SetSize(100, 100);
        next.Fill(TColor32{0xFF000000u + static_cast<std::uint32_t>(i)});
        history.RecordReplace(std::move(picture));
        picture.TakeFrom(next);
    }
    EXPECT_LE(history.Bytes(), history.Budget());
    EXPECT_EQ(history.Steps(), 2u);  // each open holds one whole picture
    history.Undo(picture);
    // The loop leaves colour 5 in the picture, and the last step holds the page before it, colour
    // 4.
    EXPECT_EQ(picture.ReadPixel(0, 0).value, 0xFF000004u);
    TBitmap32 before;
    before.CopyFrom(picture);
    picture.WritePixel(1, 1, kRed);
    ASSERT_TRUE(history.RecordEdit(before, picture));
    EXPECT_FALSE(history.CanRedo());

    // A step larger than the whole budget is still kept: the last action can always be undone.
    UndoHistory tiny(16);
    TBitmap32 big;
    big.SetSize(50, 50);
    // 2500 pixels against a budget of 16 bytes.
    tiny.RecordReplace(std::move(big));
    EXPECT_TRUE(tiny.CanUndo());
}

}  // namespace
}  // namespace orbasel
