#pragma once
// What the tool panels work with: the window's services, the controls around the picture and the
// settings they share. The window owns it and hands it to every panel it builds.

#include <functional>

#include <QString>
#include <QWidget>

#include "colour/bitmap32.h"
#include "passes/pass_frame.h"
#include "ui/guard.h"

class QCheckBox;

namespace orbasel {

class ColorSwatch;
class ControlLock;
class Desktop;
class Dialogs;
class PassRunner;
class PictureDocument;
class PictureView;
class ProgressShape;
class SpinEdit;
struct FrameVariant;

// The controls FormCreate makes around the picture.
struct PictureControls {
    PictureView* img_frame = nullptr;
    PictureView* img_work = nullptr;
    ProgressShape* shp_progress = nullptr;
    QWidget* pnl_cross_hor = nullptr;
    QWidget* pnl_cross_ver = nullptr;
};

// The settings of Grp_Config, built by the Sonstiges panel; the pass frame and the crosshair read them.
struct ConfigControls {
    QCheckBox* ProgressPanel = nullptr;
    SpinEdit* ActRate = nullptr;
    SpinEdit* CrossPuls = nullptr;
};

struct Workspace {
    QWidget& window;  // parent of the modal dialogs, context of the handlers
    Dialogs& dialogs;
    Desktop& desktop;
    PictureDocument& document;
    ControlLock& lock;
    PassRunner& passes;
    PictureControls& view;
    ConfigControls& config;
    // The file last chosen in dlg_open, whether it could be read or not; the colour table names it.
    QString dlg_open_file_name;

    // Runs handler inside the guard whenever signal fires.
    template <class Sender, class Signal, class Handler>
    void On(Sender* sender, Signal signal, Handler handler) {
        QObject::connect(sender, signal, &window, [this, handler](auto&&...) { Guard(handler); });
    }
    void Guard(const std::function<void()>& handler) { RunGuarded(dialogs, &window, handler); }

    // Runs a pass over the picture in the frame of its variant and records what it wrote: the
    // way every tool changes the picture.
    PassResult EditPicture(const FrameVariant& variant,
                           const std::function<PassResult(TBitmap32& picture, PassFrame& frame)>& pass);

    // A click on the swatch runs ColorSelect.
    void ConnectSwatch(ColorSwatch* swatch);
    // The colour dialog for a swatch; set by the window. True when the swatch took a new colour.
    std::function<bool(ColorSwatch*)> color_select;
    bool ColorSelect(ColorSwatch* swatch) { return color_select && color_select(swatch); }
};

}  // namespace orbasel
