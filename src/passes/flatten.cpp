// Flatten. The regions are the basins of the distance to the lines, flooded from the widest places
// down (a watershed by immersion): two basins that meet are one region unless the place where they
// meet first is a passage no wider than the gap, both basins rise at least one and a half pixels
// above it, and a line ends beside it; then the passage is a closure and the basins stay apart.
// Distances are exact (Euclidean, two separable passes) but capped a little above half the gap,
// since everything wider floods as one level. Different connected areas never meet, so small
// regions, strips and circles keep their colour, and a passage wider than the gap never separates
// anything. Where lines only pass by (walls, corners, forks) a narrow place stays open, and an open
// stroke far from other ink is never closed, since the basins on its two sides meet around its
// end, wide. A pocket the flood leaves between two closures of one gap (beside a junction) joins a
// neighbour.
//
// Memory beyond the picture: a label per pixel, and while the order of the flood is made, a 16-bit
// distance or a 32-bit entry per pixel near a line, never both.
#include "passes/flatten.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "colour/large_buffer.h"

namespace orbasel {

namespace {

constexpr std::uint32_t kRgb = 0x00FFFFFFu;

// Bit i of k goes to bit 7 - i/3 of red, green, blue in turn: the first colours differ by half the
// range, the next fill in between. A bijection on 24 bits, so no colour repeats.
std::uint32_t Spread(std::uint32_t k) noexcept {
    std::uint32_t rgb = 0;
    for (int i = 0; i < 24; ++i) {
        if (((k >> i) & 1u) == 0) continue;
        const int channel = i % 3;  // 0 red, 1 green, 2 blue
        const int bit = 7 - i / 3;
        rgb |= 1u << (16 - 8 * channel + bit);
    }
    return rgb;
}

std::uint32_t Gather(std::uint32_t rgb) noexcept {
    std::uint32_t k = 0;
    for (int i = 0; i < 24; ++i) {
        const int channel = i % 3;
        const int bit = 7 - i / 3;
        if ((rgb >> (16 - 8 * channel + bit)) & 1u) k |= 1u << i;
    }
    return k;
}

// The row driver's hooks spread over all the work: H row steps in all, each phase its share of
// them, the terminate test at each advance.
class Progress {
public:
    Progress(PassFrame& frame, int rows) : frame_(frame), rows_(rows) {}
    // The next phase covers [from, to) of the rows and has `units` of work.
    void Phase(double from, double to, std::uint64_t units) {
        from_ = from;
        to_ = to;
        units_ = std::max<std::uint64_t>(units, 1);
        done_ = 0;
    }
    // False when the terminate request is set.
    bool Advance(std::uint64_t units, bool testable = true) {
        done_ = std::min(done_ + units, units_);
        const double share = from_ + (to_ - from_) * static_cast<double>(done_) / static_cast<double>(units_);
        const int target = static_cast<int>(share * rows_);
        while (next_ < target && next_ < rows_) {
            frame_.RowStep(next_);
            frame_.UpdatePoint(next_);
            ++next_;
        }
        return !testable || !frame_.Terminated();
    }
    void Finish() {
        Phase(0, 1, 1);
        Advance(1, false);
    }

private:
    PassFrame& frame_;
    int rows_;
    double from_ = 0, to_ = 0;
    std::uint64_t units_ = 1, done_ = 0;
    int next_ = 0;
};

struct Point {
    int x = 0, y = 0;
};

class Flattener {
public:
    Flattener(TBitmap32& picture, TColor32 line, int gap)
        : pic_(picture), w_(picture.Width()), h_(picture.Height()), line_(line.value & kRgb), gap_(gap),
          cap_r_(gap / 2 + 3), cap_(static_cast<std::uint32_t>(cap_r_ * cap_r_)) {}

    bool IsLine(int x, int y) const noexcept { return ((pic_.Row(y)[x].value & kRgb) == line_); }

