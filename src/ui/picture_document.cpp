/*
 * Swaps, edits, steps and restores the working picture while keeping the undo history, shown size,
 * frame and flags in step with it. An open hands the old picture to the history before taking the
 * new one; a pass is bracketed by BeginEdit and NoteWritten, which gives the history the picture
 * before and after. Undo and Redo end in Stepped. When recording a step throws, the history is
 * cleared and the change itself still stands.
 */
#include "ui/picture_document.h"

namespace orbasel {

void PictureDocument::NoteShownSize() noexcept {
    if (picture_.Empty()) return;
    shown_width_ = picture_.Width();
    shown_height_ = picture_.Height();
}

void PictureDocument::ReplacePicture(TBitmap32&& picture) {
    if (picture_loaded_) {
        try {
            if (marked_) {
                // The marked view is no picture of the user's: keep the unmarked one.
                TBitmap32 unmarked;
                unmarked.CopyFrom(reference_);
                history_.RecordReplace(std::move(unmarked));
            } else {
                // Moved, not copied: picture_ is refilled below whether or not the recording
                // succeeds.
                history_.RecordReplace(std::move(picture_));
            }
        } catch (...) {
            history_.Clear();
        }
    }
    picture_.TakeFrom(picture);
    marked_ = false;
    NoteShownSize();
    colors_changed_ = true;
    picture_loaded_ = true;
    // Announced before SizeFrame, which may throw: the views then already show the new picture.
    emit PictureReplaced();
    SizeFrame();
}

void PictureDocument::SizeFrame() {
    try {
        frame_.SetSize(shown_width_ + 4, shown_height_ + 4);
    } catch (...) {
        // The frame is empty now; the view must show that as well.
        emit FrameChanged();
        throw;
    }
    frame_.Clear();
    emit FrameChanged();
}

void PictureDocument::BeginEdit() noexcept {
    try {
        before_edit_.CopyFrom(picture_);
        editing_ = true;
    } catch (...) {
        // Without the copy this pass cannot be taken back, nor anything before it.
        history_.Clear();
        editing_ = false;
    }
}

void PictureDocument::NoteWritten(const PassResult& result) noexcept {
    if (result.pixels_written > 0) colors_changed_ = true;
    // False also when BeginEdit could not take its copy; the colour flag above is set regardless.
    if (!editing_) return;
    editing_ = false;
    try {
        if (history_.RecordEdit(before_edit_, picture_)) colors_changed_ = true;
    } catch (...) {
        history_.Clear();
    }
    before_edit_.SetSize(0, 0);
}

void PictureDocument::Undo() {
    if (CanUndo()) Stepped(history_.Undo(picture_));
}

void PictureDocument::Redo() {
    if (CanRedo()) Stepped(history_.Redo(picture_));
}

void PictureDocument::Stepped(bool replaced) {
    colors_changed_ = true;
    // An edit keeps the size, so the frame is left alone.
    if (!replaced) {
        emit PictureChanged();
        return;
    }
    NoteShownSize();
    emit PictureReplaced();
    SizeFrame();
}

void PictureDocument::RefreshReference() { reference_.CopyFrom(picture_); }

void PictureDocument::RestoreFromReference() {
    picture_.CopyFrom(reference_);
    marked_ = false;
    NoteShownSize();
    emit PictureChanged();
}

void PictureDocument::ClearFrame() {
    if (frame_.Empty()) return;
    frame_.Clear();
    emit FrameChanged();
}

void PictureDocument::ReleaseReference() { reference_.SetSize(0, 0); }

}  // namespace orbasel
