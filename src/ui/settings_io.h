#pragma once
// The main window's stored settings: its configuration fields and the seven tool colours, each
// stored under the name of the control that holds it.

#include <functional>

class QWidget;

namespace orbasel {

class SettingsKey;

// What follows loading a value beyond setting the control.
struct SettingsLoadHooks {
    std::function<void()> progress_panel_loaded;  // the check box's click reaction
};

// Reads each value that exists into the control of that name under window: a check box is checked
// by any non-zero value, a number is pulled into its field's range, a swatch takes the colour and
// keeps its font colour. A value of another type throws SettingsError; the values before it stay
// applied.
void LoadWindowSettings(const SettingsKey& key, QWidget& window, const SettingsLoadHooks& hooks);

// Writes every value, changed or not. A number field writes the number its text shows, even
// outside its range, and its minimum when the text is no number. Nothing reaches the disk before
// the key is closed.
void SaveWindowSettings(SettingsKey& key, const QWidget& window);

}  // namespace orbasel
