/*
 * Lists the colours of the picture, marks a chosen one in the picture and on its border, and moves
 * a pulsing crosshair with the pointer. A census fills color_list, and list_model shows it in the
 * list. Clicks and moves look up the colour under the pointer in the document's reference copy,
 * because the picture itself may carry a marking. The reference therefore has to be renewed while
 * no marking is shown, and a marking removed before the reference is released. Marking runs under
 * the lock, which also stops the crosshair.
 */
#include "ui/panels/colour_analyzer.h"

#include <algorithm>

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
#include "passes/passes.h"
#include "ui/colour_list_view.h"
#include "ui/control_lock.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/pass_binding.h"
#include "ui/picture_document.h"
#include "ui/picture_view.h"
#include "ui/texts.h"
#include "ui/widgets_factory.h"
#include "ui/workspace.h"

namespace orbasel {

namespace {

// The crosshair over picture pixel (x, y): the lines are as wide as one picture pixel at the zoom.
void PlaceCrosshair(const PictureControls& view, int x, int y) {
    // The qualifier picks the function declared in orbasel itself, not this helper of the same
    // name.
    orbasel::PlaceCrosshair(*view.img_work, *view.pnl_cross_ver, *view.pnl_cross_hor, x, y);
}

}  // namespace

ColorAnalyzerPanel::ColorAnalyzerPanel(Workspace& ws, QWidget* parent) : ws_(ws) {
    QWidget* panel = TitledPanel(parent, "pnl_coloranalyzer", "TitleColorAnalyzer", QStringLiteral("Color Analyzer"));
    w_.pnl_coloranalyzer = panel;
    w_.ColorBorderSelect = Swatch(panel, "ColorBorderSelect", QStringLiteral("Markerfarbe am Rand"), clLime,
                                  QRect(136, 12, 17, 17));
    w_.ColorMarkSelect = Swatch(panel, "ColorMarkSelect", QStringLiteral("Markerfarbe im Bild"), clRed,
                                QRect(160, 12, 17, 17));

    QListView* listbox = new QListView(panel);
    w_.listbox = listbox;
    listbox->setObjectName(QStringLiteral("listbox"));
    listbox->setGeometry(8, 40, 169, 200);
    // The view measures one item and applies its size to all, which spares a long list much layout
    // work. Rows of differing height would break this.
    listbox->setUniformItemSizes(true);
    listbox->setCursor(Qt::PointingHandCursor);
    listbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(11);
    listbox->setFont(courier);
    QPalette pal = listbox->palette();
    pal.setColor(QPalette::Base, ToQColor(clGray));
    listbox->setPalette(pal);
    // The model does not notice changes by itself: wherever color_list is changed below, a call to
    // Reset, Sync or ItemChanged follows.
    list_model = new ColorListModel(color_list, &ws.window);
    listbox->setModel(list_model);
    listbox->setItemDelegate(new ColorItemDelegate(listbox));
    // The menu is opened from eventFilter on the button press, so Qt's own context menu handling
    // has to stay out of the way.
    listbox->setContextMenuPolicy(Qt::PreventContextMenu);
    listbox->setEnabled(false);

    QWidget* bottom = Panel(panel, "pnl_color_bottom");
    w_.pnl_color_bottom = bottom;
    // Only the height of 81 lasts; FormResize sets position and width from the panel.
    bottom->setGeometry(0, 0, kRightColumnWidth, 81);
    const QFont bold = TahomaFont(8, true);
    QLabel* name = Label(bottom, "lbl_farben_name", QStringLiteral("Farbanzahl:"), 8, 6, bold);
    w_.lbl_farben_value = Label(bottom, "lbl_farben_value", QStringLiteral("0"), name->geometry().right() + 5, 6, bold);
    w_.lbl_farben_value->setMinimumWidth(90);
    w_.btn_markentf = Button(bottom, "btn_markentf", QStringLiteral("Markierung entfernen"), QRect(8, 24, 169, 25), bold);
    // The enabled state of this button doubles as the record that a marking is shown. Several
    // methods below test it instead of a separate flag.
    w_.btn_markentf->setEnabled(false);
    w_.btn_farbtabelle = Button(bottom, "btn_farbtabelle", QStringLiteral("Farbtabelle erstellen"),
                                QRect(8, 52, 169, 25), bold);
    w_.btn_farbtabelle->setEnabled(false);

    QMenu* menu = new QMenu(&ws.window);
    w_.PopupMenu = menu;
    menu->setObjectName(QStringLiteral("PopupMenu"));
    w_.Markcolor1 = menu->addAction(QStringLiteral("Markieren"));
    w_.Markcolor1->setObjectName(QStringLiteral("Markcolor1"));
    menu->addSeparator()->setObjectName(QStringLiteral("N1"));
    w_.Namengeben1 = menu->addAction(QStringLiteral("Namen geben..."));
    w_.Namengeben1->setObjectName(QStringLiteral("Namengeben1"));
    w_.Namenzurcksetzen1 = menu->addAction(QStringLiteral("Namen zurücksetzen"));
    w_.Namenzurcksetzen1->setObjectName(QStringLiteral("Namenzurcksetzen1"));
    menu->addSeparator()->setObjectName(QStringLiteral("N2"));
    w_.Farbinformationen1 = menu->addAction(QStringLiteral("Farbinformationen..."));
    w_.Farbinformationen1->setObjectName(QStringLiteral("Farbinformationen1"));

    w_.PulsTimer = new QTimer(&ws.window);
    w_.PulsTimer->setObjectName(QStringLiteral("PulsTimer"));
    w_.PulsTimer->setInterval(10);

    const PictureControls& view = ws.view;
    ws.lock.Add(LockPlace::ColorAnalyzer, listbox);
    ws.lock.AddNeedingPicture(LockPlace::ColorAnalyzer, w_.btn_farbtabelle);
    // The crosshair comes back only when the pointer next enters the picture.
    ws.lock.OnLock(LockPlace::ColorAnalyzer, [this, &view] {
        w_.PulsTimer->stop();
        view.pnl_cross_ver->hide();
        view.pnl_cross_hor->hide();
    });
    ws.lock.Add(LockPlace::ColorAnalyzer, w_.ColorBorderSelect);
    ws.lock.Add(LockPlace::ColorAnalyzer, w_.ColorMarkSelect);

    connect(&ws.document, &PictureDocument::PictureReplaced, &ws.window, [this] { PictureReplaced(); });
    ws.On(w_.btn_markentf, &QPushButton::clicked, [this] { btn_markentf_click(); });
    ws.On(w_.btn_farbtabelle, &QPushButton::clicked, [this] { btn_farbtabelle_click(); });
    // In an item view the mouse events arrive at the viewport, so a filter on the list itself
    // would miss them.
    listbox->viewport()->installEventFilter(this);
    ws.On(menu, &QMenu::aboutToShow, [this] { PopupMenuPopup(); });
    ws.On(w_.Markcolor1, &QAction::triggered, [this] { Markcolor1Click(); });
    ws.On(w_.Namengeben1, &QAction::triggered, [this] { Namengeben1Click(); });
    ws.On(w_.Namenzurcksetzen1, &QAction::triggered, [this] { Namenzurcksetzen1Click(); });
    ws.On(w_.Farbinformationen1, &QAction::triggered, [this] { Farbinformationen1Click(); });
    ws.On(w_.PulsTimer, &QTimer::timeout, [this] { tmr_puls_timer(); });
    ws.ConnectSwatch(w_.ColorBorderSelect);
    ws.ConnectSwatch(w_.ColorMarkSelect);

    for (QWidget* line : {view.pnl_cross_hor, view.pnl_cross_ver}) {
        // The lines lie over the picture and receive the pointer's events in its place. Tracking
        // delivers moves without a pressed button, and the filter passes them on to the crosshair.
        line->setMouseTracking(true);
        line->installEventFilter(this);
    }
    for (PictureView* picture_view : {view.img_frame, view.img_work}) {
        const bool frame = picture_view == view.img_frame;
        // The frame reports positions in its own pixels; the picture lies two pixels in.
        const int offset = frame ? 2 : 0;
        connect(picture_view, &PictureView::MouseDown, &ws.window,
                [this, frame](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                    if (frame) return;  // a click on the border marks nothing
                    ws_.Guard([this, x, y] { ImageMouseDown(x, y); });
                });
        connect(picture_view, &PictureView::MouseMove, &ws.window, [this, offset](Qt::KeyboardModifiers, int x, int y) {
            // mutable lets the lambda adjust its own copies of x and y.
            ws_.Guard([this, x, y, offset]() mutable {
                // Over the border the crosshair stays on the nearest picture pixel.
                const TBitmap32& picture = ws_.document.Picture();
                // An empty picture would give clamp an upper limit of -1, below the lower limit of
                // 0, which std::clamp does not allow.
                if (offset != 0 && picture.Empty()) return;
                if (offset != 0) {
                    // For a picture 100 wide, frame position 1 becomes -1 and is raised to 0, 50
                    // becomes 48, and 103 becomes 101 and is lowered to 99.
                    x = std::clamp(x - offset, 0, picture.Width() - 1);
                    y = std::clamp(y - offset, 0, picture.Height() - 1);
                }
                ImageMouseMove(x, y);
            });
        });
        // The picture area is the frame, border included: crossing the border is no enter or leave.
        if (!frame) continue;
        connect(picture_view, &PictureView::MouseEnter, &ws.window, [this](int x, int y) {
            ws_.Guard([this, x, y] {
                // The lines appear under the pointer, not where they stood last (or at the top left).
                const TBitmap32& picture = ws_.document.Picture();
                // Tests the same conditions as ImageMouseEnter, and the placing comes first
                // because that call shows the lines. The other way round they would appear at
                // their old place.
                if (!picture.Empty() && !w_.pnl_coloranalyzer->isHidden() && ws_.view.img_work->isEnabled()) {
                    PlaceCrosshair(ws_.view, std::clamp(x - 2, 0, picture.Width() - 1),
                                   std::clamp(y - 2, 0, picture.Height() - 1));
                }
                ImageMouseEnter();
            });
        });
        connect(picture_view, &PictureView::MouseLeave, &ws.window, [this] { ws_.Guard([this] { ImageMouseLeave(); }); });
    }
}

// The reference is copied before the census, so pointer events handled while the census runs
// already find the current picture in it. The pointer is hidden over the picture because the
// crosshair stands in for it.
void ColorAnalyzerPanel::Opened() {
    FormResize();
    ws_.document.RefreshReference();
    AnalyzeColors();
    ws_.view.img_work->setCursor(Qt::BlankCursor);
}

void ColorAnalyzerPanel::AnotherOpened() {
    // This has to come before ReleaseReference, since removing the marking restores the picture
    // from the reference.
    if (w_.btn_markentf->isEnabled()) w_.btn_markentf->click();
    ws_.view.img_work->setCursor(Qt::ArrowCursor);
    ws_.document.ClearFrame();
    // Nothing reads bmp_reference until this panel is shown again, which copies it afresh: its
    // memory serves the other tools meanwhile.
    ws_.document.ReleaseReference();
}

void ColorAnalyzerPanel::RemoveMarking() {
    // Going through click() runs the same handler as a press by the user, and without a marking
    // nothing happens.
    if (w_.btn_markentf->isEnabled()) w_.btn_markentf->click();
}

// After a successful open PictureReplaced has already disabled the button, so the reference is
// copied afresh. After a failed one the census returns at once, unless the colours had changed
// before.
void ColorAnalyzerPanel::OpenEnded() {
    // After a failed open a marking may still be shown: bmp_reference keeps the unmarked picture.
    if (!w_.btn_markentf->isEnabled()) ws_.document.RefreshReference();
    AnalyzeColors();
}

// Puts the bottom strip at the lower edge and fits the list above it with a gap of 8. At a panel
// height of 400 the strip starts at 319, and the list, from y 40, becomes 271 high and ends at
// 311. A panel too low for both gives the list height 0.
void ColorAnalyzerPanel::FormResize() {
    const int panel_height = w_.pnl_coloranalyzer->height();
    QWidget* bottom = w_.pnl_color_bottom;
    bottom->setGeometry(0, panel_height - bottom->height(), w_.pnl_coloranalyzer->width(), bottom->height());
    w_.listbox->resize(w_.listbox->width(), std::max(0, panel_height - w_.listbox->y() - bottom->height() - 8));
}

// The marking is only forgotten here, not undone: restoring from the reference would bring back
// the old picture.
void ColorAnalyzerPanel::PictureReplaced() {
    // A marking of the picture before is gone, and so are its colours.
    w_.btn_markentf->setEnabled(false);
    color_list.Clear();
    list_model->Reset();
}

// Does nothing while the list still matches the picture. Otherwise list, model and count are
// emptied first, so the census starts from nothing.
void ColorAnalyzerPanel::AnalyzeColors() {
    if (!ws_.document.ColorsChanged()) return;
    color_list.Clear();
    list_model->Reset();
    w_.lbl_farben_value->setText(QStringLiteral("0"));
    const TBitmap32& picture = ws_.document.Picture();
    ws_.passes.Run(
        frame_variants::kCensus,
        [&](PassFrame& frame) {
            // The pass writes straight into color_list, which is why the update callback below can
            // read a growing size while it runs.
            const PassResult result = orbasel::AnalyzeColors(picture, color_list, frame);
            // Brings in the rows that the partial updates held back.
            list_model->Sync();
            return result;
        },
        [this] {
            // The count runs with the census; the list shows the items found so far in its visible
            // rows and takes the rest at once when the scan ends (a row more each update point would
            // cost a layout of every row so far).
            list_model->SyncUpTo(w_.listbox->viewport()->height() / kColorItemHeight + 2);
            w_.lbl_farben_value->setText(QString::number(color_list.size()));
        },
        [this] { ws_.document.ClearColorsChanged(); });
}

// Gives -1 when no item is current, and every caller tests for a negative value before using it as
// an index.
int ColorAnalyzerPanel::CurrentListIndex() const {
    const QModelIndex current = w_.listbox->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ColorAnalyzerPanel::SelectListColor(TColor color) {
    const long index = color_list.IndexOf(color);
    // A colour can be missing from the list, or already counted but not yet shown while the census
    // runs. Only a row the model shows can be selected.
    if (index < 0 || index >= list_model->Shown()) return;
    w_.listbox->setCurrentIndex(list_model->index(static_cast<int>(index)));
    w_.listbox->setFocus();
}

void ColorAnalyzerPanel::listboxMouseDown(const QPoint& position) { w_.PopupMenu->popup(position); }

// Without a current item the menu still opens, with its four actions disabled. The click handlers
// test the index again on their own.
void ColorAnalyzerPanel::PopupMenuPopup() {
    const bool has_item = CurrentListIndex() >= 0;
    for (QAction* a : {w_.Markcolor1, w_.Namengeben1, w_.Namenzurcksetzen1, w_.Farbinformationen1})
        a->setEnabled(has_item);
}

void ColorAnalyzerPanel::Namengeben1Click() {
    const int index = CurrentListIndex();
    if (index < 0) return;
    const std::optional<QString> name =
        ws_.dialogs.InputText(&ws_.window, ResourceText(kResNameCaption), ResourceText(kResNamePrompt), 255);
    // An empty name counts like a cancelled dialog. Going back to the original text has its own
    // menu entry.
    if (!name || name->isEmpty()) return;
    color_list.SetText(static_cast<std::size_t>(index), name->toStdString());
    // Only this row has changed, so the list keeps its position and selection, which a Reset would
    // lose.
    list_model->ItemChanged(index);
}

void ColorAnalyzerPanel::Namenzurcksetzen1Click() {
    const int index = CurrentListIndex();
    if (index < 0) return;
    color_list.ResetText(static_cast<std::size_t>(index));
    list_model->ItemChanged(index);
}

void ColorAnalyzerPanel::Farbinformationen1Click() {
    const int index = CurrentListIndex();
    if (index < 0) return;
    ws_.dialogs.Message(&ws_.window, MessageIcon::None, kApplicationTitle,
                        QString::fromStdString(ColorToText(color_list[static_cast<std::size_t>(index)].color)));
}

// The caller must hold the lock and look after btn_markentf. The document is told of the marking
// before the pass begins, so it knows of it even if the pass does not finish.
void ColorAnalyzerPanel::MarkColor(TColor color) {
    const TColor32 mark = WinColorToColor32(w_.ColorMarkSelect->Color());
    const TColor32 border = WinColorToColor32(w_.ColorBorderSelect->Color());
    PictureDocument& document = ws_.document;
    document.NoteMarked();
    ws_.passes.Run(frame_variants::kMarking, [&](PassFrame& frame) {
        return orbasel::MarkColor(document.Picture(), document.Frame(), document.Reference(), color, mark, border,
                                  frame);
    });
}

void ColorAnalyzerPanel::Markcolor1Click() {
    const int index = CurrentListIndex();
    if (index < 0) return;
    // btn_markentf is not registered with the lock, so it is switched by hand: off before the
    // pass, so that nobody can restore the picture in the middle of it, and on again afterwards.
    ws_.lock.WhileLocked([&] {
        w_.btn_markentf->setEnabled(false);
        MarkColor(color_list[static_cast<std::size_t>(index)].color);
    });
    w_.btn_markentf->setEnabled(true);
    // A widget loses the focus when it is disabled, so the list needs it back after the lock.
    w_.listbox->setFocus();
}

// The button goes off first, which records that the marking is gone. The picture then comes back
// from the reference, and the marks on the border are cleared separately because the frame is a
// picture of its own.
void ColorAnalyzerPanel::btn_markentf_click() {
    w_.btn_markentf->setEnabled(false);
    w_.listbox->setCurrentIndex(QModelIndex());
    w_.listbox->clearSelection();
    ws_.document.RestoreFromReference();
    ws_.document.ClearFrame();
}

void ColorAnalyzerPanel::ImageMouseDown(int x, int y) {
    if (w_.pnl_coloranalyzer->isHidden() || !ws_.view.img_work->isEnabled()) return;
    // Read from the reference, since on a marked picture this pixel might show the marker colour
    // instead of its own.
    const TColor color = Color32ToWinColor(ws_.document.Reference().ReadPixel(x, y));
    ws_.lock.WhileLocked([&] {
        w_.btn_markentf->setEnabled(false);
        MarkColor(color);
    });
    w_.btn_markentf->setEnabled(true);
    // Comes after the unlock because a disabled list could not take the focus.
    SelectListColor(color);
}

// Each move selects the colour under the pointer in the list. The lookup uses the reference, so it
// finds the real colour even while a marking is shown.
void ColorAnalyzerPanel::ImageMouseMove(int x, int y) {
    if (w_.pnl_coloranalyzer->isHidden() || !ws_.view.img_work->isEnabled()) return;
    PlaceCrosshair(ws_.view, x, y);
    SelectListColor(Color32ToWinColor(ws_.document.Reference().ReadPixel(x, y)));
}

// The timer runs only while the lines are visible; ImageMouseLeave and the lock both stop it.
void ColorAnalyzerPanel::ImageMouseEnter() {
    if (w_.pnl_coloranalyzer->isHidden() || !ws_.view.img_work->isEnabled()) return;
    w_.PulsTimer->start();
    ws_.view.pnl_cross_ver->show();
    ws_.view.pnl_cross_hor->show();
}

void ColorAnalyzerPanel::ImageMouseLeave() {
    // While the picture is disabled there is nothing left to do, because locking has already
    // stopped the timer and hidden the lines.
    if (w_.pnl_coloranalyzer->isHidden() || !ws_.view.img_work->isEnabled()) return;
    w_.PulsTimer->stop();
    ws_.view.pnl_cross_ver->hide();
    ws_.view.pnl_cross_hor->hide();
}

// Moves puls_level up and down and turns round on the tick that reaches a limit. With a step of 5,
// a rising 250 becomes 255 and the next tick gives 250; a falling 5 becomes 0 and then 5 again.
void ColorAnalyzerPanel::tmr_puls_timer() {
    const int step = ws_.config.CrossPuls->value();
    if (puls_falling) {
        if (puls_level - step <= 0) puls_falling = !puls_falling;
        puls_level -= step;
    } else {
        if (puls_level + step >= 255) puls_falling = !puls_falling;
        puls_level += step;
    }
    // The pixel value is used as a swatch colour as it is, so red and blue trade places on screen.
    const TColor32 v = HslToColor32(puls_level, 255, 128);
    const QColor shown = ToQColor(TColor{static_cast<std::int32_t>(v.value)});
    for (QWidget* line : {ws_.view.pnl_cross_ver, ws_.view.pnl_cross_hor}) {
        // palette() hands out a copy, so the changed palette has to be set again to take effect.
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, shown);
        line->setPalette(pal);
    }
}

void ColorAnalyzerPanel::btn_farbtabelle_click() {
    FileDialogSpec spec;
    spec.name = QStringLiteral("dlg_save_text");
    spec.mode = FileDialogSpec::Mode::Save;
    spec.filter = QStringLiteral("Textdatei (*.txt)|*.txt|Alle Dateien (*.*)|*.*");
    spec.default_suffix = QStringLiteral("txt");
    spec.initial_file = dlg_save_text_file_name;
    const std::optional<QString> chosen = ws_.dialogs.FileDialog(&ws_.window, spec);
    if (!chosen) return;
    // Remembered before writing, so the next dialog proposes this name even when the write fails.
    dlg_save_text_file_name = *chosen;
    // A failure reaches the general error report, which appends the full stop; nothing is opened then.
    WriteColourTable(QFile::encodeName(*chosen).toStdString(), QFile::encodeName(ws_.dlg_open_file_name).toStdString(),
                     color_list);
    // Reached only when the table has been written, as an exception from WriteColourTable leaves
    // the method first.
    ws_.desktop.Open(QUrl::fromLocalFile(*chosen));
}

// Handles presses in the list and pointer events on the crosshair lines. Returning true keeps the
// event from its widget, so the list does not select by itself and the code below has to.
bool ColorAnalyzerPanel::eventFilter(QObject* watched, QEvent* event) {
    const PictureControls& view = ws_.view;
    if (watched == w_.listbox->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QPoint global = mouse->globalPosition().toPoint();
        const bool primary = mouse->button() == Qt::LeftButton;
        ws_.Guard([this, at, global, primary] {
            // The primary button selects like the list's own click, then every button offers the menu.
            if (primary) {
                const QModelIndex index = w_.listbox->indexAt(at);
                // A press below the last row has no valid index. The current item then stays, and
                // the menu applies to it.
                if (index.isValid()) w_.listbox->setCurrentIndex(index);
            }
            listboxMouseDown(global);
        });
        return true;
    }
    if (watched == view.pnl_cross_hor || watched == view.pnl_cross_ver) {
        auto* line = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseMove) {
            // indicator_horMouseMove / indicator_verMouseMove: the other line follows the pointer,
            // onto the picture pixel under it.
            const QPoint at = view.img_work->BufferPoint(static_cast<QMouseEvent*>(event)->position() + line->pos());
            const QRect pixel = view.img_work->ScreenRect(QRect(at, QSize(1, 1)));
            if (line == view.pnl_cross_hor)
                view.pnl_cross_ver->move(pixel.x(), view.pnl_cross_ver->y());
            else
                view.pnl_cross_hor->move(view.pnl_cross_hor->x(), pixel.y());
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // indicator_MouseDown: a click on a line is a click on the picture under it.
            const QPoint at = view.img_work->BufferPoint(static_cast<QMouseEvent*>(event)->position() + line->pos());
            // The point is already a picture pixel, as ImageMouseDown expects.
            ws_.Guard([this, at] { ImageMouseDown(at.x(), at.y()); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace orbasel
