#pragma once
// The tools of the tool bar: one row each, with its button, its panel and the warning shown when
// the panel opens. A new tool is a panel file (ui/panels/) and a row in tool_table.cpp.

#include <memory>
#include <span>

class QWidget;

namespace orbasel {

struct Workspace;

// What the window asks of a tool panel. The hooks do nothing unless a panel needs them.
class ToolPanel {
public:
    virtual ~ToolPanel() = default;
    virtual QWidget* Widget() const = 0;
    // This panel was just shown in place of another one, or of none.
    virtual void Opened() {}
    // Another tool's panel was just shown; runs before that panel's Opened.
    virtual void AnotherOpened() {}
    // An open ended, with the picture read or not, while this panel is shown.
    virtual void OpenEnded() {}
    // The window changed its size, also while this panel is hidden.
    virtual void WindowResized() {}
    // The picture is about to be taken back or forward: a marked view must go first.
    virtual void RemoveMarking() {}
};

struct ToolRow {
    const char* button;  // object name of the tool button
    const char* caption;
    const char* hint;
    int left, width;  // place in the tool bar
    // The Multiplizierer's panel lies on pnl_right itself; the others share pnl_multi.
    bool own_column;
    int warning;  // string resource shown whenever the panel opens from another one; 0 for none
    std::unique_ptr<ToolPanel> (*build)(Workspace& ws, QWidget* parent);
};

// In the order of the tool bar.
std::span<const ToolRow> ToolTable();

}  // namespace orbasel
