// The Color Analyzer: colour census, colour list, marking and crosshair.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "export/colour_table.h"
#include "ui/colour_list_view.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/pass_binding.h"
#include "ui/picture_view.h"
#include "ui/texts.h"

namespace orbasel {

// Keeps a list of the picture's colours and ties it to the picture by markings and a crosshair.
// AnalyzeColors refills color_list when the document reports changed colours, and list_model
// passes its rows to the list box. A colour chosen in the list or clicked in the picture goes
// through MarkColor, and btn_markentf_click takes the marking away from the reference bitmap.
// While the pointer moves over the picture, the crosshair follows it and the list selects the
// colour below it. The menu handlers all work on the current row, so each one gives up when
// CurrentListIndex returns -1.
void TMainForm::AnalyzeColors() {
    if (!document_.ColorsChanged()) return;
    color_list.Clear();
    list_model->Reset();
    lbl_farben_value->setText(QStringLiteral("0"));
    const TBitmap32& picture = document_.Picture();
    RunLongPass(
        frame_variants::kCensus, [&](PassFrame& frame) { return orbasel::AnalyzeColors(picture, color_list, frame); },
        [this] {
            list_model->Sync();
            lbl_farben_value->setText(QString::number(color_list.size()));
        },
        [this] { document_.ClearColorsChanged(); });
}

int TMainForm::CurrentListIndex() const {
    const QModelIndex current = listbox->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TMainForm::SelectListColor(TColor color) {
    const long index = color_list.IndexOf(color);
    // IndexOf gives a negative number for a colour that is not listed. The list can also hold more
    // colours than the model shows: index 120 with 100 rows shown has no row to select. In both
    // cases the old selection stays.
    if (index < 0 || index >= list_model->Shown()) return;
    listbox->setCurrentIndex(list_model->index(static_cast<int>(index)));
    listbox->setFocus();
}

void TMainForm::listboxMouseDown(const QPoint& position) { PopupMenu->popup(position); }

void TMainForm::PopupMenuPopup() {
    const bool has_item = CurrentListIndex() >= 0;
    for (QAction* a : {Markcolor1, Namengeben1, Namenzurcksetzen1, Farbinformationen1}) a->setEnabled(has_item);
}

void TMainForm::Namengeben1Click() {
    const int index = CurrentListIndex();
    if (index < 0) return;
    const std::optional<QString> name =
        dialogs_.InputText(this, ResourceText(kResNameCaption), ResourceText(kResNamePrompt), 255);
    // Cancel arrives as no value, OK on an empty field as an empty string; both keep the old name.
    // Going back to the default text is the job of Namenzurcksetzen1Click.
    if (!name || name->isEmpty()) return;
    color_list.SetText(static_cast<std::size_t>(index), name->toStdString());
    list_model->ItemChanged(index);
}

void TMainForm::Namenzurcksetzen1Click() {
    const int index = CurrentListIndex();
    if (index < 0) return;
    color_list.ResetText(static_cast<std::size_t>(index));
    list_model->ItemChanged(index);
}

void TMainForm::Farbinformationen1Click() {
    const int index = CurrentListIndex();
    if (index < 0) return;
    dialogs_.Message(this, MessageIcon::None, kApplicationTitle,
                     QString::fromStdString(ColorToText(color_list[static_cast<std::size_t>(index)].color)));
}

void TMainForm::MarkColor(TColor color) {
    const TColor32 mark = WinColorToColor32(ColorMarkSelect->Color());
    const TColor32 border = WinColorToColor32(ColorBorderSelect->Color());
    RunLongPass(frame_variants::kMarking, [&](PassFrame& frame) {
        // The orbasel:: is needed, since a plain MarkColor would find the member function here.
        // The lambda holds color, mark and border by reference, so the pass has to finish before
        // this method returns.
        return orbasel::MarkColor(document_.Picture(), document_.Frame(), document_.Reference(), color, mark, border, frame);
    });
}

void TMainForm::Markcolor1Click() {
    const int index = CurrentListIndex();
    if (index < 0) return;
    WhileLocked([&] {
        btn_markentf->setEnabled(false);
        MarkColor(color_list[static_cast<std::size_t>(index)].color);
    });
    // Enabled after the lock has ended, so a marking cannot be removed while its pass is still
    // painting it.
    btn_markentf->setEnabled(true);
    listbox->setFocus();
}

void TMainForm::btn_markentf_click() {
    btn_markentf->setEnabled(false);
    listbox->setCurrentIndex(QModelIndex());
    listbox->clearSelection();
    document_.RestoreFromReference();
    document_.ClearFrame();
}

void TMainForm::ImageMouseDown(int x, int y) {
    if (pnl_coloranalyzer->isHidden() || !img_work->isEnabled()) return;
    // Read from the reference, not from the shown picture: a pixel that is already marked would
    // give the marker colour instead of its own.
    const TColor color = Color32ToWinColor(document_.Reference().ReadPixel(x, y));
    WhileLocked([&] {
        btn_markentf->setEnabled(false);
        MarkColor(color);
    });
    btn_markentf->setEnabled(true);
    SelectListColor(color);
}

void TMainForm::ImageMouseMove(int x, int y) {
    if (pnl_coloranalyzer->isHidden() || !img_work->isEnabled()) return;
    const TBitmap32& picture = document_.Picture();
    pnl_cross_ver->setGeometry(x, 0, 1, picture.Height());
    pnl_cross_hor->setGeometry(0, y, picture.Width(), 1);
    SelectListColor(Color32ToWinColor(document_.Reference().ReadPixel(x, y)));
}

void TMainForm::ImageMouseEnter() {
    if (pnl_coloranalyzer->isHidden() || !img_work->isEnabled()) return;
    PulsTimer->start();
    pnl_cross_ver->show();
    pnl_cross_hor->show();
}

void TMainForm::ImageMouseLeave() {
    if (pnl_coloranalyzer->isHidden() || !img_work->isEnabled()) return;
    PulsTimer->stop();
    pnl_cross_ver->hide();
    pnl_cross_hor->hide();
}

void TMainForm::tmr_puls_timer() {
    const int step = CrossPuls->value();
    if (puls_falling) {
        // The direction turns on the tick that reaches the end, and the step is still taken. With
        // a step of 1, a falling level of 1 flips and becomes 0, and the next tick raises it to 1.
        if (puls_level - step <= 0) puls_falling = !puls_falling;
        puls_level -= step;
    } else {
        if (puls_level + step >= 255) puls_falling = !puls_falling;
        puls_level += step;
    }
    // The pixel value is used as a swatch colour as it is, so red and blue trade places on screen.
    const TColor32 v = HslToColor32(puls_level, 255, 128);
    const QColor shown = ToQColor(TColor{static_cast<std::int32_t>(v.value)});
    for (QWidget* line : {pnl_cross_ver, pnl_cross_hor}) {
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, shown);
        line->setPalette(pal);
    }
}

void TMainForm::btn_farbtabelle_click() {
    FileDialogSpec spec;
    spec.name = QStringLiteral("dlg_save_text");
    spec.mode = FileDialogSpec::Mode::Save;
    spec.filter = QStringLiteral("Textdatei (*.txt)|*.txt|Alle Dateien (*.*)|*.*");
    spec.default_suffix = QStringLiteral("txt");
    spec.initial_file = dlg_save_text_file_name;
    const std::optional<QString> chosen = dialogs_.FileDialog(this, spec);
    if (!chosen) return;
    // Stored before the table is written, so the next dialog starts from this name even when
    // writing fails.
    dlg_save_text_file_name = *chosen;
    // A failure reaches the general error report, which appends the full stop; nothing is opened then.
    WriteColourTable(QFile::encodeName(*chosen).toStdString(), QFile::encodeName(dlg_open_file_name).toStdString(),
                     color_list);
    desktop_.Open(QUrl::fromLocalFile(*chosen));
}

}  // namespace orbasel
