#pragma once
// The control lock of long passes (SetControlsEnabled). The controls it switches add themselves
// while they are built, so the lock and whoever asks which controls it locks read one list.

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

class QWidget;

namespace orbasel {

class PictureDocument;
class InputGate;

// Where a control stands in the order the lock switches. Controls of one place keep the order
// they were added in.
enum class LockPlace {
    PictureView,
    ControlBlock,
    AntiLine,
    ColorAnalyzer,
    ToolBar,
    AntiEscape,
    ColorChanger,
    BlackWhite,
    Multiply,
    Misc,
    Other,  // controls of tools added later
};

class ControlLock {
public:
    explicit ControlLock(const PictureDocument& document);
    ~ControlLock();
    ControlLock(const ControlLock&) = delete;
    ControlLock& operator=(const ControlLock&) = delete;

    // Disabled by the lock, enabled by the unlock.
    void Add(LockPlace place, QWidget* control);
    // Disabled by the lock, enabled by the unlock only once a picture has been opened.
    void AddNeedingPicture(LockPlace place, QWidget* control);
    // Disabled by the lock; the unlock runs `unlock` instead of enabling it.
    void Add(LockPlace place, QWidget* control, std::function<void()> unlock);
    // Runs at this place when the lock locks; the unlock leaves it alone.
    void OnLock(LockPlace place, std::function<void()> action);

    // Every control the lock disables, in the order it switches them.
    std::vector<QWidget*> Controls() const;

    // false locks, true unlocks; then pending events are processed. Not counted: one unlock ends
    // any number of locks. While locked, no input reaches a locked control by any path (event
    // filters and context menus included, not only the widgets' own handlers), the keyboard focus
    // waits on the window and the busy cursor shows; the unlock gives the focus back.
    void SetControlsEnabled(bool value);
    bool Locked() const noexcept { return locked_; }
    // Locks around work that runs passes of its own, unlocking also on failure.
    void WhileLocked(const std::function<void()>& work);

    // Work that keeps the user waiting without a lock (opening a picture): the busy cursor shows,
    // and input that reaches `area` meanwhile, queued while the work blocked, is thrown away.
    void WhileBusy(QWidget* area, const std::function<void()>& work);

private:
    enum class Kind { Follows, NeedsPicture, OwnUnlock, OnLockOnly };
    struct Entry {
        LockPlace place;
        Kind kind;
        QWidget* control;
        std::function<void()> action;
    };
    void Insert(Entry entry);
    void Lock();
    void Unlock();

    const PictureDocument& document_;
    std::vector<Entry> entries_;  // by place, then in the order added
    std::unique_ptr<InputGate> gate_;
    bool locked_ = false;
    QPointer<QWidget> focus_before_;
    QPointer<QWidget> focus_window_;
};

}  // namespace orbasel