    // Squared distance to the nearest line pixel, capped; 0 on line pixels.
    void Distances(LargeVector<std::uint16_t>& d, Progress& progress, bool& stopped) {
        const std::size_t w = static_cast<std::size_t>(w_);
        const auto c = static_cast<std::uint16_t>(cap_r_);
        for (int y = 0; y < h_ && !stopped; ++y) {
            const TColor32* row = pic_.Row(y);
            std::uint16_t* out = d.data() + static_cast<std::size_t>(y) * w;
            const std::uint16_t* above = y > 0 ? out - w : nullptr;
            for (int x = 0; x < w_; ++x) {
                if ((row[x].value & kRgb) == line_) out[x] = 0;
                else out[x] = above ? std::min<std::uint16_t>(static_cast<std::uint16_t>(above[x] + 1), c) : c;
            }
            if (!progress.Advance(w)) stopped = true;
        }
        for (int y = h_ - 2; y >= 0 && !stopped; --y) {
            std::uint16_t* out = d.data() + static_cast<std::size_t>(y) * w;
            const std::uint16_t* below = out + w;
            for (int x = 0; x < w_; ++x) out[x] = std::min<std::uint16_t>(out[x], static_cast<std::uint16_t>(below[x] + 1));
            if (!progress.Advance(w / 2)) stopped = true;
        }
        // Along each row: the lower envelope of the parabolas (x - q)^2 + g(q)^2. Columns whose
        // g reached the cap cannot bring anything below it, so only those near a line count.
        std::vector<int> v(w);
        std::vector<double> z(w + 1);
        std::vector<std::int64_t> f(w);
        for (int y = 0; y < h_ && !stopped; ++y) {
            std::uint16_t* out = d.data() + static_cast<std::size_t>(y) * w;
            int k = -1;
            for (int q = 0; q < w_; ++q) {
                if (out[q] >= c) continue;
                f[q] = static_cast<std::int64_t>(out[q]) * out[q];
                if (k < 0) {
                    k = 0;
                    v[0] = q;
                    z[0] = -1e300;
                    z[1] = 1e300;
                    continue;
                }
                const auto meet = [&](int p) {
                    return static_cast<double>((f[q] + static_cast<std::int64_t>(q) * q) - (f[p] + static_cast<std::int64_t>(p) * p)) /
                           (2.0 * (q - p));
                };
                double s = meet(v[k]);
                while (s <= z[k]) s = meet(v[--k]);  // z[0] is -inf, so k stays >= 0
                ++k;
                v[k] = q;
                z[k] = s;
                z[k + 1] = 1e300;
            }
            if (k < 0) {
                std::fill(out, out + w, static_cast<std::uint16_t>(cap_));
            } else {
                k = 0;
                for (int x = 0; x < w_; ++x) {
                    while (z[k + 1] < x) ++k;
                    const std::int64_t dx = x - v[k];
                    const std::int64_t d2 = dx * dx + f[v[k]];
                    out[x] = static_cast<std::uint16_t>(std::min<std::int64_t>(d2, cap_));
                }
            }
            if (!progress.Advance(w)) stopped = true;
        }
    }

