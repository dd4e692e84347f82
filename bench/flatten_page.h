#pragma once
// Synthetic line-art pages with their answer, for judging Flatten: a Voronoi partition drawn with
// strokes 1..12 pixels wide, gaps of known width cut into the strokes (some at junctions), small
// closed circles, thin closed strips (2 pixels inside), open strokes that end far from any other
// ink, and necks: a closed box across a cell that leaves a narrow passage at each end, where no
// line ends. Seeded: the same options give the same page.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "colour/bitmap32.h"
#include "passes/flatten.h"

namespace orbasel::flatten_page {

inline constexpr TColor32 kInk{0xFF000000u};
inline constexpr TColor32 kPaper{0xFFFFFFFFu};

struct Options {
    int width = 600, height = 400;
    int cells = 60;      // about this many Voronoi regions
    int gaps = 20;
    int max_gap = 8;     // gap widths 1..max_gap; features keep more than this from other ink
    int circles = 6, strips = 6, decoys = 6, necks = 6;
    std::uint32_t seed = 1;
};

struct Gap {
    int x = 0, y = 0;      // centre of the cut
    int a = 0, b = 0;      // the regions it joins
    int nominal = 0;       // length of the cut along the stroke
    int width = 0;         // free pixels between the nearest line pixels across it, rounded
    bool junction = false;
};

struct Point {
    int x = 0, y = 0;
};

struct Segment {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Page {
    TBitmap32 picture;
    std::vector<int> truth;        // region per pixel, -1 on ink
    std::vector<char> passage;     // 1 where a gap was cut: either side's colour is right there
    int regions = 0;
    std::vector<Gap> gaps;
    std::vector<Segment> decoys;
    std::vector<Point> necks;      // the middle of each narrow passage beside a box
};

namespace detail {

struct Site {
    double x, y;
};

inline int StrokeWidth(int a, int b) {
    const std::uint32_t lo = static_cast<std::uint32_t>(std::min(a, b)), hi = static_cast<std::uint32_t>(std::max(a, b));
    std::uint32_t h = lo * 2654435761u ^ (hi + 0x9E3779B9u) * 2246822519u;
    h ^= h >> 15;
    return 1 + static_cast<int>(h % 12);
}

// Half the ink band across a stroke with normal n, so that even a one-pixel stroke blocks 4-connected paper.
inline double HalfBand(int t, double nx, double ny) { return (t - 1 + std::fabs(nx) + std::fabs(ny)) / 2.0; }

class Voronoi {
public:
    Voronoi(int w, int h, int cells, std::mt19937& rng) : w_(w), h_(h) {
        s_ = std::max(8.0, std::sqrt(static_cast<double>(w) * h / std::max(1, cells)));
        gx_ = static_cast<int>(std::ceil(w / s_));
        gy_ = static_cast<int>(std::ceil(h / s_));
        std::uniform_real_distribution<double> j(0.25, 0.75);
        for (int cy = 0; cy < gy_; ++cy)
            for (int cx = 0; cx < gx_; ++cx) sites.push_back({(cx + j(rng)) * s_, (cy + j(rng)) * s_});
    }
    int Count() const { return static_cast<int>(sites.size()); }
    // Nearest site, and the nearest stroke: the pair and how deep inside its band (< 1 is ink).
    struct Near {
        int a, b;
        double depth, second_depth;
    };
    Near At(double x, double y) const {
        const int cx = std::clamp(static_cast<int>(x / s_), 0, gx_ - 1), cy = std::clamp(static_cast<int>(y / s_), 0, gy_ - 1);
        int ids[25];
        int k = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int X = cx + dx, Y = cy + dy;
                if (X >= 0 && Y >= 0 && X < gx_ && Y < gy_) ids[k++] = Y * gx_ + X;
            }
        int a = ids[0];
        double da = 1e300;
        for (int i = 0; i < k; ++i) {
            const double d = D2(ids[i], x, y);
            if (d < da) { da = d; a = ids[i]; }
        }
        Near n{a, a, 1e300, 1e300};
        for (int i = 0; i < k; ++i) {
            const int b = ids[i];
            if (b == a) continue;
            const double ex = sites[b].x - sites[a].x, ey = sites[b].y - sites[a].y;
            const double len = std::hypot(ex, ey);
            const double dist = (D2(b, x, y) - da) / (2 * len);
            const double depth = dist / HalfBand(StrokeWidth(a, b), ex / len, ey / len);
            if (depth < n.depth) {
                n.second_depth = n.depth;
                n.depth = depth;
                n.b = b;
            } else if (depth < n.second_depth) {
                n.second_depth = depth;
            }
        }
        return n;
    }
    // Room around a site: the distance to the nearest stroke band.
    double Clearance(int a) const {
        double best = 1e300;
        for (int b = 0; b < Count(); ++b) {
            if (b == a) continue;
            const double ex = sites[b].x - sites[a].x, ey = sites[b].y - sites[a].y;
            const double len = std::hypot(ex, ey);
            if (len > 4 * s_) continue;
            best = std::min(best, len / 2 - StrokeWidth(a, b) / 2.0 - 1.5);
        }
        return best;
    }
    std::vector<Site> sites;

private:
    double D2(int i, double x, double y) const {
        const double dx = sites[i].x - x, dy = sites[i].y - y;
        return dx * dx + dy * dy;
    }
    int w_, h_;
    double s_;
    int gx_, gy_;
};

}  // namespace detail

inline void Make(Page& page, const Options& o) {
    std::mt19937 rng(o.seed);
    detail::Voronoi v(o.width, o.height, o.cells, rng);
    const int w = o.width, h = o.height;
    page.picture.SetSize(w, h);
    page.truth.assign(static_cast<std::size_t>(w) * h, -1);
    page.passage.assign(static_cast<std::size_t>(w) * h, 0);
    page.gaps.clear();
    page.decoys.clear();
    page.necks.clear();
    struct Candidate {
        int x, y, a, b;
        bool junction;
    };
    std::vector<Candidate> candidates;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double keep = std::min(1.0, 40.0 * std::max(1, o.gaps) / (static_cast<double>(w) * h * 0.08));
    for (int y = 0; y < h; ++y) {
        TColor32* row = page.picture.Row(y);
        for (int x = 0; x < w; ++x) {
            const auto n = v.At(x, y);
            const bool ink = n.depth < 1.0;
            row[x] = ink ? kInk : kPaper;
            page.truth[static_cast<std::size_t>(y) * w + x] = ink ? -1 : n.a;
            if (ink && n.depth < 0.5 && unit(rng) < keep) candidates.push_back({x, y, n.a, n.b, n.second_depth < 2.5});
        }
    }
    int next_region = v.Count();
    auto ink_at = [&](int x, int y) { return page.picture.ReadPixel(x, y) == kInk; };

    // Features in cells with room: each keeps more than max_gap (plus a margin) from other ink.
    std::vector<int> cells(static_cast<std::size_t>(v.Count()));
    for (int i = 0; i < v.Count(); ++i) cells[static_cast<std::size_t>(i)] = i;
    std::shuffle(cells.begin(), cells.end(), rng);
    std::set<int> used_cells;
    int circles = 0, strips = 0, decoys = 0, necks = 0;
    const double margin = o.max_gap + 4;
    for (int c : cells) {
        const auto& s = v.sites[static_cast<std::size_t>(c)];
        const int cx = static_cast<int>(s.x), cy = static_cast<int>(s.y);
        if (cx < 40 || cy < 40 || cx >= w - 40 || cy >= h - 40) continue;
        const double room = v.Clearance(c) - margin;
        if (circles < o.circles && room >= 7) {
            // A ring one or two pixels wide; its inside is a region of its own.
            const int r = std::uniform_int_distribution<int>(3, static_cast<int>(std::min(8.0, room - 1)))(rng);
            const double t = std::uniform_int_distribution<int>(1, 2)(rng);
            const int id = next_region++;
            for (int y = cy - r - 2; y <= cy + r + 2; ++y)
                for (int x = cx - r - 2; x <= cx + r + 2; ++x) {
                    const double d = std::hypot(x - cx, y - cy);
                    const std::size_t i = static_cast<std::size_t>(y) * w + x;
                    if (std::fabs(d - r) <= t / 2 + 0.3) {
                        page.picture.WritePixel(x, y, kInk);
                        page.truth[i] = -1;
                    } else if (d < r) {
                        page.truth[i] = id;
                    }
                }
            ++circles;
            continue;
        }
        if (strips < o.strips && room >= 12) {
            // A closed box two pixels high inside, lying or standing.
            const int len = std::uniform_int_distribution<int>(8, static_cast<int>(std::min(40.0, 2 * room - 4)))(rng);
            const bool lying = (strips % 2) == 0;
            const int id = next_region++;
            for (int i = -1; i <= len; ++i)
                for (int j = -1; j <= 2; ++j) {
                    const int x = lying ? cx - len / 2 + i : cx - 1 + j;
                    const int y = lying ? cy - 1 + j : cy - len / 2 + i;
                    const bool edge = i == -1 || i == len || j == -1 || j == 2;
                    page.picture.WritePixel(x, y, edge ? kInk : kPaper);
                    page.truth[static_cast<std::size_t>(y) * w + x] = edge ? -1 : id;
                }
            ++strips;
            continue;
        }
        if (decoys < o.decoys && room >= 6) {
            // An open stroke whose ends lie far from any other ink.
            const double len = std::min(2 * room - 4, 60.0);
            const double ang = unit(rng) * 3.14159265358979;
            const int t = std::uniform_int_distribution<int>(1, 3)(rng);
            const Segment seg{static_cast<int>(std::lround(cx - std::cos(ang) * len / 2)), static_cast<int>(std::lround(cy - std::sin(ang) * len / 2)),
                              static_cast<int>(std::lround(cx + std::cos(ang) * len / 2)), static_cast<int>(std::lround(cy + std::sin(ang) * len / 2))};
            const int reach = static_cast<int>(len / 2) + t + 2;
            for (int y = cy - reach; y <= cy + reach; ++y)
                for (int x = cx - reach; x <= cx + reach; ++x) {
                    const double ex = seg.x1 - seg.x0, ey = seg.y1 - seg.y0;
                    const double u = std::clamp(((x - seg.x0) * ex + (y - seg.y0) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
                    const double d = std::hypot(x - (seg.x0 + u * ex), y - (seg.y0 + u * ey));
                    if (d <= t / 2.0 + 0.3) {
                        page.picture.WritePixel(x, y, kInk);
                        page.truth[static_cast<std::size_t>(y) * w + x] = -1;
                    }
                }
            page.decoys.push_back(seg);
            ++decoys;
            continue;
        }
        if (necks < o.necks && room >= 8) {
            // A closed box 11 rows high across the cell, its ends 1..max_gap pixels from the
            // cell's walls: the two halves of the cell meet only through those passages.
            constexpr int kHalf = 5;
            const auto wall = [&](int y, int step) {
                int x = cx;
                while (x > 0 && x < w - 1 && !ink_at(x, y)) x += step;
                return x;
            };
            int left = -1, right = w;  // the nearest wall pixel on each side over the box's rows
            for (int y = cy - kHalf - 1; y <= cy + kHalf + 1; ++y) {
                left = std::max(left, wall(y, -1));
                right = std::min(right, wall(y, 1));
            }
            const int dl = std::uniform_int_distribution<int>(1, o.max_gap)(rng);
            const int dr = std::uniform_int_distribution<int>(1, o.max_gap)(rng);
            const int x0 = left + 1 + dl, x1 = right - 1 - dr;
            if (left <= 0 || right >= w - 1 || x1 - x0 < 12) continue;
            const int id = next_region++;
            for (int y = cy - kHalf; y <= cy + kHalf; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const bool edge = y == cy - kHalf || y == cy + kHalf || x == x0 || x == x1;
                    page.picture.WritePixel(x, y, edge ? kInk : kPaper);
                    page.truth[static_cast<std::size_t>(y) * w + x] = edge ? -1 : id;
                }
            page.necks.push_back({(left + x0) / 2, cy});
            page.necks.push_back({(x1 + right) / 2, cy});
            ++necks;
            continue;
        }
    }

    // Gaps: a cut across one stroke, kept only when it really joins the two regions.
    std::shuffle(candidates.begin(), candidates.end(), rng);
    std::set<std::pair<int, int>> pairs;
    const int spacing = 2 * o.max_gap + 40;
    for (const Candidate& c : candidates) {
        if (static_cast<int>(page.gaps.size()) >= o.gaps) break;
        if (c.x < spacing || c.y < spacing || c.x >= w - spacing || c.y >= h - spacing) continue;
        const auto key = std::make_pair(std::min(c.a, c.b), std::max(c.a, c.b));
        if (pairs.count(key)) continue;
        bool crowded = false;
        for (const Gap& g : page.gaps)
            if (std::abs(g.x - c.x) < spacing && std::abs(g.y - c.y) < spacing) crowded = true;
        for (const Point& n : page.necks)
            if (std::abs(n.x - c.x) < spacing && std::abs(n.y - c.y) < spacing) crowded = true;
        if (crowded) continue;
        const int nominal = 1 + static_cast<int>(page.gaps.size()) % o.max_gap;
        const auto& A = v.sites[static_cast<std::size_t>(c.a)];
        const auto& B = v.sites[static_cast<std::size_t>(c.b)];
        const double len = std::hypot(B.x - A.x, B.y - A.y);
        const double ux = -(B.y - A.y) / len, uy = (B.x - A.x) / len;  // along the stroke
        const int reach = nominal + 16;
        std::vector<std::pair<std::size_t, int>> cut;
        for (int y = c.y - reach; y <= c.y + reach; ++y)
            for (int x = c.x - reach; x <= c.x + reach; ++x) {
                if (!ink_at(x, y)) continue;
                const double along = (x - c.x) * ux + (y - c.y) * uy;
                if (std::fabs(along) >= nominal / 2.0) continue;
                const auto n = v.At(x, y);
                const bool ours = (n.a == c.a && n.b == c.b) || (n.a == c.b && n.b == c.a);
                // Ink of another stroke stays, so that the cut opens a to b and nothing else.
                if (!ours || n.depth >= 1.0 || n.second_depth < 1.0) continue;
                cut.push_back({static_cast<std::size_t>(y) * w + x, n.a});
            }
        for (const auto& [i, region] : cut) {
            page.picture.Row(static_cast<int>(i / w))[i % w] = kPaper;
            page.truth[i] = region;
        }
        // Does paper now join a to b inside the window? From a's own pixels, through any paper,
        // to b's own pixels: cut pixels may lie in a pocket that joins nothing.
        std::vector<std::size_t> queue;
        std::vector<char> seen(static_cast<std::size_t>(2 * reach + 1) * (2 * reach + 1), 0);
        std::set<std::size_t> cut_set;
        for (const auto& [i, region] : cut) cut_set.insert(i);
        auto local = [&](int x, int y) { return static_cast<std::size_t>(y - c.y + reach) * (2 * reach + 1) + (x - c.x + reach); };
        for (int y = c.y - reach; y <= c.y + reach; ++y)
            for (int x = c.x - reach; x <= c.x + reach; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                if (page.truth[i] == c.a && !cut_set.count(i)) {
                    queue.push_back(i);
                    seen[local(x, y)] = 1;
                }
            }
        bool joined = false;
        for (std::size_t head = 0; head < queue.size() && !joined; ++head) {
            const int x = static_cast<int>(queue[head] % w), y = static_cast<int>(queue[head] / w);
            const int nx[4] = {x + 1, x - 1, x, x}, ny[4] = {y, y, y + 1, y - 1};
            for (int k = 0; k < 4; ++k) {
                if (std::abs(nx[k] - c.x) > reach || std::abs(ny[k] - c.y) > reach) continue;
                const std::size_t j = static_cast<std::size_t>(ny[k]) * w + nx[k];
                if (page.truth[j] < 0 || seen[local(nx[k], ny[k])]) continue;
                if (page.truth[j] == c.b && !cut_set.count(j)) joined = true;
                seen[local(nx[k], ny[k])] = 1;
                queue.push_back(j);
            }
        }
        if (!joined) {
            for (const auto& [i, region] : cut) {
                page.picture.Row(static_cast<int>(i / w))[i % w] = kInk;
                page.truth[i] = -1;
            }
            continue;
        }
        // The width as Flatten sees it: the nearest ink on either side of the cut.
        std::vector<std::pair<int, int>> minus, plus;
        for (int y = c.y - reach; y <= c.y + reach; ++y)
            for (int x = c.x - reach; x <= c.x + reach; ++x) {
                if (!ink_at(x, y)) continue;
                const double along = (x - c.x) * ux + (y - c.y) * uy;
                const double across = (x - c.x) * -uy + (y - c.y) * ux;
                if (std::fabs(across) > 8 || std::fabs(along) > nominal / 2.0 + 3) continue;
                (along < 0 ? minus : plus).push_back({x, y});
            }
        double best = 1e300;
        for (auto [x0, y0] : minus)
            for (auto [x1, y1] : plus) best = std::min(best, std::hypot(x1 - x0, y1 - y0));
        for (const auto& [i, region] : cut) page.passage[i] = 1;
        pairs.insert(key);
        page.gaps.push_back({c.x, c.y, c.a, c.b, nominal, best > 1e299 ? nominal : static_cast<int>(std::lround(best)) - 1, c.junction});
    }
    page.regions = next_region;
}

// What Flatten made of a page, against the answer.
struct Score {
    std::uint64_t line_changed = 0;
    int gaps_judged = 0;       // gaps no wider than the gap width
    int leaks = 0;             // of those, both sides in one colour
    int big_regions = 0;       // regions of at least 16 pixels
    int kept = 0;              // of those, one colour of their own over >= 99 % of their pixels
    int decoy_closures = 0;
    int neck_closures = 0;     // closures at a narrow passage where no line ends
    int gaps_found_once = 0;   // judged gaps with exactly one closure near
    int closures = 0;
    int stray_closures = 0;    // closures near no gap
};

inline Score Judge(const Page& page, const TBitmap32& before, const TBitmap32& after, int gap, const std::vector<Closure>& closures) {
    Score s;
    const int w = after.Width(), h = after.Height();
    std::vector<std::map<std::uint32_t, std::uint64_t>> colours(static_cast<std::size_t>(page.regions));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const int t = page.truth[i];
            const TColor32 p = after.ReadPixel(x, y);
            if (t < 0) {
                if (p != before.ReadPixel(x, y)) ++s.line_changed;
            } else if (!page.passage[i]) {
                ++colours[static_cast<std::size_t>(t)][p.value];
            }
        }
    std::vector<std::uint32_t> major(colours.size(), 0);
    std::vector<double> share(colours.size(), 0);
    std::vector<std::uint64_t> size(colours.size(), 0);
    for (std::size_t r = 0; r < colours.size(); ++r) {
        std::uint64_t best = 0;
        for (auto [c, n] : colours[r]) {
            size[r] += n;
            if (n > best) { best = n; major[r] = c; }
        }
        share[r] = size[r] ? static_cast<double>(best) / size[r] : 0;
    }
    std::map<std::uint32_t, int> owners;
    for (std::size_t r = 0; r < colours.size(); ++r)
        if (size[r] >= 16) ++owners[major[r]];
    for (std::size_t r = 0; r < colours.size(); ++r) {
        if (size[r] < 16) continue;
        ++s.big_regions;
        if (share[r] >= 0.99 && owners[major[r]] == 1) ++s.kept;
    }
    auto near = [](const Closure& c, int x, int y, double reach) {
        const double mx = (c.x0 + c.x1) / 2.0, my = (c.y0 + c.y1) / 2.0;
        return std::hypot(mx - x, my - y) <= reach;
    };
    const double reach = gap / 2.0 + 10;
    for (const Gap& g : page.gaps) {
        if (g.width > gap) continue;
        ++s.gaps_judged;
        if (major[static_cast<std::size_t>(g.a)] == major[static_cast<std::size_t>(g.b)]) ++s.leaks;
        int n = 0;
        for (const Closure& c : closures) n += near(c, g.x, g.y, reach);
        if (n == 1) ++s.gaps_found_once;
    }
    s.closures = static_cast<int>(closures.size());
    for (const Closure& c : closures) {
        bool at_gap = false;
        for (const Gap& g : page.gaps) at_gap = at_gap || near(c, g.x, g.y, reach);
        if (!at_gap) ++s.stray_closures;
        for (const Point& n : page.necks)
            if (near(c, n.x, n.y, gap / 2.0 + 6)) {
                ++s.neck_closures;
                break;
            }
        for (const Segment& d : page.decoys) {
            const double len = std::hypot(d.x1 - d.x0, d.y1 - d.y0);
            if (near(c, (d.x0 + d.x1) / 2, (d.y0 + d.y1) / 2, len / 2 + gap + 4)) {
                ++s.decoy_closures;
                break;
            }
        }
    }
    return s;
}

}  // namespace orbasel::flatten_page
