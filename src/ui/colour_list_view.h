#pragma once
// The colour list as the window shows it: a model over a ColorList and the item painter.

#include <QAbstractListModel>
#include <QFont>
#include <QStyledItemDelegate>

#include "passes/colour_list.h"

namespace orbasel {

inline constexpr int kColorRole = Qt::UserRole + 1;  // the item's TColor value
inline constexpr int kColorItemHeight = 16;

// Shows the first Shown() items of the list. The census grows the list behind the model's back;
// Sync() announces the new items, so a paint in the middle of a census never reads past them.
class ColorListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ColorListModel(ColorList& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Sync();   // announces items appended since the last call
    // Announces appended items up to `rows` only. Each announcement makes the list view lay out all
    // its rows again, so a census announces only what the list can show until it has counted all.
    void SyncUpTo(int rows);
    void Reset();  // after the list was cleared or its texts changed
    void ItemChanged(int row);
    int Shown() const noexcept { return shown_; }

private:
    ColorList& list_;
    int shown_ = 0;
};

// The font of the colour lists: a monospaced face at the list font's height, drawn without
// antialiasing, so the text is exactly the contrast colour and never a grey between.
QFont ColorListFont(const QFont& list_font);

// listbox_drawitem: the item in its own colour, the text in the contrast colour, no selection colour,
// and a dotted frame in the contrast colour around the item with the keyboard focus, whatever the style.
class ColorItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // ColorListFont of the list's font, made once rather than for every row painted.
    const QFont& RowFont(const QFont& list_font) const;
    mutable QFont list_font_, row_font_;
    mutable bool made_ = false;
};

}  // namespace orbasel