    PassResult Run(PassFrame& frame, std::vector<Closure>* closures_out) {
        PassResult result;
        const std::size_t n = pic_.PixelCount();
        if (n == 0) return result;
        // Labels carry a border of zeros, so that neighbours need no bounds tests.
        stride_ = static_cast<std::size_t>(w_) + 2;
        if (stride_ * (static_cast<std::size_t>(h_) + 2) >= 0xFFFFFFF0u)
            throw std::runtime_error("Das Bild ist zu groß zum Flächenfüllen");
        const std::size_t w = static_cast<std::size_t>(w_);
        Progress progress(frame, h_);
        progress.Phase(0.0, 0.4, 5ull * n / 2);
        bool stopped = frame.Terminated();

        LargeVector<std::uint32_t> order;
        std::vector<std::size_t> count(cap_ + 1, 0);
        labels_.assign(stride_ * (static_cast<std::size_t>(h_) + 2), 0);
        basin_parent_.assign(1, 0);
        basin_top_.assign(1, 0);
        basin_area_.assign(1, 0);
        {
            LargeVector<std::uint16_t> d(n);  // written whole before it is read
            if (!stopped) Distances(d, progress, stopped);
            if (stopped) return Stopped();
            // The widest level floods first and meets nothing: its basins are its connected pieces.
            const auto cap = static_cast<std::uint16_t>(cap_);
            for (int y = 0; y < h_; ++y) {
                const std::uint16_t* dr = d.data() + static_cast<std::size_t>(y) * w;
                std::uint32_t* lab = labels_.data() + Pad(0, y);
                // Only pixels of this level carry labels yet.
                for (int x = 0; x < w_; ++x) {
                    if (dr[x] != cap) continue;
                    const std::uint32_t up = lab[x - static_cast<std::ptrdiff_t>(stride_)];
                    const std::uint32_t left = lab[x - 1];
                    if (up == 0 && left == 0) {
                        lab[x] = NewBasin(cap_);
                    } else if (up != 0 && left != 0 && up != left) {
                        const std::uint32_t a = Find(up), b = Find(left);
                        if (a != b) basin_parent_[std::max(a, b)] = std::min(a, b);
                        lab[x] = std::min(a, b);
                    } else {
                        lab[x] = up != 0 ? up : left;
                    }
                    ++basin_area_[lab[x]];
                }
            }
            // The other levels wait in the labels, tagged, so that the distances are gone before
            // the order is made (the two never take memory at once), and a pixel of the level
            // being flooded is known by its label.
            for (int y = 0; y < h_; ++y) {
                const std::uint16_t* dr = d.data() + static_cast<std::size_t>(y) * w;
                std::uint32_t* lab = labels_.data() + Pad(0, y);
                for (int x = 0; x < w_; ++x) {
                    ++count[dr[x]];
                    if (dr[x] != 0 && dr[x] != cap) lab[x] = kLevelTag | dr[x];
                }
            }
        }
        nonline_ = n - count[0];
        {
            // From the highest level down, raster order inside a level.
            std::vector<std::size_t> at(cap_ + 1, 0);
            std::size_t pos = 0;
            for (std::uint32_t l = cap_ - 1; l >= 1; --l) {
                at[l] = pos;
                pos += count[l];
            }
            order.resize(pos);
            level_begin_.assign(cap_ + 2, 0);
            for (std::uint32_t l = 1; l < cap_; ++l) level_begin_[l] = at[l];
            level_begin_[0] = pos;
            for (int y = 0; y < h_; ++y) {
                std::uint32_t* lab = labels_.data() + Pad(0, y);
                const auto base = static_cast<std::uint32_t>(Pad(0, y));
                for (int x = 0; x < w_; ++x)
                    if ((lab[x] & kLevelTag) != 0) order[at[lab[x] & 0xFFFFu]++] = base + static_cast<std::uint32_t>(x);
            }
        }

        progress.Phase(0.4, 0.7, order.size());
        std::vector<std::uint32_t> fifo;
        for (std::uint32_t l = cap_ - 1; l >= 1 && !stopped; --l) {
            const std::size_t b = level_begin_[l];
            const std::size_t e = level_begin_[l - 1];
            if (b == e) continue;
            const std::uint32_t pending = kLevelTag | l;
            fifo.clear();
            for (std::size_t k = b; k < e; ++k) {
                const std::uint32_t p = order[k];
                const std::uint32_t from = HigherBasin(p);
                if (from != 0) {
                    labels_[p] = kQueued | from;
                    fifo.push_back(p);
                }
            }
            // Inside a level, each pixel belongs to the basin it was reached from first.
            for (std::size_t head = 0; head < fifo.size(); ++head) {
                const std::uint32_t p = fifo[head];
                Resolve(p, l, labels_[p] & ~kQueued);
                const std::uint32_t own = labels_[p];
                ForNeighbours(p, [&](std::uint32_t q) {
                    if (labels_[q] == pending) {
                        labels_[q] = kQueued | own;
                        fifo.push_back(q);
                    }
                });
            }
            // What is left rises above everything around it: a new basin per connected piece.
            for (std::size_t k = b; k < e; ++k) {
                const std::uint32_t p = order[k];
                if (labels_[p] != pending) continue;
                const std::uint32_t id = NewBasin(l);
                fifo.clear();
                labels_[p] = id;
                fifo.push_back(p);
                for (std::size_t head = 0; head < fifo.size(); ++head)
                    ForNeighbours(fifo[head], [&](std::uint32_t q) {
                        if (labels_[q] == pending) {
                            labels_[q] = id;
                            fifo.push_back(q);
                        }
                    });
                basin_area_[id] += fifo.size();
            }
            if (!progress.Advance(e - b)) stopped = true;
        }
        if (stopped) return Stopped();
        order.clear();
        order.shrink_to_fit();
        MergePockets();

        // Colours in the raster order of each region's first pixel.
        std::vector<std::uint32_t> colour_of(basin_parent_.size(), UINT32_MAX);
        std::uint32_t regions = 0;
        progress.Phase(0.7, 0.85, n);
        for (int y = 0; y < h_; ++y) {
            std::uint32_t* lab = labels_.data() + Pad(0, y);
            for (int x = 0; x < w_; ++x) {
                if (lab[x] == 0) continue;
                const std::uint32_t r = Find(lab[x]);
                if (colour_of[r] == UINT32_MAX) {
                    if (regions == kFlattenColourCount) throw std::runtime_error("Das Bild hat zu viele Flächen");
                    colour_of[r] = regions++;
                }
                lab[x] = colour_of[r];
            }
            if (!progress.Advance(w)) return Stopped();
        }
        std::vector<TColor32> palette(regions);
        for (std::uint32_t k = 0; k < regions; ++k) palette[k] = FlattenColour(k, TColor32{line_});

        // From here on nothing stops: the picture is either untouched or wholly flattened.
        progress.Phase(0.85, 1.0, n);
        for (int y = 0; y < h_; ++y) {
            TColor32* row = pic_.Row(y);
            const std::uint32_t* lab = labels_.data() + Pad(0, y);
            for (int x = 0; x < w_; ++x)
                if ((row[x].value & kRgb) != line_) row[x] = palette[lab[x]];
            progress.Advance(w, false);
        }
        progress.Finish();
        result.pixels_written = nonline_;
        if (closures_out) {
            closures_out->clear();
            for (std::size_t k = 0; k < closures_.size(); ++k)
                if (!dropped_[k]) closures_out->push_back(closures_[k]);
        }
        return result;
    }

private:
    // Labels below kLevelTag are basins (0: none, or a line pixel).
    static constexpr std::uint32_t kQueued = 0x80000000u;    // or'ed with the basin it was reached from
    static constexpr std::uint32_t kLevelTag = 0x40000000u;  // or'ed with the level, until flooded

