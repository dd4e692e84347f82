// The frame of the main window: columns, tool bar, tool panels, control block, picture view, and
// the window's own events.
#include "ui/main_window.h"

#include <functional>
#include <stdexcept>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "picture/formats.h"
#include "picture/picture_file.h"
#include "resources/icons.h"
#include "settings/settings_store.h"
#include "ui/colour_dialog.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/flatten_dialog.h"
#include "ui/panels/anti_line.h"
#include "ui/panels/colour_analyzer.h"
#include "ui/panels/misc.h"
#include "ui/picture_view.h"
#include "ui/settings_io.h"
#include "ui/texts.h"
#include "ui/widgets_factory.h"

namespace orbasel {

namespace {

// One dropped file is opened whatever it is, as if chosen in the dialog; of several, or of a
// folder's files in name order, the first picture file.
QString DroppedPicture(const QMimeData& data) {
    // Entries that are not local files, such as web addresses, are passed over; if nothing else
    // was dropped the result is empty.
    QStringList files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    if (files.size() == 1 && !QFileInfo(files.front()).isDir()) return files.front();
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (info.isDir()) {
            // Only the folder's own files are looked at, not its subfolders. A folder without a
            // picture file does not end the search; the next dropped entry is tried.
            for (const QFileInfo& entry : QDir(file).entryInfoList(QDir::Files, QDir::Name))
                if (HasPictureExtension(entry.fileName().toStdString())) return entry.absoluteFilePath();
        } else if (HasPictureExtension(file.toStdString())) {
            return file;
        }
    }
    // Empty means nothing to open: dragEnterEvent then does not accept the drag and dropEvent does
    // nothing.
    return {};
}

}  // namespace

namespace {

// The last button of the block ends at 72 + 25 = 97; 8 more pixels make the lower margin.
constexpr int kControlBlockHeight = 105;
// Buttons 33 high with 8 pixels above and below: 8 + 33 + 8 = 49.
constexpr int kToolBarHeight = 49;

// A store without keys: nothing to read, nothing can be created.
class NoSettings final : public SettingsStore {
public:
    // LoadSettings and SaveSettings both return at once on a null key, so a window on this store
    // keeps its initial values and writes nothing.
    std::unique_ptr<SettingsKey> OpenKeyReadOnly(std::string_view) override { return nullptr; }
    std::unique_ptr<SettingsKey> CreateKey(std::string_view) override { return nullptr; }
};

SettingsStore& NoSettingsStore() {
    // Static, because the window keeps a reference to the store for its whole life.
    static NoSettings store;
    return store;
}

}  // namespace

TMainForm::TMainForm(Dialogs& dialogs, Desktop& desktop, QWidget* parent)
    : TMainForm(dialogs, desktop, NoSettingsStore(), parent) {}

