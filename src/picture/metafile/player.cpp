/*
 * Plays metafile drawing calls onto a QImage through one QPainter, imitating the pixel rules of
 * the Windows display. Coordinates arrive in logical units and are turned into output pixels by
 * Map, which combines the world and page mapping with the device-to-output transform and snaps to
 * whole pixels. Shapes become QPainterPaths and end in DrawClosed or DrawOpen, which paint them at
 * once or, between BeginPath and the end of the path, collect them in path_ for a later fill,
 * stroke or clip. Pens, brushes, mapping, clip and position live in state_, which SaveDC and
 * RestoreDC stack. ApplyClip copies the clip, background and raster mode to the painter and has to
 * run before painting, because the painter keeps its settings from the previous call.
 */
#include "picture/metafile/player.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orbasel::metafile {

namespace {

// Strokes run through pixel centres. Qt's one-pixel lines take the pixels whose centres lie in
// (start, end]; just short of the centre they take [start, end), which is the display's rule.
constexpr double kPixelCentre = 0.49;

// NaN and infinity become 0 and the rest is cut to the limit, so the later casts to int stay in
// range.
double Clamp(double v, double limit) {
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -limit, limit);
}

// No points give an empty path, and a single point gives a bare move with no line.
QPainterPath PolyPath(const std::vector<QPointF>& points, bool close) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    if (close) path.closeSubpath();
    return path;
}

// Maps the Windows binary raster operations, numbered 1 to 16, to Qt modes. Number 13, the plain
// copy, has no case of its own and lands in the default together with numbers out of range.
QPainter::CompositionMode Rop2Mode(int rop) {
    switch (rop) {
        case 1: return QPainter::RasterOp_ClearDestination;
        case 2: return QPainter::RasterOp_NotSourceAndNotDestination;
        case 3: return QPainter::RasterOp_NotSourceAndDestination;
        case 4: return QPainter::RasterOp_NotSource;
        case 5: return QPainter::RasterOp_SourceAndNotDestination;
        case 6: return QPainter::RasterOp_NotDestination;
        case 7: return QPainter::RasterOp_SourceXorDestination;
        case 8: return QPainter::RasterOp_NotSourceOrNotDestination;
        case 9: return QPainter::RasterOp_SourceAndDestination;
        case 10: return QPainter::RasterOp_NotSourceXorDestination;
        case 11: return QPainter::CompositionMode_Destination;
        case 12: return QPainter::RasterOp_NotSourceOrDestination;
        case 14: return QPainter::RasterOp_SourceOrNotDestination;
        case 15: return QPainter::RasterOp_SourceOrDestination;
        case 16: return QPainter::RasterOp_SetDestination;
        default: return QPainter::CompositionMode_SourceOver;
    }
}

}  // namespace

