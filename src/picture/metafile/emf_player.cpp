// Enhanced metafile records → Player.

#include <QString>

#include <unordered_map>
#include <variant>

#include "picture/metafile/dib.h"
#include "picture/metafile/metafile.h"
#include "picture/metafile/player.h"
#include "picture/picture_file.h"

namespace orbasel::metafile {

namespace {

using Object = std::variant<std::monostate, LogPen, LogBrush, LogFont>;

// Objects a record may name as a handle at most; larger handles are refused.
constexpr std::uint32_t kMaxHandles = 1u << 16;

// Translates one record at a time into Player calls and keeps the objects that records create
// under their handles. Field offsets count from the start of the record, so the 8 bytes of type
// and size are included and the first parameter sits at 8. Records must arrive in file order,
// since a selection depends on the objects stored before it.
class EmfPlayer {
public:
    EmfPlayer(Player& player) : p_(player) {}
    void Play(const Record& r, std::uint32_t type);

private:
    QPointF Point(const Record& r, std::size_t at) const { return QPointF(r.I32(at), r.I32(at + 4)); }
    // Takes the two corners as stored, without sorting them, so a box with right below left has a
    // negative width.
    QRectF Box(const Record& r, std::size_t at) const {
        return QRectF(QPointF(r.I32(at), r.I32(at + 4)), QPointF(r.I32(at + 8), r.I32(at + 12)));
    }
    std::vector<QPointF> Points(const Record& r, bool small) const;
    std::vector<std::vector<QPointF>> PolyPoints(const Record& r, bool small) const;
    std::optional<QRegion> Region(const Record& r, std::size_t at, std::size_t length) const;
    QImage Bitmap(const Record& r, std::size_t off_bmi, std::size_t off_bits, bool keep_alpha = false) const;
    void Select(std::uint32_t handle);
    // Replaces whatever the handle held. Handle 0 and handles from 65536 up are ignored, so a
    // stored object cannot share a number with a stock handle, which has its top bit set.
    void Store(std::uint32_t handle, Object object) {
        if (handle != 0 && handle < kMaxHandles) objects_[handle] = std::move(object);
    }
    const LogBrush* Brush(std::uint32_t handle) const;
    void Text(const Record& r, bool wide);

