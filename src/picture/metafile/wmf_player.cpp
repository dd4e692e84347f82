// Placeable Windows metafile records → Player. Parameters are 16-bit words, stored in reverse order.

#include <QString>

#include <optional>
#include <variant>

#include "picture/metafile/dib.h"
#include "picture/metafile/metafile.h"
#include "picture/metafile/player.h"
#include "picture/picture_file.h"

namespace orbasel::metafile {

namespace {

using Object = std::variant<std::monostate, LogPen, LogBrush, LogFont, QRegion>;

// Turns each record into calls on the Player, which holds all drawing state; only the object table
// lives here. Each case reads its words before it calls the Player or fills a slot, so a record
// that proves too short throws with both unchanged.
class WmfPlayer {
public:
    // The table gets its size from the file header and never grows. Its slots start out empty.
    WmfPlayer(Player& player, std::size_t handles) : p_(player), objects_(std::min<std::size_t>(handles, 65535)) {}
    void Play(const Record& r, std::uint16_t function);

private:
    // The i-th parameter word after the 6-byte record head.
    std::int16_t W(const Record& r, std::size_t i) const { return r.I16(6 + 2 * i); }
    // Spans words i and i + 1, so the parameter after D(r, 0) is word 2.
    std::uint32_t D(const Record& r, std::size_t i) const { return r.U32(6 + 2 * i); }
    QRectF Box(const Record& r, std::size_t i) const {  // bottom, right, top, left
        return QRectF(QPointF(W(r, i + 3), W(r, i + 2)), QPointF(W(r, i + 1), W(r, i)));
    }
    QPointF Point(const Record& r, std::size_t i) const { return QPointF(W(r, i + 1), W(r, i)); }  // y, x
    // `at` is a byte offset from the start of the record, not a word index as in W. Points in an
    // array hold x before y, the opposite of Point. The array check precedes reserve, so the count
    // is tested before memory is sized by it.
    std::vector<QPointF> Points(const Record& r, std::size_t count, std::size_t at) const {
        r.NeedArray(at, count, 4);
        std::vector<QPointF> points;
        points.reserve(count);
        for (std::size_t k = 0; k < count; ++k) points.emplace_back(r.I16(at + 4 * k), r.I16(at + 4 * k + 2));
        return points;
    }
    // Every created object, drawn with or not, takes the lowest free slot.
    void Create(const Object& object) {
        // Later records name an object by its slot number, so filling in any other order would
        // select the wrong objects. When no slot is free the object is dropped.
        for (auto& slot : objects_) {
            if (!slot) {
                slot.emplace(object);
                return;
            }
        }
    }
    // Null for an index beyond the table or a slot that is empty. A slot holding std::monostate
    // gives a non-null pointer, so callers still test the type. The pointer goes into the table
    // and must not be used after the slot is reset.
    const Object* At(std::size_t index) const {
        return index < objects_.size() && objects_[index] ? &*objects_[index] : nullptr;
    }
    void Text(const Record& r, bool extended);
    void Blit(const Record& r, std::uint16_t function);

