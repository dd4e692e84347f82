// Long passes: the control lock and the tools that run a pass over the picture.
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include "passes/passes.h"
#include "picture/picture_file.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/pass_binding.h"
#include "ui/picture_view.h"
#include "ui/texts.h"

namespace orbasel {

// The save and colour table buttons come back only when a picture is loaded as well; the other
// controls simply follow value.
void TMainForm::SetControlsEnabled(bool value) {
    img_work->setEnabled(value);
    btn_open->setEnabled(value);
    btn_save->setEnabled(value && document_.PictureLoaded());
    for (QWidget* w : std::initializer_list<QWidget*>{RightDownBtn, DownBtn, LeftDownBtn, RightBtn, LeftBtn, RightTopBtn,
                                                      UpBtn, LeftUpBtn, AutoBtnA, AutoBtnB, ColorAntiLine})
        w->setEnabled(value);
    listbox->setEnabled(value);
    btn_farbtabelle->setEnabled(value && document_.PictureLoaded());
    // Locking stops the pulse timer and hides both crosshair lines. Unlocking does not bring them
    // back from here.
    if (!value) {
        PulsTimer->stop();
        pnl_cross_ver->hide();
        pnl_cross_hor->hide();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             ColorBorderSelect, ColorMarkSelect, BtnToolCA, BtnToolCC, BtnToolAL, BtnToolAE, BtnToolSW,
             BtnToolMultiply, BtnToolMisc, BtnAntiEscapeStart, ColorEscapeColor, ColorEscapeLinie, BtnColorReplace,
             BtnColorSwap, ColorChangerDest, ColorChangerSource, MakeSW, SWGrenze, BtnLetMultiply, BtnUpdate,
             BtnTutorial, CrossPuls, ProgressPanel})
        w->setEnabled(value);
    // ActRate was left out of the lists above because its state also depends on the ProgressPanel
    // check box: unlocking takes it from there, locking turns it off in any case.
    if (value)
        ProgressPanelClick();
    else
        ActRate->setEnabled(false);
    // Pending events are handled now, so the changed controls can be painted before a pass keeps
    // the thread busy.
    QCoreApplication::processEvents();
}

// Steps that work carries out after its pass, such as refreshing the done mark, belong inside work
// so that they run before the final unlock. The lock is a plain on or off without a count.
void TMainForm::WhileLocked(const std::function<void()>& work) {
    SetControlsEnabled(false);
    try {
        work();
    } catch (...) {
        // The controls come back even when the work fails; the error report follows.
        SetControlsEnabled(true);
        // Rethrown unchanged, so the caller still learns of the failure after the unlock.
        throw;
    }
    SetControlsEnabled(true);
}

void TMainForm::ProgressPanelClick() {
    LblActRate->setEnabled(ProgressPanel->isChecked());
    ActRate->setEnabled(ProgressPanel->isChecked());
}

// Sets up the frame, runs the pass on this thread and hands back its result. The pass is called
// directly, so lambdas passed in may capture the caller's locals by reference. The update callback
// has to be set before Begin.
PassResult TMainForm::RunLongPass(const FrameVariant& variant, const std::function<PassResult(PassFrame&)>& pass,
                                  const std::function<void()>& on_update, const std::function<void()>& before_unlock) {
    ControlFrame frame(*this, variant);
    frame.SetOnUpdate(on_update);
    frame.Begin();
    PassResult result;
    try {
        result = pass(frame);
    } catch (...) {
        // The controls come back even when the pass fails; what follows a finished pass does not run.
        frame.End({});
        throw;
    }
    // before_unlock is handed over only on this path; after an exception End receives an empty
    // function instead.
    frame.End(before_unlock);
    return result;
}

// The threshold is read once before the pass, so one value holds for the whole picture.
void TMainForm::MakeSWClick() {
    const int threshold = SWGrenze->CurrentValue();
    TBitmap32& picture = document_.Picture();
    document_.NoteWritten(RunLongPass(frame_variants::kBlackWhite,
                            [&](PassFrame& frame) { return MakeBlackWhite(picture, threshold, frame); }));
}

// Both swatch colours are converted to the picture's pixel format up front, and NoteWritten
// receives the result only if the pass returns normally.
void TMainForm::BtnColorReplaceClick() {
    const TColor32 source = WinColorToColor32(ColorChangerSource->Color());
    const TColor32 dest = WinColorToColor32(ColorChangerDest->Color());
    TBitmap32& picture = document_.Picture();
    document_.NoteWritten(RunLongPass(frame_variants::kColorChanger,
                            [&](PassFrame& frame) { return ReplaceColor(picture, source, dest, frame); }));
}