    Player& p_;
    std::unordered_map<std::uint32_t, Object> objects_;
};

// Reads a count at 24 and the points from 28 on, each as two 16-bit or two 32-bit coordinates.
// Three small points therefore need 28 + 3 * 4 = 40 bytes.
std::vector<QPointF> EmfPlayer::Points(const Record& r, bool small) const {
    const std::size_t count = r.U32(24);
    const std::size_t item = small ? 4 : 8;
    // Checked before the reserve, so an inflated count fails here and does not request memory for
    // points the record cannot hold.
    r.NeedArray(28, count, item);
    std::vector<QPointF> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 28 + i * item;
        points.emplace_back(small ? r.I16(at) : r.I32(at), small ? r.I16(at + 2) : r.I32(at + 4));
    }
    return points;
}

// The record holds one point count per polygon from 32 on, followed by the points of all polygons
// in a single run. The index `next` walks that run across polygons: with counts 3 and 4, the
// second polygon starts at point 3.
std::vector<std::vector<QPointF>> EmfPlayer::PolyPoints(const Record& r, bool small) const {
    const std::size_t polys = r.U32(24);
    const std::size_t total = r.U32(28);
    const std::size_t item = small ? 4 : 8;
    // The counts are checked before the points because the position of the points is derived from
    // the number of polygons.
    r.NeedArray(32, polys, 4);
    const std::size_t points_at = 32 + 4 * polys;
    r.NeedArray(points_at, total, item);
    std::vector<std::vector<QPointF>> result;
    std::size_t next = 0;
    for (std::size_t k = 0; k < polys; ++k) {
        const std::size_t n = r.U32(32 + 4 * k);
        // `next` never exceeds `total`, so the subtraction cannot wrap. Counts that add up to less
        // than `total` are accepted and the surplus points stay unused.
        if (n > total - next) throw BadRecord();
        std::vector<QPointF> points;
        points.reserve(n);
        for (std::size_t i = 0; i < n; ++i, ++next) {
            const std::size_t at = points_at + next * item;
            points.emplace_back(small ? r.I16(at) : r.I32(at), small ? r.I16(at + 2) : r.I32(at + 4));
        }
        result.push_back(std::move(points));
    }
    return result;
}

// Reads a region block of a 32-byte header, with the rectangle count at its offset 8, and 16 bytes
// per rectangle. A block too short for the header gives nullopt, while a count that does not fit
// throws and drops the record.
std::optional<QRegion> EmfPlayer::Region(const Record& r, std::size_t at, std::size_t length) const {
    if (length < 32) return std::nullopt;
    r.Need(at, length);
    const std::size_t count = r.U32(at + 8);
    // Dividing the space left avoids an overflow in count * 16. A length of 64 leaves 32 bytes and
    // so allows two rectangles.
    if (count > (length - 32) / 16) throw BadRecord();
    std::vector<QRect> rects;
    rects.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t q = at + 32 + 16 * i;
        // The edges are widened to 64 bits because right minus left can reach 2^32 - 1. Empty,
        // inverted or oversized rectangles are then left out without failing the region.
        const std::int64_t l = r.I32(q), t = r.I32(q + 4), rr = r.I32(q + 8), b = r.I32(q + 12);
        if (rr > l && b > t && rr - l <= INT32_MAX && b - t <= INT32_MAX)
            rects.emplace_back(static_cast<int>(l), static_cast<int>(t), static_cast<int>(rr - l), static_cast<int>(b - t));
    }
    return p_.DeviceRegionToOutput(rects);
}

// `at` and `bits_at` are the positions of two offset and size pairs, for the bitmap header and for
// the rows. A missing or misplaced block yields a null image and no exception, so the calling
// record still goes on to its Player call.
QImage EmfPlayer::Bitmap(const Record& r, std::size_t at, std::size_t bits_at, bool keep_alpha) const {
    const std::size_t off_bmi = r.U32(at), cb_bmi = r.U32(at + 4);
    const std::size_t off_bits = r.U32(bits_at), cb_bits = r.U32(bits_at + 4);
    if (cb_bmi == 0 || !r.Has(off_bmi, cb_bmi) || !r.Has(off_bits, cb_bits)) return {};
    return DecodeDib(r.Sub(off_bmi, cb_bmi), r.Sub(off_bits, cb_bits), keep_alpha);
}

// A set top bit means a stock object, of which numbers 0 to 5 are brushes. Returns null for an
// unknown handle or one that holds a pen or font. A pointer to a stored brush is valid only until
// its handle is overwritten or erased, so use it at once.
const LogBrush* EmfPlayer::Brush(std::uint32_t handle) const {
    static const LogBrush kStock[] = {
        {0, qRgb(255, 255, 255), 0, {}}, {0, qRgb(192, 192, 192), 0, {}}, {0, qRgb(128, 128, 128), 0, {}},
        {0, qRgb(64, 64, 64), 0, {}},    {0, qRgb(0, 0, 0), 0, {}},       {1, qRgb(0, 0, 0), 0, {}}};
    if (handle & 0x80000000u) {
        const std::uint32_t stock = handle & 0x7FFFFFFFu;
        return stock < 6 ? &kStock[stock] : nullptr;
    }
    const auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : std::get_if<LogBrush>(&it->second);
}