// The painter stays open on the image from here to the destructor. Antialiasing and smooth scaling
// are off so that edges fall on whole pixels, as the display draws them.
Player::Player(QImage& target, const QTransform& device_to_output, bool draw_text)
    : target_(target), device_to_output_(device_to_output), draw_text_(draw_text) {
    painter_.begin(&target_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Coordinates are cut at this bound: far outside the image, so visible geometry is untouched,
    // yet well within int. An 800 by 600 target gives 4 * 800 + 65536 = 68736.
    limit_ = 4.0 * std::max(target.width(), target.height()) + 65536.0;
}

Player::~Player() { painter_.end(); }

// A zero, negative or non-finite value leaves the earlier one in place, axis by axis, since Page
// and SetMapMode build their scales on these numbers. SetMapMode copies the result into the
// extents, so a later change does not reach extents already stored.
void Player::SetDeviceResolution(double px_per_mm_x, double px_per_mm_y) {
    if (std::isfinite(px_per_mm_x) && px_per_mm_x > 0) px_per_mm_x_ = px_per_mm_x;
    if (std::isfinite(px_per_mm_y) && px_per_mm_y > 0) px_per_mm_y_ = px_per_mm_y;
}

void Player::SetDeviceSize(double mm_x, double mm_y) {
    if (std::isfinite(mm_x) && mm_x > 0) device_mm_x_ = mm_x;
    if (std::isfinite(mm_y) && mm_y > 0) device_mm_y_ = mm_y;
}

// As the display does it: a fixed mode brings its own extents, isotropic starts from the metric
// ones, anisotropic keeps whatever the previous mode left; extents change only in the last two.
void Player::SetMapMode(int mode) {
    if (mode < 1 || mode > 8) return;
    // Choosing mode 7 or 8 again must not reset the extents that were set since it was first
    // chosen.
    if (mode == state_.map_mode && mode >= 7) return;
    state_.map_mode = mode;
    const double res_x = px_per_mm_x_ * device_mm_x_, res_y = px_per_mm_y_ * device_mm_y_;
    // Describes the device in both units: the window extent is its size in logical units, the
    // viewport extent its size in pixels. A device 320 mm wide at 10 units per mm gets a window
    // extent of 3200. The negative height makes logical y grow upwards.
    const auto metric = [&](double units_per_mm) {
        state_.window_ext = {device_mm_x_ * units_per_mm, device_mm_y_ * units_per_mm};
        state_.viewport_ext = {res_x, -res_y};
    };
    switch (mode) {
        case 1: state_.window_ext = state_.viewport_ext = {1, 1}; break;
        case 2:
        // Mode 7 starts with tenths of a millimetre, like mode 2, but unlike mode 2 its extents
        // may then be changed.
        case 7: metric(10); break;
        case 3: metric(100); break;
        // Modes 4, 5 and 6 count in inches: 100, 1000 and 1440 units to the inch, divided by 25.4
        // to get units per millimetre.
        case 4: metric(100 / 25.4); break;
        case 5: metric(1000 / 25.4); break;
        case 6: metric(1440 / 25.4); break;
        default: break;
    }
}
void Player::SetWindowOrg(double x, double y) { state_.window_org = {x, y}; }
void Player::SetViewportOrg(double x, double y) { state_.viewport_org = {x, y}; }
// Zero is refused because Page divides by the window extent.
void Player::SetWindowExt(double x, double y) {
    if (state_.map_mode >= 7 && x != 0 && y != 0) state_.window_ext = {x, y};
}
// A zero viewport extent would make the scale zero and squash the picture, so it is refused as
// well.
void Player::SetViewportExt(double x, double y) {
    if (state_.map_mode >= 7 && x != 0 && y != 0) state_.viewport_ext = {x, y};
}

// A singular matrix is ignored and the old one stays, which keeps the world part of the mapping
// invertible; Arc relies on an inverse to find its new position.
void Player::SetWorldTransform(const QTransform& t) {
    if (t.isInvertible()) state_.world = t;
}

// Qt multiplies row vectors, so the left factor acts first: mode 2 applies t before the current
// transform, mode 3 after it. Mode 1 resets to identity without looking at t, and mode 4 replaces.
// A singular result is dropped.
void Player::ModifyWorldTransform(const QTransform& t, int mode) {
    QTransform result = state_.world;
    switch (mode) {
        case 1: result = QTransform(); break;
        case 2: result = t * state_.world; break;
        case 3: result = state_.world * t; break;
        case 4: result = t; break;
        default: return;
    }
    if (result.isInvertible()) state_.world = result;
}

// Builds the logical-to-device step from the map mode. The fixed modes take their scale straight
// from the resolution: at 4 pixels per mm, mode 2 gives 0.4 pixels per unit, so 100 units cover 40
// pixels.
QTransform Player::Page() const {
    const State& s = state_;
    double sx = 1, sy = 1;
    switch (s.map_mode) {
        case 2: sx = px_per_mm_x_ / 10, sy = -px_per_mm_y_ / 10; break;
        case 3: sx = px_per_mm_x_ / 100, sy = -px_per_mm_y_ / 100; break;
        // One unit is a hundredth of an inch, which is 0.254 mm.
        case 4: sx = px_per_mm_x_ * 0.254, sy = -px_per_mm_y_ * 0.254; break;
        case 5: sx = px_per_mm_x_ * 0.0254, sy = -px_per_mm_y_ * 0.0254; break;
        case 6: sx = px_per_mm_x_ * 25.4 / 1440, sy = -px_per_mm_y_ * 25.4 / 1440; break;
        case 7:
        case 8:
            sx = s.viewport_ext.width() / s.window_ext.width();
            sy = s.viewport_ext.height() / s.window_ext.height();
            if (s.map_mode == 7) {
                // Isotropic mode uses the smaller scale on both axes, each keeping its own sign,
                // so shapes keep their proportions and still fit: scales of 2 and -3 become 2 and
                // -2.
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default: break;
    }
    // A scale that is zero or not finite would collapse the picture, so both axes fall back to 1
    // together.
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) sx = sy = 1;
    // The offset puts the window origin exactly on the viewport origin. With window origin 100,
    // viewport origin 10 and scale 0.5 it is 10 - 50 = -40, and logical 100 lands on 50 - 40 = 10.
    return QTransform(sx, 0, 0, sy, s.viewport_org.x() - s.window_org.x() * sx,
                      s.viewport_org.y() - s.window_org.y() * sy);
}

// Rounds halves upwards on both sides of zero, so 2.5 gives 3 and -2.5 gives -2. The same logical
// point therefore lands on the same pixel in neighbouring shapes, and later casts to int lose
// nothing.
QPointF Player::Map(QPointF p) const {
    const QPointF q = Full().map(p);
    return {std::floor(Clamp(q.x(), limit_) + 0.5), std::floor(Clamp(q.y(), limit_) + 0.5)};
}

// The square root of the area factor serves as one scale for both axes: a mapping that stretches
// by 2 and by 8 gives 4. Pen widths, corner radii and frame thickness use it.
double Player::DeviceScale() const {
    const QTransform t = Full();
    const double s = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
    return std::isfinite(s) ? s : 1.0;
}

// Returns 0 for a one-pixel line, which Qt draws as such under any transform. Cosmetic pens of
// width 1 or less take that way whatever the scale, and so do scaled widths below 1.5: width 3 at
// scale 0.4 is 1.2 and becomes a one-pixel line.
double Player::PenWidth() const {
    const LogPen& pen = state_.pen;
    const bool geometric = (pen.style & 0xF0000) == 0x10000 || pen.width > 1;
    if (!geometric || pen.width <= 0) return 0;
    const double w = pen.width * DeviceScale();
    if (!std::isfinite(w) || w < 1.5) return 0;
    return std::min(w, limit_);
}

QPen Player::MakePen() const {
    const LogPen& p = state_.pen;
    if (p.null()) return QPen(Qt::NoPen);
    QPen pen{QColor(p.colour)};
    const double width = PenWidth();
    pen.setWidthF(width);
    // The low four bits of the style hold the dash pattern; values without a case are drawn solid.
    switch (p.style & 0xF) {
        case 1: pen.setStyle(Qt::DashLine); break;
        case 2:
        case 8: pen.setStyle(Qt::DotLine); break;
        case 3: pen.setStyle(Qt::DashDotLine); break;
        case 4: pen.setStyle(Qt::DashDotDotLine); break;
        default: pen.setStyle(Qt::SolidLine); break;
    }
    // Comparing with zero is exact here, because PenWidth returns a literal 0 for one-pixel lines.
    if (width == 0) {
        pen.setCapStyle(Qt::FlatCap);  // a one-pixel line leaves out its last pixel
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        // Cap and join sit in their own bit groups of the style, and zero in either means round.
        const std::uint32_t cap = p.style & 0xF00, join = p.style & 0xF000;
        pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
        pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
    }
    return pen;
}

// Style 2 is a hatch and style 3 a pattern; other styles that are not null become a solid colour.
// A hatch number of 6 or more has no entry in the table and is filled solid.
QBrush Player::MakeBrush(const LogBrush& b) const {
    if (b.null()) return QBrush(Qt::NoBrush);
    if (b.style == 2) {
        static constexpr Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                    Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(QColor(b.colour), b.hatch < 6 ? kHatch[b.hatch] : Qt::SolidPattern);
    }
    if (b.style == 3) return QBrush(b.pattern);
    return QBrush(QColor(b.colour));
}

// Brings the painter in line with state_. It sets the composition mode from the pen's raster
// operation, so methods that need another mode must set theirs after this call, not before.
void Player::ApplyClip() {
    // An empty region still counts as a clip; an unset one means no clipping at all.
    if (state_.clip)
        painter_.setClipRegion(*state_.clip);
    else
        painter_.setClipping(false);
    painter_.setBackgroundMode(state_.bk_opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(QColor(state_.bk_colour));
    painter_.setCompositionMode(Rop2Mode(state_.rop2));
}

// Beyond 4096 saved states the call does nothing, which bounds the memory a long run of saves can
// take.
void Player::SaveDC() {
    if (saved_.size() < 4096) saved_.push_back(state_);
}

// A negative number counts back from the newest save, a positive one names a level counted from 1.
// With three saves, -1 restores the third and keeps two, while 1 restores the first and keeps
// none. Zero or a level that does not exist changes nothing. The path being built lies outside
// state_ and is not affected.
void Player::RestoreDC(int relative) {
    std::size_t keep;
    if (relative < 0) {
        // Widened before negating, because the lowest int has no positive counterpart.
        const std::size_t back = static_cast<std::size_t>(-static_cast<std::int64_t>(relative));
        if (back > saved_.size()) return;
        keep = saved_.size() - back;
    } else {
        if (relative == 0 || static_cast<std::size_t>(relative) > saved_.size()) return;
        keep = static_cast<std::size_t>(relative) - 1;
    }
    state_ = saved_[keep];
    // Drops the restored state together with the ones saved after it, so a level can be restored
    // once.
    saved_.resize(keep);
}

// With connect, a straight line joins the end of the collected path to the start of p; otherwise p
// begins a figure of its own.
void Player::AddToPath(const QPainterPath& p, bool connect) {
    if (connect && !path_.isEmpty())
        path_.connectPath(p);
    else
        path_.addPath(p);
}

// Fills first and strokes second, so the outline lies on top of the fill. exact_rect is the full
// pixel box of an upright rectangle; its outline is one pixel smaller, so filling the outline
// instead would miss the last row and column.
void Player::DrawClosed(const QPainterPath& outline, std::optional<QRect> exact_rect) {
    if (in_path_) {
        AddToPath(outline, false);
        return;
    }
    ApplyClip();
    if (!state_.brush.null()) {
        const QBrush brush = MakeBrush(state_.brush);
        if (exact_rect) {
            painter_.fillRect(*exact_rect, brush);
        } else {
            QPainterPath fill = outline;
            fill.setFillRule(state_.winding ? Qt::WindingFill : Qt::OddEvenFill);
            painter_.fillPath(fill, brush);
        }
    }
    if (!state_.pen.null()) painter_.strokePath(outline.translated(kPixelCentre, kPixelCentre), MakePen());
}

// The path check comes before the pen check, since geometry must be collected even while the null
// pen is selected.
void Player::DrawOpen(const QPainterPath& line) {
    if (in_path_) {
        AddToPath(line, true);
        return;
    }
    if (state_.pen.null()) return;
    ApplyClip();
    painter_.strokePath(line.translated(kPixelCentre, kPixelCentre), MakePen());
}

// The position is kept in logical units and mapped when used, so a mapping changed in between also
// moves the starting point of the next line.
void Player::MoveTo(QPointF p) {
    state_.position = p;
    if (in_path_) path_.moveTo(Map(p));
}

void Player::LineTo(QPointF p) {
    const QPointF from = Map(state_.position), to = Map(p);
    state_.position = p;
    if (in_path_) {
        // Moves only when the path is not already at the starting point. An extra move would split
        // a run of lines into separate figures and spoil closing and joins.
        if (path_.elementCount() == 0 || path_.currentPosition() != from) path_.moveTo(from);
        path_.lineTo(to);
        return;
    }
    QPainterPath line(from);
    line.lineTo(to);
    DrawOpen(line);
}

// Neither reads nor changes the current position.
void Player::Polyline(const std::vector<QPointF>& points) {
    if (points.size() < 2) return;
    std::vector<QPointF> mapped;
    mapped.reserve(points.size());
    for (const QPointF& p : points) mapped.push_back(Map(p));
    const QPainterPath line = PolyPath(mapped, false);
    // Added directly, because DrawOpen would join the line to the figure before it.
    if (in_path_)
        path_.addPath(line);
    else
        DrawOpen(line);
}

// Draws from the current position through the points and leaves the position at the last one, so a
// following LineTo continues from there.
void Player::PolylineTo(const std::vector<QPointF>& points) {
    if (points.empty()) return;
    std::vector<QPointF> mapped{Map(state_.position)};
    for (const QPointF& p : points) mapped.push_back(Map(p));
    state_.position = points.back();
    const QPainterPath line = PolyPath(mapped, false);
    if (in_path_) {
        if (path_.elementCount() == 0 || path_.currentPosition() != mapped.front()) path_.moveTo(mapped.front());
        for (std::size_t i = 1; i < mapped.size(); ++i) path_.lineTo(mapped[i]);
        return;
    }
    DrawOpen(line);
}

// The first point starts the curve and each further three add one segment. Leftover points are
// ignored: of six points, the last two are not used.
void Player::PolyBezier(const std::vector<QPointF>& points) {
    if (points.size() < 4) return;
    QPainterPath curve(Map(points[0]));
    for (std::size_t i = 1; i + 2 < points.size(); i += 3) curve.cubicTo(Map(points[i]), Map(points[i + 1]), Map(points[i + 2]));
    if (in_path_)
        path_.addPath(curve);
    else
        DrawOpen(curve);
}

void Player::PolyBezierTo(const std::vector<QPointF>& points) {
    if (points.size() < 3) return;
    const QPointF from = Map(state_.position);
    QPainterPath curve(from);
    std::size_t i = 0;
    for (; i + 2 < points.size(); i += 3) curve.cubicTo(Map(points[i]), Map(points[i + 1]), Map(points[i + 2]));
    // The position becomes the last point actually used. With seven points the loop stops at i =
    // 6, so it is points[5], and the seventh is ignored.
    state_.position = points[i - 1];
    if (in_path_) {
        if (path_.elementCount() == 0 || path_.currentPosition() != from) path_.moveTo(from);
        path_.connectPath(curve);
        return;
    }
    DrawOpen(curve);
}

void Player::Polygon(const std::vector<QPointF>& points) {
    if (points.size() < 2) return;
    std::vector<QPointF> mapped;
    mapped.reserve(points.size());
    for (const QPointF& p : points) mapped.push_back(Map(p));
    DrawClosed(PolyPath(mapped, true));
}

// The polygons go into one path so that the fill rule sees them together: a square inside another
// leaves a hole under the odd-even rule, which separate fills would paint over.
void Player::PolyPolygon(const std::vector<std::vector<QPointF>>& polygons) {
    QPainterPath all;
    for (const auto& points : polygons) {
        std::vector<QPointF> mapped;
        mapped.reserve(points.size());
        for (const QPointF& p : points) mapped.push_back(Map(p));
        all.addPath(PolyPath(mapped, true));
    }
    DrawClosed(all);
}

void Player::PolyPolyline(const std::vector<std::vector<QPointF>>& lines) {
    for (const auto& line : lines) Polyline(line);
}

// Maps two opposite corners and sorts them, so flipped boxes work too. Corners at (10, 20) and
// (15, 24) give a device box of 5 by 4 pixels and an outline from (10, 20) to (14, 23). Both
// results are upright, so rotation is lost here.
QPainterPath Player::BoxGeometry(QRectF box, QRect& device_box) const {
    const QPointF a = Map(box.topLeft()), b = Map(box.bottomRight());
    const int l = static_cast<int>(std::min(a.x(), b.x())), r = static_cast<int>(std::max(a.x(), b.x()));
    const int t = static_cast<int>(std::min(a.y(), b.y())), bottom = static_cast<int>(std::max(a.y(), b.y()));
    device_box = QRect(l, t, r - l, bottom - t);
    QPainterPath path;
    // The right and bottom edges are left out: the outline runs through the last pixels inside.
    path.addRect(QRectF(l, t, std::max(0, r - l - 1), std::max(0, bottom - t - 1)));
    return path;
}

void Player::Rectangle(QRectF box) {
    const QTransform t = Full();
    // A rotated or sheared box is no longer upright on the output, so its four corners are drawn
    // as a polygon.
    if (t.m12() != 0 || t.m21() != 0) {
        Polygon({box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()});
        return;
    }
    QRect device;
    const QPainterPath outline = BoxGeometry(box, device);
    if (device.width() <= 0 || device.height() <= 0) return;
    DrawClosed(outline, in_path_ ? std::nullopt : std::optional<QRect>(device));
}

// The corner size is the full width and height of the corner ellipse, hence the halving. Radii
// stop at half the box: a corner of 20 at scale 1 gives radius 10, but 6 in a box 12 pixels wide.
void Player::RoundRect(QRectF box, QSizeF corner) {
    QRect device;
    BoxGeometry(box, device);
    if (device.width() <= 0 || device.height() <= 0) return;
    const double s = DeviceScale();
    const double rx = std::min(std::abs(corner.width()) * s / 2, device.width() / 2.0);
    const double ry = std::min(std::abs(corner.height()) * s / 2, device.height() / 2.0);
    QPainterPath path;
    path.addRoundedRect(QRectF(device.left(), device.top(), device.width() - 1, device.height() - 1), rx, ry);
    DrawClosed(path);
}

void Player::Ellipse(QRectF box) {
    QRect device;
    BoxGeometry(box, device);
    if (device.width() <= 0 || device.height() <= 0) return;
    QPainterPath path;
    // One pixel less each way, so that the outline runs through the last pixels inside the box.
    path.addEllipse(QRectF(device.left(), device.top(), device.width() - 1, device.height() - 1));
    DrawClosed(path);
}

QPainterPath Player::ArcPath(QRectF box, QPointF start, QPointF end, ArcKind kind, QPointF* end_point) const {
    QRect device;
    BoxGeometry(box, device);
    const QRectF r(device.left(), device.top(), std::max(0, device.width() - 1), std::max(0, device.height() - 1));
    const QPointF c = r.center(), s = Map(start), e = Map(end);
    // Output y grows downwards while Qt's angles run counter-clockwise, so y is negated: a point
    // straight above the centre gives 90 degrees.
    const double a0 = std::atan2(-(s.y() - c.y()), s.x() - c.x()) * 180 / std::numbers::pi;
    const double a1 = std::atan2(-(e.y() - c.y()), e.x() - c.x()) * 180 / std::numbers::pi;
    const QTransform t = Full();
    bool clockwise = state_.clockwise;
    if (t.m11() * t.m22() - t.m12() * t.m21() < 0) clockwise = !clockwise;  // a flipped axis mirrors the sense
    // The sweep is brought to the sign of the drawing direction. From 170 to -170 degrees the
    // difference is -340, which becomes 20 counter-clockwise and stays -340 clockwise. Equal
    // angles give a full turn rather than nothing.
    double sweep = a1 - a0;
    if (clockwise) {
        while (sweep >= 0) sweep -= 360;
    } else {
        while (sweep <= 0) sweep += 360;
    }
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        path.moveTo(c);
        path.arcTo(r, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, a0);
        path.arcTo(r, a0, sweep);
        if (kind == ArcKind::Chord) path.closeSubpath();
    }
    if (end_point) *end_point = path.currentPosition();
    return path;
}

void Player::Arc(QRectF box, QPointF start, QPointF end, ArcKind kind) {
    QPointF arc_end;
    QPainterPath path = ArcPath(box, start, end, kind, &arc_end);
    if (kind == ArcKind::Chord || kind == ArcKind::Pie) {
        DrawClosed(path);
        return;
    }
    // Starts with a line from the current position to the beginning of the arc.
    if (kind == ArcKind::ArcTo) {
        QPainterPath with_line(Map(state_.position));
        with_line.connectPath(path);
        path = with_line;
        // The arc's end is in output pixels, while the position is logical, so it goes back
        // through the inverse.
        const QTransform inverse = Full().inverted();
        state_.position = inverse.map(arc_end);
    }
    DrawOpen(path);
}

// Built in logical space and mapped as a whole, so a rotated or sheared mapping bends the circle
// correctly. The arc is joined to the current position by a line, and its points are not snapped
// to pixels. The sweep is held to ten turns either way.
void Player::AngleArc(QPointF centre, double radius, double start_deg, double sweep_deg) {
    if (!std::isfinite(radius) || !std::isfinite(start_deg) || !std::isfinite(sweep_deg)) return;
    sweep_deg = std::clamp(sweep_deg, -3600.0, 3600.0);
    QPainterPath logical(state_.position);
    logical.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start_deg, sweep_deg);
    state_.position = logical.currentPosition();
    const QPainterPath mapped = Full().map(logical);
    DrawOpen(mapped);
}

