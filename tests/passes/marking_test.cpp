/*
 * Checks MarkColor against two independent models of the same rule. ReferenceMark builds the
 * expected work and frame pixels from plain vectors and serves the cases where the frame is a
 * separate buffer, while LiteralMark works pixel by pixel on real bitmaps, so it also covers runs
 * in which one bitmap plays two roles. The random tests use fixed seeds, so a failing round can be
 * repeated. Buffers that MarkColor must overwrite are filled beforehand with values that do not
 * belong in the result, which exposes leftovers.
 */
#include <gtest/gtest.h>

#include "pass_test_support.h"
#include "passes/colour_list.h"

namespace orbasel {
namespace {

using test::Load;
using test::Pixels;

constexpr TColor32 kMarker{0xFFFF0000};
constexpr TColor32 kBorder{0xFF00FF00};

// Both vectors are row-major. work has w * h entries and frame has (w + 4) * (h + 4), because the
// picture sits two pixels in from each edge of the frame.
struct Marked {
    std::vector<std::uint32_t> work, frame;
};

// Straight from the description, with separate buffers.
Marked ReferenceMark(const std::vector<std::uint32_t>& ref, int w, int h, TColor colour) {
    Marked m;
    // The background is opaque black, and ticks are laid over it. A second match in the same row
    // or column sets the same tick again, so duplicates change nothing.
    m.frame.assign(static_cast<std::size_t>((w + 4) * (h + 4)), 0xFF000000u);
    auto tick = [&](int x, int y) { m.frame[static_cast<std::size_t>(y * (w + 4) + x)] = kBorder.value; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The comparison happens in TColor, which has no alpha and keeps blue in the high
            // byte. 0xFFFF0000 and 0x00FF0000 therefore count as the same colour.
            const TColor c = Color32ToWinColor(TColor32{ref[static_cast<std::size_t>(y * w + x)]});
            if (c == colour) {
                m.work.push_back(kMarker.value);
                tick(0, y + 2);
                tick(x + 2, 0);
                tick(w + 3, y + 2);
                tick(x + 2, h + 3);
            } else {
                // A pixel that does not match is rewritten as grey too, so nothing of the former
                // work content survives.
                m.work.push_back(GrayColor32(Color32Intensity(WinColorToColor32(c)), 0).value);
            }
        }
    return m;
}

TEST(Marking, MatchesTheDescriptionOnRandomPictures) {
    std::mt19937 rng(31);
    // The first two entries differ in alpha alone, so rounds that pick either of them must mark
    // both.
    const std::vector<std::uint32_t> palette{0xFFFF0000, 0x00FF0000, 0xFF0000FF, 0xFF808080, 0x12345678, 0xFFFFFFFF};
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + static_cast<int>(rng() % 12), h = 1 + static_cast<int>(rng() % 12);
        const auto pixels = test::RandomPixels(rng, w * h, palette);
        const TColor colour = Color32ToWinColor(TColor32{palette[rng() % palette.size()]});
        const Marked expected = ReferenceMark(pixels, w, h, colour);

        TBitmap32 reference, work, frame_buffer;
        Load(reference, w, h, pixels);
        // The work picture starts with a value that no correct result contains, so a pixel that
        // MarkColor leaves unwritten or reads from here shows up in the comparison.
        Load(work, w, h, std::vector<std::uint32_t>(pixels.size(), 0xDEADBEEF));
        // The frame starts full of border colour. Without clearing inside MarkColor, every pixel
        // would look like a tick.
        Load(frame_buffer, w + 4, h + 4, std::vector<std::uint32_t>(static_cast<std::size_t>((w + 4) * (h + 4)), kBorder.value));
        NullFrame frame;
        MarkColor(work, frame_buffer, reference, colour, kMarker, kBorder, frame);
        EXPECT_EQ(Pixels(work), expected.work);
        EXPECT_EQ(Pixels(frame_buffer), expected.frame);
        EXPECT_EQ(Pixels(reference), pixels);

        // The picture as its own reference, without a frame buffer (the batch tool's call).
        TBitmap32 same, none;
        Load(same, w, h, pixels);
        // Here each write destroys its own source pixel, so a pixel must be read before it is
        // written. The empty frame buffer has to be accepted and stay empty.
        MarkColor(same, none, same, colour, kMarker, kBorder, frame);
        EXPECT_EQ(Pixels(same), expected.work);
        EXPECT_TRUE(none.Empty());
    }
}

// The description taken literally on buffers that may be one: per pixel, read the reference as it
// is now, write the pixel, then its four ticks.
void LiteralMark(TBitmap32& work, TBitmap32& frame_buffer, const TBitmap32& reference, TColor colour) {
    // Clearing comes before the first read. If the frame is also the reference or the work
    // picture, its old pixels are gone by the time the loop starts.
    frame_buffer.Clear();
    const int w = work.Width(), h = work.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The loop runs over the size of work, so x and y may lie outside a smaller reference.
            // The ticks below may likewise fall outside a shared buffer, which is w x h and not w
            // + 4 x h + 4.
            const TColor c = Color32ToWinColor(reference.ReadPixel(x, y));
            if (c == colour) {
                work.WritePixel(x, y, kMarker);
                // With a shared reference, a tick can change a pixel that is read later. Marking
                // black on a cleared 3 x 1 reference, (0, 0) matches and puts lime at (2, 0), so x
                // = 2 no longer matches.
                frame_buffer.WritePixel(0, y + 2, kBorder);
                frame_buffer.WritePixel(x + 2, 0, kBorder);
                frame_buffer.WritePixel(w + 3, y + 2, kBorder);
                frame_buffer.WritePixel(x + 2, h + 3, kBorder);
            } else {
                work.WritePixel(x, y, GrayColor32(Color32Intensity(WinColorToColor32(c)), 0));
            }
        }
}