    static PassResult Stopped() {
        PassResult r;
        r.terminated = true;
        return r;
    }

    template <typename F>
    void ForNeighbours(std::uint32_t p, F f) const {
        const auto s = static_cast<std::uint32_t>(stride_);
        f(p - s);
        f(p - 1);
        f(p + 1);
        f(p + s);
    }

    static bool IsBasin(std::uint32_t l) noexcept { return l != 0 && l < kLevelTag; }

    // The highest basin among the neighbours labelled at higher levels; 0 when there is none.
    std::uint32_t HigherBasin(std::uint32_t p) {
        std::uint32_t best = 0;
        ForNeighbours(p, [&](std::uint32_t q) {
            if (!IsBasin(labels_[q])) return;
            const std::uint32_t r = Find(labels_[q]);
            if (best == 0 || basin_top_[r] > basin_top_[best] || (basin_top_[r] == basin_top_[best] && r < best)) best = r;
        });
        return best;
    }

    std::uint32_t NewBasin(std::uint32_t level) {
        if (basin_parent_.size() >= kLevelTag) throw std::runtime_error("Das Bild hat zu viele Flächen");
        const auto id = static_cast<std::uint32_t>(basin_parent_.size());
        basin_parent_.push_back(id);
        basin_top_.push_back(level);
        basin_area_.push_back(0);
        return id;
    }

    std::uint32_t Find(std::uint32_t x) {
        while (basin_parent_[x] != x) {
            basin_parent_[x] = basin_parent_[basin_parent_[x]];
            x = basin_parent_[x];
        }
        return x;
    }

    // A basin counts as a region of its own beside a passage at `level` when it rises one and a half
    // pixels above it; smaller bumps are the steps of digital lines and the insides of cut strokes.
    bool Significant(std::uint32_t r, std::uint32_t level) const {
        return std::sqrt(static_cast<double>(basin_top_[r])) >= std::sqrt(static_cast<double>(level)) + 1.5;
    }

    // Whether a passage whose ridge lies at `level` is no wider than the gap: the distance on the
    // ridge is half the width, a passage of w free pixels has its ridge at ceil(w / 2). For an odd
    // gap that does not tell w = gap from w = gap + 1; nullopt then asks for the measured width.
    std::optional<bool> NarrowByLevel(std::uint32_t level) const {
        const double r = std::sqrt(static_cast<double>(level));
        if (gap_ % 2 == 0) return r < gap_ / 2 + 0.5;
        const int half = (gap_ + 1) / 2;
        if (r < half - 0.5) return true;
        if (r > half + 0.5) return false;
        return std::nullopt;
    }