void Player::SetPixel(QPointF p, QRgb c) {
    if (in_path_) return;
    const QPointF q = Map(p);
    ApplyClip();
    // Set after ApplyClip to override the pen's raster operation, which has no say in single
    // pixels.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillRect(QRect(static_cast<int>(q.x()), static_cast<int>(q.y()), 1, 1), QColor(c));
}

// Starts with an empty path, dropping whatever an earlier one left unused.
void Player::BeginPath() {
    in_path_ = true;
    path_ = QPainterPath();
}

void Player::AbortPath() {
    in_path_ = false;
    path_ = QPainterPath();
}

void Player::CloseFigure() {
    if (in_path_) path_.closeSubpath();
}

// Fill, stroke and clip calls work on a finished path and do nothing while one is still being
// collected; DrawClosed would then add path_ to itself. Afterwards the path is used up.
void Player::FillPath() {
    if (in_path_) return;
    const LogPen pen = state_.pen;
    // Style 5 is the null pen: it keeps DrawClosed from stroking the outline. The real pen is put
    // back right after.
    state_.pen.style = 5;
    DrawClosed(path_);
    state_.pen = pen;
    path_ = QPainterPath();
}

void Player::StrokePath() {
    if (in_path_) return;
    DrawOpen(path_);
    path_ = QPainterPath();
}

