/*
 * Copies the main window's lasting choices between its controls and a settings key. One table
 * drives both directions: each entry's name is the value's name in the key and also the object
 * name by which the control is found, and its kind picks the control class and the conversion.
 * Loading leaves a control alone when its value is absent; saving writes the whole table.
 */
#include "ui/settings_io.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <QCheckBox>
#include <QWidget>

#include "settings/settings_store.h"
#include "ui/controls.h"

namespace orbasel {

namespace {

// Each kind stands for one control class: QCheckBox, SpinEdit or ColorSwatch.
enum class StoredKind { CheckBox, Number, Colour };

// Renaming an entry or its control breaks the link between them, and a kind that does not fit the
// control makes Find throw.
struct StoredValue {
    const char* name;
    StoredKind kind;
};

// In the order in which they are read and written.
constexpr StoredValue kMainWindowValues[] = {
    {"ProgressPanel", StoredKind::CheckBox},    {"ActRate", StoredKind::Number},
    {"SWGrenze", StoredKind::Number},           {"CrossPuls", StoredKind::Number},
    {"ColorEscapeColor", StoredKind::Colour},   {"ColorEscapeLinie", StoredKind::Colour},
    {"ColorAntiLine", StoredKind::Colour},      {"ColorBorderSelect", StoredKind::Colour},
    {"ColorMarkSelect", StoredKind::Colour},    {"ColorChangerDest", StoredKind::Colour},
    {"ColorChangerSource", StoredKind::Colour},
};

// Searches by class and object name through all levels of child widgets. A miss is a programming
// error, hence logic_error.
template <class Control>
Control* Find(const QWidget& window, const char* name) {
    Control* control = window.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) throw std::logic_error(std::string("no stored control ") + name);
    return control;
}

}  // namespace

void LoadWindowSettings(const SettingsKey& key, QWidget& window, const SettingsLoadHooks& hooks) {
    for (const StoredValue& v : kMainWindowValues) {
        if (!key.ValueExists(v.name)) continue;
        const std::int32_t value = key.ReadInteger(v.name);
        switch (v.kind) {
            case StoredKind::CheckBox:
                Find<QCheckBox>(window, v.name)->setChecked(value != 0);
                // Called after the box is set, so the hook sees the loaded state.
                if (hooks.progress_panel_loaded) hooks.progress_panel_loaded();
                break;
            case StoredKind::Number: {
                SpinEdit* field = Find<SpinEdit>(window, v.name);
                // The stored number may lie outside the field's range, as saving does not clamp
                // it.
                field->setValue(std::clamp(value, field->minimum(), field->maximum()));
                break;
            }
            case StoredKind::Colour:
                Find<ColorSwatch>(window, v.name)->SetColor(TColor{value});
                break;
        }
    }
}

void SaveWindowSettings(SettingsKey& key, const QWidget& window) {
    for (const StoredValue& v : kMainWindowValues) {
        std::int32_t value = 0;
        switch (v.kind) {
            case StoredKind::CheckBox: value = Find<QCheckBox>(window, v.name)->isChecked() ? 1 : 0; break;
            case StoredKind::Number: {
                // The text as it stands: a number typed and not yet confirmed is not clamped here.
                const SpinEdit* field = Find<SpinEdit>(window, v.name);
                bool ok = false;
                const int typed = field->cleanText().trimmed().toInt(&ok);
                // Text that is no whole number, such as an empty field, is stored as the minimum.
                value = ok ? typed : field->minimum();
                break;
            }
            case StoredKind::Colour: value = Find<ColorSwatch>(window, v.name)->Color().value; break;
        }
        key.WriteInteger(v.name, value);
    }
}

}  // namespace orbasel
