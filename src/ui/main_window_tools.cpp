// The window's own events and the switching of the tool panels.
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"
#include "ui/texts.h"

namespace orbasel {

// Qt sends a show event each time the window appears, so shown_once_ limits FormShow to the first
// one. The flag is set before the call, so a failing FormShow is not tried again.
void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_once_) return;
    shown_once_ = true;
    Guard([this] { FormShow(); });
}

// The lines are brought to a thickness of one pixel, each keeping its length.
void TMainForm::FormShow() {
    puls_level = 0;
    // Qt paints every widget double-buffered already.
    pnl_cross_ver->resize(1, pnl_cross_ver->height());
    pnl_cross_hor->resize(pnl_cross_hor->width(), 1);
    btn_open->setFocus();
    LoadSettings();
}

// A window can receive more than one close event; form_closed lets FormClose run for the first
// only, and the event is accepted each time.
void TMainForm::closeEvent(QCloseEvent* event) {
    // Set first: a pass that processes events right now must stop at its next test.
    terminate_requested = true;
    if (!form_closed) {
        form_closed = true;
        Guard([this] { FormClose(); });
    }
    event->accept();
}

void TMainForm::FormClose() {
    document_.ReleaseReference();
    SaveSettings();
}

// Escape closes the window. Enter presses the open button only while that is enabled and visible;
// otherwise, as during a lock, the key goes on to QWidget like any other.
void TMainForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            Guard([this] { close(); });
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // "Bild öffnen" is the window's default button.
            if (btn_open->isEnabled() && btn_open->isVisible()) {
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
    Guard([this] { FormResize(); });
}

// Pins the bottom strip to the lower edge and gives the list what is left, less a gap of 8. With a
// panel height of 500, a strip of 81 and the list at y 40, the list gets 371. The lower limit of 0
// covers a panel too short for both.
void TMainForm::FormResize() {
    const int panel_height = pnl_coloranalyzer->height();
    pnl_color_bottom->setGeometry(0, panel_height - pnl_color_bottom->height(), pnl_coloranalyzer->width(),
                                  pnl_color_bottom->height());
    listbox->resize(listbox->width(), std::max(0, panel_height - listbox->y() - pnl_color_bottom->height() - 8));
}

void TMainForm::btn_exit_click() { close(); }

QWidget* TMainForm::PanelOf(QPushButton* tool) const {
    if (tool == BtnToolCA) return pnl_coloranalyzer;
    if (tool == BtnToolCC) return pnl_colorchanger;
    if (tool == BtnToolAL) return pnl_antiline;
    if (tool == BtnToolAE) return pnl_antiescape;
    if (tool == BtnToolSW) return pnl_blackwhite;
    if (tool == BtnToolMultiply) return pnl_multiply;
    // Any button not tested above leads to pnl_misc, so a new tool needs its own test here.
    return pnl_misc;
}

// A click on the tool whose panel is already open does nothing. Otherwise one loop shows the
// chosen panel and hides the others, and the rest prepares or clears up what the analyzer needs.
void TMainForm::ToolsClick(QPushButton* sender) {
    QWidget* chosen = PanelOf(sender);
    if (!chosen->isHidden()) return;
    for (QPushButton* tool : {BtnToolCA, BtnToolCC, BtnToolAL, BtnToolAE, BtnToolSW, BtnToolMultiply, BtnToolMisc})
        PanelOf(tool)->setVisible(tool == sender);

    if (sender == BtnToolCA) {
        FormResize();
        // The reference is renewed before the analysis. The pointer is then blanked over the
        // picture, where the crosshair takes its place.
        document_.RefreshReference();
        AnalyzeColors();
        img_work->setCursor(Qt::BlankCursor);
    } else {
        // click() runs the button's own handler, so leaving the analyzer removes a marking the
        // same way as the user would.
        if (btn_markentf->isEnabled()) btn_markentf->click();
        img_work->setCursor(Qt::ArrowCursor);
        document_.ClearFrame();
    }
    if (sender == BtnToolAL) ShowAntiLineDone(!LineColorPresent());
    if (sender == BtnToolAE)
        dialogs_.Message(this, MessageIcon::None, kApplicationTitle, ResourceText(kResWarnAntiEscape));
    if (sender == BtnToolSW)
        dialogs_.Message(this, MessageIcon::None, kApplicationTitle, ResourceText(kResWarnBlackWhite));
}

// Returning true keeps an event from the widget it was meant for. The list therefore never handles
// these presses itself, which is why the selection is made by hand below.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == listbox->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QPoint global = mouse->globalPosition().toPoint();
        const bool primary = mouse->button() == Qt::LeftButton;
        Guard([this, at, global, primary] {
            // The primary button selects like the list's own click, then every button offers the menu.
            if (primary) {
                const QModelIndex index = listbox->indexAt(at);
                // A press below the last item gives an invalid index and leaves the current item
                // as it is.
                if (index.isValid()) listbox->setCurrentIndex(index);
            }
            listboxMouseDown(global);
        });
        return true;
    }
    if (watched == pnl_cross_hor || watched == pnl_cross_ver) {
        auto* line = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseMove) {
            // The position is relative to the line, so the line's own offset is added: with the
            // horizontal line at x 10 and the pointer 37 along it, the vertical line moves to x
            // 47.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // indicator_horMouseMove / indicator_verMouseMove: the other line follows the pointer.
            if (line == pnl_cross_hor)
                pnl_cross_ver->move(pnl_cross_hor->x() + at.x(), pnl_cross_ver->y());
            else
                pnl_cross_hor->move(pnl_cross_hor->x(), pnl_cross_ver->y() + at.y());
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // indicator_MouseDown: a click on a line is a click on the picture under it.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint() + line->pos();
            Guard([this, at] { ImageMouseDown(at.x(), at.y()); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Parts that are not built yet: the events have no effect.
void TMainForm::ColorSelect(ColorSwatch*) {}
void TMainForm::LoadSettings() {}
void TMainForm::SaveSettings() {}
void TMainForm::BtnUpdateClick() {}
void TMainForm::BtnTutorialClick() {}

}  // namespace orbasel