TMainForm::TMainForm(Dialogs& dialogs, Desktop& desktop, SettingsStore& settings, QWidget* parent)
    : QWidget(parent),
      workspace_{*this, dialogs, desktop, document_, lock_, passes_, view_, config_, {}, {}},
      settings_(settings) {
    // The order of construction below matters: the picture view exists before the panels, the tool
    // buttons before the minimum width is taken from them, and the panels before the colour dialog
    // that asks one of them for colours.
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Orbasel"));
    setWindowIcon(ApplicationIcon());
    setFont(TahomaFont(8, false));
    MakeBlack(this);
    resize(914, 589);

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    pnl_left = Panel(this, "pnl_left");
    pnl_right = Panel(this, "pnl_right");
    pnl_right->setFixedWidth(kRightColumnWidth);
    columns->addWidget(pnl_left, 1);
    columns->addWidget(pnl_right);

    auto* left = new QVBoxLayout(pnl_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    image_scrollbox = new QScrollArea(pnl_left);
    image_scrollbox->setObjectName(QStringLiteral("image_scrollbox"));
    image_scrollbox->setFrameShape(QFrame::NoFrame);
    image_scrollbox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MakeBlack(image_scrollbox);
    MakeBlack(image_scrollbox->viewport());
    // Before the panels: the Color Analyzer follows the pointer over the picture.
    CreatePictureView();
    pnl_tools = Panel(pnl_left, "pnl_tools");
    pnl_tools->setFixedHeight(kToolBarHeight);
    left->addWidget(image_scrollbox, 1);
    left->addWidget(pnl_tools);
    CreateToolBar();

    auto* right = new QGridLayout(pnl_right);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    CreateToolPanels(right);
    pnl_control = Panel(pnl_right, "pnl_control");
    pnl_control->setFixedHeight(kControlBlockHeight);
    right->addWidget(pnl_control, 1, 0);
    // The tool panels in row 0 take all spare height; the control block below keeps its fixed
    // height.
    right->setRowStretch(0, 1);
    CreateControlBlock();

    // The narrowest window that still shows the whole tool bar beside the right column.
    const QPushButton* last_tool = tool_buttons_.back();
    // Usable before any layout has run: the tool buttons get fixed rectangles and setFixedWidth
    // has already sized the right column. The last row of ToolTable must be the rightmost button.
    // If it starts at 600 and is 80 wide, the minimum is 688 plus the right column.
    setMinimumWidth(last_tool->x() + last_tool->width() + pnl_right->width() + 8);
    setMinimumHeight(175);

    // Window-wide keys, whichever control has the keyboard.
    const auto key = [this](QKeySequence keys, std::function<void()> handler) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, handler] { workspace_.Guard(handler); });
    };
    // Escape goes the way of "Beenden", also during a long pass, where closeEvent asks the pass to
    // stop.
    key(QKeySequence(Qt::Key_Escape), [this] { btn_exit_click(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { UndoStep(false); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { UndoStep(true); });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { UndoStep(true); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoom_->StepBy(1); });
    // Where plus is the shifted "=" key, pressing Ctrl with that key arrives as Ctrl+=, so both
    // mean one step in.
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoom_->StepBy(1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoom_->StepBy(-1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { zoom_->Reset(); });
    // Ctrl+L: the dialog that flattens the picture.
    key(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { FlattenStep(); });
    setAcceptDrops(true);

    color_form_ = new TColorForm(dialogs, this);
    // Handed over as a function, so the panel is looked up at each call. The explicit return type
    // matters: without it the lambda would return a copy of the list.
    color_form_->SetPictureColors(
        [this]() -> const ColorList& { return PanelOf<ColorAnalyzerPanel>().AnalyzedColors(); });
    // Set after the panels were built with this workspace, so a panel must not ask for a colour in
    // its constructor; color_form_ does not exist before this point either.
    workspace_.color_select = [this](ColorSwatch* swatch) { return ColorSelect(swatch); };
}

TMainForm::~TMainForm() = default;

void TMainForm::CreatePictureView() {
    // Created without a parent because setWidget below makes the scroll area its owner.
    PictureView* frame = new PictureView(document_.Frame(), nullptr, 2);
    view_.img_frame = frame;
    frame->setObjectName(QStringLiteral("img_frame"));
    image_scrollbox->setWidget(frame);
    frame->move(0, 0);

    // A child of the frame, as the bar and the crosshair are children of this view, so they all
    // move along when the frame is scrolled.
    PictureView* work = new PictureView(document_.Picture(), frame);
    view_.img_work = work;
    work->setObjectName(QStringLiteral("img_work"));

    ProgressShape* bar = new ProgressShape(work);
    view_.shp_progress = bar;
    bar->setObjectName(QStringLiteral("shp_progress"));
    bar->SetColours(clRed, clMaroon);
    bar->setGeometry(0, 0, 0, 5);
    bar->hide();

    // Loops over the addresses of the two pointers, so that both lines of the crosshair are
    // created and stored by the same code. The pointer is blank over them, since they lie under
    // it.
    for (QWidget** line : {&view_.pnl_cross_hor, &view_.pnl_cross_ver}) {
        *line = new QWidget(work);
        QPalette pal = (*line)->palette();
        pal.setColor(QPalette::Window, Qt::red);
        (*line)->setPalette(pal);
        (*line)->setAutoFillBackground(true);
        (*line)->setCursor(Qt::BlankCursor);
        (*line)->hide();
    }
    view_.pnl_cross_hor->setObjectName(QStringLiteral("pnl_cross_hor"));
    view_.pnl_cross_ver->setObjectName(QStringLiteral("pnl_cross_ver"));
    // Not during a long pass: the pass paints rows and moves its bar at the zoom it began with.
    zoom_ = new PictureZoom(*image_scrollbox, *frame, *work, *bar, *view_.pnl_cross_hor, *view_.pnl_cross_ver,
                            [this] { return !lock_.Locked(); });
    // Gives the views their first geometry; afterwards each replaced picture calls it again.
    zoom_->Layout();
    lock_.Add(LockPlace::PictureView, work);

    // Connected before any panel connects: the views take the new picture first.
    connect(&document_, &PictureDocument::PictureReplaced, this, [this] {
        // The view learns of the new buffer before the layout is computed. btn_save does not exist
        // yet when this is connected; the member is read only when the signal arrives, after
        // CreateControlBlock has run.
        view_.img_work->BufferChanged();
        zoom_->Layout();
        btn_save->setEnabled(true);
    });
    // The buffer keeps its place here, so a refresh of the view is enough and the layout stays.
    connect(&document_, &PictureDocument::PictureChanged, work, &PictureView::BufferChanged);
    connect(&document_, &PictureDocument::FrameChanged, frame, &PictureView::BufferChanged);
}

void TMainForm::CreateToolBar() {
    const QFont bold = TahomaFont(8, true);
    const std::span<const ToolRow> tools = ToolTable();
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const ToolRow& t = tools[i];
        // Buttons are added in table order: the same index names the row in ToolTable, the entry
        // in tool_buttons_ and the panel in panels_, and ToolsClick relies on that.
        QPushButton* button = Button(pnl_tools, t.button, QString::fromUtf8(t.caption), QRect(t.left, 8, t.width, 33), bold);
        button->setToolTip(QString::fromUtf8(t.hint));
        tool_buttons_.push_back(button);
        lock_.Add(LockPlace::ToolBar, button);
        workspace_.On(button, &QPushButton::clicked, [this, i] { ToolsClick(i); });
    }
}

void TMainForm::CreateToolPanels(QGridLayout* right) {
    pnl_multi = Panel(pnl_right, "pnl_multi");
    right->addWidget(pnl_multi, 0, 0);
    auto* multi = new QGridLayout(pnl_multi);
    multi->setContentsMargins(0, 0, 0, 0);
    const std::span<const ToolRow> tools = ToolTable();
    // Sized first, because the panels are not built in table order; each goes into the slot of its
    // own row.
    panels_.resize(tools.size());
    // The panels sharing pnl_multi first, then those lying on pnl_right itself, all in one place.
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (!tools[i].own_column) panels_[i] = tools[i].build(workspace_, pnl_multi);
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (!tools[i].own_column) multi->addWidget(panels_[i]->Widget(), 0, 0);
    for (std::size_t i = 0; i < tools.size(); ++i) {
        if (!tools[i].own_column) continue;
        panels_[i] = tools[i].build(workspace_, pnl_right);
        // The same cell as pnl_multi, so these panels lie over it and only visibility decides what
        // is seen.
        right->addWidget(panels_[i]->Widget(), 0, 0);
    }
}

void TMainForm::CreateControlBlock() {
    const QFont bold = TahomaFont(8, true);
    btn_open = Button(pnl_control, "btn_open", QStringLiteral("Bild öffnen"), QRect(8, 8, 169, 25), bold);
    btn_save = Button(pnl_control, "btn_save", QStringLiteral("Bild speichern"), QRect(8, 40, 169, 25), bold);
    // There is nothing to save yet; the first PictureReplaced enables the button.
    btn_save->setEnabled(false);
    btn_exit = Button(pnl_control, "btn_exit", QStringLiteral("Beenden"), QRect(8, 72, 169, 25), bold);
    // Qt acts on a default button only inside a QDialog; in this plain window keyPressEvent has to
    // press it.
    btn_open->setDefault(true);

    lock_.Add(LockPlace::ControlBlock, btn_open);
    lock_.AddNeedingPicture(LockPlace::ControlBlock, btn_save);
    workspace_.On(btn_open, &QPushButton::clicked, [this] { btn_open_click(); });
    workspace_.On(btn_save, &QPushButton::clicked, [this] { btn_save_click(); });
    // "Beenden" is not registered with lock_, unlike the other two, so that the window can be
    // closed while a pass runs.
    workspace_.On(btn_exit, &QPushButton::clicked, [this] { btn_exit_click(); });
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the window is shown again, while focus and settings are to
    // be set up once.
    if (shown_once_) return;
    shown_once_ = true;
    workspace_.Guard([this] { FormShow(); });
}

void TMainForm::FormShow() {
    // Qt paints every widget double-buffered already.
    view_.pnl_cross_ver->resize(1, view_.pnl_cross_ver->height());
    view_.pnl_cross_hor->resize(view_.pnl_cross_hor->width(), 1);
    btn_open->setFocus();
    // Comes last, when all widgets exist, because the stored values are applied to them.
    LoadSettings();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Set first: a pass that processes events right now must stop at its next test.
    terminate_requested_ = true;
    // A window can receive more than one close event; the settings are saved at the first. The
    // flag is set before FormClose, so a close arriving during the save does not start it again.
    if (!form_closed_) {
        form_closed_ = true;
        workspace_.Guard([this] { FormClose(); });
    }
    // Reached even when saving fails, since Guard keeps the exception in: an error is reported but
    // cannot hold the window open.
    event->accept();
}

void TMainForm::FormClose() {
    document_.ReleaseReference();
    SaveSettings();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            workspace_.Guard([this] { close(); });
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // "Bild öffnen" is the window's default button.
            if (btn_open->isEnabled() && btn_open->isVisible()) {
                // click() emits the same signal as the mouse, so the open runs through the usual
                // handler. While the button is disabled the key goes on to QWidget.
                btn_open->click();
                return;
            }
            break;
        default: break;
    }
    QWidget::keyPressEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    workspace_.Guard([this] { FormResize(); });
}

