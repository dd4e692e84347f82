#pragma once
// TMainForm: the whole workspace. The picture view on the left, the tool bar under it, one tool
// panel at a time on the right above the open, save and quit buttons.

#include <functional>

#include <QWidget>

#include "colour/bitmap32.h"
#include "passes/colour_list.h"
#include "passes/pass_frame.h"
#include "ui/picture_document.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListView;
class QMenu;
class QAction;
class QPushButton;
class QScrollArea;
class QTimer;

namespace orbasel {

class ColorListModel;
class ColorSwatch;
class ControlFrame;
class Desktop;
class Dialogs;
class PictureView;
class ProgressShape;
class SpinEdit;
class TColorForm;
struct FileDialogSpec;
struct FrameVariant;

class TMainForm final : public QWidget {
    Q_OBJECT
public:
    TMainForm(Dialogs& dialogs, Desktop& desktop, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The file last chosen in the picture open dialog (the colour table names it).
    const QString& OpenedFileName() const noexcept { return dlg_open_file_name; }
    // The working picture, its frame and bmp_reference, with the flags.
    PictureDocument& Document() noexcept { return document_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ControlFrame;
    friend class MainFormProbe;  // tests look at the buffers through it

    // Building (main_window_create.cpp)
    void FormCreate();
    void CreateControlBlock(QWidget* parent);
    void CreateToolBar(QWidget* parent);
    void CreateColorAnalyzer(QWidget* parent);
    void CreateColorChanger(QWidget* parent);
    void CreateAntiLine(QWidget* parent);
    void CreateAntiEscape(QWidget* parent);
    void CreateBlackWhite(QWidget* parent);
    void CreateMultiply(QWidget* parent);
    void CreateMisc(QWidget* parent);
    void CreatePictureView();
    void ConnectHandlers();
    // Runs handler inside the guard whenever signal fires.
    template <class Sender, class Signal, class Handler>
    void On(Sender* sender, Signal signal, Handler handler);
    void Guard(const std::function<void()>& handler);

    // Window and tool panels (main_window_tools.cpp)
    void FormShow();
    void FormClose();
    void FormResize();
    void ToolsClick(QPushButton* sender);
    void btn_exit_click();
    QWidget* PanelOf(QPushButton* tool) const;

    // Picture document (main_window_document.cpp)
    void btn_open_click();
    void btn_save_click();
    FileDialogSpec PictureDialog(const QString& name, bool save) const;

    // Long passes and the tools that run them (main_window_passes.cpp)
    void SetControlsEnabled(bool value);
    // Locks the controls around work that runs passes of its own, unlocking also on failure.
    void WhileLocked(const std::function<void()>& work);
    void ProgressPanelClick();
    PassResult RunLongPass(const FrameVariant& variant, const std::function<PassResult(PassFrame&)>& pass,
                           const std::function<void()>& on_update = {},
                           const std::function<void()>& before_unlock = {});
    void MakeSWClick();
    void BtnColorReplaceClick();
    void BtnColorSwapClick();
    void AntiLinesClicks(QPushButton* sender);
    void AutoBtnClick(bool mode_b);
    void BtnAntiEscapeStartClick();
    void BtnLetMultiplyClick();
    bool LineColorPresent() const;
    void ShowAntiLineDone(bool done);

    // Color Analyzer (main_window_analyzer.cpp)
    void AnalyzeColors();
    void listboxMouseDown(const QPoint& position);
    void PopupMenuPopup();
    void Namengeben1Click();
    void Namenzurcksetzen1Click();
    void Farbinformationen1Click();
    void Markcolor1Click();
    void MarkColor(TColor color);
    void btn_markentf_click();
    void ImageMouseDown(int x, int y);
    void ImageMouseMove(int x, int y);
    void ImageMouseEnter();
    void ImageMouseLeave();
    void tmr_puls_timer();
    void SelectListColor(TColor color);
    int CurrentListIndex() const;

    // Parts not built here: the calls have no effect.
    void ColorSelect(ColorSwatch* swatch);
    void LoadSettings();
    void SaveSettings();
    void BtnUpdateClick();
    void BtnTutorialClick();
    void btn_farbtabelle_click();

    Dialogs& dialogs_;
    Desktop& desktop_;
    TColorForm* color_form_ = nullptr;

    // Layout
    QWidget* pnl_left = nullptr;
    QWidget* pnl_right = nullptr;
    QWidget* pnl_tools = nullptr;
    QWidget* pnl_control = nullptr;
    QWidget* pnl_multi = nullptr;
    QScrollArea* image_scrollbox = nullptr;

    // pnl_control
    QPushButton* btn_open = nullptr;
    QPushButton* btn_save = nullptr;
    QPushButton* btn_exit = nullptr;

    // pnl_tools
    QPushButton* BtnToolCA = nullptr;
    QPushButton* BtnToolCC = nullptr;
    QPushButton* BtnToolAL = nullptr;
    QPushButton* BtnToolAE = nullptr;
    QPushButton* BtnToolSW = nullptr;
    QPushButton* BtnToolMultiply = nullptr;
    QPushButton* BtnToolMisc = nullptr;

    // Tool panels
    QWidget* pnl_coloranalyzer = nullptr;
    QWidget* pnl_colorchanger = nullptr;
    QWidget* pnl_antiline = nullptr;
    QWidget* pnl_antiescape = nullptr;
    QWidget* pnl_blackwhite = nullptr;
    QWidget* pnl_multiply = nullptr;
    QWidget* pnl_misc = nullptr;

    // pnl_coloranalyzer
    ColorSwatch* ColorBorderSelect = nullptr;
    ColorSwatch* ColorMarkSelect = nullptr;
    QListView* listbox = nullptr;
    QWidget* pnl_color_bottom = nullptr;
    QLabel* lbl_farben_value = nullptr;
    QPushButton* btn_markentf = nullptr;
    QPushButton* btn_farbtabelle = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* Markcolor1 = nullptr;
    QAction* Namengeben1 = nullptr;
    QAction* Namenzurcksetzen1 = nullptr;
    QAction* Farbinformationen1 = nullptr;

    // pnl_colorchanger
    ColorSwatch* ColorChangerSource = nullptr;
    ColorSwatch* ColorChangerDest = nullptr;
    QPushButton* BtnColorReplace = nullptr;
    QPushButton* BtnColorSwap = nullptr;

    // pnl_antiline
    QPushButton* RightDownBtn = nullptr;
    QPushButton* DownBtn = nullptr;
    QPushButton* LeftDownBtn = nullptr;
    QPushButton* RightBtn = nullptr;
    ColorSwatch* ColorAntiLine = nullptr;
    QPushButton* LeftBtn = nullptr;
    QPushButton* RightTopBtn = nullptr;
    QPushButton* UpBtn = nullptr;
    QPushButton* LeftUpBtn = nullptr;
    QPushButton* AutoBtnA = nullptr;
    QPushButton* AutoBtnB = nullptr;

    // pnl_antiescape
    ColorSwatch* ColorEscapeLinie = nullptr;
    ColorSwatch* ColorEscapeColor = nullptr;
    QPushButton* BtnAntiEscapeStart = nullptr;

    // pnl_blackwhite
    SpinEdit* SWGrenze = nullptr;
    QPushButton* MakeSW = nullptr;

    // pnl_multiply
    QPushButton* BtnLetMultiply = nullptr;

    // pnl_misc
    QPushButton* BtnUpdate = nullptr;
    QPushButton* BtnTutorial = nullptr;
    QGroupBox* Grp_Config = nullptr;
    QCheckBox* ProgressPanel = nullptr;
    QLabel* LblActRate = nullptr;
    SpinEdit* ActRate = nullptr;
    SpinEdit* CrossPuls = nullptr;

    QTimer* PulsTimer = nullptr;

    // Created at run time around the picture
    PictureView* img_frame = nullptr;
    PictureView* img_work = nullptr;
    ProgressShape* shp_progress = nullptr;
    QWidget* pnl_cross_hor = nullptr;
    QWidget* pnl_cross_ver = nullptr;

    PictureDocument document_;
    int puls_level = 0;
    bool puls_falling = false;
    // The terminate request: set by closing the window, read by the passes' terminate tests.
    bool terminate_requested = false;
    bool form_closed = false;
    bool shown_once_ = false;

    ColorList color_list;
    ColorListModel* list_model = nullptr;
    QString dlg_open_file_name;
    QString dlg_save_text_file_name;

    // Tests watch the update points: called with the row after events were processed, -1 at the end.
    std::function<void(int)> update_point_observer;
};

}  // namespace orbasel
