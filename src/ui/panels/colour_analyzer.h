#pragma once
// The Color Analyzer panel: the colour census and list, marking a colour in the picture, the
// pulsing crosshair over the picture, and the colour table.

#include <QObject>
#include <QString>

#include "colour/colour.h"
#include "passes/colour_list.h"
#include "ui/tool_table.h"

class QAction;
class QLabel;
class QListView;
class QMenu;
class QPoint;
class QPushButton;
class QTimer;

namespace orbasel {

class ColorListModel;
class ColorSwatch;

// A QObject for the event filters on the list and the crosshair lines.
class ColorAnalyzerPanel final : public QObject, public ToolPanel {
public:
    struct Widgets {
        QWidget* pnl_coloranalyzer = nullptr;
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
        QTimer* PulsTimer = nullptr;
    };

    // Needs the picture view built: it follows the pointer over the picture.
    ColorAnalyzerPanel(Workspace& ws, QWidget* parent);
    QWidget* Widget() const override { return w_.pnl_coloranalyzer; }

    // bmp_reference refreshed, the census if the colours changed; the crosshair replaces the cursor.
    void Opened() override;
    // The marking goes, the arrow cursor comes back, the frame's ticks go.
    void AnotherOpened() override;
    void OpenEnded() override;
    void RemoveMarking() override;
    void WindowResized() override { FormResize(); }
    // The colour list, counted again first when the picture changed since the last census.
    const ColorList& AnalyzedColors() {
        AnalyzeColors();
        return color_list;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list ends 8 pixels above the bottom block of the panel.
    void FormResize();
    void PictureReplaced();
    void AnalyzeColors();
    void listboxMouseDown(const QPoint& position);
    void PopupMenuPopup();
    void Namengeben1Click();
    void Namenzurcksetzen1Click();
    void Farbinformationen1Click();
    void Markcolor1Click();
    void MarkColor(TColor color);
    void btn_markentf_click();
    void btn_farbtabelle_click();
    void ImageMouseDown(int x, int y);
    void ImageMouseMove(int x, int y);
    void ImageMouseEnter();
    void ImageMouseLeave();
    void tmr_puls_timer();
    void SelectListColor(TColor color);
    int CurrentListIndex() const;

    Workspace& ws_;
    Widgets w_;
    ColorList color_list;
    ColorListModel* list_model = nullptr;
    int puls_level = 0;
    bool puls_falling = false;
    QString dlg_save_text_file_name;
};

}  // namespace orbasel