void TMainForm::FormResize() {
    // No entry may be null here; that holds once CreateToolPanels has filled each slot, and resize
    // events are not delivered during construction.
    for (const std::unique_ptr<ToolPanel>& panel : panels_) panel->WindowResized();
}

void TMainForm::btn_exit_click() { close(); }

// Finds a panel by its dynamic type, so callers need no index into ToolTable. It throws instead of
// returning null. The template parameter hides the factory function Panel inside this body, and as
// the definition stands in this source file, only code here can instantiate it.
template <class Panel>
Panel& TMainForm::PanelOf() const {
    for (const std::unique_ptr<ToolPanel>& panel : panels_)
        if (auto* p = dynamic_cast<Panel*>(panel.get())) return *p;
    throw std::logic_error("tool panel missing");
}

bool TMainForm::ColorSelect(ColorSwatch* swatch) {
    // One dialog object serves every swatch, so it is set to the swatch's colour before each use.
    color_form_->SetSelectedColor(swatch->Color());
    if (workspace_.dialogs.ExecModal(*color_form_) != QDialog::Accepted) return false;
    const TColor chosen = color_form_->SelectedColor();
    swatch->SetColor(chosen);
    // The text colour depends on the background and has to follow it, or the caption could become
    // unreadable.
    swatch->SetFontColor(ToQColor(ContrastColor(chosen)));
    return true;
}