// Makes an object current in the Player. Handles that name nothing usable leave the current
// selection as it is.
void EmfPlayer::Select(std::uint32_t handle) {
    if (handle & 0x80000000u) {
        const std::uint32_t stock = handle & 0x7FFFFFFFu;
        // Brush settles stock numbers 0 to 5, and the remaining numbers are matched one by one.
        // Number 8 becomes pen style 5, the pen that draws nothing, and 10 to 17 all become the
        // default font.
        if (const LogBrush* b = Brush(handle)) p_.SelectBrush(*b);
        else if (stock == 18) p_.SelectBrush(LogBrush{0, qRgb(255, 255, 255), 0, {}});
        else if (stock == 6) p_.SelectPen(LogPen{0, 0, qRgb(255, 255, 255)});
        else if (stock == 7 || stock == 19) p_.SelectPen(LogPen{0, 0, qRgb(0, 0, 0)});
        else if (stock == 8) p_.SelectPen(LogPen{5, 0, qRgb(0, 0, 0)});
        else if (stock >= 10 && stock <= 17) p_.SelectFont(LogFont{});
        return;
    }
    const auto it = objects_.find(handle);
    if (it == objects_.end()) return;
    // A placeholder stored as std::monostate matches none of the three kinds and therefore selects
    // nothing.
    if (const auto* pen = std::get_if<LogPen>(&it->second)) p_.SelectPen(*pen);
    else if (const auto* brush = std::get_if<LogBrush>(&it->second)) p_.SelectBrush(*brush);
    else if (const auto* font = std::get_if<LogFont>(&it->second)) p_.SelectFont(*font);
}

// Draws a string of 16-bit units or of single Latin-1 bytes. The string and the advances are found
// through offsets from the start of the record. A string that does not fit drops the record, but
// advances that do not fit are merely left out.
void EmfPlayer::Text(const Record& r, bool wide) {
    const QPointF reference = Point(r, 36);
    const std::size_t count = r.U32(44);
    const std::size_t off_string = r.U32(48);
    const std::uint32_t options = r.U32(52);
    const QRectF rect = Box(r, 56);
    const std::size_t off_dx = r.U32(72);
    r.NeedArray(off_string, count, wide ? 2 : 1);
    QString text;
    text.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        text.append(wide ? QChar(r.U16(off_string + 2 * i)) : QChar::fromLatin1(static_cast<char>(r.U8(off_string + i))));
    std::vector<double> dx;
    const std::size_t per_char = (options & 0x2000) ? 2 : 1;  // ETO_PDY: x and y advances
    // Has() with length 0 keeps the offset within the record, so the subtraction after it cannot
    // wrap. Ten characters need 40 bytes of advances, or 80 when each carries x and y.
    if (off_dx != 0 && count != 0 && r.Has(off_dx, 0) && count <= (r.size() - off_dx) / (4 * per_char)) {
        // With paired advances the step is 8 bytes and only the x value is taken.
        for (std::size_t i = 0; i < count; ++i) dx.push_back(r.I32(off_dx + 4 * per_char * i));
    }
    // The rectangle counts only when an option uses it and both sides are non-zero. A negative
    // side still passes.
    const bool has_rect = (options & (Player::kOpaque | Player::kClipped)) != 0 && rect.width() != 0 && rect.height() != 0;
    p_.TextOut(reference, text, dx, options, has_rect ? std::optional<QRectF>(rect) : std::nullopt);
}