    // The nearest line pixel, and the nearest one on the other side of p; width from their distance.
    Closure Measure(std::uint32_t p) const {
        const Point at = At(p);
        const int px = at.x, py = at.y;
        const int reach = gap_ + 3;
        Closure c;
        long best = LONG_MAX;
        Point a{};
        for (int y = std::max(0, py - reach); y <= std::min(h_ - 1, py + reach); ++y)
            for (int x = std::max(0, px - reach); x <= std::min(w_ - 1, px + reach); ++x) {
                const long d = static_cast<long>(x - px) * (x - px) + static_cast<long>(y - py) * (y - py);
                if (d < best && IsLine(x, y)) {
                    best = d;
                    a = {x, y};
                }
            }
        if (best == LONG_MAX) {
            c = {px, py, px, py, INT_MAX};
            return c;
        }
        long best_b = LONG_MAX, best_far = LONG_MAX;
        Point b{}, far{};
        for (int y = std::max(0, py - reach); y <= std::min(h_ - 1, py + reach); ++y)
            for (int x = std::max(0, px - reach); x <= std::min(w_ - 1, px + reach); ++x) {
                const long d = static_cast<long>(x - px) * (x - px) + static_cast<long>(y - py) * (y - py);
                if (d >= best_b && d >= best_far) continue;
                if (!IsLine(x, y)) continue;
                const long dot = static_cast<long>(x - px) * (a.x - px) + static_cast<long>(y - py) * (a.y - py);
                if (dot < 0 && d < best_b) {
                    best_b = d;
                    b = {x, y};
                }
                const long from_a = static_cast<long>(x - a.x) * (x - a.x) + static_cast<long>(y - a.y) * (y - a.y);
                if (from_a > 2 && d < best_far) {
                    best_far = d;
                    far = {x, y};
                }
            }
        if (best_b == LONG_MAX) {
            if (best_far == LONG_MAX) return {a.x, a.y, a.x, a.y, INT_MAX};
            b = far;
        }
        const double ab = std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
        const int width = static_cast<int>(std::lround(ab)) - 1;
        c = {a.x, a.y, b.x, b.y, best_b == LONG_MAX ? INT_MAX : width};
        return c;
    }

    // A passage is a gap when a line ends beside it: a stroke broken off, or ending short of another
    // or of the page's edge. Where the line only passes by on both sides (or on its one side, by the
    // page's edge), as walls, corners or forks, it is a narrow place of one region and stays open.
    bool LineEndsBeside(const Closure& c) const {
        if (!IsLine(c.x0, c.y0)) return true;
        if (!PassesBy({c.x0, c.y0})) return true;
        return c.width != INT_MAX && !PassesBy({c.x1, c.y1});
    }

    // The thinnest run of line pixels through a, across four directions: the width of the line there.
    int LineWidthAt(Point a) const {
        constexpr int kDirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
        constexpr int kCap = 32;
        double thinnest = kCap;
        for (const auto& d : kDirs) {
            int run = 1;
            for (int sign : {1, -1})
                for (int k = 1; k < kCap; ++k) {
                    const int x = a.x + sign * k * d[0], y = a.y + sign * k * d[1];
                    if (x < 0 || y < 0 || x >= w_ || y >= h_ || !IsLine(x, y)) break;
                    ++run;
                }
            thinnest = std::min(thinnest, run * (d[0] != 0 && d[1] != 0 ? std::sqrt(2.0) : 1.0));
        }
        return static_cast<int>(std::ceil(thinnest));
    }

