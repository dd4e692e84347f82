// Terminate requests: each pass stops where its variant tests, and calls the frame's hooks in
// the order the window relies on (row step after the row test, update point after every row).
#include <gtest/gtest.h>

#include <functional>

#include "pass_test_support.h"
#include "passes/colour_list.h"
#include "passes/passes.h"

namespace orbasel {
namespace {

using test::Load;

constexpr int kW = 3, kH = 5;

// Runs a pass on a kW x kH picture and tells, per row, whether the pass did its work there.
using Runner = std::function<std::vector<bool>(test::RecordingFrame&, PassResult&)>;

std::vector<bool> ChangedRows(const TBitmap32& before, const TBitmap32& after) {
    std::vector<bool> rows;
    for (int y = 0; y < kH; ++y) {
        bool changed = false;
        for (int x = 0; x < before.Width(); ++x) changed = changed || before.ReadPixel(x, y) != after.ReadPixel(x, y);
        rows.push_back(changed);
    }
    return rows;
}

template <typename Pass>
Runner PixelPass(std::vector<std::uint32_t> pixels, Pass pass) {
    return [pixels, pass](test::RecordingFrame& frame, PassResult& result) {
        TBitmap32 before, picture;
        Load(before, static_cast<int>(pixels.size()) / kH, kH, pixels);
        picture.CopyFrom(before);
        result = pass(picture, frame);
        return ChangedRows(before, picture);
    };
}

struct Variant {
    const char* name;
    bool tests;  // row and pixel tests; false: none, the pass always finishes
    Runner run;
};

std::vector<Variant> Variants() {
    const std::vector<std::uint32_t> grey(kW * kH, 0xFF808080);
    // A horizontal gap in every row, five columns further on from row to row, so that no
    // diagonal or knight's-move gap joins two rows and each row's fill stays in its row.
    constexpr int kGapsWidth = 15;
    std::vector<std::uint32_t> gaps(kGapsWidth * kH, 0xFFFFFFFF);
    for (int y = 0; y < kH; ++y) {
        gaps[static_cast<std::size_t>(y * kGapsWidth + y % 3 * 5)] = 0xFF000000;
        gaps[static_cast<std::size_t>(y * kGapsWidth + y % 3 * 5 + 2)] = 0xFF000000;
    }
    return {
        {"replace", false,
         PixelPass(grey, [](TBitmap32& p, PassFrame& f) { return ReplaceColor(p, TColor32{0xFF808080}, TColor32{1}, f); })},
        {"swap", false,
         PixelPass(grey, [](TBitmap32& p, PassFrame& f) { return SwapColors(p, TColor32{1}, TColor32{0xFF808080}, f); })},
        {"s/w maker", true, PixelPass(grey, [](TBitmap32& p, PassFrame& f) { return MakeBlackWhite(p, 128, f); })},
        {"multiplier", true,
         PixelPass(grey,
                   [](TBitmap32& p, PassFrame& f) {
                       TBitmap32 second;
                       second.CopyFrom(p);
                       return MultiplyPictures(p, second, f);
                   })},
        {"anti escape", true,
         PixelPass(gaps, [](TBitmap32& p, PassFrame& f) { return AntiEscape(p, TColor32{0xFF000000}, TColor32{2}, f); })},
        {"marking", true,
         PixelPass(grey,
                   [](TBitmap32& p, PassFrame& f) {
                       TBitmap32 reference, ticks;
                       reference.CopyFrom(p);
                       return MarkColor(p, ticks, reference, TColor{0x808080}, TColor32{3}, TColor32{4}, f);
                   })},
        {"census", true,
         [](test::RecordingFrame& frame, PassResult& result) {
             std::vector<std::uint32_t> pixels;  // one colour per row
             for (std::uint32_t y = 0; y < kH; ++y) pixels.insert(pixels.end(), kW, 0xFF000000u + y);
             TBitmap32 picture;
             Load(picture, kW, kH, pixels);
             ColorList list;
             result = AnalyzeColors(picture, list, frame);
             std::vector<bool> rows;
             for (std::int32_t y = 0; y < kH; ++y) rows.push_back(list.IndexOf(TColor{y << 16}) >= 0);
             return rows;
         }},
    };
}

TEST(Terminate, WithoutARequestEveryRowIsDoneWithItsHooks) {
    for (const Variant& v : Variants()) {
        test::RecordingFrame frame;
        PassResult result;
        EXPECT_EQ(v.run(frame, result), std::vector<bool>(kH, true)) << v.name;
        EXPECT_EQ(frame.calls, test::RowCalls(kH)) << v.name;
        EXPECT_FALSE(result.terminated) << v.name;
    }
}

TEST(Terminate, RequestAtAnUpdatePointEndsBeforeTheNextRow) {
    for (const Variant& v : Variants()) {
        test::RecordingFrame frame;
        frame.terminate_at_update = 1;
        PassResult result;
        const auto rows = v.run(frame, result);
        if (v.tests) {
            EXPECT_EQ(rows, (std::vector<bool>{true, true, false, false, false})) << v.name;
            EXPECT_EQ(frame.calls, test::RowCalls(2)) << v.name;
            EXPECT_TRUE(result.terminated) << v.name;
        } else {
            EXPECT_EQ(rows, std::vector<bool>(kH, true)) << v.name;
            EXPECT_EQ(frame.calls, test::RowCalls(kH)) << v.name;
            EXPECT_FALSE(result.terminated) << v.name;
        }
    }
}

TEST(Terminate, PixelTestSkipsTheRowButItsUpdatePointStillRuns) {
    for (const Variant& v : Variants()) {
        if (!v.tests) continue;
        test::RecordingFrame frame;
        frame.terminate_at_row_step = 1;
        PassResult result;
        EXPECT_EQ(v.run(frame, result), (std::vector<bool>{true, false, false, false, false})) << v.name;
        EXPECT_EQ(frame.calls, test::RowCalls(2)) << v.name;
        EXPECT_TRUE(result.terminated) << v.name;
    }
}

}  // namespace
}  // namespace orbasel
