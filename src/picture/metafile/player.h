#pragma once
// The drawing core both metafile front ends share: the device context's state and the GDI
// drawing rules, drawn with QPainter (antialiasing off) into one QImage.

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

namespace orbasel::metafile {

struct LogPen {
    std::uint32_t style = 0;  // PS_* style, end cap and join bits
    double width = 0;         // logical units; 0 is one device pixel
    QRgb colour = qRgb(0, 0, 0);
    bool null() const { return (style & 0xF) == 5; }
};

struct LogBrush {
    std::uint32_t style = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, pattern 3
    QRgb colour = qRgb(255, 255, 255);
    std::uint32_t hatch = 0;
    QImage pattern;
    bool null() const { return style == 1 || (style == 3 && pattern.isNull()); }
};

struct LogFont {
    double height = 0;  // logical units; negative: character height, positive: cell height
    double escapement = 0;  // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false, underline = false, strike_out = false;
    QString face;
};

enum class ClipMode { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

class Player {
public:
    // `device_to_output` maps the metafile's device space into the picture's pixels.
    Player(QImage& target, const QTransform& device_to_output, bool draw_text);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Page mapping. Pixels per millimetre of the reference device, for the metric mapping modes.
    void SetDeviceResolution(double px_per_mm_x, double px_per_mm_y);
    void SetDeviceSize(double mm_x, double mm_y);  // the reference device, for the metric modes' extents
    void SetMapMode(int mode);
    void SetWindowOrg(double x, double y);
    void SetWindowExt(double x, double y);
    void SetViewportOrg(double x, double y);
    void SetViewportExt(double x, double y);
    QPointF WindowOrg() const { return state_.window_org; }
    QPointF ViewportOrg() const { return state_.viewport_org; }
    QSizeF WindowExt() const { return state_.window_ext; }
    QSizeF ViewportExt() const { return state_.viewport_ext; }
    void SetWorldTransform(const QTransform& t);
    void ModifyWorldTransform(const QTransform& t, int mode);

    void SaveDC();
    void RestoreDC(int relative);

    void SetBkMode(int mode) { state_.bk_opaque = mode == 2; }
    void SetBkColor(QRgb c) { state_.bk_colour = c; }
    void SetTextColor(QRgb c) { state_.text_colour = c; }
    void SetTextAlign(std::uint32_t a) { state_.text_align = a; }
    void SetPolyFillMode(int mode) { state_.winding = mode == 2; }
    void SetRop2(int rop) { state_.rop2 = rop; }
    void SetArcDirection(int dir) { state_.clockwise = dir == 2; }
    void SelectPen(const LogPen& p) { state_.pen = p; }
    void SelectBrush(const LogBrush& b) { state_.brush = b; }
    void SelectFont(const LogFont& f) { state_.font = f; }
    QRgb TextColour() const { return state_.text_colour; }
    QRgb BkColour() const { return state_.bk_colour; }

    // Drawing, in logical coordinates.
    void MoveTo(QPointF p);
    void LineTo(QPointF p);
    void Polyline(const std::vector<QPointF>& points);
    void PolylineTo(const std::vector<QPointF>& points);
    void PolyBezier(const std::vector<QPointF>& points);
    void PolyBezierTo(const std::vector<QPointF>& points);
    void Polygon(const std::vector<QPointF>& points);
    void PolyPolygon(const std::vector<std::vector<QPointF>>& polygons);
    void PolyPolyline(const std::vector<std::vector<QPointF>>& lines);
    void Rectangle(QRectF box);
    void RoundRect(QRectF box, QSizeF corner);
    void Ellipse(QRectF box);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void Arc(QRectF box, QPointF start, QPointF end, ArcKind kind);
    void AngleArc(QPointF centre, double radius, double start_deg, double sweep_deg);
    void SetPixel(QPointF p, QRgb c);

    void BeginPath();
    void EndPath() { in_path_ = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(ClipMode mode);

    // Clipping. Logical rectangles, or regions in device units (EMF) or logical units (WMF).
    void IntersectClipRect(QRectF box);
    void ExcludeClipRect(QRectF box);
    void SelectClipRegion(const std::optional<QRegion>& device_region, ClipMode mode);
    void OffsetClipRegion(QPointF logical_offset);
    QRegion LogicalRegionToOutput(const std::vector<QRectF>& rects) const;
    QRegion DeviceRegionToOutput(const std::vector<QRect>& rects) const;
    void FillRegion(const QRegion& output_region, const LogBrush& brush);
    void FrameRegion(const QRegion& output_region, const LogBrush& brush, QSizeF logical_size);
    void InvertRegion(const QRegion& output_region);

    // Text: UTF-16 text at a logical reference point; `dx` are logical advances (may be empty).
    static constexpr std::uint32_t kOpaque = 2, kClipped = 4;
    void TextOut(QPointF reference, const QString& text, const std::vector<double>& dx, std::uint32_t options,
                 std::optional<QRectF> rect);

    // Bit-block transfers. A null `source` is a pattern-only operation with the current brush.
    void Blit(QRectF dest, const QImage& source, QRectF source_rect, std::uint32_t rop);
    void AlphaBlit(QRectF dest, const QImage& source, QRectF source_rect, int constant_alpha, bool per_pixel);
    void GradientRect(QRectF box, QRgb from, QRgb to, bool vertical);
    void GradientTriangle(const QPointF (&points)[3], const QRgb (&colours)[3]);

private:
    struct State {
        int map_mode = 1;
        QPointF window_org, viewport_org;
        QSizeF window_ext{1, 1}, viewport_ext{1, 1};
        QTransform world;
        LogPen pen;
        LogBrush brush;
        LogFont font;
        QPointF position;  // logical
        std::optional<QRegion> clip;  // output pixels; none = the whole picture
        bool bk_opaque = true;
        QRgb bk_colour = qRgb(255, 255, 255);
        QRgb text_colour = qRgb(0, 0, 0);
        std::uint32_t text_align = 0;
        bool winding = false;
        int rop2 = 13;
        bool clockwise = false;
    };

    QTransform Page() const;
    QTransform Full() const { return state_.world * Page() * device_to_output_; }
    QPointF Map(QPointF p) const;       // logical → output pixels, rounded like the display does
    double DeviceScale() const;          // output pixels per logical unit
    double PenWidth() const;             // output pixels; 0 for a one-pixel pen
    QPen MakePen() const;
    QBrush MakeBrush(const LogBrush& b) const;
    void ApplyClip();
    QPainterPath BoxGeometry(QRectF box, QRect& device_box) const;
    // Draws a closed outline (output coordinates, pixel-centre based): fills with the brush, strokes with the pen.
    void DrawClosed(const QPainterPath& outline, std::optional<QRect> exact_rect = std::nullopt);
    void DrawOpen(const QPainterPath& line);
    void AddToPath(const QPainterPath& p, bool connect);
    QPainterPath ArcPath(QRectF box, QPointF start, QPointF end, ArcKind kind, QPointF* end_point) const;

    QImage& target_;
    QPainter painter_;
    QTransform device_to_output_;
    bool draw_text_;
    double px_per_mm_x_ = 96 / 25.4, px_per_mm_y_ = 96 / 25.4;
    double device_mm_x_ = 320, device_mm_y_ = 240;
    State state_;
    std::vector<State> saved_;
    bool in_path_ = false;
    QPainterPath path_;  // output coordinates
    double limit_;       // coordinates are clamped to this, so hostile values stay finite and cheap
};

}  // namespace orbasel::metafile