// Same course and same frame variant as replacing, but source and dest are exchanged in one pass.
// Two replacements in a row could not do this, since the first would merge both colours.
void TMainForm::BtnColorSwapClick() {
    const TColor32 source = WinColorToColor32(ColorChangerSource->Color());
    const TColor32 dest = WinColorToColor32(ColorChangerDest->Color());
    TBitmap32& picture = document_.Picture();
    document_.NoteWritten(RunLongPass(frame_variants::kColorChanger,
                            [&](PassFrame& frame) { return SwapColors(picture, source, dest, frame); }));
}

bool TMainForm::LineColorPresent() const {
    // Without the qualifier the name would find this member function, which takes no arguments.
    return orbasel::LineColorPresent(document_.Picture(), WinColorToColor32(ColorAntiLine->Color()));
}

// Caption and tool tip are both set in either case, so calling this with false fully takes back an
// earlier mark.
void TMainForm::ShowAntiLineDone(bool done) {
    const QString hint = ResourceText(kResAntiLineHint);
    ColorAntiLine->SetCaption(done ? QStringLiteral("✓") : QString());
    ColorAntiLine->setToolTip(done ? hint + ResourceText(kResAntiLineDoneSuffix) : hint);
}

void TMainForm::AntiLinesClicks(QPushButton* sender) {
    struct Direction {
        QPushButton* button;
        int dx, dy;
    };
    // The step runs against the direction in the button's name: RightDownBtn gives dx -1 and dy
    // -1, UpBtn gives dx 0 and dy +1.
    const Direction directions[] = {
        {RightDownBtn, -1, -1}, {DownBtn, 0, -1},     {LeftDownBtn, +1, -1}, {RightBtn, -1, 0},
        {LeftBtn, +1, 0},       {RightTopBtn, -1, +1}, {UpBtn, 0, +1},        {LeftUpBtn, +1, +1},
    };
    const Direction* chosen = nullptr;
    for (const Direction& d : directions)
        if (d.button == sender) chosen = &d;
    // A sender outside the table starts no pass.
    if (chosen == nullptr) return;
    const TColor32 line = WinColorToColor32(ColorAntiLine->Color());
    TBitmap32& picture = document_.Picture();
    WhileLocked([&] {
        document_.NoteWritten(RunLongPass(frame_variants::kAntiLine, [&](PassFrame& frame) {
            return AntiLinePass(picture, chosen->dx, chosen->dy, line, frame);
        }));
        // The picture is scanned again after the pass, so the mark can appear or vanish with what
        // the pass left behind.
        ShowAntiLineDone(!LineColorPresent());
    });
}

void TMainForm::AutoBtnClick(bool mode_b) {
    const TColor32 line = WinColorToColor32(ColorAntiLine->Color());
    TBitmap32& picture = document_.Picture();
    WhileLocked([&] {
        // Declared outside the inner lambda because RunLongPass hands back only the total, while
        // the whole AutoResult is filled in here.
        AutoResult result;
        RunLongPass(frame_variants::kAntiLine, [&](PassFrame& frame) {
            result = RunAntiLineAuto(picture, mode_b ? AntiLineAuto::B : AntiLineAuto::A, line, frame);
            return result.total;
        });
        document_.NoteWritten(result.total);
        // An AUTO run can only set the mark. While line pixels remain, the caption stays as it
        // was.
        if (!LineColorPresent()) ShowAntiLineDone(true);
    });
}

void TMainForm::BtnAntiEscapeStartClick() {
    const TColor32 line = WinColorToColor32(ColorEscapeLinie->Color());
    const TColor32 escape = WinColorToColor32(ColorEscapeColor->Color());
    TBitmap32& picture = document_.Picture();
    document_.NoteWritten(RunLongPass(frame_variants::kAntiEscape,
                            [&](PassFrame& frame) { return AntiEscape(picture, line, escape, frame); }));
}

void TMainForm::BtnLetMultiplyClick() {
    const std::optional<QString> chosen = dialogs_.FileDialog(this, PictureDialog(QStringLiteral("dlg_open2"), false));
    if (!chosen) return;
    // A failed read goes to the general error report; the working picture is untouched.
    TBitmap32 second;
    // The second picture is loaded completely before the pass starts.
    LoadPictureFile(second, QFile::encodeName(*chosen).toStdString());
    TBitmap32& picture = document_.Picture();
    // Different sizes only bring up a message; the pass runs afterwards with both pictures as they
    // are.
    if (second.Width() != picture.Width() || second.Height() != picture.Height())
        dialogs_.Message(this, MessageIcon::Information, QStringLiteral("Information"),
                         QStringLiteral("Warnung! Die Bilder sind unterschiedlich groß. Das Ergebnis könnte unerwünscht sein."));
    document_.NoteWritten(RunLongPass(frame_variants::kMultiplier,
                            [&](PassFrame& frame) { return MultiplyPictures(picture, second, frame); }));
}

}  // namespace orbasel
