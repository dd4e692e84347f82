/*
 * Lets the user pick a colour from saved slots, the picture's colours or the system's colour
 * dialog. The ColorWindows swatch holds the working colour: list selections and the system dialog
 * change it, and OK copies it to selected_color_, the result. A left click on a slot skips the
 * swatch and accepts the slot's colour directly, while a right click saves the swatch's colour in
 * the slot. Each opening copies the picture colours afresh and resets the swatch to
 * selected_color_. Slots outlive an opening and go to and from a settings key through
 * LoadColorSlots and SaveColorSlots.
 */
#include "ui/colour_dialog.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractListModel>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>

#include "passes/colour_list.h"
#include "settings/settings_store.h"
#include "ui/colour_list_view.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/guard.h"

namespace orbasel {

// The dialog's own copy of the picture colours: names given in the window's list while the
// dialog is open must not reach it. A model over one vector, so a million colours copy quickly.
class PictureColorsModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A flat list: only the invisible root has rows, so a valid parent must report none.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // An empty QVariant tells the view there is nothing for this index or role.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const ColorItem& item = items_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) return QString::fromStdString(item.text);
        if (role == kColorRole) return item.color.value;
        return {};
    }

    // Assigning over the previous copy reuses its strings when the list is the same again.
    void Replace(const std::vector<ColorItem>& items) {
        beginResetModel();
        try {
            // The copy can run out of memory halfway. The list is then emptied rather than left
            // partly replaced, and the reset is still ended, because views wait for the end of
            // each reset that was begun.
            items_ = items;
        } catch (...) {
            items_.clear();
            endResetModel();
            throw;
        }
        endResetModel();
    }

    void Clear() {
        beginResetModel();
        items_.clear();
        endResetModel();
    }

    // The items lie in row order, so a row number is also an index here. Replace and Clear change
    // the vector behind the reference.
    const std::vector<ColorItem>& Items() const noexcept { return items_; }

private:
    std::vector<ColorItem> items_;
};

namespace {

// The list reports a double-click anywhere in it, also below the last item, after it has
// made its own selection.
class BildfarbenView final : public QListView {
public:
    using QListView::QListView;
    std::function<void()> double_clicked;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The base class goes first, so the callback finds the selection this click has made.
        QListView::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton && double_clicked) double_clicked();
    }
};

// "MS Sans Serif" 8 points, -11 pixels high; the sans fonts of its width class where it is missing.
QFont DialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    // A size in pixels keeps the text in step with the fixed pixel geometry of the controls,
    // whatever the screen's resolution in dots per inch.
    font.setPixelSize(11);
    return font;
}

QGroupBox* GroupBox(QWidget* parent, const char* name, const QString& title, QRect geometry) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    return box;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, int x, int y, bool underline) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (underline) {
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
    }
    label->move(x, y);
    // Comes after the font is set, since the size is measured from the text in that font.
    label->adjustSize();
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    // Lets Enter press this button while it has the focus, instead of the dialog's default button.
    button->setAutoDefault(true);
    return button;
}

// Serves both as the swatch's object name, by which Slot finds it, and as the value name in the
// settings. Changing it would orphan the colours already stored.
QString SlotName(int n) { return QStringLiteral("ColorSave") + QString::fromStdString(PadNumber2(n)); }

}  // namespace

