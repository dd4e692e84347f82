#include "ui/colour_list_view.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "ui/picture_view.h"

namespace orbasel {

ColorListModel::ColorListModel(ColorList& list, QObject* parent) : QAbstractListModel(parent), list_(list) {}

int ColorListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant ColorListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_ || static_cast<std::size_t>(index.row()) >= list_.size()) return {};
    const ColorItem& item = list_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return QString::fromStdString(item.text);
    if (role == kColorRole) return item.color.value;
    return {};
}

void ColorListModel::Sync() {
    const int now = static_cast<int>(list_.size());
    if (now < shown_) {
        Reset();
        return;
    }
    if (now == shown_) return;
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

void ColorItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!index.isValid()) return;
    const TColor c{index.data(kColorRole).toInt()};
    const QRect r = option.rect;
    painter->fillRect(r, ToQColor(c));
    painter->setPen(ToQColor(ContrastColor(c)));
    painter->setFont(option.font);
    painter->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = ToQColor(c);
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

QSize ColorItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), 16);
}

}  // namespace orbasel