// The settings key is read once and written in one step, the window's values before the colour
// dialog's.
void TMainForm::LoadSettings() {
    const std::unique_ptr<SettingsKey> key = settings_.OpenKeyReadOnly(kSettingsKeyPath);
    // No stored settings: every control keeps the value it was built with.
    if (!key) return;
    LoadWindowSettings(*key, *this, {[this] { PanelOf<MiscPanel>().ProgressPanelClick(); }});
    color_form_->LoadColorSlots(*key);
    key->Close();
}

void TMainForm::SaveSettings() {
    const std::unique_ptr<SettingsKey> key = settings_.CreateKey(kSettingsKeyPath);
    if (!key) return;
    SaveWindowSettings(*key, *this);
    color_form_->SaveColorSlots(*key);
    key->Close();
}

void TMainForm::ToolsClick(std::size_t tool) {
    ToolPanel& chosen = *panels_[tool];
    // A click on the tool already open does nothing, so Opened is not called twice and the warning
    // is not repeated. isHidden asks for the panel's own state, not whether the whole window is on
    // screen.
    if (!chosen.Widget()->isHidden()) return;
    // The order is fixed: first exactly one panel is made visible, then the others are told, then
    // the chosen one starts.
    for (std::size_t i = 0; i < panels_.size(); ++i) panels_[i]->Widget()->setVisible(i == tool);
    for (std::size_t i = 0; i < panels_.size(); ++i)
        if (i != tool) panels_[i]->AnotherOpened();
    chosen.Opened();
    // 0 in the table means no warning. The box is modal, so it comes once the new panel is fully
    // open.
    if (const int warning = ToolTable()[tool].warning; warning != 0)
        workspace_.dialogs.Message(this, MessageIcon::None, kApplicationTitle, ResourceText(warning));
}

