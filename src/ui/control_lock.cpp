#include "ui/control_lock.h"

#include <algorithm>

#include <QCoreApplication>
#include <QWidget>

#include "ui/picture_document.h"

namespace orbasel {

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

void ControlLock::SetControlsEnabled(bool value) {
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

}  // namespace orbasel
