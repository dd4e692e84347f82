/*
 * Builds the Anti Line panel and runs its passes, either one direction per click or an AUTO cycle
 * of four. A table drives the creation of the direction buttons, and each click carries its
 * direction's step to AntiLinePass. Both kinds of click work under the lock, edit through
 * EditPicture and then bring the done mark on the swatch up to date. The mark says that the line
 * colour no longer occurs in the picture, so it is also checked again when the colour changes.
 */
#include "ui/panels/anti_line.h"

#include <QPushButton>

#include "ui/control_lock.h"
#include "ui/controls.h"
#include "ui/pass_binding.h"
#include "ui/picture_document.h"
#include "ui/texts.h"
#include "ui/widgets_factory.h"
#include "ui/workspace.h"

namespace orbasel {

namespace {

// Each button in the 3 x 3 grid around the swatch; its arrow points towards the centre.
struct DirectionButton {
    AntiLineDirection direction;
    const char* name;
    // Panel pixels: columns at 24, 72 and 120, rows at 48, 96 and 144. The middle cell, 72 and 96,
    // is left free for the swatch.
    int left, top;
};
constexpr DirectionButton kDirectionButtons[] = {
    {AntiLineDirection::DownRight, "RightDownBtn", 24, 48}, {AntiLineDirection::Down, "DownBtn", 72, 48},
    {AntiLineDirection::DownLeft, "LeftDownBtn", 120, 48},  {AntiLineDirection::Right, "RightBtn", 24, 96},
    {AntiLineDirection::Left, "LeftBtn", 120, 96},          {AntiLineDirection::UpRight, "RightTopBtn", 24, 144},
    {AntiLineDirection::Up, "UpBtn", 72, 144},              {AntiLineDirection::UpLeft, "LeftUpBtn", 120, 144},
};

// The length is passed along because a string_view need not end in a zero.
QString Arrow(AntiLineDirection d) {
    const std::string_view arrow = DirectionInfo(d).arrow;
    return QString::fromUtf8(arrow.data(), static_cast<qsizetype>(arrow.size()));
}

// The arrows of an AUTO cycle in its order, as the label under its button shows them.
QString CycleText(const std::array<AntiLineDirection, 4>& cycle) {
    QStringList arrows;
    for (AntiLineDirection d : cycle) arrows << Arrow(d);
    return arrows.join(QLatin1Char(' '));
}

}  // namespace

AntiLinePanel::AntiLinePanel(Workspace& ws, QWidget* parent) : ws_(ws) {
    QWidget* panel = TitledPanel(parent, "pnl_antiline", "TitleAntiLine", QStringLiteral("Anti Line"));
    w_.pnl_antiline = panel;
    const QFont arrows = PixelFont(23, true);
    for (const DirectionButton& b : kDirectionButtons) {
        QPushButton* button = Button(panel, b.name, Arrow(b.direction), QRect(b.left, b.top, 41, 41), arrows);
        // The slot is the enum value, not the position in the table, so the table may be reordered
        // freely but the enum values must fit the array.
        w_.directions[static_cast<std::size_t>(b.direction)] = button;
        // The click handler keeps this reference for as long as the button lives, so DirectionInfo
        // has to return an entry that lasts, not a temporary.
        const AntiLineDirectionInfo& direction = DirectionInfo(b.direction);
        ws.On(button, &QPushButton::clicked, [this, &direction] { AntiLinesClicks(direction); });
    }
    w_.ColorAntiLine = Swatch(panel, "ColorAntiLine", QString(), clBlack, QRect(72, 96, 41, 41));
    w_.ColorAntiLine->setFont(PixelFont(26, true));
    w_.ColorAntiLine->SetFontColor(Qt::white);

    const QFont auto_font = PixelFont(20, true);
    const QFont desc = PixelFont(17, true);
    w_.AutoBtnA = Button(panel, "AutoBtnA", QStringLiteral("AUTO A"), QRect(24, 208, 137, 33), auto_font);
    // The label is built from the same cycle constant that defines the order, so changing the
    // cycle changes the text too.
    Label(panel, "LblAutoDescA", CycleText(kAutoCycleA), 32, 248, desc);
    w_.AutoBtnB = Button(panel, "AutoBtnB", QStringLiteral("AUTO B"), QRect(24, 280, 137, 33), auto_font);
    Label(panel, "LblAutoDescB", CycleText(kAutoCycleB), 40, 320, desc);

    for (const DirectionButton& b : kDirectionButtons)
        ws.lock.Add(LockPlace::AntiLine, w_.directions[static_cast<std::size_t>(b.direction)]);
    for (QWidget* control : std::initializer_list<QWidget*>{w_.AutoBtnA, w_.AutoBtnB, w_.ColorAntiLine})
        ws.lock.Add(LockPlace::AntiLine, control);
    ws.On(w_.AutoBtnA, &QPushButton::clicked, [this] { AutoBtnClick(AntiLineAuto::A); });
    ws.On(w_.AutoBtnB, &QPushButton::clicked, [this] { AutoBtnClick(AntiLineAuto::B); });
    ws.ConnectSwatch(w_.ColorAntiLine);
    // A new line colour may or may not occur in the picture, so the old mark says nothing about
    // it.
    ws.On(w_.ColorAntiLine, &ColorSwatch::ColorChanged, [this] { RefreshDoneMark(); });
}

TColor AntiLinePanel::LineColour() const { return w_.ColorAntiLine->Color(); }

bool AntiLinePanel::LineColorPresent() const {
    // The qualifier is needed: inside the class the bare name finds this member, which takes no
    // arguments.
    return orbasel::LineColorPresent(ws_.document.Picture(), WinColorToColor32(w_.ColorAntiLine->Color()));
}

// Both states set caption and tool tip, so false removes an earlier mark completely.
void AntiLinePanel::ShowAntiLineDone(bool done) {
    const QString hint = ResourceText(kResAntiLineHint);
    w_.ColorAntiLine->SetCaption(done ? QStringLiteral("✓") : QString());
    w_.ColorAntiLine->setToolTip(done ? hint + ResourceText(kResAntiLineDoneSuffix) : hint);
}

void AntiLinePanel::AntiLinesClicks(const AntiLineDirectionInfo& direction) {
    const TColor32 line = WinColorToColor32(w_.ColorAntiLine->Color());
    ws_.lock.WhileLocked([&] {
        ws_.EditPicture(frame_variants::kAntiLine, [&](TBitmap32& picture, PassFrame& frame) {
            return AntiLinePass(picture, direction.dx, direction.dy, line, frame);
        });
        // Scanned while the lock still holds, so neither picture nor colour can be changed by the
        // user in between.
        ShowAntiLineDone(!LineColorPresent());
    });
}

void AntiLinePanel::AutoBtnClick(AntiLineAuto mode) {
    const TColor32 line = WinColorToColor32(w_.ColorAntiLine->Color());
    ws_.lock.WhileLocked([&] {
        // The run keeps count of the line pixels, stopped or not; the lock keeps the picture and
        // the colour as the run left them, so its answer saves a scan of the whole picture.
        bool line_left = true;
        ws_.EditPicture(frame_variants::kAntiLine, [&](TBitmap32& picture, PassFrame& frame) {
            const AutoResult result = RunAntiLineAuto(picture, mode, line, frame);
            line_left = result.line_left;
            return result.total;
        });
        // Only ever sets the mark. With line pixels left over, the swatch stays as it was.
        if (!line_left) ShowAntiLineDone(true);
    });
}

}  // namespace orbasel
