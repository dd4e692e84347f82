#include "ui/control_lock.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

#include "ui/picture_document.h"

namespace orbasel {

// Throws away user input bound for closed widgets and their children. It sits on the application,
// so it runs before any event filter of the widgets themselves and before their handlers:
// disabling alone leaves those filters listening.
class InputGate final : public QObject {
public:
    void Close(QWidget* area) {
        if (area == nullptr) return;
        if (closed_.empty()) qApp->installEventFilter(this);
        closed_.emplace_back(area);
    }
    // Opens what one Close closed.
    void Open(QWidget* area) {
        if (area == nullptr) return;
        const auto it = std::find(closed_.begin(), closed_.end(), area);
        if (it != closed_.end()) closed_.erase(it);
        if (closed_.empty()) qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsInput(event->type()) || !watched->isWidgetType()) return false;
        for (auto* w = static_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget())
            for (const QPointer<QWidget>& area : closed_)
                if (area == w) return true;
        return false;
    }

private:
    static bool IsInput(QEvent::Type type) {
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::TabletMove: return true;
            default: return false;
        }
    }

    std::vector<QPointer<QWidget>> closed_;
};

ControlLock::ControlLock(const PictureDocument& document) : document_(document), gate_(std::make_unique<InputGate>()) {}

ControlLock::~ControlLock() {
    if (locked_) QApplication::restoreOverrideCursor();
}

void ControlLock::Insert(Entry entry) {
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), entry.place,
                                        [](LockPlace place, const Entry& e) { return place < e.place; });
    entries_.insert(after, std::move(entry));
}

void ControlLock::Add(LockPlace place, QWidget* control) { Insert({place, Kind::Follows, control, {}}); }

void ControlLock::AddNeedingPicture(LockPlace place, QWidget* control) {
    Insert({place, Kind::NeedsPicture, control, {}});
}

void ControlLock::Add(LockPlace place, QWidget* control, std::function<void()> unlock) {
    Insert({place, Kind::OwnUnlock, control, std::move(unlock)});
}

void ControlLock::OnLock(LockPlace place, std::function<void()> action) {
    Insert({place, Kind::OnLockOnly, nullptr, std::move(action)});
}

std::vector<QWidget*> ControlLock::Controls() const {
    std::vector<QWidget*> controls;
    for (const Entry& e : entries_)
        if (e.control != nullptr) controls.push_back(e.control);
    return controls;
}

void ControlLock::Lock() {
    if (locked_) return;
    locked_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const Entry& e : entries_) gate_->Close(e.control);
    // A focused control that is disabled hands the focus to the next enabled one, which is
    // "Beenden": Enter or Space would quit. The window holds the focus meanwhile, where Enter
    // goes to the default button, locked too.
    const std::vector<QWidget*> controls = Controls();
    focus_window_ = controls.empty() ? nullptr : controls.front()->window();
    if (focus_window_ == nullptr) return;
    focus_before_ = focus_window_->focusWidget();
    focus_window_->setFocus(Qt::OtherFocusReason);
}

void ControlLock::Unlock() {
    if (!locked_) return;
    locked_ = false;
    for (const Entry& e : entries_) gate_->Open(e.control);
    QWidget* back = focus_before_;
    // Unless the user put the focus elsewhere meanwhile; a control gone or hidden leaves it on the window.
    if (back != nullptr && focus_window_ != nullptr && focus_window_->focusWidget() == focus_window_ &&
        back->isEnabled() && back->isVisible())
        back->setFocus(Qt::OtherFocusReason);
    focus_before_ = nullptr;
    QApplication::restoreOverrideCursor();
}

void ControlLock::SetControlsEnabled(bool value) {
    if (!value) Lock();
    for (const Entry& e : entries_) {
        switch (e.kind) {
            case Kind::Follows: e.control->setEnabled(value); break;
            case Kind::NeedsPicture: e.control->setEnabled(value && document_.PictureLoaded()); break;
            case Kind::OwnUnlock:
                if (value)
                    e.action();
                else
                    e.control->setEnabled(false);
                break;
            case Kind::OnLockOnly:
                if (!value) e.action();
                break;
        }
    }
    if (value) Unlock();
    QCoreApplication::processEvents();
}

void ControlLock::WhileLocked(const std::function<void()>& work) {
    SetControlsEnabled(false);
    try {
        work();
    } catch (...) {
        // The controls come back even when the work fails; the error report follows.
        SetControlsEnabled(true);
        throw;
    }
    SetControlsEnabled(true);
}

void ControlLock::WhileBusy(QWidget* area, const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    gate_->Close(area);
    struct Reopen {
        InputGate& gate;
        QWidget* area;
        ~Reopen() {
            gate.Open(area);
            QApplication::restoreOverrideCursor();
        }
    } reopen{*gate_, area};
    work();
}

}  // namespace orbasel
