#pragma once
// The picture document: the working picture, its unmarked copy bmp_reference, the black frame
// behind it and the two flags. The picture changes in two ways only: ReplacePicture (open) and the
// passes, which write it in place and report through NoteWritten; an undo history hangs on those two.
// The views show the document's buffers and are told by its signals.

#include <QObject>

#include "colour/bitmap32.h"
#include "passes/pass_frame.h"
#include "ui/undo_history.h"

namespace orbasel {

class PictureDocument final : public QObject {
    Q_OBJECT
public:
    // The working picture. A pass writes it in place and then calls NoteWritten; the colour
    // marking writes its marked view here too, which RestoreFromReference takes back.
    TBitmap32& Picture() noexcept { return picture_; }
    const TBitmap32& Picture() const noexcept { return picture_; }
    // The frame buffer: 4 pixels wider and higher than the shown picture, black, with the ticks of a marking.
    TBitmap32& Frame() noexcept { return frame_; }
    const TBitmap32& Frame() const noexcept { return frame_; }
    // bmp_reference: the unmarked copy of the picture that the Color Analyzer reads.
    const TBitmap32& Reference() const noexcept { return reference_; }

    bool PictureLoaded() const noexcept { return picture_loaded_; }
    bool ColorsChanged() const noexcept { return colors_changed_; }
    // The census has listed the colours of the picture as it is.
    void ClearColorsChanged() noexcept { colors_changed_ = false; }

    // The size the picture is shown at: its own, kept from the picture before while it is empty
    // (an image control keeps its size for an empty buffer). The frame and the bar follow it.
    int ShownWidth() const noexcept { return shown_width_; }
    int ShownHeight() const noexcept { return shown_height_; }

    // The one place that replaces the picture: sets both flags, sizes the frame for the picture
    // and clears it. If the frame cannot be had, throws with the new picture already in place.
    void ReplacePicture(TBitmap32&& picture);
    // A pass is about to write the picture: keeps a copy to find what it changed.
    void BeginEdit() noexcept;
    // The one place that records what a pass wrote: the colours may have changed, and what
    // changed becomes an undo step.
    void NoteWritten(const PassResult& result) noexcept;

    // Undo and redo of passes and opens; a marking must be removed first. Both set
    // colors_changed; an undone open announces a new picture (its size may differ).
    bool CanUndo() const noexcept { return history_.CanUndo(); }
    bool CanRedo() const noexcept { return history_.CanRedo(); }
    void Undo();
    void Redo();
    const UndoHistory& History() const noexcept { return history_; }

    void RefreshReference();      // bmp_reference becomes a copy of the picture
    void RestoreFromReference();  // a marking removed: the picture becomes bmp_reference again
    // A marking is about to write its view over the picture; RestoreFromReference ends it.
    void NoteMarked() noexcept { marked_ = true; }
    void ClearFrame();            // the frame black again, ticks gone; nothing on an empty frame
    void ReleaseReference();      // the window closes

signals:
    // A new picture: its size may differ. The frame follows with FrameChanged.
    void PictureReplaced();
    // The picture's pixels changed outside a pass (a pass's own repaints are the pass frame's).
    void PictureChanged();
    void FrameChanged();

private:
    void NoteShownSize() noexcept;
    void SizeFrame();
    void Stepped(bool replaced);

    TBitmap32 picture_;
    TBitmap32 frame_;
    TBitmap32 reference_;
    TBitmap32 before_edit_;  // the picture as it was before the running pass
    bool editing_ = false;
    bool marked_ = false;
    UndoHistory history_;
    int shown_width_ = 0;
    int shown_height_ = 0;
    bool picture_loaded_ = false;
    bool colors_changed_ = false;
};

}  // namespace orbasel