TColorForm::TColorForm(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("ColorForm"));
    setWindowTitle(QStringLiteral("Farbe wählen"));
    setFixedSize(330, 473);
    // Set before the children are made, so that labels inherit it before they measure themselves.
    setFont(DialogFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    GrpColorSave = GroupBox(this, "GrpColorSave", QStringLiteral("Gespeicherte Farben"), QRect(8, 8, 313, 153));
    for (int n = 1; n <= kSlotCount; ++n) {
        auto* slot = new ColorSwatch(GrpColorSave);
        slot->setObjectName(SlotName(n));
        // Nine slots to a row, 32 pixels apart: slot 1 is at (16, 24), slot 9 at (272, 24), and
        // slot 10 starts the second row at (16, 56).
        slot->setGeometry(16 + 32 * ((n - 1) % 9), 24 + 32 * ((n - 1) / 9), 25, 25);
        // Mouse releases on the slots are handled in eventFilter, which needs to know the button.
        slot->installEventFilter(this);
    }
    LblMouseBtn = Label(GrpColorSave, "LblMouseBtn",
                        QStringLiteral("Rechte Maustaste: Speichern; Linke Maustaste: Laden"), 16, 128, false);

    GrpOther = GroupBox(this, "GrpOther", QStringLiteral("Andere Farben wählen"), QRect(8, 168, 313, 297));
    LblFarbenImBild = Label(GrpOther, "LblFarbenImBild", QStringLiteral("Farben im Bild"), 16, 24, true);

    auto* list = new BildfarbenView(GrpOther);
    LbxBildfarben = list;
    LbxBildfarben->setObjectName(QStringLiteral("LbxBildfarben"));
    LbxBildfarben->setGeometry(16, 48, 281, 153);
    // Lets the view measure one item for all, which matters with very long lists.
    LbxBildfarben->setUniformItemSizes(true);
    LbxBildfarben->setCursor(Qt::PointingHandCursor);
    LbxBildfarben->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LbxBildfarben->setSelectionMode(QAbstractItemView::SingleSelection);
    bildfarben_model_ = new PictureColorsModel(this);
    // Must come before the selection model is connected below, because setModel gives the view a
    // new one.
    LbxBildfarben->setModel(bildfarben_model_);
    LbxBildfarben->setItemDelegate(new ColorItemDelegate(LbxBildfarben));

    LblFarbe = Label(GrpOther, "LblFarbe", QStringLiteral("Ausgewählte Farbe"), 16, 216, true);
    ColorWindows = new ColorSwatch(GrpOther);
    ColorWindows->setObjectName(QStringLiteral("ColorWindows"));
    ColorWindows->setGeometry(16, 240, 41, 41);
    LblWinExplain1 = Label(GrpOther, "LblWinExplain1", QStringLiteral("Klicken, um den Windows"), 64, 240, false);
    LblWinExplain2 = Label(GrpOther, "LblWinExplain2", QStringLiteral("Farbkatalog aufzurufen."), 64, 256, false);
    CancelBtn = Button(GrpOther, "CancelBtn", QStringLiteral("Abbrechen"), QRect(208, 224, 89, 25));
    OKBtn = Button(GrpOther, "OKBtn", QStringLiteral("OK"), QRect(208, 256, 89, 25));
    OKBtn->setDefault(true);

    // Esc, the close box and Abbrechen all end in reject(); Enter and keypad Enter reach the
    // default button through QDialog.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { Guard([this] { CancelBtnClick(); }); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { Guard([this] { OKBtnClick(); }); });
    connect(ColorWindows, &ColorSwatch::Clicked, this, [this] { Guard([this] { ColorWindowsClick(); }); });
    // A click, also on the item already selected, and every selection change by the keyboard.
    connect(LbxBildfarben, &QListView::clicked, this, [this] { Guard([this] { LbxBildfarbenClick(); }); });
    // A click on another item therefore runs the handler twice; the second run only sets the same
    // colour again.
    connect(LbxBildfarben->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guard([this] { LbxBildfarbenClick(); }); });
    list->double_clicked = [this] { Guard([this] { LbxBildfarbenDblClick(); }); };
}

TColorForm::~TColorForm() = default;

// Only stores the source; FormShow calls it at each opening, so it must stay callable as long as
// the dialog can be shown. An empty source gives an empty list.
void TColorForm::SetPictureColors(PictureColors source) { picture_colors_ = std::move(source); }

// Looks the swatch up by name among the direct children of the group. Slots count from 1, and a
// number outside the range throws instead of returning null.
ColorSwatch* TColorForm::Slot(int n) const {
    ColorSwatch* slot = n >= 1 && n <= kSlotCount
                            ? GrpColorSave->findChild<ColorSwatch*>(SlotName(n), Qt::FindDirectChildrenOnly)
                            : nullptr;
    if (slot == nullptr) throw std::out_of_range("colour slot " + std::to_string(n) + " does not exist");
    return slot;
}

TColor TColorForm::SlotColor(int n) const { return Slot(n)->Color(); }

void TColorForm::SetSlotColor(int n, TColor color) { Slot(n)->SetColor(color); }

TColor TColorForm::WindowsColor() const noexcept { return ColorWindows->Color(); }

void TColorForm::SetWindowsColor(TColor color) { ColorWindows->SetColor(color); }

// A value that is absent leaves its swatch as it is. One of the wrong type throws from
// ReadInteger, with the slots before it already changed.
void TColorForm::LoadColorSlots(const SettingsKey& key) {
    for (int n = 1; n <= kSlotCount; ++n) {
        const std::string name = SlotName(n).toStdString();
        if (key.ValueExists(name)) SetSlotColor(n, TColor{key.ReadInteger(name)});
    }
    if (key.ValueExists("ColorWindows")) SetWindowsColor(TColor{key.ReadInteger("ColorWindows")});
}

