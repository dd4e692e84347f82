#pragma once
// TMainForm: the frame of the workspace. The picture view on the left, the tool bar under it, one
// tool panel at a time on the right above the open, save and quit buttons. The tools themselves
// are rows of the tool table, each with a panel of its own (ui/panels/).

#include <memory>
#include <vector>

#include <QWidget>

#include "ui/control_lock.h"
#include "ui/pass_binding.h"
#include "ui/picture_document.h"
#include "ui/tool_table.h"
#include "ui/workspace.h"

class QGridLayout;
class QPushButton;
class QScrollArea;

namespace orbasel {

class ColorSwatch;
class Desktop;
class PictureZoom;
class Dialogs;
class SettingsStore;
class TColorForm;

class TMainForm final : public QWidget {
    Q_OBJECT
public:
    // settings: where the settings are read when the window is first shown and written when it closes.
    TMainForm(Dialogs& dialogs, Desktop& desktop, SettingsStore& settings, QWidget* parent = nullptr);
    // A window that neither reads nor writes any settings.
    TMainForm(Dialogs& dialogs, Desktop& desktop, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The file last chosen in the picture open dialog (the colour table names it).
    const QString& OpenedFileName() const noexcept { return workspace_.dlg_open_file_name; }
    // The working picture, its frame and bmp_reference, with the flags.
    PictureDocument& Document() noexcept { return document_; }
    // Runs the long passes; reports their update points.
    PassRunner& Passes() noexcept { return passes_; }
    // The controls a long pass locks.
    const ControlLock& Lock() const noexcept { return lock_; }
    // Opens a file as if chosen in "Bild öffnen" (a file named on the command line or dropped).
    // Refused, returning false, while a long pass runs.
    bool OpenPicture(const QString& file);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // FormCreate's part: the picture view, the frame behind it, the progress bar and the crosshair.
    void CreatePictureView();
    void CreateToolBar();
    void CreateToolPanels(QGridLayout* right);
    void CreateControlBlock();

    void FormShow();
    void FormClose();
    void FormResize();
    void ToolsClick(std::size_t tool);
    void btn_exit_click();
    void btn_open_click();
    void OpenChosenPicture(const QString& file);
    // Ctrl+Z takes back the last pass or open, Ctrl+Y and Ctrl+Shift+Z redo it.
    void UndoStep(bool redo);
    // Ctrl+L: the flatten dialog, starting with the Anti Line colour.
    void FlattenStep();
    // Around a change of the picture made from outside the shown panel: a marking is a view of
    // the picture, not an edit of it, so it goes first; afterwards the shown panel takes note as
    // after an open.
    void RemoveMarkings();
    void PictureChanged();
    void btn_save_click();
    // The colour dialog for a swatch; true when the swatch took the colour chosen.
    bool ColorSelect(ColorSwatch* swatch);
    void LoadSettings();
    void SaveSettings();
    // The panel of that type among the tool panels.
    template <class Panel>
    Panel& PanelOf() const;

    PictureDocument document_;
    ControlLock lock_{document_};
    PictureControls view_;
    ConfigControls config_;
    // The terminate request: set by closing the window, read by the passes' terminate tests.
    bool terminate_requested_ = false;
    PassRunner passes_{PassControls{view_, config_, lock_, terminate_requested_}};
    Workspace workspace_;
    SettingsStore& settings_;
    TColorForm* color_form_ = nullptr;

    // Layout
    QWidget* pnl_left = nullptr;
    QWidget* pnl_right = nullptr;
    QWidget* pnl_tools = nullptr;
    QWidget* pnl_control = nullptr;
    QWidget* pnl_multi = nullptr;
    QScrollArea* image_scrollbox = nullptr;
    // Ctrl with the wheel or with + - 0 zooms the picture view.
    PictureZoom* zoom_ = nullptr;

    // pnl_control
    QPushButton* btn_open = nullptr;
    QPushButton* btn_save = nullptr;
    QPushButton* btn_exit = nullptr;

    // One of each per row of the tool table.
    std::vector<QPushButton*> tool_buttons_;
    std::vector<std::unique_ptr<ToolPanel>> panels_;

    bool form_closed_ = false;
    bool shown_once_ = false;
};

}  // namespace orbasel
