#pragma once
// Helpers of the pass tests: buffers from and to plain vectors, random pictures from a small
// palette (so that colours repeat and meet), and a frame that records its calls and can raise
// the terminate request from inside a hook.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "colour/bitmap32.h"
#include "passes/pass_frame.h"

namespace orbasel::test {

inline void Load(TBitmap32& b, int w, int h, const std::vector<std::uint32_t>& pixels) {
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.WritePixel(x, y, TColor32{pixels[static_cast<std::size_t>(y * w + x)]});
}

inline std::vector<std::uint32_t> Pixels(const TBitmap32& b) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) out.push_back(b.ReadPixel(x, y).value);
    return out;
}

inline std::vector<std::uint32_t> RandomPixels(std::mt19937& rng, int count, const std::vector<std::uint32_t>& palette) {
    std::uniform_int_distribution<std::size_t> pick(0, palette.size() - 1);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(count));
    for (auto& p : out) p = palette[pick(rng)];
    return out;
}

// Calls as text: "R3" RowStep(3), "U3" UpdatePoint(3), "D" PassDone.
class RecordingFrame final : public PassFrame {
public:
    RecordingFrame() noexcept : PassFrame(flag_) {}
    void RowStep(int y) override {
        calls.push_back("R" + std::to_string(y));
        if (y == terminate_at_row_step) flag_ = true;
    }
    void UpdatePoint(int y) override {
        calls.push_back("U" + std::to_string(y));
        if (y == terminate_at_update) flag_ = true;
    }
    void PassDone() override {
        calls.push_back("D");
        if (++passes_done == terminate_after_passes) flag_ = true;
    }
    void Terminate() noexcept { flag_ = true; }

    std::vector<std::string> calls;
    int terminate_at_row_step = -1;
    int terminate_at_update = -1;
    int terminate_after_passes = -1;
    int passes_done = 0;

private:
    bool flag_ = false;
};

// "R0", "U0", "R1", "U1", ... for rows 0 .. rows-1.
inline std::vector<std::string> RowCalls(int rows) {
    std::vector<std::string> out;
    for (int y = 0; y < rows; ++y) {
        out.push_back("R" + std::to_string(y));
        out.push_back("U" + std::to_string(y));
    }
    return out;
}

}  // namespace orbasel::test
