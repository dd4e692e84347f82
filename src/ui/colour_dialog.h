#pragma once
// TColorForm: the modal colour selection dialog, created once at start and hidden between uses.
// The caller sets SelectedColor, runs exec() and, when it returns Accepted, reads SelectedColor.

#include <functional>

#include <QDialog>

#include "colour/colour.h"

class QGroupBox;
class QLabel;
class QListView;
class QPushButton;

namespace orbasel {

class ColorList;
class ColorSwatch;
class Dialogs;
class PictureColorsModel;
class SettingsKey;

class TColorForm final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 27;
    // Asked at every opening for the list to copy; the owner brings its list up to date first.
    using PictureColors = std::function<const ColorList&()>;

    // dialogs answers the system colour dialog.
    explicit TColorForm(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TColorForm() override;

    // Without a source the picture colour list stays empty.
    void SetPictureColors(PictureColors source);

    TColor SelectedColor() const noexcept { return selected_color_; }
    void SetSelectedColor(TColor color) noexcept { selected_color_ = color; }

    // The saved slots, n = 1 … 27; any other n throws std::out_of_range.
    TColor SlotColor(int n) const;
    void SetSlotColor(int n, TColor color);

    // The colour shown in ColorWindows (each opening sets it to SelectedColor).
    TColor WindowsColor() const noexcept;
    void SetWindowsColor(TColor color);

    // The slots and ColorWindows from the settings key, each only where its value exists. A value
    // of another type throws SettingsError and leaves it and the values after it as they were.
    void LoadColorSlots(const SettingsKey& key);
    // All 27 slots and ColorWindows to the settings key, stored when the key is closed.
    void SaveColorSlots(SettingsKey& key) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void ColorSaveMouseUp(ColorSwatch* slot, Qt::MouseButton button);
    void OKBtnClick();
    void CancelBtnClick();
    void ColorWindowsClick();
    void LbxBildfarbenClick();
    void LbxBildfarbenDblClick();
    ColorSwatch* Slot(int n) const;
    template <class Handler>
    void Guard(Handler&& handler);

    Dialogs& dialogs_;
    PictureColors picture_colors_;
    TColor selected_color_ = clBlack;
    // dlg_color: the colour last confirmed in the system dialog during this run.
    TColor dlg_color_ = clBlack;

    QGroupBox* GrpColorSave = nullptr;
    QLabel* LblMouseBtn = nullptr;
    QGroupBox* GrpOther = nullptr;
    QLabel* LblFarbenImBild = nullptr;
    QListView* LbxBildfarben = nullptr;
    PictureColorsModel* bildfarben_model_ = nullptr;
    QLabel* LblFarbe = nullptr;
    ColorSwatch* ColorWindows = nullptr;
    QLabel* LblWinExplain1 = nullptr;
    QLabel* LblWinExplain2 = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* OKBtn = nullptr;
};

}  // namespace orbasel