void Player::StrokeAndFillPath() {
    if (in_path_) return;
    DrawClosed(path_);
    path_ = QPainterPath();
}

namespace {

// Without a current clip the whole image serves as the base, so excluding a box leaves the image
// minus that box. Copy ignores the base.
QRegion Combine(const std::optional<QRegion>& current, const QRegion& whole, const QRegion& region, ClipMode mode) {
    const QRegion base = current ? *current : whole;
    switch (mode) {
        case ClipMode::And: return base.intersected(region);
        case ClipMode::Or: return base.united(region);
        case ClipMode::Xor: return base.xored(region);
        case ClipMode::Diff: return base.subtracted(region);
        case ClipMode::Copy: return region;
    }
    return region;
}

}  // namespace

void Player::SelectClipPath(ClipMode mode) {
    if (in_path_) return;
    QPainterPath fill = path_;
    fill.setFillRule(state_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    QRegion region;
    // Qt gathers subpaths whose bounding boxes overlap into one polygon, so holes are settled by
    // the fill rule inside each region before the regions are joined.
    for (const QPolygonF& polygon : fill.toFillPolygons())
        region = region.xored(QRegion(polygon.toPolygon(), fill.fillRule()));
    state_.clip = Combine(state_.clip, QRegion(target_.rect()), region, mode);
    path_ = QPainterPath();
}

// A box that maps to no pixels leaves an empty clip, not an unset one.
void Player::IntersectClipRect(QRectF box) {
    QRect device;
    BoxGeometry(box, device);
    state_.clip = Combine(state_.clip, QRegion(target_.rect()), QRegion(device), ClipMode::And);
}

void Player::ExcludeClipRect(QRectF box) {
    QRect device;
    BoxGeometry(box, device);
    state_.clip = Combine(state_.clip, QRegion(target_.rect()), QRegion(device), ClipMode::Diff);
}

// No region together with Copy removes the clip; with the other modes it changes nothing.
void Player::SelectClipRegion(const std::optional<QRegion>& region, ClipMode mode) {
    if (!region) {
        if (mode == ClipMode::Copy) state_.clip.reset();
        return;
    }
    state_.clip = Combine(state_.clip, QRegion(target_.rect()), *region, mode);
}

void Player::OffsetClipRegion(QPointF logical_offset) {
    if (!state_.clip) return;
    const QTransform t = Full();
    // Subtracting the mapped origin cancels the translation, leaving the pure offset: at scale 2,
    // an offset of 5 moves the clip by 10 pixels wherever the origin lies.
    const QPointF d = t.map(logical_offset) - t.map(QPointF(0, 0));
    state_.clip->translate(static_cast<int>(std::lround(Clamp(d.x(), limit_))),
                           static_cast<int>(std::lround(Clamp(d.y(), limit_))));
}

QRegion Player::LogicalRegionToOutput(const std::vector<QRectF>& rects) const {
    QRegion region;
    for (const QRectF& r : rects) {
        QRect device;
        BoxGeometry(r, device);
        region = region.united(device);
    }
    return region;
}

// Device coordinates skip the world and page mapping. Edges are rounded rather than sizes, so
// touching rectangles still touch: at scale 1.5, spans 0 to 3 and 3 to 5 both put their common
// edge at 4.5, rounded to 5. Rectangles that shrink to nothing are left out.
QRegion Player::DeviceRegionToOutput(const std::vector<QRect>& rects) const {
    QRegion region;
    for (const QRect& r : rects) {
        const QRectF mapped = device_to_output_.mapRect(QRectF(r.left(), r.top(), r.width(), r.height()));
        const int l = static_cast<int>(std::floor(Clamp(mapped.left(), limit_) + 0.5));
        const int t = static_cast<int>(std::floor(Clamp(mapped.top(), limit_) + 0.5));
        const int rr = static_cast<int>(std::floor(Clamp(mapped.right(), limit_) + 0.5));
        const int b = static_cast<int>(std::floor(Clamp(mapped.bottom(), limit_) + 0.5));
        if (rr > l && b > t) region = region.united(QRect(l, t, rr - l, b - t));
    }
    return region;
}

void Player::FillRegion(const QRegion& region, const LogBrush& brush) {
    if (brush.null()) return;
    ApplyClip();
    const QBrush b = MakeBrush(brush);
    // The rectangles of a QRegion do not overlap, so a raster operation such as xor hits a pixel
    // once.
    for (const QRect& r : region) painter_.fillRect(r, b);
}

void Player::FrameRegion(const QRegion& region, const LogBrush& brush, QSizeF logical_size) {
    if (brush.null()) return;
    ApplyClip();
    const QBrush b = MakeBrush(brush);
    const double s = DeviceScale();
    // The frame is at least one pixel thick, however small the scale.
    const int w = std::clamp(static_cast<int>(std::lround(Clamp(std::abs(logical_size.width()) * s, limit_))), 1, 4096);
    const int h = std::clamp(static_cast<int>(std::lround(Clamp(std::abs(logical_size.height()) * s, limit_))), 1, 4096);
    // Despite its name this is the border. The four shifted copies overlap where a pixel has
    // region on all sides at the frame's distance, and that core is taken away. A 10 by 10 region
    // with thickness 2 loses its middle 6 by 6.
    const QRegion inner = region.subtracted(region.translated(w, 0).intersected(region.translated(-w, 0))
                                                .intersected(region.translated(0, h))
                                                .intersected(region.translated(0, -h)));
    for (const QRect& r : inner) painter_.fillRect(r, b);
}

void Player::InvertRegion(const QRegion& region) {
    ApplyClip();
    // This mode flips what is on the image and ignores the source, so the black below has no
    // effect on the result.
    painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
    for (const QRect& r : region) painter_.fillRect(r, Qt::black);
}

void Player::TextOut(QPointF reference, const QString& text, const std::vector<double>& dx, std::uint32_t options,
                     std::optional<QRectF> rect) {
    if (in_path_) return;
    ApplyClip();
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QTransform t = Full();
    QRect box;
    if (rect) BoxGeometry(*rect, box);
    // Comes before the text checks, because an opaque rectangle is painted even when the string is
    // empty or text drawing is switched off.
    if (rect && (options & kOpaque)) painter_.fillRect(box, QColor(state_.bk_colour));
    if (!draw_text_ || text.isEmpty()) return;
    // Narrows the current clip for this text; the next ApplyClip puts the normal clip back.
    if (rect && (options & kClipped)) painter_.setClipRect(box, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);

    // With this bit set, text starts at the current position and the reference point is ignored.
    const bool update_cp = state_.text_align & 1;
    const QPointF ref = t.map(update_cp ? state_.position : reference);
    if (!std::isfinite(ref.x()) || !std::isfinite(ref.y()) || std::abs(ref.x()) > limit_ || std::abs(ref.y()) > limit_)
        return;
    const double scale_x = std::hypot(t.m11(), t.m12()), scale_y = std::hypot(t.m21(), t.m22());
    const LogFont& lf = state_.font;
    // A negative height is the character size, a positive one the taller cell that includes
    // leading, so it is reduced by an approximate 0.85. At scale 1, -20 gives 20 pixels and 20
    // gives 17. Zero selects 16.
    double pixels = lf.height == 0 ? 16 : std::abs(lf.height) * scale_y * (lf.height > 0 ? 0.85 : 1.0);
    if (!std::isfinite(pixels)) return;
    pixels = std::clamp(pixels, 1.0, 8192.0);
    QFont font(lf.face);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setWeight(static_cast<QFont::Weight>(lf.weight <= 0 ? 400 : std::clamp(lf.weight, 1, 1000)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strike_out);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetricsF metrics(font);

    std::vector<double> advance;
    double total = 0;
    if (!dx.empty()) {
        for (double d : dx) {
            // Advances come in logical units and are scaled along the text axis; a non-finite one
            // counts as zero.
            const double a = std::isfinite(d * scale_x) ? std::clamp(d * scale_x, -limit_, limit_) : 0.0;
            advance.push_back(a);
            total += a;
        }
    } else {
        total = metrics.horizontalAdvance(text);
    }
    const std::uint32_t align = state_.text_align;
    // Bits 2 and 4 together centre the text, bit 2 alone aligns it right, and otherwise it starts
    // at the reference point.
    const double x0 = (align & 6) == 6 ? -total / 2 : (align & 6) == 2 ? -total : 0;
    // Bits 8 and 16 together put the reference on the baseline, 8 alone on the bottom of the line,
    // and neither on its top, which moves the baseline down by the ascent.
    const double y0 = (align & 24) == 24 ? 0 : (align & 24) == 8 ? -metrics.descent() : metrics.ascent();
    // Escapement is in tenths of a degree counter-clockwise, while Qt rotates clockwise with y
    // pointing down, hence the minus: 900 becomes -90 and the text reads upwards. The mapping's
    // own rotation is added.
    double angle = -lf.escapement / 10.0 + std::atan2(t.m12(), t.m11()) * 180 / std::numbers::pi;
    if (!std::isfinite(angle)) angle = 0;

    painter_.save();
    painter_.setTransform(QTransform().translate(ref.x(), ref.y()).rotate(angle));
    if (state_.bk_opaque)
        painter_.fillRect(QRectF(x0, y0 - metrics.ascent(), total, metrics.ascent() + metrics.descent()),
                          QColor(state_.bk_colour));
    painter_.setFont(font);
    painter_.setPen(QColor(state_.text_colour));
    // The background box is already painted as one piece, so single characters must not paint
    // their own over their neighbours.
    painter_.setBackgroundMode(Qt::TransparentMode);
    if (advance.empty()) {
        painter_.drawText(QPointF(x0, y0), text);
    } else {
        double x = x0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            painter_.drawText(QPointF(x, y0), QString(text[i]));
            x += static_cast<std::size_t>(i) < advance.size() ? advance[static_cast<std::size_t>(i)] : 0;
        }
    }
    painter_.restore();
    // The total is in pixels and the position is logical, hence the division.
    if (update_cp && scale_x > 0) state_.position += QPointF(total / scale_x, 0);
}

void Player::Blit(QRectF dest, const QImage& source, QRectF source_rect, std::uint32_t rop) {
    if (in_path_) return;
    const QPointF a = Map(dest.topLeft()), b = Map(dest.bottomRight());
    const QRectF target(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                        std::abs(b.y() - a.y()));
    if (target.width() <= 0 || target.height() <= 0) return;
    ApplyClip();
    painter_.setBackgroundMode(Qt::TransparentMode);
    // The operation is the third byte of the code: 0x00CC0020 gives 0xCC, a plain copy. The byte
    // is a truth table with pattern 0xF0, source 0xCC and destination 0xAA, so 0x66 is 0xCC xor
    // 0xAA, source xor destination, and 0x5A is 0xF0 xor 0xAA, brush xor destination.
    const std::uint32_t code = (rop >> 16) & 0xFF;
    const auto fill = [&](const QBrush& brush, QPainter::CompositionMode mode) {
        painter_.setCompositionMode(mode);
        painter_.fillRect(target, brush);
    };
    // These operations need no source, so they are settled before the source is looked at; 0xAA
    // leaves the image as it is.
    switch (code) {
        case 0x00: fill(Qt::black, QPainter::CompositionMode_SourceOver); return;
        case 0xFF: fill(Qt::white, QPainter::CompositionMode_SourceOver); return;
        case 0x55: fill(Qt::black, QPainter::RasterOp_NotDestination); return;
        case 0xAA: return;
        case 0xF0: fill(MakeBrush(state_.brush), QPainter::CompositionMode_SourceOver); return;
        case 0x5A: fill(MakeBrush(state_.brush), QPainter::RasterOp_SourceXorDestination); return;
        default: break;
    }
    if (source.isNull()) {
        fill(MakeBrush(state_.brush), QPainter::CompositionMode_SourceOver);
        return;
    }
    QRect src = QRectF(std::min(source_rect.left(), source_rect.right()), std::min(source_rect.top(), source_rect.bottom()),
                       std::abs(source_rect.width()), std::abs(source_rect.height()))
                    .toRect()
                    .intersected(source.rect());
    if (src.isEmpty()) return;
    QImage part = source.copy(src);
    // A flip in the target and one in the source cancel out; the image is mirrored when just one
    // of them is reversed.
    const bool mirror_x = (b.x() < a.x()) != (source_rect.width() < 0);
    const bool mirror_y = (b.y() < a.y()) != (source_rect.height() < 0);
    if (mirror_x || mirror_y) part = part.mirrored(mirror_x, mirror_y);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (code) {
        case 0xEE: mode = QPainter::RasterOp_SourceOrDestination; break;
        case 0x88: mode = QPainter::RasterOp_SourceAndDestination; break;
        case 0x66: mode = QPainter::RasterOp_SourceXorDestination; break;
        case 0x44: mode = QPainter::RasterOp_SourceAndNotDestination; break;
        case 0x33: mode = QPainter::RasterOp_NotSource; break;
        case 0x11: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
        case 0xBB: mode = QPainter::RasterOp_NotSourceOrDestination; break;
        case 0x99: mode = QPainter::RasterOp_NotSourceXorDestination; break;
        case 0x22: mode = QPainter::RasterOp_NotSourceAndDestination; break;
        default: break;
    }
    painter_.setCompositionMode(mode);
    painter_.drawImage(target, part);
}

void Player::AlphaBlit(QRectF dest, const QImage& source, QRectF source_rect, int constant_alpha, bool per_pixel) {
    if (in_path_ || source.isNull()) return;
    const QPointF a = Map(dest.topLeft()), b = Map(dest.bottomRight());
    const QRectF target(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                        std::abs(b.y() - a.y()));
    const QRect src = source_rect.toRect().intersected(source.rect());
    if (target.isEmpty() || src.isEmpty()) return;
    QImage part = source.copy(src);
    if (per_pixel) {
        // The source holds premultiplied colours, as the blend function expects them.
        if (!part.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied)) return;
    } else {
        // Drops the alpha channel, so the source counts as opaque and the constant alpha alone
        // decides the blend.
        part = part.convertToFormat(QImage::Format_RGB32);
    }
    ApplyClip();
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setOpacity(std::clamp(constant_alpha, 0, 255) / 255.0);
    painter_.drawImage(target, part);
    // ApplyClip does not touch opacity, so leaving it set would fade whatever is drawn next.
    painter_.setOpacity(1.0);
}