    // The line through a passes by when, on a circle a little wider than the line around a, the
    // line pixels joined to a within the circle cross it at least twice: a wall crosses it on
    // either side of a, a corner along its two arms, a fork along its branches. A line that ends
    // at a crosses it once, a speck not at all.
    bool PassesBy(Point a) const {
        const int r = std::min(LineWidthAt(a), 16) + 3;
        const int side = 2 * r + 3;
        const auto inside = [&](int dx, int dy) { return dx * dx + dy * dy <= (r + 1) * (r + 1); };
        std::vector<char> mine(static_cast<std::size_t>(side) * side, 0);
        const auto at = [&](int dx, int dy) -> char& {
            return mine[static_cast<std::size_t>(dy + r + 1) * side + static_cast<std::size_t>(dx + r + 1)];
        };
        std::vector<Point> stack{{0, 0}};
        at(0, 0) = 1;
        while (!stack.empty()) {
            const Point q = stack.back();
            stack.pop_back();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = q.x + dx, ny = q.y + dy;
                    if (!inside(nx, ny) || at(nx, ny)) continue;
                    const int x = a.x + nx, y = a.y + ny;
                    if (x < 0 || y < 0 || x >= w_ || y >= h_ || !IsLine(x, y)) continue;
                    at(nx, ny) = 1;
                    stack.push_back({nx, ny});
                }
        }
        // The ring in sectors about two pixels wide: each holds ring pixels, so a crossing counts
        // once however it meets them.
        const int sectors = static_cast<int>(std::lround(3.14159265358979 * r));
        std::vector<char> hit(static_cast<std::size_t>(sectors), 0);
        for (int dy = -r - 1; dy <= r + 1; ++dy)
            for (int dx = -r - 1; dx <= r + 1; ++dx) {
                const double d = std::hypot(dx, dy);
                if (d < r - 0.75 || d >= r + 0.75 || !at(dx, dy)) continue;
                double t = std::atan2(dy, dx) / (2 * 3.14159265358979) + 0.5;
                hit[static_cast<std::size_t>(std::min(sectors - 1, static_cast<int>(t * sectors)))] = 1;
            }
        // A single empty sector is a ragged edge, not a way between two crossings; when in doubt
        // the side counts as a line end, and a gap is closed rather than left to leak.
        std::vector<char> on(hit);
        for (int k = 0; k < sectors; ++k)
            if (!hit[k] && hit[(k + sectors - 1) % sectors] && hit[(k + 1) % sectors]) on[k] = 1;
        int crossings = 0;
        for (int k = 0; k < sectors; ++k) crossings += on[k] && !on[(k + sectors - 1) % sectors];
        return crossings >= 2;
    }

    // Two separate basins meet again. Where they meet along one passage the contacts form a
    // line, so a contact next to a known one continues that passage; any other begins a new one.
    bool ContinuesPassage(const std::vector<std::uint32_t>& list, std::uint32_t p) {
        const Point at = At(p);
        for (std::uint32_t k : list)
            for (const Point c : contacts_[k]) {
                const long dx = c.x - at.x, dy = c.y - at.y;
                if (dx * dx + dy * dy <= 9) {
                    contacts_[k].push_back(at);
                    return true;
                }
            }
        return false;
    }

    // A pocket is a basin smaller than a gap's square that the flood left between closures to two
    // or more regions, as at a gap cut beside a junction. It is no region of its own drawn by the
    // lines: it joins the region across its widest closure, and the gap keeps one closure.
    void MergePockets() {
        const auto small = static_cast<std::uint64_t>(gap_) * static_cast<std::uint64_t>(gap_);
        for (std::uint32_t id = 1; id < basin_parent_.size(); ++id) {
            const std::uint32_t root = Find(id);
            if (root != id) basin_area_[root] += std::exchange(basin_area_[id], 0);
        }
        for (std::uint32_t id = 1; id < basin_parent_.size(); ++id) {
            if (basin_parent_[id] != id || basin_area_[id] >= small) continue;
            const auto it = partners_.find(id);
            if (it == partners_.end() || it->second.size() < 2) continue;
            std::uint32_t best = 0;
            int widest = -1;
            for (std::uint32_t q : it->second)
                for (std::uint32_t k : separated_.at(Key(id, q)))
                    if (closures_[k].width > widest || (closures_[k].width == widest && q < best)) {
                        widest = closures_[k].width;
                        best = q;
                    }
            const auto pair = separated_.find(Key(id, best));
            for (std::uint32_t k : pair->second) dropped_[k] = 1;
            separated_.erase(pair);
            auto& mine = partners_[id];
            mine.erase(std::remove(mine.begin(), mine.end(), best), mine.end());
            auto& theirs = partners_[best];
            theirs.erase(std::remove(theirs.begin(), theirs.end(), id), theirs.end());
            Union(best, id);
        }
    }

    Point At(std::uint32_t p) const {
        return {static_cast<int>(p % stride_) - 1, static_cast<int>(p / stride_) - 1};
    }

    std::size_t Pad(int x, int y) const noexcept {
        return (static_cast<std::size_t>(y) + 1) * stride_ + static_cast<std::size_t>(x) + 1;
    }

    void Record(std::uint32_t p, Closure c, std::vector<std::uint32_t>& list) {
        if (c.width == INT_MAX) c.width = gap_;
        c.width = std::clamp(c.width, 1, gap_);
        list.push_back(static_cast<std::uint32_t>(closures_.size()));
        closures_.push_back(c);
        dropped_.push_back(0);
        contacts_.push_back({At(p)});
    }