// Writes the slots in rising order and the working colour last. The key stores them only when the
// caller closes it.
void TColorForm::SaveColorSlots(SettingsKey& key) const {
    for (int n = 1; n <= kSlotCount; ++n) key.WriteInteger(SlotName(n).toStdString(), SlotColor(n).value);
    key.WriteInteger("ColorWindows", WindowsColor().value);
}

// The common way into the handlers for clicks, slot releases and opening; it hands each to
// RunGuarded with this dialog. As the template is defined here, only code in this source file can
// use it.
template <class Handler>
void TColorForm::Guard(Handler&& handler) {
    RunGuarded(dialogs_, this, std::forward<Handler>(handler));
}

void TColorForm::showEvent(QShowEvent* event) {
    // A spontaneous show is the window coming back from the task bar, not an opening.
    if (!event->spontaneous()) Guard([this] { FormShow(); });
    QDialog::showEvent(event);
}

bool TColorForm::eventFilter(QObject* watched, QEvent* event) {
    // The parent test leaves out the ColorWindows swatch, which sits in the other group and
    // reports through its own Clicked signal.
    if (event->type() == QEvent::MouseButtonRelease && watched->parent() == GrpColorSave) {
        if (auto* slot = qobject_cast<ColorSwatch*>(watched)) {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            Guard([this, slot, button] { ColorSaveMouseUp(slot, button); });
            // Ends the event here, so the swatch itself does not see the release.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TColorForm::FormShow() {
    if (picture_colors_)
        bildfarben_model_->Replace(picture_colors_().items());
    else
        bildfarben_model_->Clear();
    // The list starts without a selection. Should clearing one call LbxBildfarbenClick, that finds
    // nothing selected and leaves the swatch alone.
    LbxBildfarben->selectionModel()->clear();
    ColorWindows->SetColor(selected_color_);
}

// Loading closes the dialog, saving keeps it open, and other buttons do nothing.
void TColorForm::ColorSaveMouseUp(ColorSwatch* slot, Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        selected_color_ = slot->Color();
        accept();
    } else if (button == Qt::RightButton) {
        slot->SetColor(ColorWindows->Color());
    }
}

void TColorForm::OKBtnClick() {
    // Taken over before accept, so the result is in place when the dialog reports that it has
    // ended.
    selected_color_ = ColorWindows->Color();
    accept();
}

// Leaves selected_color_ untouched, so the swatch returns to it at the next opening. Slots saved
// by a right click are not undone.
void TColorForm::CancelBtnClick() { reject(); }

void TColorForm::ColorWindowsClick() {
    // Passes the colour last chosen there; cancelling returns no value and changes nothing.
    const std::optional<TColor> chosen = dialogs_.SystemColor(this, dlg_color_);
    if (!chosen) return;
    dlg_color_ = *chosen;
    ColorWindows->SetColor(*chosen);
    // Of several equal items the last would stay selected; the census lists each colour once.
    const std::vector<ColorItem>& items = bildfarben_model_->Items();
    // Counts down without wrapping below zero: with 3 items it tests 2, 1 and 0, and with none it
    // never enters the body. Without a match the list keeps its old selection.
    for (std::size_t i = items.size(); i-- > 0;) {
        if (items[i].color == *chosen) {
            const QModelIndex index = bildfarben_model_->index(static_cast<int>(i));
            // Changing the selection runs LbxBildfarbenClick through its signal, which sets the
            // swatch to this same colour.
            LbxBildfarben->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            LbxBildfarben->scrollTo(index);
            break;
        }
    }
}

void TColorForm::LbxBildfarbenClick() {
    const QModelIndexList selected = LbxBildfarben->selectionModel()->selectedIndexes();
    // Needed because front() must not be called on an empty list, and a cleared selection also
    // ends up here.
    if (selected.isEmpty()) return;
    ColorWindows->SetColor(bildfarben_model_->Items()[static_cast<std::size_t>(selected.front().row())].color);
}

void TColorForm::LbxBildfarbenDblClick() {
    // A double-click below the last item with nothing selected changes no colour, so OKBtnClick
    // then accepts what the swatch already shows.
    LbxBildfarbenClick();
    OKBtnClick();
}

}  // namespace orbasel