void Player::GradientRect(QRectF box, QRgb from, QRgb to, bool vertical) {
    if (in_path_) return;
    QRect device;
    BoxGeometry(box, device);
    if (device.isEmpty()) return;
    // QRect's right and bottom are the last pixels inside, so one is added to end the gradient on
    // the outer edge: a box at 10, 5 wide, has right 14 and a gradient from 10 to 15.
    QLinearGradient gradient(device.topLeft(), vertical ? QPointF(device.left(), device.bottom() + 1)
                                                        : QPointF(device.right() + 1, device.top()));
    gradient.setColorAt(0, QColor(from));
    gradient.setColorAt(1, QColor(to));
    ApplyClip();
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillRect(device, gradient);
}

// Fills the triangle with one flat colour, the mean of its three corners, with integer division:
// pure red, green and blue corners give 85, 85, 85.
void Player::GradientTriangle(const QPointF (&points)[3], const QRgb (&colours)[3]) {
    if (in_path_) return;
    int r = 0, g = 0, b = 0;
    for (QRgb c : colours) r += qRed(c), g += qGreen(c), b += qBlue(c);
    QPainterPath path(Map(points[0]));
    path.lineTo(Map(points[1]));
    path.lineTo(Map(points[2]));
    path.closeSubpath();
    ApplyClip();
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillPath(path, QColor(r / 3, g / 3, b / 3));
}

}  // namespace orbasel::metafile
