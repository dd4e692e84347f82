#include "ui/workspace.h"

#include "ui/controls.h"
#include "ui/pass_binding.h"
#include "ui/picture_document.h"

namespace orbasel {

void Workspace::ConnectSwatch(ColorSwatch* swatch) {
    On(swatch, &ColorSwatch::Clicked, [this, swatch] { ColorSelect(swatch); });
}

PassResult Workspace::EditPicture(const FrameVariant& variant,
                                  const std::function<PassResult(TBitmap32& picture, PassFrame& frame)>& pass) {
    TBitmap32& picture = document.Picture();
    document.BeginEdit();
    PassResult result;
    try {
        result = passes.Run(variant, [&](PassFrame& frame) { return pass(picture, frame); });
    } catch (...) {
        // What a failing pass wrote before it failed is an edit too, and can be taken back.
        document.NoteWritten(PassResult{});
        throw;
    }
    document.NoteWritten(result);
    return result;
}

}  // namespace orbasel