// Dispatches on the record type number. Types 85 to 91 repeat 2 to 8 with 16-bit points. Reads
// beyond the record leave as BadRecord, which PlayEmf catches for that record alone, so state set
// by earlier records stays in force.
void EmfPlayer::Play(const Record& r, std::uint32_t type) {
    switch (type) {
        case 2: p_.PolyBezier(Points(r, false)); break;
        case 3: p_.Polygon(Points(r, false)); break;
        case 4: p_.Polyline(Points(r, false)); break;
        case 5: p_.PolyBezierTo(Points(r, false)); break;
        case 6: p_.PolylineTo(Points(r, false)); break;
        case 7: p_.PolyPolyline(PolyPoints(r, false)); break;
        case 8: p_.PolyPolygon(PolyPoints(r, false)); break;
        case 85: p_.PolyBezier(Points(r, true)); break;
        case 86: p_.Polygon(Points(r, true)); break;
        case 87: p_.Polyline(Points(r, true)); break;
        case 88: p_.PolyBezierTo(Points(r, true)); break;
        case 89: p_.PolylineTo(Points(r, true)); break;
        case 90: p_.PolyPolyline(PolyPoints(r, true)); break;
        case 91: p_.PolyPolygon(PolyPoints(r, true)); break;
        case 9: p_.SetWindowExt(r.I32(8), r.I32(12)); break;
        case 10: p_.SetWindowOrg(r.I32(8), r.I32(12)); break;
        case 11: p_.SetViewportExt(r.I32(8), r.I32(12)); break;
        case 12: p_.SetViewportOrg(r.I32(8), r.I32(12)); break;
        case 15: p_.SetPixel(Point(r, 8), ColourRef(r.U32(16))); break;
        case 17: p_.SetMapMode(r.I32(8)); break;
        case 18: p_.SetBkMode(r.I32(8)); break;
        case 19: p_.SetPolyFillMode(r.I32(8)); break;
        case 20: p_.SetRop2(r.I32(8)); break;
        case 22: p_.SetTextAlign(r.U32(8)); break;
        case 24: p_.SetTextColor(ColourRef(r.U32(8))); break;
        case 25: p_.SetBkColor(ColourRef(r.U32(8))); break;
        case 26: p_.OffsetClipRegion(Point(r, 8)); break;
        case 27: p_.MoveTo(Point(r, 8)); break;
        case 29: p_.ExcludeClipRect(Box(r, 8)); break;
        case 30: p_.IntersectClipRect(Box(r, 8)); break;
        case 31:
        case 32: {
            // Held as doubles so the ratio is not truncated: an extent of 100 scaled by 3 / 2
            // becomes 150. A zero divisor leaves the extents unchanged.
            const double xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
            if (xd == 0 || yd == 0) break;
            if (type == 31)
                p_.SetViewportExt(p_.ViewportExt().width() * xn / xd, p_.ViewportExt().height() * yn / yd);
            else
                p_.SetWindowExt(p_.WindowExt().width() * xn / xd, p_.WindowExt().height() * yn / yd);
            break;
        }
        case 33: p_.SaveDC(); break;
        case 34: p_.RestoreDC(r.I32(8)); break;
        case 35:
        case 36: {
            // The six floats are stored in the order QTransform takes them: the two rows of the
            // matrix, then the translation.
            const QTransform t(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
            if (type == 35) p_.SetWorldTransform(t);
            else p_.ModifyWorldTransform(t, r.I32(32));
            break;
        }
        case 37: Select(r.U32(8)); break;
        // The width is stored as a point, so only its x at 16 is used and the colour follows at
        // 24.
        case 38: Store(r.U32(8), LogPen{r.U32(12), static_cast<double>(r.I32(16)), ColourRef(r.U32(24))}); break;
        case 95: {
            const std::uint32_t style = r.U32(28);
            const std::uint32_t brush_style = r.U32(36);
            LogPen pen{style, static_cast<double>(r.U32(32)), ColourRef(r.U32(40))};
            // Only the low four bits, the line style, are replaced. The higher bits of the pen
            // style are kept.
            if (brush_style == 1) pen.style = (pen.style & ~0xFu) | 5;  // a hollow brush draws nothing
            if ((style & 0xF0000) == 0) pen.width = 0;              // cosmetic: always one pixel
            Store(r.U32(8), pen);
            break;
        }
        case 39: {
            LogBrush brush{r.U32(12), ColourRef(r.U32(16)), r.U32(20), {}};
            if (brush.style == 3) brush.style = 0;  // a pattern without a bitmap draws solid
            Store(r.U32(8), brush);
            break;
        }
        case 93:
        case 94: {
            // Style 3 is the pattern style. If the bitmap cannot be decoded, the brush is still
            // stored with that style and a null pattern.
            LogBrush brush{3, qRgb(0, 0, 0), 0, Bitmap(r, 16, 24)};
            if (type == 93 && !brush.pattern.isNull() && brush.pattern.colorCount() == 0) {
                // A monochrome brush takes the text colour for 0 bits and the background colour for 1 bits.
                QImage mono = brush.pattern.convertToFormat(QImage::Format_Mono);
                mono.setColorTable({p_.TextColour(), p_.BkColour()});
                brush.pattern = mono.convertToFormat(QImage::Format_ARGB32);
            }
            Store(r.U32(8), brush);
            break;
        }
        case 82: {
            LogFont font;
            font.height = r.I32(12);
            font.escapement = r.I32(20);
            font.weight = r.I32(28);
            font.italic = r.U8(32) != 0;
            font.underline = r.U8(33) != 0;
            font.strike_out = r.U8(34) != 0;
            // The face name ends at a zero, after 32 units or where the record stops, so a
            // shortened font record still gives a usable font.
            for (std::size_t i = 0; i < 32 && r.Has(40 + 2 * i, 2); ++i) {
                const char16_t c = r.U16(40 + 2 * i);
                if (c == 0) break;
                font.face.append(QChar(c));
            }
            Store(r.U32(8), font);
            break;
        }
        case 48:
        // Marks the handle with an object that cannot be selected, so a pen, brush or font stored
        // there earlier is no longer reachable.
        case 49: Store(r.U32(8), std::monostate{}); break;
        case 40: objects_.erase(r.U32(8)); break;
        case 41: p_.AngleArc(Point(r, 8), r.U32(16), r.F32(20), r.F32(24)); break;
        case 42: p_.Ellipse(Box(r, 8)); break;
        case 43: p_.Rectangle(Box(r, 8)); break;
        case 44: p_.RoundRect(Box(r, 8), QSizeF(r.I32(24), r.I32(28))); break;
        case 45:
        case 46:
        case 47:
        case 55: {
            // The four types share one layout, a box followed by the start and end points, and
            // differ only in how the curve is closed or joined.
            const auto kind = type == 45   ? Player::ArcKind::Arc
                              : type == 46 ? Player::ArcKind::Chord
                              : type == 47 ? Player::ArcKind::Pie
                                           : Player::ArcKind::ArcTo;
            p_.Arc(Box(r, 8), Point(r, 24), Point(r, 32), kind);
            break;
        }
        case 54: p_.LineTo(Point(r, 8)); break;
        case 57: p_.SetArcDirection(r.I32(8)); break;
        case 59: p_.BeginPath(); break;
        case 60: p_.EndPath(); break;
        case 61: p_.CloseFigure(); break;
        case 62: p_.FillPath(); break;
        case 63: p_.StrokeAndFillPath(); break;
        case 64: p_.StrokePath(); break;
        // Clamping keeps the cast within modes 1 to 5: a stored 0 becomes 1 and a 9 becomes 5.
        case 67: p_.SelectClipPath(static_cast<ClipMode>(std::clamp(r.I32(8), 1, 5))); break;
        case 68: p_.AbortPath(); break;
        case 71: {
            // The region size is at 24 in this and the next two types, but the block itself starts
            // at 32 here, at 40 after the frame's two extra sizes, and at 28 where no brush handle
            // is stored. Without a brush or a region nothing is drawn.
            const auto region = Region(r, 32, r.U32(24));
            if (const LogBrush* b = Brush(r.U32(28)); b && region) p_.FillRegion(*region, *b);
            break;
        }
        case 72: {
            const auto region = Region(r, 40, r.U32(24));
            if (const LogBrush* b = Brush(r.U32(28)); b && region)
                p_.FrameRegion(*region, *b, QSizeF(r.I32(32), r.I32(36)));
            break;
        }
        case 73: {
            if (const auto region = Region(r, 28, r.U32(24))) p_.InvertRegion(*region);
            break;
        }
        case 75: {
            const std::size_t length = r.U32(8);
            const int mode = std::clamp(r.I32(12), 1, 5);
            // Unlike the fills, a missing region is passed on: a length of 0 reaches the Player as
            // nullopt together with the mode.
            p_.SelectClipRegion(Region(r, 16, length), static_cast<ClipMode>(mode));
            break;
        }
        case 76:
        case 77: {
            // These four values are x, y, width and height, not two corners as in Box.
            const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
            const std::uint32_t rop = r.U32(40);
            const double sx = r.I32(44), sy = r.I32(48);
            const QImage source = Bitmap(r, 84, 92);
            // Type 76 stores no source size, so the destination size is used and the copy is
            // unscaled. Reading 100 and 104 for it would hit the bitmap data or run off the
            // record.
            const QSizeF src_size = type == 77 ? QSizeF(r.I32(100), r.I32(104)) : dest.size();
            p_.Blit(dest, source, QRectF(QPointF(sx, sy), src_size), rop);
            break;
        }
        case 80: {
            const QRectF source_rect(r.I32(32), r.I32(36), r.I32(40), r.I32(44));
            // The record has a single size, that of the source, so the destination borrows it. It
            // has no raster operation either, hence the constant for a plain source copy.
            const QRectF dest(QPointF(r.I32(24), r.I32(28)), source_rect.size());
            p_.Blit(dest, Bitmap(r, 48, 56), source_rect, 0x00CC0020);
            break;
        }
        case 81: {
            // The destination size is at 72, far from its origin at 24, because the source box,
            // the bitmap offsets and the raster operation lie between them.
            const QRectF dest(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
            const QRectF source_rect(r.I32(32), r.I32(36), r.I32(40), r.I32(44));
            p_.Blit(dest, Bitmap(r, 48, 56), source_rect, r.U32(68));
            break;
        }
        case 114: {
            const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
            const std::uint32_t blend = r.U32(40);
            const QRectF source_rect(r.I32(44), r.I32(48), r.I32(100), r.I32(104));
            // The top byte of the blend word tells whether pixels carry their own alpha, and the
            // byte below it is the overall opacity. 0x01800000 means per-pixel alpha with opacity
            // 128. The bitmap must be decoded with the same flag, or its alpha would already be
            // lost.
            const bool per_pixel = ((blend >> 24) & 0xFF) == 1;
            p_.AlphaBlit(dest, Bitmap(r, 84, 92, per_pixel), source_rect, static_cast<int>((blend >> 16) & 0xFF),
                         per_pixel);
            break;
        }
        case 83: Text(r, false); break;
        case 84: Text(r, true); break;
        case 108: {
            const QPointF reference = Point(r, 8);
            const std::size_t count = r.U32(16);
            const std::uint32_t options = r.U32(20);
            // The string follows the fixed fields directly at 36 unless a bounding box is present,
            // which moves it to 52.
            std::size_t at = 36;
            std::optional<QRectF> rect;
            if (!(options & 0x100)) {
                rect = Box(r, at);
                at += 16;
            }
            const bool narrow = options & 0x200;
            r.NeedArray(at, count, narrow ? 1 : 2);
            QString text;
            for (std::size_t i = 0; i < count; ++i)
                text.append(narrow ? QChar::fromLatin1(static_cast<char>(r.U8(at + i))) : QChar(r.U16(at + 2 * i)));
            // Only the opaque and clipped bits are passed on, as 0x100 and 0x200 describe this
            // record's layout. If the box was absent, `rect` is still nullopt here.
            p_.TextOut(reference, text, {}, options & (Player::kOpaque | Player::kClipped),
                       (options & (Player::kOpaque | Player::kClipped)) ? rect : std::nullopt);
            break;
        }
        case 118: {
            const std::size_t vertices = r.U32(24), shapes = r.U32(28);
            const std::uint32_t mode = r.U32(32);
            // Must come before `shapes_at` is used, since the shapes begin right after the
            // vertices. Two vertices put them at 36 + 32 = 68.
            r.NeedArray(36, vertices, 16);
            const std::size_t shapes_at = 36 + 16 * vertices;
            const auto vertex = [&](std::size_t i, QPointF& at, QRgb& colour) {
                if (i >= vertices) return false;
                const std::size_t q = 36 + 16 * i;
                at = Point(r, q);
                // Channels are 16 bits wide and the high byte is kept, so 0xFF00 becomes 255. The
                // fourth channel is not read.
                colour = qRgb(r.U16(q + 8) >> 8, r.U16(q + 10) >> 8, r.U16(q + 12) >> 8);
                return true;
            };
            if (mode == 2) {
                r.NeedArray(shapes_at, shapes, 12);
                for (std::size_t k = 0; k < shapes; ++k) {
                    QPointF pts[3];
                    QRgb cols[3];
                    bool ok = true;
                    // The first bad index stops further lookups and skips this triangle only. The
                    // others are still drawn.
                    for (int j = 0; j < 3; ++j) ok = ok && vertex(r.U32(shapes_at + 12 * k + 4 * static_cast<std::size_t>(j)), pts[j], cols[j]);
                    if (ok) p_.GradientTriangle(pts, cols);
                }
            } else {
                // Every mode but 2 pairs two vertices as opposite corners of a rectangle, and mode
                // 1 alone sets the direction flag.
                r.NeedArray(shapes_at, shapes, 8);
                for (std::size_t k = 0; k < shapes; ++k) {
                    QPointF a, b;
                    QRgb ca, cb;
                    if (vertex(r.U32(shapes_at + 8 * k), a, ca) && vertex(r.U32(shapes_at + 8 * k + 4), b, cb))
                        p_.GradientRect(QRectF(a, b), ca, cb, mode == 1);
                }
            }
            break;
        }
        default: break;  // comments (EMF+ included), palettes and the rest draw nothing here
    }
}

}  // namespace

// Walks the records from the start of the data. Each call builds its own Player and handle table,
// so repeated playbacks of the same data do not influence each other. The device values are set
// before the first record is played.
void PlayEmf(Bytes data, const Layout& layout, QImage& target, bool draw_text) {
    Player player(target, layout.device_to_output, draw_text);
    player.SetDeviceResolution(layout.px_per_mm_x, layout.px_per_mm_y);
    player.SetDeviceSize(layout.device_mm_x, layout.device_mm_y);
    EmfPlayer emf(player);
    std::size_t offset = 0;
    // `offset` never passes the end because each size is checked first, so the subtraction cannot
    // wrap. Fewer than 8 trailing bytes end the loop without an error.
    while (data.size() - offset >= 8) {
        const Record head(data.subspan(offset, 8));
        const std::uint32_t type = head.U32(0);
        const std::size_t size = head.U32(4);
        // The minimum of 8 also guarantees progress: a size of 0 would repeat the same record
        // forever.
        if (size < 8 || size % 4 != 0) throw PictureError("Ungültige Datensatzlänge in der Metadatei");
        if (size > data.size() - offset) throw PictureError("Metadatei abgeschnitten");
        if (type == 14) break;  // EMR_EOF; anything after it is not part of the picture
        // Type 1 is the header, which ReadLayout has already evaluated.
        if (type != 1) {
            try {
                emf.Play(Record(data.subspan(offset, size)), type);
            } catch (const BadRecord&) {
                // a record whose contents do not fit its length is skipped
            }
        }
        // Outside the try block, so a skipped record still moves the position forward.
        offset += size;
    }
}

}  // namespace orbasel::metafile