TEST(Marking, ReferenceOfAnotherSizeAndSharedBuffersFollowTheDescription) {
    // Only reachable through the interface: the window's buffers are three of one size.
    enum class Shape { SmallerReference, LargerReference, FrameIsReference, FrameIsWork };
    std::mt19937 rng(32);
    const std::vector<std::uint32_t> palette{0xFFFF0000, 0xFF00FF00, 0xFF000000, 0x00000000, 0xFF808080};
    for (const Shape shape : {Shape::SmallerReference, Shape::LargerReference, Shape::FrameIsReference, Shape::FrameIsWork})
        for (int round = 0; round < 30; ++round) {
            const int w = 1 + static_cast<int>(rng() % 12), h = 1 + static_cast<int>(rng() % 6);
            int rw = w, rh = h;
            // Either side can come out as 0, which gives an empty reference, or as large as the
            // work picture.
            if (shape == Shape::SmallerReference) rw = static_cast<int>(rng() % static_cast<unsigned>(w + 1)), rh = static_cast<int>(rng() % static_cast<unsigned>(h + 1));
            if (shape == Shape::LargerReference) rw = w + 1 + static_cast<int>(rng() % 5), rh = h + 1 + static_cast<int>(rng() % 5);
            const auto work_pixels = test::RandomPixels(rng, w * h, palette);
            const auto ref_pixels = test::RandomPixels(rng, rw * rh, palette);
            // Black, the colour of the ticks' background, and lime, that of the ticks, give the
            // shared buffers a say.
            const TColor colour = Color32ToWinColor(TColor32{palette[rng() % 3]});
            // Each call builds fresh buffers from the same pixels, so the two runs cannot
            // influence each other. All three buffers are returned because a shared reference is
            // changed through the frame parameter, although it is passed as const.
            auto run = [&](bool literal) {
                TBitmap32 work, reference, frame_buffer;
                Load(work, w, h, work_pixels);
                Load(reference, rw, rh, ref_pixels);
                frame_buffer.SetSize(w + 4, h + 4);
                frame_buffer.Fill(TColor32{0x12345678});
                TBitmap32& frame_target = shape == Shape::FrameIsReference ? reference
                                          : shape == Shape::FrameIsWork    ? work
                                                                           : frame_buffer;
                NullFrame frame;
                if (literal)
                    LiteralMark(work, frame_target, reference, colour);
                else
                    MarkColor(work, frame_target, reference, colour, kMarker, kBorder, frame);
                return std::vector<std::vector<std::uint32_t>>{Pixels(work), Pixels(reference), Pixels(frame_buffer)};
            };
            EXPECT_EQ(run(false), run(true)) << "shape " << static_cast<int>(shape) << " round " << round;
        }
}

TEST(Marking, OnePixelPictureGetsFourTicks) {
    TBitmap32 reference, work, frame_buffer;
    Load(reference, 1, 1, {0xFF204080});
    work.CopyFrom(reference);
    frame_buffer.SetSize(5, 5);
    frame_buffer.Clear();
    NullFrame frame;
    // TColor{0x804020} is the pixel 0xFF204080 with red and blue exchanged.
    MarkColor(work, frame_buffer, reference, TColor{0x804020}, kMarker, kBorder, frame);
    EXPECT_EQ(work.ReadPixel(0, 0), kMarker);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // For w = h = 1 the far edges are w + 3 = h + 3 = 4, and the pixel itself maps to
            // column 2 and row 2.
            const bool tick = (x == 0 && y == 2) || (x == 2 && y == 0) || (x == 4 && y == 2) || (x == 2 && y == 4);
            EXPECT_EQ(frame_buffer.ReadPixel(x, y), tick ? kBorder : TColor32{0xFF000000}) << x << "," << y;
        }
}

TEST(Marking, ASecondMarkingStartsFromTheReference) {
    const std::vector<std::uint32_t> pixels{0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF, 0xFF0000FF};
    TBitmap32 reference, work, frame_buffer;
    Load(reference, 2, 2, pixels);
    work.CopyFrom(reference);
    frame_buffer.SetSize(6, 6);
    frame_buffer.Clear();
    NullFrame frame;
    MarkColor(work, frame_buffer, reference, TColor{0x0000FF}, kMarker, kBorder, frame);  // red
    // This marks blue. The first call turned the blue pixels of work grey, so they can only be
    // found again in the reference. The first call's ticks at (2, 0) and (2, 5) must also
    // disappear, since no blue pixel lies in column 0.
    MarkColor(work, frame_buffer, reference, TColor{0xFF0000}, TColor32{0xFF00FFFF}, TColor32{0xFFFFFF00}, frame);
    const Marked expected = [&] {
        Marked m = ReferenceMark(pixels, 2, 2, TColor{0xFF0000});
        // Replacing by value is unambiguous: the marker is pure red and the lime border is no
        // background colour, so neither a grey pixel nor the black background can be mistaken for
        // them.
        for (auto& p : m.work)
            if (p == kMarker.value) p = 0xFF00FFFF;
        for (auto& p : m.frame)
            if (p == kBorder.value) p = 0xFFFFFF00;
        return m;
    }();
    EXPECT_EQ(Pixels(work), expected.work);
    EXPECT_EQ(Pixels(frame_buffer), expected.frame);
}

}  // namespace
}  // namespace orbasel