void TMainForm::btn_open_click() {
    Dialogs& dialogs = workspace_.dialogs;
    const std::optional<QString> chosen =
        dialogs.FileDialog(this, PictureFileDialog(QStringLiteral("dlg_open"), FileDialogSpec::Mode::Open));
    if (!chosen) return;
    OpenChosenPicture(*chosen);
}

bool TMainForm::OpenPicture(const QString& file) {
    // Refused while a long pass runs, as "Bild öffnen" is.
    if (lock_.Locked()) return false;
    // The path is made absolute because its folder later becomes the start folder of the save
    // dialog. A failed open is reported inside, so the result is still true: it tells only that
    // the request was not refused.
    workspace_.Guard([&] { OpenChosenPicture(QFileInfo(file).absoluteFilePath()); });
    return true;
}

void TMainForm::OpenChosenPicture(const QString& file) {
    Dialogs& dialogs = workspace_.dialogs;
    workspace_.dlg_open_file_name = file;

    try {
        // Clicks queued on the picture while it was read are thrown away, not replayed on the new one.
        lock_.WhileBusy(view_.img_frame, [&] {
            // Loaded into a bitmap of its own: if reading throws, ReplacePicture is never reached
            // and the current picture stays.
            TBitmap32 picture;
            LoadPictureFile(picture, QFile::encodeName(file).toStdString(), ScreenPictureOptions(this));
            document_.ReplacePicture(std::move(picture));
            zoom_->Reset();
            // Must stay inside WhileBusy, since this is where the queued clicks are delivered and
            // discarded.
            QCoreApplication::processEvents();
        });
    } catch (...) {
        // Catches everything, so the user sees this one text and not the general error report as
        // well.
        dialogs.Message(this, MessageIcon::Error, QStringLiteral("Fehler"), QStringLiteral("Fehler beim Öffnen der Datei!"));
    }
    // Runs after a failure too, so the open panel is told in either case.
    PictureChanged();
}

void TMainForm::UndoStep(bool redo) {
    // Locked during long passes, as "Bild öffnen" is.
    if (lock_.Locked()) return;
    // With nothing to undo or redo the step ends before the markings are touched.
    if (redo ? !document_.CanRedo() : !document_.CanUndo()) return;
    RemoveMarkings();
    if (redo)
        document_.Redo();
    else
        document_.Undo();
    PictureChanged();
}

void TMainForm::FlattenStep() {
    // Tested here as well as in RunFlattenDialog, so that a refused call leaves the markings in
    // place.
    if (!FlattenPossible(workspace_)) return;
    RemoveMarkings();
    // The dialog starts with the line colour set in the Anti-Line panel. After a cancel the
    // picture is unchanged and the panels need no notice.
    if (RunFlattenDialog(workspace_, PanelOf<AntiLinePanel>().LineColour())) PictureChanged();
}

void TMainForm::RemoveMarkings() {
    for (const std::unique_ptr<ToolPanel>& panel : panels_) panel->RemoveMarking();
}

void TMainForm::PictureChanged() {
    // Hidden panels are left out; they get their call to Opened when their tool is chosen.
    for (const std::unique_ptr<ToolPanel>& panel : panels_)
        if (!panel->Widget()->isHidden()) panel->OpenEnded();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Without acceptance here Qt delivers no drop, so the pointer already shows that nothing can
    // be dropped during a long pass.
    if (!lock_.Locked() && !DroppedPicture(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    // Taken as a string now, because the mime data belongs to the event and may be gone when the
    // timer fires. The lock is tested again by OpenPicture at that moment.
    const QString file = DroppedPicture(*event->mimeData());
    if (file.isEmpty()) return;
    event->acceptProposedAction();
    // The drag's source waits for the drop to return; the open may run long and show a box.
    QTimer::singleShot(0, this, [this, file] { OpenPicture(file); });
}

void TMainForm::btn_save_click() {
    FileDialogSpec spec = PictureFileDialog(QStringLiteral("dlg_save"), FileDialogSpec::Mode::Save);
    // After opening C:/Bilder/a.bmp the dialog starts in C:/Bilder. Before any open the name is
    // empty, so the folder is too, and the dialog starts where it was last left.
    spec.initial_folder = FolderOf(workspace_.dlg_open_file_name);
    const std::optional<QString> chosen = workspace_.dialogs.FileDialog(this, spec);
    if (!chosen) return;
    // No try block: a failed save throws out of this handler and is shown by the general error
    // report.
    SavePictureFile(document_.Picture(), QFile::encodeName(*chosen).toStdString());
}

}  // namespace orbasel
