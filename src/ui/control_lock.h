#pragma once
// The control lock of long passes (SetControlsEnabled). The controls it switches add themselves
// while they are built, so the lock and whoever asks which controls it locks read one list.

#include <functional>
#include <vector>

class QWidget;

namespace orbasel {

class PictureDocument;

// Where a control stands in the order the lock switches. The order is the original program's:
// a focused control that is disabled hands the focus on to the next control still enabled, so the
// order decides which controls the focus passes. Controls of one place keep the order they were added in.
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
    explicit ControlLock(const PictureDocument& document) : document_(document) {}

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

    // false locks, true unlocks; then pending events are processed. Not counted: one unlock ends any number of locks.
    void SetControlsEnabled(bool value);
    // Locks around work that runs passes of its own, unlocking also on failure.
    void WhileLocked(const std::function<void()>& work);

private:
    enum class Kind { Follows, NeedsPicture, OwnUnlock, OnLockOnly };
    struct Entry {
        LockPlace place;
        Kind kind;
        QWidget* control;
        std::function<void()> action;
    };
    void Insert(Entry entry);

    const PictureDocument& document_;
    std::vector<Entry> entries_;  // by place, then in the order added
};

}  // namespace orbasel
