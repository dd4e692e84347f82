#pragma once
// TColorForm: the modal colour selection dialog, created once at start and hidden between uses.
// Its slots and choices are not built yet; the window only creates it.

#include <QDialog>

namespace orbasel {

class TColorForm final : public QDialog {
    Q_OBJECT
public:
    explicit TColorForm(QWidget* parent = nullptr);
};

}  // namespace orbasel