    Player& p_;
    std::vector<std::optional<Object>> objects_;
};

// The plain form holds count, string, y, x; the extended one y, x, count, options, an optional
// rectangle, the string and optional advances. Both end up in the same TextOut call.
void WmfPlayer::Text(const Record& r, bool extended) {
    QPointF at;
    std::size_t count, string_at;
    std::uint32_t options = 0;
    std::optional<QRectF> rect;
    if (!extended) {
        count = static_cast<std::uint16_t>(W(r, 0));
        string_at = 8;
        // The string is padded to whole words and the position follows it. With 5 characters it
        // fills words 1 to 3, so y is word 4 and x word 5.
        const std::size_t words = (count + 1) / 2;
        at = QPointF(W(r, 1 + words + 1), W(r, 1 + words));
    } else {
        at = QPointF(W(r, 1), W(r, 0));
        count = static_cast<std::uint16_t>(W(r, 2));
        options = static_cast<std::uint16_t>(W(r, 3));
        string_at = 14;
        // The rectangle is stored only when one of these options is set. Its words run left, top,
        // right, bottom, not reversed like other boxes, and push the string from byte 14 to byte
        // 22.
        if (options & (Player::kOpaque | Player::kClipped)) {
            rect = QRectF(QPointF(W(r, 4), W(r, 5)), QPointF(W(r, 6), W(r, 7)));
            string_at += 8;
        }
    }
    r.NeedArray(string_at, count, 1);
    // Eight-bit text in the Windows Latin page; the characters 0x80–0x9F are taken as Latin-1 here.
    QString text;
    for (std::size_t i = 0; i < count; ++i) text.append(QChar::fromLatin1(static_cast<char>(r.U8(string_at + i))));
    std::vector<double> dx;
    // Advances begin on a word boundary: 5 characters at byte 14 end at 19, so the advances start
    // at 20.
    const std::size_t dx_at = string_at + (count + 1) / 2 * 2;
    // Advances are taken for the whole string or not at all; 5 characters with advances at byte 20
    // need a record of at least 30 bytes. Has comes first because the unsigned subtraction would
    // wrap if dx_at lay past the end.
    if (extended && r.Has(dx_at, 0) && count > 0 && (r.size() - dx_at) / 2 >= count)
        for (std::size_t i = 0; i < count; ++i) dx.push_back(r.I16(dx_at + 2 * i));
    p_.TextOut(at, text, dx, options, rect);
}

void WmfPlayer::Blit(const Record& r, std::uint16_t function) {
    // Words after the raster operation: source and destination geometry, then the bitmap if any.
    const std::uint32_t rop = D(r, 0);
    // Counts the parameter words after the head. Two of the transfers below have a form without a
    // bitmap, and only this count tells the forms apart.
    const std::size_t words = (r.size() - 6) / 2;
    switch (function) {
        case 0x0940: {  // DIBBITBLT: rop, ySrc, xSrc, height, width, yDest, xDest, bitmap
            // Without a bitmap there are 2 words of raster operation, 1 that is skipped and 6 of
            // geometry, 9 in all. With one, the geometry starts at word 2 and the bitmap at word
            // 8, byte 22.
            const bool has_bitmap = words != 9;
            const std::size_t i = has_bitmap ? 2 : 3;
            const QRectF dest(W(r, i + 5), W(r, i + 4), W(r, i + 3), W(r, i + 2));
            // The source takes its width and height from the destination's words, since this
            // transfer does not scale.
            const QRectF src(W(r, i + 1), W(r, i), W(r, i + 3), W(r, i + 2));
            p_.Blit(dest, has_bitmap ? DecodePackedDib(r.Rest(6 + 2 * (i + 6))) : QImage(), src, rop);
            break;
        }
        case 0x0B41: {  // DIBSTRETCHBLT: rop, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, bitmap
            // The same test with 8 geometry words: 2 + 1 + 8 = 11 without a bitmap. With one, the
            // bitmap starts at word 10, byte 26.
            const bool has_bitmap = words != 11;
            const std::size_t i = has_bitmap ? 2 : 3;
            const QRectF dest(W(r, i + 7), W(r, i + 6), W(r, i + 5), W(r, i + 4));
            const QRectF src(W(r, i + 3), W(r, i + 2), W(r, i + 1), W(r, i));
            p_.Blit(dest, has_bitmap ? DecodePackedDib(r.Rest(6 + 2 * (i + 8))) : QImage(), src, rop);
            break;
        }
        case 0x0F43: {  // STRETCHDIB: rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, bitmap
            // The usage word comes before the geometry, so that starts at word 3. The bitmap
            // follows at word 11, with no size test for a form without one.
            const QRectF dest(W(r, 10), W(r, 9), W(r, 8), W(r, 7));
            const QRectF src(W(r, 6), W(r, 5), W(r, 4), W(r, 3));
            p_.Blit(dest, DecodePackedDib(r.Rest(6 + 2 * 11)), src, rop);
            break;
        }
        case 0x0D33: {  // SETDIBTODEV: usage, scans, start, yDib, xDib, height, width, yDest, xDest, bitmap
            const QRectF dest(W(r, 8), W(r, 7), W(r, 6), W(r, 5));
            const QRectF src(W(r, 4), W(r, 3), W(r, 6), W(r, 5));
            // This record carries no raster operation: the words read into `rop` above are its
            // usage and scan count here. A fixed operation is passed instead.
            p_.Blit(dest, DecodePackedDib(r.Rest(6 + 2 * 9)), src, 0x00CC0020);
            break;
        }
        case 0x061D: {  // PATBLT: rop, height, width, y, x
            const QRectF dest(W(r, 5), W(r, 4), W(r, 3), W(r, 2));
            // The null image makes this a pattern-only operation with the current brush; the
            // destination merely fills the source rectangle's place.
            p_.Blit(dest, QImage(), dest, rop);
            break;
        }
        default: break;
    }
}

// Dispatches on the function number. Numbers without a case do nothing, so the records after them
// still play.
void WmfPlayer::Play(const Record& r, std::uint16_t function) {
    switch (function) {
        case 0x0102: p_.SetBkMode(W(r, 0)); break;
        case 0x0104: p_.SetRop2(W(r, 0)); break;
        case 0x0106: p_.SetPolyFillMode(W(r, 0)); break;
        // The cast keeps the high bit from being sign-extended into the upper half of the 32-bit
        // flags.
        case 0x012E: p_.SetTextAlign(static_cast<std::uint16_t>(W(r, 0))); break;
        case 0x0201: p_.SetBkColor(ColourRef(D(r, 0))); break;
        case 0x0209: p_.SetTextColor(ColourRef(D(r, 0))); break;
        case 0x020B: p_.SetWindowOrg(W(r, 1), W(r, 0)); break;
        case 0x020C: p_.SetWindowExt(W(r, 1), W(r, 0)); break;
        case 0x020F: p_.SetWindowOrg(p_.WindowOrg().x() + W(r, 1), p_.WindowOrg().y() + W(r, 0)); break;
        // The viewport is in the picture's pixels, where the header's bounding box put it.
        case 0x0103: p_.SetMapMode(W(r, 0)); break;
        case 0x020D: p_.SetViewportOrg(W(r, 1), W(r, 0)); break;
        case 0x020E: p_.SetViewportExt(W(r, 1), W(r, 0)); break;
        case 0x0211: p_.SetViewportOrg(p_.ViewportOrg().x() + W(r, 1), p_.ViewportOrg().y() + W(r, 0)); break;
        case 0x0412: {
            const double yd = W(r, 0), yn = W(r, 1), xd = W(r, 2), xn = W(r, 3);
            // Both denominators must be non-zero, or neither extent changes. A width of 200 with
            // xn = 3 and xd = 2 becomes 300.
            if (xd != 0 && yd != 0)
                p_.SetViewportExt(p_.ViewportExt().width() * xn / xd, p_.ViewportExt().height() * yn / yd);
            break;
        }
        case 0x0410: {
            const double yd = W(r, 0), yn = W(r, 1), xd = W(r, 2), xn = W(r, 3);
            if (xd != 0 && yd != 0) p_.SetWindowExt(p_.WindowExt().width() * xn / xd, p_.WindowExt().height() * yn / yd);
            break;
        }
        case 0x0213: p_.LineTo(Point(r, 0)); break;
        case 0x0214: p_.MoveTo(Point(r, 0)); break;
        case 0x0220: p_.OffsetClipRegion(Point(r, 0)); break;
        case 0x0415: p_.ExcludeClipRect(Box(r, 0)); break;
        case 0x0416: p_.IntersectClipRect(Box(r, 0)); break;
        case 0x0418: p_.Ellipse(Box(r, 0)); break;
        case 0x041B: p_.Rectangle(Box(r, 0)); break;
        // The colour fills words 0 and 1, so the point starts at word 2.
        case 0x041F: p_.SetPixel(Point(r, 2), ColourRef(D(r, 0))); break;
        case 0x061C: p_.RoundRect(Box(r, 2), QSizeF(W(r, 1), W(r, 0))); break;
        case 0x0817:
        case 0x0830:
        case 0x081A: {
            const auto kind = function == 0x0817   ? Player::ArcKind::Arc
                              : function == 0x0830 ? Player::ArcKind::Chord
                                                   : Player::ArcKind::Pie;
            // Words run backwards from the call: end point in 0 and 1, start point in 2 and 3, box
            // in 4 to 7.
            p_.Arc(Box(r, 4), Point(r, 2), Point(r, 0), kind);
            break;
        }
        case 0x0324: p_.Polygon(Points(r, static_cast<std::uint16_t>(W(r, 0)), 8)); break;
        case 0x0325: p_.Polyline(Points(r, static_cast<std::uint16_t>(W(r, 0)), 8)); break;
        case 0x0538: {
            const std::size_t polys = static_cast<std::uint16_t>(W(r, 0));
            r.NeedArray(8, polys, 2);
            // All point counts come first, then the points of all polygons back to back. With
            // counts 3 and 4 the first polygon starts at byte 12 and the second at 12 + 4 * 3 =
            // 24.
            std::size_t at = 8 + 2 * polys;
            std::vector<std::vector<QPointF>> all;
            for (std::size_t k = 0; k < polys; ++k) {
                const std::size_t n = static_cast<std::uint16_t>(W(r, 1 + k));
                all.push_back(Points(r, n, at));
                at += 4 * n;
            }
            // Drawn only once every polygon is read, so one bad count drops the whole record
            // rather than leaving part of it on the picture.
            p_.PolyPolygon(all);
            break;
        }
        case 0x001E: p_.SaveDC(); break;
        case 0x0127: p_.RestoreDC(W(r, 0)); break;
        case 0x0521: Text(r, false); break;
        case 0x0A32: Text(r, true); break;
        case 0x0940:
        case 0x0B41:
        case 0x0F43:
        case 0x0D33:
        case 0x061D: Blit(r, function); break;
        case 0x02FA: {
            const std::uint16_t style = static_cast<std::uint16_t>(W(r, 0));
            // The width is word 1 and the colour starts at word 3; word 2 is passed over.
            Create(LogPen{style, static_cast<double>(W(r, 1)), ColourRef(D(r, 3))});
            break;
        }
        case 0x02FC: {
            LogBrush brush{static_cast<std::uint16_t>(W(r, 0)), ColourRef(D(r, 1)),
                           static_cast<std::uint16_t>(W(r, 3)), {}};
            // In LogBrush style 3 means a pattern, and this record brings no image. Left at 3 the
            // brush would count as null and paint nothing, so styles above 2 become solid.
            if (brush.style > 2) brush.style = 0;
            Create(brush);
            break;
        }
        case 0x0142: {
            // The bitmap follows two parameter words. If it decodes to a null image the brush
            // counts as null, yet it still takes its slot and later numbers stay right.
            const QImage pattern = DecodePackedDib(r.Rest(10));
            Create(LogBrush{3, qRgb(0, 0, 0), 0, pattern});
            break;
        }
        case 0x02FB: {
            LogFont font;
            font.height = W(r, 0);
            font.escapement = W(r, 2);
            font.weight = W(r, 4);
            font.italic = r.U8(16) != 0;
            font.underline = r.U8(17) != 0;
            font.strike_out = r.U8(18) != 0;
            // The face name ends at a zero byte, after 32 bytes or at the end of the record,
            // whichever comes first. Has is tested before each read, so a name cut off by the
            // record's end does not throw.
            for (std::size_t i = 0; i < 32 && r.Has(24 + i, 1) && r.U8(24 + i) != 0; ++i)
                font.face.append(QChar::fromLatin1(static_cast<char>(r.U8(24 + i))));
            Create(font);
            break;
        }
        case 0x06FF: {  // CREATEREGION: a header of words, then scans of x pairs between top and bottom
            QRegion region;
            const std::size_t scans = static_cast<std::uint16_t>(W(r, 5));
            std::size_t at = 6 + 2 * 10;
            std::vector<QRectF> rects;
            for (std::size_t s = 0; s < scans; ++s) {
                const std::size_t n = r.U16(at);
                const double top = r.I16(at + 2), bottom = r.I16(at + 4);
                r.NeedArray(at + 6, n, 4);
                for (std::size_t k = 0; k + 1 < n + 1 && k < n / 2 * 2; k += 2)
                    rects.emplace_back(QPointF(r.I16(at + 6 + 2 * k), top), QPointF(r.I16(at + 8 + 2 * k), bottom));
                // Steps over count, top and bottom (6 bytes), n words of x and one closing word. A
                // scan at byte 26 with n = 2 puts the next one at 38.
                at += 6 + 2 * n + 2;
            }
            // The rectangles are converted with the mapping in force now. Later window or viewport
            // records do not move the stored region.
            Create(p_.LogicalRegionToOutput(rects));
            break;
        }
        case 0x00F7:
        // These objects are never drawn with, but they must hold a slot or every later object
        // would get a number too low.
        case 0x01F9: Create(std::monostate{}); break;
        case 0x012D: {
            const std::size_t index = static_cast<std::uint16_t>(W(r, 0));
            // The type found in the slot decides what is selected. An empty slot or a placeholder
            // leaves the current selection alone.
            const Object* o = At(index);
            if (!o) break;
            if (const auto* pen = std::get_if<LogPen>(o)) p_.SelectPen(*pen);
            else if (const auto* brush = std::get_if<LogBrush>(o)) p_.SelectBrush(*brush);
            else if (const auto* font = std::get_if<LogFont>(o)) p_.SelectFont(*font);
            else if (const auto* region = std::get_if<QRegion>(o)) p_.SelectClipRegion(*region, ClipMode::Copy);
            break;
        }
        case 0x012C: {
            const std::size_t index = static_cast<std::uint16_t>(W(r, 0));
            const Object* o = At(index);
            if (const auto* region = o ? std::get_if<QRegion>(o) : nullptr) p_.SelectClipRegion(*region, ClipMode::Copy);
            else p_.SelectClipRegion(std::nullopt, ClipMode::Copy);
            break;
        }
        case 0x0228:
        case 0x0429: {
            const std::size_t region = static_cast<std::uint16_t>(W(r, 0));
            const std::size_t brush = static_cast<std::uint16_t>(W(r, 1));
            const Object* ro = At(region);
            const Object* bo = At(brush);
            const auto* rg = ro ? std::get_if<QRegion>(ro) : nullptr;
            const auto* b = bo ? std::get_if<LogBrush>(bo) : nullptr;
            // Needs both a region and a brush; if either slot is empty or holds another type,
            // nothing is drawn.
            if (!rg || !b) break;
            if (function == 0x0228) p_.FillRegion(*rg, *b);
            else p_.FrameRegion(*rg, *b, QSizeF(W(r, 3), W(r, 2)));
            break;
        }
        case 0x012A:
            if (const Object* o = At(static_cast<std::uint16_t>(W(r, 0))))
                if (const auto* rg = std::get_if<QRegion>(o)) p_.InvertRegion(*rg);
            break;
        case 0x01F0: {
            const std::size_t index = static_cast<std::uint16_t>(W(r, 0));
            // The Player keeps its own copy of a selected pen, brush or font, so drawing with a
            // deleted one goes on. The slot is free again: after deleting 1 from 0, 1, 2, the next
            // object created becomes 1.
            if (index < objects_.size()) objects_[index].reset();
            break;
        }
        default: break;
    }
}

}  // namespace

// Checks the headers, maps the bounding box onto the target and plays records until the end record
// or the end of the data. A broken header or record length throws PictureError, since the next
// record could not be found; what was drawn before stays in the target.
void PlayWmf(Bytes data, const Layout& layout, QImage& target, bool draw_text) {
    // Placeable header (22 bytes), then the metafile header: type, header size in words, version,
    // size, number of objects, largest record, unused.
    const Record file(data);
    if (!file.Has(22, 18)) throw PictureError("Metadatei abgeschnitten");
    const std::size_t header_words = file.U16(24);
    const std::size_t handles = file.U16(32);
    // Nine words is the 18-byte header checked above. A longer one is accepted if it fits, because
    // records start where its own size says.
    if (header_words < 9 || header_words * 2 > data.size() - 22) throw PictureError("Ungültiger Metadatei-Kopf");

    Player player(target, layout.device_to_output, draw_text);
    player.SetMapMode(8);
    // The window starts as the bounding box and the viewport as the full target in pixels. The
    // file's own mapping records may replace both.
    player.SetWindowOrg(layout.bbox_left, layout.bbox_top);
    player.SetWindowExt(layout.bbox_width, layout.bbox_height);
    player.SetViewportExt(static_cast<double>(target.width()), static_cast<double>(target.height()));
    WmfPlayer wmf(player, handles);
    std::size_t offset = 22 + header_words * 2;
    // `offset` never passes the end, so the subtraction cannot wrap. Fewer than 6 bytes left
    // cannot hold a record head and end the loop without an error.
    while (data.size() - offset >= 6) {
        const Record head(data.subspan(offset, 6));
        // The length counts 16-bit words and includes the head. Doubling in 64 bits matters:
        // 0x80000000 words would wrap to 0 in 32.
        const std::uint64_t size = std::uint64_t{head.U32(0)} * 2;
        const std::uint16_t function = head.U16(4);
        // A length of zero would leave `offset` in place and loop forever; 3 words is the least a
        // record can have.
        if (size < 6) throw PictureError("Ungültige Datensatzlänge in der Metadatei");
        if (size > data.size() - offset) throw PictureError("Metadatei abgeschnitten");
        if (function == 0) break;  // META_EOF
        try {
            wmf.Play(Record(data.subspan(offset, static_cast<std::size_t>(size))), function);
        } catch (const BadRecord&) {
            // a record whose contents do not fit its length is skipped
        }
        // Also reached after a skipped record, because the step depends on the length in the head
        // and not on how far Play got.
        offset += static_cast<std::size_t>(size);
    }
}

}  // namespace orbasel::metafile