    static std::pair<std::uint32_t, std::uint32_t> Key(std::uint32_t a, std::uint32_t b) {
        return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    }

    // b joins a. The passages b keeps to other basins now belong to a.
    void Union(std::uint32_t a, std::uint32_t b) {
        basin_parent_[b] = a;
        basin_top_[a] = std::max(basin_top_[a], basin_top_[b]);
        basin_area_[a] += basin_area_[b];
        basin_area_[b] = 0;
        const auto it = partners_.find(b);
        if (it == partners_.end()) return;
        std::vector<std::uint32_t> qs = std::move(it->second);
        partners_.erase(it);
        for (std::uint32_t q : qs) {
            const auto old = separated_.find(Key(b, q));
            std::vector<std::uint32_t> list = std::move(old->second);
            separated_.erase(old);
            const auto [to, fresh] = separated_.try_emplace(Key(a, q));
            to->second.insert(to->second.end(), list.begin(), list.end());
            auto& back = partners_[q];
            back.erase(std::remove(back.begin(), back.end(), b), back.end());
            if (fresh) {
                back.push_back(a);
                partners_[a].push_back(q);
            }
        }
    }

    // Returns the root of `a` afterwards.
    std::uint32_t Decide(std::uint32_t p, std::uint32_t level, std::uint32_t a, std::uint32_t b) {
        const auto known = separated_.find(Key(a, b));
        if (known != separated_.end()) {
            if (!ContinuesPassage(known->second, p)) Record(p, Measure(p), known->second);
            return a;
        }
        const auto merge = [&] {
            // The lower id stays the root, so the result does not depend on the order of meeting.
            const std::uint32_t root = std::min(a, b), other = std::max(a, b);
            Union(root, other);
            return root;
        };
        if (!Significant(a, level) || !Significant(b, level)) return merge();
        const std::optional<bool> narrow = NarrowByLevel(level);
        if (narrow == false) return merge();
        const Closure c = Measure(p);
        if ((!narrow && c.width > gap_) || !LineEndsBeside(c)) return merge();
        auto& list = separated_[Key(a, b)];
        Record(p, c, list);
        partners_[a].push_back(b);
        partners_[b].push_back(a);
        return a;
    }

    // p joins the basin it was reached from; the others around it merge into that one or stay
    // apart behind a closure.
    void Resolve(std::uint32_t p, std::uint32_t level, std::uint32_t from) {
        std::uint32_t main = Find(from);
        ForNeighbours(p, [&](std::uint32_t q) {
            if (!IsBasin(labels_[q])) return;
            const std::uint32_t r = Find(labels_[q]);
            if (r == main) return;
            main = Decide(p, level, main, r);
        });
        labels_[p] = main;
        ++basin_area_[main];
    }

    TBitmap32& pic_;
    int w_, h_;
    std::uint32_t line_;
    int gap_;
    int cap_r_;
    std::uint32_t cap_;
    std::size_t nonline_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::size_t> level_begin_;
    LargeVector<std::uint32_t> labels_;
    std::vector<std::uint32_t> basin_parent_;
    std::vector<std::uint32_t> basin_top_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>> separated_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> partners_;
    std::vector<std::uint64_t> basin_area_;  // pixels per basin; the roots hold the sums once gathered
    std::vector<Closure> closures_;
    std::vector<char> dropped_;  // per closure: a pocket merged across it
    std::vector<std::vector<Point>> contacts_;  // per closure
};

}  // namespace

TColor32 FlattenColour(std::uint32_t k, TColor32 line) noexcept {
    // White first: the sequence is the bit spread, inverted.
    const std::uint32_t skip = Gather((line.value & kRgb) ^ kRgb);
    const std::uint32_t j = k < skip ? k : k + 1;
    return TColor32{0xFF000000u | ((Spread(j) ^ kRgb) & kRgb)};
}

PassResult FlattenRegions(TBitmap32& picture, TColor32 line, int gap, PassFrame& frame, std::vector<Closure>* closures) {
    if (gap < kFlattenGapMin || gap > kFlattenGapMax) throw std::invalid_argument("Lückenbreite außerhalb von 1..32");
    if (closures) closures->clear();
    Flattener flattener(picture, line, gap);
    return flattener.Run(frame, closures);
}

}  // namespace orbasel
