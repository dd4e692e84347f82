/*
 * Presents a ColorList that grows on its own to a Qt view and paints its rows. The model answers
 * for shown_ rows, not for the list's current size, and shown_ changes only between the begin and
 * end notifications, so the view's idea of the rows stays in step. Whoever changes the list must
 * therefore call one of the announcing methods afterwards. The delegate fetches colour and text
 * through data() and draws the whole row itself.
 */
#include "ui/colour_list_view.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>

#include "ui/picture_view.h"

namespace orbasel {

ColorListModel::ColorListModel(ColorList& list, QObject* parent) : QAbstractListModel(parent), list_(list) {}

int ColorListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant ColorListModel::data(const QModelIndex& index, int role) const {
    // The test against the list covers the time between clearing it and Reset: with shown_ at 40
    // and an empty list, row 5 gives an empty QVariant instead of an access past the end.
    if (!index.isValid() || index.row() >= shown_ || static_cast<std::size_t>(index.row()) >= list_.size()) return {};
    const ColorItem& item = list_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return QString::fromStdString(item.text);
    if (role == kColorRole) return item.color.value;
    return {};
}

void ColorListModel::Sync() { SyncUpTo(static_cast<int>(list_.size())); }

void ColorListModel::SyncUpTo(int rows) {
    const int now = std::min(rows, static_cast<int>(list_.size()));
    // A shorter list cannot be announced as an insertion, so everything is reset, whatever limit
    // was asked for. A list cleared and refilled to at least shown_ items is not noticed here and
    // needs Reset.
    if (static_cast<int>(list_.size()) < shown_) {
        Reset();
        return;
    }
    if (now <= shown_) return;
    // The last row is inclusive: with shown_ 10, 50 items and a limit of 30, rows 10 to 29 are
    // inserted.
    beginInsertRows({}, shown_, now - 1);
    shown_ = now;
    endInsertRows();
}

void ColorListModel::Reset() {
    beginResetModel();
    shown_ = static_cast<int>(list_.size());
    endResetModel();
}

void ColorListModel::ItemChanged(int row) {
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

QFont ColorListFont(const QFont& list_font) {
    QFont font(list_font);
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Courier")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    // A font sized in points reports a pixel size of -1 and gets 11 pixels.
    if (list_font.pixelSize() <= 0) font.setPixelSize(11);
    return font;
}

const QFont& ColorItemDelegate::RowFont(const QFont& list_font) const {
    // Without made_, a list font equal to the default QFont would match at once and return a row
    // font never built.
    if (!made_ || list_font != list_font_) {
        list_font_ = list_font;
        row_font_ = ColorListFont(list_font);
        made_ = true;
    }
    return row_font_;
}

void ColorItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!index.isValid()) return;
    const TColor c{index.data(kColorRole).toInt()};
    const QRect r = option.rect;
    const QColor text = ToQColor(ContrastColor(c));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, false);
    painter->fillRect(r, ToQColor(c));
    painter->setPen(text);
    painter->setFont(RowFont(option.font));
    painter->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_HasFocus) {
        // Every other pixel of the item's outline, as a dotted focus frame is drawn.
        const QRect f = r.adjusted(0, 0, -1, -1);
        for (int x = f.left(); x <= f.right(); x += 2) {
            painter->fillRect(x, f.top(), 1, 1, text);
            painter->fillRect(x, f.bottom(), 1, 1, text);
        }
        for (int y = f.top(); y <= f.bottom(); y += 2) {
            painter->fillRect(f.left(), y, 1, 1, text);
            painter->fillRect(f.right(), y, 1, 1, text);
        }
    }
    painter->restore();
}

QSize ColorItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // No width of its own: the rows take the list's width, and no horizontal scroll bar comes up.
    return QSize(1, kColorItemHeight);
}

}  // namespace orbasel
