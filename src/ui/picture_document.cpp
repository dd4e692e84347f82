#include "ui/picture_document.h"

namespace orbasel {

void PictureDocument::NoteShownSize() noexcept {
    if (picture_.Empty()) return;
    shown_width_ = picture_.Width();
    shown_height_ = picture_.Height();
}

void PictureDocument::ReplacePicture(TBitmap32&& picture) {
    picture_.TakeFrom(picture);
    NoteShownSize();
    colors_changed_ = true;
    picture_loaded_ = true;
    emit PictureReplaced();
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

void PictureDocument::NoteWritten(const PassResult& result) noexcept {
    if (result.pixels_written > 0) colors_changed_ = true;
}

void PictureDocument::RefreshReference() { reference_.CopyFrom(picture_); }

void PictureDocument::RestoreFromReference() {
    picture_.CopyFrom(reference_);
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
