#pragma once

// The building blocks every section of the settings page shares: a checkbox bound to one
// field of the settings, a slider with a fixed number of stops, and the one way a control
// writes its field.

#include "halyx/settings/settings.h"
#include "widgets/tooltip/moving_tooltip.h"

#include <QSlider>
#include <QWidget>

#include <functional>
#include <optional>

class CheckboxWithLabel;
class ProviderContainer;

// Writes the settings that `change` makes of the current ones; the file follows on its own.
void updateSettings(ProviderContainer& container, const std::function<void(Settings&)>& change);

// An empty row of that height between controls.
QWidget* settingsGap(int height);

// Takes a control that is being replaced out of the page at once and deletes it once the
// event loop comes back: it may be the control whose signal led to its replacement.
void discardControl(QWidget* control);

// A text tooltip over `target`; a blank text adds none.
void settingsTooltip(QWidget* target, const QString& text, TooltipWarningLevel level = TooltipWarningLevel::none);

// A checkbox that shows `read` of the current settings and, when clicked, writes its new state
// with `write` (unless `write` is empty: then the caller handles the click in `onChanged`).
struct SettingsCheckboxOptions {
    QString objectName = {};
    QString label = {};
    // Shown instead of `label` when given (taken over).
    QWidget* labelWidget = nullptr;
    std::function<bool(const Settings&)> read = {};
    std::function<void(Settings&, bool)> write = {};
    std::function<void(bool)> onChanged = {};
    QString tooltip = {};
    TooltipWarningLevel tooltipLevel = TooltipWarningLevel::none;
};
CheckboxWithLabel* settingsCheckbox(ProviderContainer& container, SettingsCheckboxOptions options,
                                    QWidget* parent = nullptr);

// A horizontal slider over [min, max] with `divisions` equal steps between them (so
// divisions + 1 stops); it reports the real value of the stop the user moved it to.
class DivisionSlider final : public QSlider {
    Q_OBJECT

public:
    DivisionSlider(double min, double max, int divisions, std::function<void(double)> onChanged,
                   QWidget* parent = nullptr);

    // Moves the thumb to the stop nearest `value` limited to [min, max], without reporting.
    void showValue(double value);
    // The real value of stop `index`.
    double valueAt(int index) const;

private:
    double min_;
    double max_;
    int divisions_;
};
